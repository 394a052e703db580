// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/merge/sort_list.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "core/pricedata/date_order.h"
#include "core/pricedata/merge/radix_sort.h"

namespace pellanor {
namespace {

constexpr std::size_t kBlockSize = 1 << 20;

// Case folded the way the C library's strcasecmp folds, bytes above 127 as
// unsigned values.
inline unsigned char Folded(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

int CompareNoCase(const char* a, std::size_t a_length, const char* b, std::size_t b_length) {
  const std::size_t n = a_length < b_length ? a_length : b_length;
  std::size_t i = 0;
  // Lines of one date mostly begin alike: the bytes that are the same
  // either way are passed over eight at a time.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  for (; i < n; ++i) {
    const unsigned char x = Folded(a[i]);
    const unsigned char y = Folded(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a_length < b_length ? -1 : (a_length > b_length ? 1 : 0);
}

std::int32_t KeyOf(std::string_view line) { return LeadingYymmddOrderKey(line).value_or(-1); }

std::unique_ptr<SortList>& TheList() {
  static std::unique_ptr<SortList> list;
  return list;
}

}  // namespace

int SortList::Compare(std::string_view a, std::string_view b) {
  const std::int32_t ka = KeyOf(a);
  const std::int32_t kb = KeyOf(b);
  if (ka != kb) return ka < kb ? -1 : 1;
  return CompareNoCase(a.data(), a.size(), b.data(), b.size());
}

bool SortList::Before(const Entry& a, const Entry& b) {
  if (a.key != b.key) return a.key < b.key;
  return CompareNoCase(a.text, a.length, b.text, b.length) < 0;
}

void SortList::Reset() {
  blocks_.clear();
  blocks_.shrink_to_fit();
  block_room_ = 0;
  block_free_ = nullptr;
  std::vector<Entry>().swap(entries_);
  ordered_ = 0;
}

const char* SortList::Store(std::string_view line) {
  if (line.size() > block_room_) {
    const std::size_t size = line.size() > kBlockSize ? line.size() : kBlockSize;
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    block_free_ = blocks_.back().get();
    block_room_ = size;
  }
  char* text = block_free_;
  if (!line.empty()) std::memcpy(text, line.data(), line.size());
  block_free_ += line.size();
  block_room_ -= line.size();
  return text;
}

void SortList::Add(std::string_view line) {
  // Lines are only gathered here; they are put in order when one is asked
  // for, which turns a merge's many adds into one sort.
  const std::size_t length = line.size() > UINT32_MAX ? UINT32_MAX : line.size();
  line = line.substr(0, length);
  entries_.push_back(Entry{Store(line), static_cast<std::uint32_t>(length), KeyOf(line)});
}

void SortList::Order() {
  if (ordered_ == entries_.size()) return;
  const auto middle = entries_.begin() + static_cast<std::ptrdiff_t>(ordered_);
  OrderByKey(ordered_);
  // Then each run of one date by its text, equal lines as they came.
  for (auto run = middle; run != entries_.end();) {
    auto end = run + 1;
    while (end != entries_.end() && end->key == run->key) ++end;
    if (end - run > 1) std::stable_sort(run, end, Before);
    run = end;
  }
  std::inplace_merge(entries_.begin(), middle, entries_.end(), Before);
  ordered_ = entries_.size();
}

void SortList::OrderByKey(std::size_t first) {
  const std::span<Entry> entries(entries_.data() + first, entries_.size() - first);
  std::unique_ptr<Entry[]> spare;
  StableSortByKey(
      entries, [](const Entry& e) { return static_cast<std::uint32_t>(e.key) ^ 0x80000000u; },
      [&](std::size_t count) {
        spare = std::make_unique_for_overwrite<Entry[]>(count);
        return std::span<Entry>(spare.get(), count);
      });
}

std::string_view SortList::At(std::size_t index) {
  if (index >= entries_.size()) return {};
  Order();
  return std::string_view(entries_[index].text, entries_[index].length);
}

bool SortList::Get(std::size_t index, std::string& line) {
  if (index >= entries_.size()) {
    line.clear();
    return false;
  }
  line.assign(At(index));
  // Lines are mostly taken one after another, and in date order they lie
  // all over memory: the one a few places on is fetched meanwhile.
  if (index + 8 < entries_.size()) __builtin_prefetch(entries_[index + 8].text);
  return true;
}

SortList& CreateSortList() {
  std::unique_ptr<SortList>& list = TheList();
  if (!list) list = std::make_unique<SortList>();
  return *list;
}

bool DestroySortList() {
  TheList().reset();
  return true;
}

bool ResetSortList() {
  if (TheList()) TheList()->Reset();
  return true;
}

bool AddToSortList(std::string_view line) {
  CreateSortList().Add(line);
  return true;
}

bool GetFromSortList(std::size_t index, std::string& line) {
  if (!TheList()) {
    line.clear();
    return false;
  }
  return TheList()->Get(index, line);
}

std::size_t SortListCount() { return TheList() ? TheList()->Count() : 0; }

}  // namespace pellanor
