// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The hidden sort list: the program-wide sorted list of text lines through
// which merges put records into date order. Lines that begin with a YYMMDD
// date are ordered by that date first (centuries read as date_order.h says),
// then every line by its text without regard to case; equal lines are all
// kept, side by side, in the order they came.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pellanor {

class SortList {
 public:
  SortList() = default;
  SortList(const SortList&) = delete;
  SortList& operator=(const SortList&) = delete;

  // Removes every line, gives back the memory and sets the count to 0.
  void Reset();
  // Adds `line` at its sorted place.
  void Add(std::string_view line);
  // The lines added since the last reset.
  std::size_t Count() const { return entries_.size(); }
  // The line at `index` in sorted order, valid until the next Add or Reset;
  // empty for an index past the end.
  std::string_view At(std::size_t index);
  // Copies the line at `index` into `line`; false when there is none.
  bool Get(std::size_t index, std::string& line);

  // The order of the list: negative, 0 or positive as `a` comes before, with
  // or after `b`.
  static int Compare(std::string_view a, std::string_view b);

 private:
  // Lines live in large blocks and are never moved; an entry keeps the date
  // key beside the pointer so that ordering rarely touches the text.
  struct Entry {
    const char* text;
    std::uint32_t length;
    std::int32_t key;  // -1 for a line that does not begin with a date
  };
  static bool Before(const Entry& a, const Entry& b);
  const char* Store(std::string_view line);
  void Order();
  // Puts the entries from `first` on in order of their keys alone, those of
  // one key as they came.
  void OrderByKey(std::size_t first);

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t block_room_ = 0;  // free bytes at the end of the last block
  char* block_free_ = nullptr;
  std::vector<Entry> entries_;
  std::size_t ordered_ = 0;  // entries_[0, ordered_) are in order
};

// The program-wide list and the operations the program documents for it.
// CreateSortList makes it when it does not exist yet; AddToSortList makes it
// too rather than drop a line; the others treat a missing list as empty.
SortList& CreateSortList();
bool DestroySortList();
bool ResetSortList();
bool AddToSortList(std::string_view line);
bool GetFromSortList(std::size_t index, std::string& line);
std::size_t SortListCount();

}  // namespace pellanor
