// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The way a record goes through a merge: from its file's data sequence into
// the common merge form (merge_form.h), where the merge orders it, and out
// again under the merged file's sequence.
//
// A large merge spends most of its time taking records apart and putting
// them together again, so for the usual record the whole way is worked out
// here from the record's own fields, without building the common form: both
// sequences name each field once and have a date in one of the six numeric
// layouts, and the record's date is six digits, or (in the layouts with
// separators) a month and a day of one or two digits and a year of one to
// four. A record that would come out as it went in is copied. Every other
// record goes the long way, through ToCommonForm and FromCommonForm
// themselves; either way gives the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/merge/sort_list.h"
#include "core/util/status.h"

namespace pellanor {

// The longest record a merge writes: seven fields of at most eleven
// characters and the separators between them.
inline constexpr std::size_t kLongestMergedRecord = 7 * 11 + 6;
// The room a record is written into: fields are copied sixteen bytes at a
// time, so the room reaches past the longest record.
inline constexpr std::size_t kMergedRecordRoom = kLongestMergedRecord + 16;

// Where a record goes in a merge's order.
struct MergePlace {
  // The ordering key (date_order.h) of the record's common form, -1 when
  // that does not begin with a date: the key the sort list orders it by.
  std::int32_t key = -1;
  // For the usual record, the first eight bytes of its common form after
  // the date and its comma, case folded as the sort list folds them, the
  // first byte the highest.
  std::uint64_t after_date = 0;
  // What comes before those bytes: 0 when they were not found (the record
  // went the long way), otherwise the form of its date. Records of the same
  // key and the same form (not 0) have the same text before them, so where
  // these bytes differ they order the records as the sort list does.
  std::uint8_t date_form = 0;
  // The length of the record as the merge writes it.
  std::size_t written_size = 0;
  // Whether the merge writes the record exactly as it stands.
  bool unchanged = false;
  // Whether it writes it as it stands but for its date, which then lies
  // from `date_begin` to `date_end` in the record, and is written again by
  // PutDateOf from `key` and `date_form`.
  bool date_only = false;
  std::uint8_t date_begin = 0;
  std::uint8_t date_end = 0;
};

// The part of a record's place that orders it (see MergePlace).
struct MergeRank {
  std::int32_t key;
  std::uint8_t date_form;
  std::uint64_t after_date;
};

// Whether, for two records of the same key, the bytes after their dates
// order them where those bytes differ: both were placed the usual way with
// dates of the same form, so the text before those bytes is the same.
constexpr bool AfterDateOrders(std::uint8_t form_a, std::uint8_t form_b) {
  return form_a != 0 && form_a == form_b;
}

// The merge's order of two records: negative, 0 or positive as `a` goes
// before, with or after `b`. It is the sort list's order of their common
// forms (SortList::Compare), told by their ranks where those can tell it,
// so that most comparisons never build a common form. `common_a()` and
// `common_b()` give the common forms, as views that stay valid until both
// are compared; they are called only when the ranks cannot tell. Every
// path of the merge orders records by this alone.
template <typename CommonA, typename CommonB>
int CompareInMergeOrder(const MergeRank& a, const MergeRank& b, CommonA common_a,
                        CommonB common_b) {
  if (a.key != b.key) return a.key < b.key ? -1 : 1;
  if (AfterDateOrders(a.date_form, b.date_form) && a.after_date != b.after_date) {
    return a.after_date < b.after_date ? -1 : 1;
  }
  return SortList::Compare(common_a(), common_b());
}

// A route holds nothing that its calls change, so threads may share one.
class MergeRoute {
 public:
  // Records under `from` going out under `to`. With `refuse_unwritable`,
  // a record whose date `to`'s date format cannot hold is refused on the
  // way in, as ToCommonFormFor refuses it.
  MergeRoute(std::string_view from, std::string_view to, bool refuse_unwritable);

  // The record's ordering key (see MergePlace), or the refusal of
  // ToCommonFormFor when the record is refused.
  Status Key(std::string_view line, std::int32_t& key) const;
  // The key and the rest of the record's place, or the refusal; and the
  // record as WriteOut writes it, at `out`, with its refusal in `written`.
  // The record is taken apart once for both. With `out` null only the
  // place is found (its written_size then 0 unless it is unchanged), and
  // `written` is left Ok.
  Status Locate(std::string_view line, char separator, MergePlace& place, char* out,
                Status& written) const;

  // The date of a record whose place has `key` and `date_form` (not 0), as
  // the merge writes it; the end of what was written at `out`.
  char* PutDateOf(std::int32_t key, std::uint8_t date_form, char* out) const;

  // The record's common form, as ToCommonForm gives it.
  void Common(std::string_view line, std::string& out) const;

  // The record as the merge writes it: its common form re-expressed under
  // `to` and joined by `separator`, as FromCommonForm gives it, with its
  // refusal. Written at `out`, which has kMergedRecordRoom bytes of room;
  // its length in `size`.
  Status WriteOut(std::string_view line, char separator, char* out, std::size_t& size) const;

  // Whether WriteOut with commas gives `line` back unchanged; false for a
  // record that would have to be looked at the long way to tell. When it
  // does, and `key` is given, the record's key goes there (as Key gives
  // it).
  bool Unchanged(std::string_view line, std::int32_t* key = nullptr) const;

 private:
  // The usual record's fields, in the order of `from`, and its date. The
  // fields lie in a copy of the record with sixteen bytes of room after
  // it, so that each can be copied sixteen bytes at a time.
  struct Fields {
    std::array<char, 256 + 16> copy;
    // Left unset until a call fills them: a million records pass through.
    struct {
      const char* data;
      std::size_t size;
    } texts[kMaxFields];
    int filled;
    int year;
    int month;
    int day;
  };
  // Takes the record apart as far as its first `needed` fields (all of
  // them by default); false when it has to go the long way.
  bool Split(std::string_view line, Fields& fields, int needed = kMaxFields) const;
  std::string_view FieldOf(const Fields& fields, int code) const;
  static bool Valid(const Fields& fields);
  static std::int32_t OrderKey(const Fields& fields);
  // Whether `to`'s date format refuses the record's date.
  bool Refused(const Fields& fields) const;
  // The date under `code`: as the common form writes it, or as the merge
  // writes it out.
  static char* PutDate(const Fields& fields, char code, bool common, char* out);
  // Whether the record is written back, joined by `separator`, as it
  // stands; its fields then point into `line`. With `copy`, the record is
  // copied there whatever the answer (it needs sixteen bytes of room more).
  // With `date_rewritten`, a record that would be written as it stands but
  // for its date (a year in full going out with two digits, say) is
  // taken as well, and told by it.
  bool AsWritten(std::string_view line, char separator, Fields& fields, char* copy = nullptr,
                 bool* date_rewritten = nullptr) const;
  std::uint64_t AfterDate(const Fields& fields) const;
  Status LongKey(std::string_view line, std::int32_t& key) const;
  Status LongOut(std::string_view line, char separator, char* out, std::size_t& size) const;
  std::size_t PutOut(const Fields& fields, char separator, char* out) const;

  std::string from_sequence_;
  std::string to_sequence_;
  SequenceShape from_;
  SequenceShape to_;
  char from_code_ = '0';
  char to_code_ = '0';
  char target_ = '0';
  bool refuse_unwritable_ = false;
  // Both sequences allow the usual way.
  bool usual_ = false;
  // Records under `from` come out under `to` field for field.
  bool same_shape_ = false;
  // The fields of `from` after its date are those of the common form
  // after its date, in its order.
  bool after_date_in_line_ = false;
  int date_slot_ = -1;
  // For each field code, the slot of `from` that holds it, or -1.
  std::array<std::int8_t, kMaxFields + 1> slot_of_{};
};

}  // namespace pellanor
