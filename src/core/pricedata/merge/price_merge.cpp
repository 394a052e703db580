// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/merge/price_merge.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/pricedata/dates.h"
#include "core/pricedata/meaningful_lines.h"
#include "core/pricedata/merge/merge_route.h"
#include "core/pricedata/merge/radix_sort.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_check.h"
#include "core/pricedata/record_codec.h"
#include "core/pricedata/year_width.h"
#include "core/util/side_by_side.h"
#include "core/util/text.h"

namespace pellanor {

namespace {

// One record's side of an order question: its way, its text, its rank.
struct Placed {
  const MergeRoute& route;
  std::string_view line;
  MergeRank rank;
};

// Whether `a` goes before `b`, or with it, in the merge's order.
bool NotAfter(const Placed& a, const Placed& b, std::string& common_a, std::string& common_b) {
  return CompareInMergeOrder(
             a.rank, b.rank,
             [&]() -> std::string_view {
               a.route.Common(a.line, common_a);
               return common_a;
             },
             [&]() -> std::string_view {
               b.route.Common(b.line, common_b);
               return common_b;
             }) <= 0;
}

// ---- Inputs in order: one pass ----

// A stretch of both inputs that is merged by itself: the other file's
// records from `other_begin` to `other_end` and the records on show from
// `records_begin` to `records_end`. Every record of a stretch goes after
// every record of the stretch before it.
struct Stretch {
  std::size_t other_begin;
  std::size_t other_end;
  std::size_t records_begin;
  std::size_t records_end;
};

// The next record of one input, in a stretch of it, as the pass reaches it.
class Reading {
 public:
  Reading(const RecordLines& lines, const MergeRoute& route, char separator, std::size_t begin,
          std::size_t end)
      : lines_(lines), route_(route), separator_(separator), next_(begin), end_(end) {}

  // Takes the next record apart and writes it; false when it is refused
  // either way, or comes before the record read last.
  bool Advance() {
    if (next_ == end_) {
      done_ = true;
      return true;
    }
    const MergePlace previous = place_;
    Status written;
    if (!route_.Locate(lines_[next_], separator_, place_, written_, written).ok() ||
        !written.ok()) {
      return false;
    }
    ++next_;
    if (std::exchange(first_, false)) return true;
    return NotAfter(PlacedOf(next_ - 2, previous), Current(), common_a_, common_b_);
  }

  bool done() const { return done_; }
  Placed Current() const { return PlacedOf(next_ - 1, place_); }
  std::string_view written() const { return std::string_view(written_, place_.written_size); }

 private:
  Placed PlacedOf(std::size_t i, const MergePlace& place) const {
    return Placed{route_, lines_[i], {place.key, place.date_form, place.after_date}};
  }

  const RecordLines& lines_;
  const MergeRoute& route_;
  const char separator_;
  std::size_t next_;
  const std::size_t end_;
  bool first_ = true;
  bool done_ = false;
  MergePlace place_;
  char written_[kMergedRecordRoom];
  std::string common_a_;
  std::string common_b_;
};

// Merges a stretch of two inputs that are each in the merge's order,
// taking every record apart once and giving it to `add` as written, the
// other file's record first where two are equal. False as soon as a
// record is out of order or refused, either way: `add` has then been given
// a beginning of the merge, and the merge must be made the whole way.
template <typename Add>
bool MergeInOnePass(const RecordLines& other, const MergeRoute& other_route,
                    const RecordLines& records, const MergeRoute& records_route, char separator,
                    const Stretch& stretch, Add add) {
  Reading a(other, other_route, separator, stretch.other_begin, stretch.other_end);
  Reading b(records, records_route, separator, stretch.records_begin, stretch.records_end);
  if (!a.Advance() || !b.Advance()) return false;
  std::string common_a;
  std::string common_b;
  while (!a.done() && !b.done()) {
    Reading& taken = NotAfter(a.Current(), b.Current(), common_a, common_b) ? a : b;
    add(taken.written());
    if (!taken.Advance()) return false;
  }
  for (Reading* rest : {&a, &b}) {
    while (!rest->done()) {
      add(rest->written());
      if (!rest->Advance()) return false;
    }
  }
  return true;
}

// One input as the stretches see it: the ordering keys of its records.
class Keyed {
 public:
  Keyed(const RecordLines& lines, const MergeRoute& route) : lines_(lines), route_(route) {}
  std::size_t size() const { return lines_.size(); }
  // The key of record `i`; nullopt when it is refused.
  std::optional<std::int32_t> Key(std::size_t i) const {
    std::int32_t key;
    if (!route_.Key(lines_[i], key).ok()) return std::nullopt;
    return key;
  }
  // Where records of `key` and later ones begin, found by halving as if
  // the whole input were in order (the one pass finds out whether it is):
  // whatever the order, the record before has a lower key (the halving
  // looked at it last on its way up) and the record there not (on its way
  // down). nullopt when a record looked at is refused.
  std::optional<std::size_t> Boundary(std::int32_t key) const {
    std::size_t low = 0;
    std::size_t high = lines_.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      const std::optional<std::int32_t> found = Key(middle);
      if (!found) return std::nullopt;
      if (*found < key) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }

 private:
  const RecordLines& lines_;
  const MergeRoute& route_;
};

// Both inputs cut into about `wanted` stretches at keys of the larger one,
// so that each stretch can be merged in one pass by itself; nullopt when a
// cut shows either input out of order, or a record at a cut is refused.
std::optional<std::vector<Stretch>> Stretches(const Keyed& other, const Keyed& records,
                                              std::size_t wanted) {
  const Keyed& larger = other.size() >= records.size() ? other : records;
  std::vector<Stretch> stretches;
  Stretch next{0, 0, 0, 0};
  std::optional<std::int32_t> last_cut;
  for (std::size_t c = 1; c < wanted; ++c) {
    const std::optional<std::int32_t> cut = larger.Key(larger.size() * c / wanted);
    if (!cut) return std::nullopt;
    if (last_cut && *cut <= *last_cut) continue;
    const std::optional<std::size_t> other_at = other.Boundary(*cut);
    const std::optional<std::size_t> records_at = records.Boundary(*cut);
    if (!other_at || !records_at || *other_at < next.other_begin ||
        *records_at < next.records_begin) {
      return std::nullopt;
    }
    next.other_end = *other_at;
    next.records_end = *records_at;
    stretches.push_back(next);
    next = Stretch{*other_at, 0, *records_at, 0};
    last_cut = cut;
  }
  next.other_end = other.size();
  next.records_end = records.size();
  stretches.push_back(next);
  return stretches;
}

// Merges the two inputs, each in the merge's order, in one pass over each
// stretch (see Stretches), giving the stretches to the sink's
// WriteStretches. False when they are not in order, or a record is
// refused: the merge must then be made the whole way.
template <typename Sink>
bool MergeInOrder(const RecordLines& other, const MergeRoute& other_route,
                  const RecordLines& records, const MergeRoute& records_route, char separator,
                  Sink& sink) {
  const std::optional<std::vector<Stretch>> stretches =
      Stretches(Keyed(other, other_route), Keyed(records, records_route),
                sink.StretchesWanted(other.size() + records.size()));
  if (!stretches) return false;
  return sink.WriteStretches(stretches->size(), [&](std::size_t s, auto add) {
    return MergeInOnePass(other, other_route, records, records_route, separator, (*stretches)[s],
                          add);
  });
}

// ---- Any order: a sort ----

// An array of `count` T, left unset, in a LargeBuffer: a large one comes in
// huge pages, so that filling it costs a few page faults rather than one
// for every four kilobytes.
template <typename T>
class LargeArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  LargeArray() = default;
  explicit LargeArray(std::size_t count) : buffer_(count * sizeof(T)) {}
  T* data() { return reinterpret_cast<T*>(buffer_.data()); }
  const T* data() const { return reinterpret_cast<const T*>(buffer_.data()); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }

 private:
  LargeBuffer buffer_;
};

// A record's place in a sorted merge: its ordering key (the sign bit
// flipped, so that unsigned order is the keys' order), its number in its
// input, and the first bytes of its common form after the date (see
// MergePlace). Ordered by key, records of one key keep the order they came
// in, as the sort list keeps them.
struct Entry {
  std::uint32_t key_bits;
  std::uint32_t index;
  std::uint64_t after_date;
};

constexpr std::uint32_t KeyBitsOf(std::int32_t key) {
  return static_cast<std::uint32_t>(key) ^ 0x80000000u;
}
constexpr std::int32_t KeyOf(const Entry& entry) {
  return static_cast<std::int32_t>(entry.key_bits ^ 0x80000000u);
}

// Puts the entries of one key that have the same text before the bytes
// after their date in order: by those bytes, and where they are the same
// by `by_text`. A short run is sorted by insertion on the bytes alone, the
// comparisons near each other in the cache and the few records with the
// same bytes sorted again by their text.
template <typename ByText>
void SortRunAfterDate(std::span<Entry> run, ByText by_text) {
  constexpr std::size_t kByInsertion = 64;
  if (run.size() > kByInsertion) {
    std::sort(run.begin(), run.end(), by_text);
    return;
  }
  bool same_bytes = false;
  for (std::size_t i = 1; i < run.size(); ++i) {
    const Entry moving = run[i];
    std::size_t j = i;
    for (; j > 0 && moving.after_date < run[j - 1].after_date; --j) run[j] = run[j - 1];
    run[j] = moving;
    same_bytes = same_bytes || (j > 0 && run[j - 1].after_date == moving.after_date);
  }
  if (!same_bytes) return;
  for (std::size_t begin = 0; begin < run.size();) {
    std::size_t end = begin + 1;
    while (end < run.size() && run[end].after_date == run[begin].after_date) ++end;
    if (end - begin > 1) {
      const std::span<Entry> same = run.subspan(begin, end - begin);
      std::sort(same.begin(), same.end(), by_text);
    }
    begin = end;
  }
}

// One input of a sorted merge: its records, their way into the merge and
// where each goes. A record is written out as the merge reaches it, from
// its line, so that a merge of two large files holds no third copy of
// their text; a record written as it stands is simply copied.
class Input {
 public:
  Input(const RecordLines& lines, const MergeRoute& route, char separator)
      : lines_(lines), route_(route), separator_(separator) {}

  // Finds where every record goes and gives each its entry in `entries`.
  // The first record refused on the way in is told by `refused` (its
  // number from 0, and the refusal).
  template <typename Refused>
  Status Prepare(Refused refused, std::span<Entry> entries) {
    const std::size_t count = lines_.size();
    // Every entry is written below before it is read.
    shapes_ = LargeArray<Shape>(count);
    MergePlace place;
    Status written;
    for (std::size_t i = 0; i < count; ++i) {
      if (Status entered = route_.Locate(lines_[i], separator_, place, nullptr, written);
          !entered.ok()) {
        return refused(i, entered);
      }
      entries[i] = Entry{KeyBitsOf(place.key), static_cast<std::uint32_t>(i), place.after_date};
      shapes_[i] = Shape{place.unchanged   ? Way::kAsItStands
                         : place.date_only ? Way::kNewDate
                                           : Way::kRewritten,
                         place.date_form, place.date_begin, place.date_end};
    }
    return Status::Ok();
  }

  // Puts the entries Prepare gave in the merge's order: by key, and the
  // records of one key in the sort list's order.
  void Order(std::span<Entry> entries) const {
    LargeArray<Entry> spare;
    StableSortByKey(
        entries, [](const Entry& entry) { return entry.key_bits; },
        [&](std::size_t count) {
          spare = LargeArray<Entry>(count);
          return std::span<Entry>(spare.data(), count);
        });
    OrderSameKeys(entries);
  }

  std::size_t size() const { return lines_.size(); }
  // Asks for a record's line ahead of its being written.
  void Prefetch(const Entry& entry) const { __builtin_prefetch(lines_[entry.index].data()); }
  std::uint8_t date_form(const Entry& entry) const { return shapes_[entry.index].date_form; }
  MergeRank RankOf(const Entry& entry) const {
    return MergeRank{KeyOf(entry), date_form(entry), entry.after_date};
  }
  // The entry's common form, put in `out`.
  std::string_view Common(const Entry& entry, std::string& out) const {
    route_.Common(lines_[entry.index], out);
    return out;
  }
  // The record as written (at `room`, kMergedRecordRoom bytes, unless it
  // stands as it is, when it is the line itself), or its refusal: the
  // merged file's sequence cannot hold it.
  Status Written(const Entry& entry, char* room, std::string_view& text) const {
    const std::size_t i = entry.index;
    const Shape shape = shapes_[i];
    if (shape.way == Way::kAsItStands) {
      text = lines_[i];
      return Status::Ok();
    }
    if (shape.way == Way::kNewDate) {
      const std::string_view line = lines_[i];
      const std::size_t begin = shape.date_begin;
      const std::size_t end = shape.date_end;
      if (begin > 0) std::memcpy(room, line.data(), begin);
      char* const date_end = route_.PutDateOf(KeyOf(entry), shape.date_form, room + begin);
      std::memcpy(date_end, line.data() + end, line.size() - end);
      text = std::string_view(room, static_cast<std::size_t>(date_end - room) + line.size() - end);
      return Status::Ok();
    }
    std::size_t size = 0;
    PELLANOR_RETURN_IF_ERROR(route_.WriteOut(lines_[i], separator_, room, size));
    text = std::string_view(room, size);
    return Status::Ok();
  }

 private:
  // Each run of one key put in the sort list's order. Records with the
  // same text before the bytes after their date are told apart by those
  // bytes, and only where those are the same by their whole common form.
  void OrderSameKeys(std::span<Entry> entries) const {
    std::string common_a;
    std::string common_b;
    const auto by_text = [&](const Entry& x, const Entry& y) {
      const int order = CompareInMergeOrder(
          RankOf(x), RankOf(y), [&] { return Common(x, common_a); },
          [&] { return Common(y, common_b); });
      return order != 0 ? order < 0 : x.index < y.index;
    };
    struct Member {
      std::string common;
      Entry entry;
    };
    std::vector<Member> members;
    for (std::size_t begin = 0; begin < entries.size();) {
      std::size_t end = begin + 1;
      while (end < entries.size() && entries[end].key_bits == entries[begin].key_bits) ++end;
      const std::span<Entry> run = entries.subspan(begin, end - begin);
      begin = end;
      if (run.size() < 2) continue;
      // Whether all have the same text before the bytes after their date,
      // and whether those bytes alone show them in order already.
      const std::uint8_t form = date_form(run[0]);
      bool alike = true;
      bool in_order = true;
      for (std::size_t m = 1; m < run.size(); ++m) {
        alike = alike && AfterDateOrders(form, date_form(run[m]));
        in_order = in_order && run[m - 1].after_date < run[m].after_date;
      }
      if (alike && in_order) continue;
      if (alike) {
        SortRunAfterDate(run, by_text);
        continue;
      }
      // Their dates differ in form, or one went the long way: the whole
      // common forms decide.
      members.resize(run.size());
      for (std::size_t m = 0; m < run.size(); ++m) {
        Common(run[m], members[m].common);
        members[m].entry = run[m];
      }
      std::sort(members.begin(), members.end(), [&](const Member& x, const Member& y) {
        const int order = CompareInMergeOrder(
            RankOf(x.entry), RankOf(y.entry), [&] { return std::string_view(x.common); },
            [&] { return std::string_view(y.common); });
        return order != 0 ? order < 0 : x.entry.index < y.entry.index;
      });
      for (std::size_t m = 0; m < run.size(); ++m) run[m] = members[m].entry;
    }
  }

  const RecordLines& lines_;
  const MergeRoute& route_;
  const char separator_;
  // How each record is written: as it stands, as it stands but for its
  // date (which lies at its date span), or taken apart and put together;
  // and the form of its date (see MergePlace).
  enum class Way : std::uint8_t { kAsItStands, kNewDate, kRewritten };
  struct Shape {
    Way way;
    std::uint8_t date_form;
    std::uint8_t date_begin;
    std::uint8_t date_end;
  };
  LargeArray<Shape> shapes_;
};

// The merge of two inputs, each put in order by itself: the other file's
// and the records on show.
class SortedMerge {
 public:
  SortedMerge(const Input& other, std::span<const Entry> other_order, const Input& records,
              std::span<const Entry> records_order)
      : other_(other),
        other_order_(other_order),
        records_(records),
        records_order_(records_order) {}

  std::size_t size() const { return other_order_.size() + records_order_.size(); }

  // Writes the `begin`th to the `end`th record of the merge at `at`, each
  // followed by CR LF, and moves `at` on past them; kMergedRecordRoom
  // bytes must be free at each record's start. The first record the merged
  // file's sequence cannot hold stops it with its refusal.
  Status WriteLines(std::size_t begin, std::size_t end, char*& at) const {
    std::string_view text;
    return Merge(begin, end, [&](const Input& input, const Entry& entry) {
      PELLANOR_RETURN_IF_ERROR(input.Written(entry, at, text));
      if (text.data() != at) std::memcpy(at, text.data(), text.size());
      at += text.size();
      *at++ = '\r';
      *at++ = '\n';
      return Status::Ok();
    });
  }

  // The whole merge given to `add` record by record, as written.
  template <typename Add>
  Status Write(Add add) const {
    std::string_view text;
    char room[kMergedRecordRoom];
    return Merge(0, size(), [&](const Input& input, const Entry& entry) {
      PELLANOR_RETURN_IF_ERROR(input.Written(entry, room, text));
      add(text);
      return Status::Ok();
    });
  }

 private:
  // Whether record `a` of the other file goes before record `b` of the
  // records on show; where the two are equal, the other file's goes first.
  bool OtherFirst(const Entry& a, const Entry& b) const {
    std::string common_a;
    std::string common_b;
    return CompareInMergeOrder(
               other_.RankOf(a), records_.RankOf(b), [&] { return other_.Common(a, common_a); },
               [&] { return records_.Common(b, common_b); }) <= 0;
  }

  // How many of the merge's first `taken` records are the other file's.
  std::size_t OthersAmongFirst(std::size_t taken) const {
    std::size_t low = taken > records_order_.size() ? taken - records_order_.size() : 0;
    std::size_t high = std::min(taken, other_order_.size());
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (OtherFirst(other_order_[middle], records_order_[taken - middle - 1])) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }

  // Gives the `begin`th to the `end`th record of the merge to `take` one
  // by one, with its input; the first failure of `take` stops it.
  template <typename Take>
  Status Merge(std::size_t begin, std::size_t end, Take take) const {
    std::size_t i = OthersAmongFirst(begin);
    std::size_t j = begin - i;
    const std::span<const Entry> other = other_order_;
    const std::span<const Entry> records = records_order_;
    // The lines a few records on, in either input, come from memory while
    // these are written.
    constexpr std::size_t kAhead = 12;
    for (std::size_t n = begin; n < end; ++n) {
      if (j == records.size() || (i < other.size() && OtherFirst(other[i], records[j]))) {
        if (i + kAhead < other.size()) other_.Prefetch(other[i + kAhead]);
        PELLANOR_RETURN_IF_ERROR(take(other_, other[i++]));
      } else {
        if (j + kAhead < records.size()) records_.Prefetch(records[j + kAhead]);
        PELLANOR_RETURN_IF_ERROR(take(records_, records[j++]));
      }
    }
    return Status::Ok();
  }

  const Input& other_;
  std::span<const Entry> other_order_;
  const Input& records_;
  std::span<const Entry> records_order_;
};

// ---- Reading the other file ----

// The first line or two are read as plain lines, trimmed; a first line
// that reads as a number other than 0 is the count line.
std::string ReadOtherHead(MeaningfulLines& lines) {
  std::string_view piece;
  std::string sequence;
  if (lines.NextPiece(piece)) {
    sequence.assign(TrimmedView(piece));
    if (ReadLeadingLong(sequence) != 0) {
      sequence.clear();
      if (lines.NextPiece(piece)) sequence.assign(TrimmedView(piece));
    }
  }
  if (sequence.size() > kMergedSequenceLongest) sequence.resize(kMergedSequenceLongest);
  return sequence;
}

// A refused record of the other file, named by the file and the line it
// stands on (comment and blank lines counting too).
Status RefusedLine(const MergeSource& other, std::size_t index, const Status& refused) {
  const std::string_view text = other.records.text().view();
  MeaningfulLines lines(text);
  ReadOtherHead(lines);
  std::string_view line;
  for (std::size_t i = 0; i <= index; ++i) lines.Next(line);
  const std::string_view before = text.substr(0, lines.line_offset());
  const auto line_number = std::count(before.begin(), before.end(), '\n') + 1;
  return Status::Failure(other.path + ", line " + std::to_string(line_number) + ": " +
                         refused.text());
}

// ---- Checking the inputs ----

constexpr bool HasSeparators(char code) { return code == '0' || code == '2' || code == '4'; }

// The year width a record's date gets on its way out in a layout with
// separators: a year written in full stays so, and a date from another
// layout gets two digits when its day lies in the two-digit years.
void NoteWrittenYear(std::string_view text, char from, FileYears& years) {
  if (HasSeparators(from)) {
    NoteDateYear(text, from, years);
    return;
  }
  // A day number notes no year width, so whether the text names a day at
  // all is asked of the date itself.
  DateRecord date;
  ParseDate(text, from, date);
  if (!IsValidDate(date)) return;
  FileYears read;
  NoteDateYear(text, from, read);
  years.outside_two_digit_years = years.outside_two_digit_years || read.outside_two_digit_years;
  (read.outside_two_digit_years ? years.four_digit : years.two_digit) = true;
}

// Every record of `lines` read whole under `sequence` (CheckRecordReads):
// the merge's quick ways take a record apart by position and write its
// date anew, so a shifted field, a cut one or a date its layout does not
// hold would come out as another value. The first refusal, named by
// `refused`; the year widths the records go out with in `years`.
template <typename Refused>
Status CheckMergeInput(const RecordLines& lines, std::string_view sequence, Refused refused,
                       FileYears& years) {
  const SequenceShape shape = ParseSequenceShape(sequence);
  std::size_t date_slot = kMaxFields;
  for (std::size_t k = 0; k < static_cast<std::size_t>(shape.field_count); ++k) {
    if (shape.field_codes[k] == kDateField) date_slot = k;
  }
  const char from = DateFormatChar(shape.date_format);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (Status reads = CheckRecordReads(line, shape, sequence); !reads.ok()) {
      return refused(i, reads);
    }
    if (date_slot == kMaxFields) continue;
    // The record read whole, so its fields are the runs between separators.
    std::size_t begin = 0;
    for (std::size_t k = 0; k < date_slot; ++k) begin = line.find_first_of(",\t", begin) + 1;
    const std::size_t end = line.find_first_of(",\t", begin);
    NoteWrittenYear(line.substr(begin, end == std::string_view::npos ? end : end - begin), from,
                    years);
  }
  return Status::Ok();
}

// ---- The merge ----

// Where a merge writes its records: `Start` with the number of records
// (again when the one pass gave up), `Add` each as written, or the sorted
// merge through `WriteSorted`.
//
// Merges `other` (under `other_sequence`) with `records` (under
// `sequence`) into `sink`: in one pass where it can, otherwise sorted.
// The first failure is told in the order of the merge the whole way: the
// other file's refused records, then the records on show, then the merged
// records as they are written.
template <typename RefusedOther, typename RefusedRecords, typename Sink>
Status MergeInto(const RecordLines& records, std::string_view sequence, const RecordLines& other,
                 std::string_view other_sequence, MergeOrdering ordering, char separator,
                 RefusedOther refused_other, RefusedRecords refused_records, Sink& sink) {
  const MergeRoute other_route(other_sequence, sequence, /*refuse_unwritable=*/true);
  const MergeRoute records_route(sequence, sequence, /*refuse_unwritable=*/true);
  if (ordering == MergeOrdering::kAuto) {
    sink.Start(other.size() + records.size());
    if (MergeInOrder(other, other_route, records, records_route, separator, sink)) {
      return Status::Ok();
    }
  }
  Input other_input(other, other_route, separator);
  Input records_input(records, records_route, separator);
  // Each input is taken apart and put in order by a thread of its own; the
  // two orders are merged as the records are written.
  LargeArray<Entry> other_order(other.size());
  LargeArray<Entry> records_order(records.size());
  const std::span<Entry> other_entries(other_order.data(), other.size());
  const std::span<Entry> records_entries(records_order.data(), records.size());
  Status other_status;
  Status records_status;
  SideBySide(
      [&] {
        other_status = other_input.Prepare(refused_other, other_entries);
        if (other_status.ok()) other_input.Order(other_entries);
      },
      [&] {
        records_status = records_input.Prepare(refused_records, records_entries);
        if (records_status.ok()) records_input.Order(records_entries);
      });
  PELLANOR_RETURN_IF_ERROR(other_status);
  PELLANOR_RETURN_IF_ERROR(records_status);
  const SortedMerge merge(other_input, other_entries, records_input, records_entries);
  sink.Start(merge.size());
  return sink.WriteSorted(merge);
}

// The merged records as a list, joined by tabs.
class LinesSink {
 public:
  void Start(std::size_t count) {
    lines_ = RecordLines();
    lines_.Reserve(count);
  }
  // The stretches of a one-pass merge, one after the other.
  std::size_t StretchesWanted(std::size_t) const { return 1; }
  template <typename MergeStretch>
  bool WriteStretches(std::size_t count, MergeStretch merge_stretch) {
    for (std::size_t s = 0; s < count; ++s) {
      if (!merge_stretch(s, [&](std::string_view line) { lines_.Add(line); })) return false;
    }
    return true;
  }
  Status WriteSorted(const SortedMerge& merge) {
    return merge.Write([&](std::string_view line) { lines_.Add(line); });
  }
  RecordLines& lines() { return lines_; }

 private:
  RecordLines lines_;
};

// The merged records as the whole text of a price file, as PriceFileText
// writes it (no count line for a file without records, CR LF after every
// line), handed to a MergedTextOut a piece at a time from buffers used
// again and again: a merge of two large files never holds the merged text
// whole. The first failure of the out stops the writing.
class TextSink {
 public:
  TextSink(std::string_view sequence, bool with_count, MergedTextOut& out)
      : sequence_(sequence), with_count_(with_count), out_(out) {}

  // Begins the text (again, when the one pass gave up) with its head.
  void Start(std::size_t count) {
    if (started_ && status_.ok()) status_ = out_.Restart();
    started_ = true;
    std::string head;
    if (with_count_ && count > 0) head = std::to_string(count) + "\r\n";
    head.append(sequence_.substr(0, kLongestSavedSequence));
    head.append("\r\n");
    if (status_.ok()) status_ = out_.Write(head);
  }

  // A merge in one pass, a stretch at a time (see Stretches): many, so
  // that two threads share them.
  std::size_t StretchesWanted(std::size_t records) const {
    return std::max<std::size_t>(1, records / kRecordsPerStretch);
  }
  // The stretches, each merged by `merge_stretch(s, add)` (which gives
  // `add` the records as written, and is false when they are not in
  // order), taken in turn by two threads. False when a stretch is not in
  // order; what went out before it is not a whole merge.
  template <typename MergeStretch>
  bool WriteStretches(std::size_t count, MergeStretch merge_stretch) {
    const Status stopped = InTurns(count, [&](std::size_t s, Room& room) {
      std::size_t used = 0;
      const bool in_order = merge_stretch(s, [&](std::string_view line) {
        char* const at = room.Reserve(used + line.size() + 2) + used;
        std::memcpy(at, line.data(), line.size());
        at[line.size()] = '\r';
        at[line.size() + 1] = '\n';
        used += line.size() + 2;
      });
      return Filled{in_order ? Status::Ok() : Status::Failure("not in order"),
                    std::string_view(room.data(), used)};
    });
    return stopped.ok();
  }

  // The records in pieces of kRecordsPerPiece, taken in turn by two
  // threads; the first record refused in the merge's order, if any.
  Status WriteSorted(const SortedMerge& merge) {
    const std::size_t total = merge.size();
    const std::size_t pieces = (total + kRecordsPerPiece - 1) / kRecordsPerPiece;
    return InTurns(pieces, [&](std::size_t piece, Room& room) {
      const std::size_t begin = piece * kRecordsPerPiece;
      const std::size_t end = std::min(begin + kRecordsPerPiece, total);
      char* const start = room.Reserve(kPiece + kMergedRecordRoom);
      char* at = start;
      const Status written = merge.WriteLines(begin, end, at);
      return Filled{written, std::string_view(start, static_cast<std::size_t>(at - start))};
    });
  }

  // The first failure of the out, if any.
  Status Finish() const { return status_; }

 private:
  // Large enough that handing a piece over costs little beside filling it;
  // small enough to stay in the processor's cache.
  static constexpr std::size_t kPiece = std::size_t{256} << 10;
  static constexpr std::size_t kRecordsPerPiece = kPiece / (kLongestMergedRecord + 2);
  // Large enough that cutting the inputs into stretches costs little
  // beside merging them.
  static constexpr std::size_t kRecordsPerStretch = std::size_t{1} << 14;

  // A thread's own buffer, grown as needed and never cleared.
  class Room {
   public:
    // At least `size` bytes; those already there are kept.
    char* Reserve(std::size_t size) {
      if (size > size_) {
        const std::size_t grown = std::max(size, 2 * size_);
        auto larger = std::make_unique_for_overwrite<char[]>(grown);
        if (size_ > 0) std::memcpy(larger.get(), data_.get(), size_);
        data_ = std::move(larger);
        size_ = grown;
      }
      return data_.get();
    }
    char* data() { return data_.get(); }

   private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
  };

  // What filling a piece gave: its text, or why it stops the writing.
  struct Filled {
    Status stopped;
    std::string_view text;
  };

  // Pieces 0 to `count` - 1, filled by `fill(piece, room)` in turn by two
  // threads, each into a room of its own while the other fills the next,
  // and handed to the out in order. Every piece before the first that
  // stops the writing was handed over, so its reason is the first in the
  // merge's order; it is given back. A failure of the out is kept.
  template <typename Fill>
  Status InTurns(std::size_t count, Fill fill) {
    std::mutex lock;
    std::condition_variable turn;
    std::size_t next = 0;  // the piece to be handed over next
    bool stop = !status_.ok();
    Status stopped;
    auto work = [&](std::size_t first, Room& room) {
      for (std::size_t piece = first; piece < count; piece += 2) {
        const Filled filled = fill(piece, room);
        std::unique_lock<std::mutex> hold(lock);
        turn.wait(hold, [&] { return next == piece || stop; });
        if (stop) return;
        if (!filled.stopped.ok()) {
          stopped = filled.stopped;
          stop = true;
        } else {
          hold.unlock();
          const Status handed = out_.Write(filled.text);
          hold.lock();
          if (!handed.ok()) {
            status_ = handed;
            stop = true;
          }
        }
        ++next;
        turn.notify_all();
        if (stop) return;
      }
    };
    Room first_room;
    Room second_room;
    SideBySide([&] { work(1, second_room); }, [&] { work(0, first_room); });
    return stopped;
  }

  std::string_view sequence_;
  bool with_count_;
  MergedTextOut& out_;
  bool started_ = false;
  Status status_;
};

// The merged text kept whole.
class StringOut : public MergedTextOut {
 public:
  Status Write(std::string_view piece) override {
    text_.append(piece);
    return Status::Ok();
  }
  Status Restart() override {
    text_.clear();
    return Status::Ok();
  }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

using RefusedFn = std::function<Status(std::size_t, const Status&)>;

// Both inputs checked (CheckMergeInput), side by side; the other's refusal
// first. The year widths the merged records go out with in `years`.
Status CheckMergeInputs(const RecordLines& records, std::string_view sequence,
                        const RecordLines& other, std::string_view other_sequence,
                        const RefusedFn& refused_other, const RefusedFn& refused_records,
                        FileYears& years) {
  Status other_status;
  Status records_status;
  FileYears other_years;
  SideBySide(
      [&] { other_status = CheckMergeInput(other, other_sequence, refused_other, other_years); },
      [&] { records_status = CheckMergeInput(records, sequence, refused_records, years); });
  PELLANOR_RETURN_IF_ERROR(other_status);
  PELLANOR_RETURN_IF_ERROR(records_status);
  years.Add(other_years);
  return Status::Ok();
}

// The merged records as a list joined by `separator`, their years of one
// width (year_width.h).
Result<RecordLines> MergeIntoLines(const RecordLines& records, std::string_view sequence,
                                   const RecordLines& other, std::string_view other_sequence,
                                   MergeOrdering ordering, char separator,
                                   const RefusedFn& refused_other,
                                   const RefusedFn& refused_records) {
  FileYears years;
  PELLANOR_RETURN_IF_ERROR(CheckMergeInputs(records, sequence, other, other_sequence, refused_other,
                                            refused_records, years));
  LinesSink sink;
  PELLANOR_RETURN_IF_ERROR(MergeInto(records, sequence, other, other_sequence, ordering, separator,
                                     refused_other, refused_records, sink));
  if (!years.Uniform()) PELLANOR_RETURN_IF_ERROR(UnifyYearWidths(sink.lines(), sequence));
  return std::move(sink.lines());
}

// A refused record of the records on show: by its line in `path` when
// they were read from a file of that name, otherwise by its number.
RefusedFn RecordsRefusal(const RecordLines& records, std::string_view path) {
  if (path.empty() || records.text().size() == 0) {
    return [](std::size_t i, const Status& refused) { return ForRecord(refused, i); };
  }
  return [&records, path](std::size_t i, const Status& refused) {
    return Status::Failure(std::string(path) + ", line " +
                           std::to_string(RecordLineNumber(records.text().view(), i)) + ": " +
                           refused.text());
  };
}

}  // namespace

Result<RecordLines> MergeRecords(const RecordLines& records, std::string_view sequence,
                                 const RecordLines& other, std::string_view other_sequence,
                                 MergeOrdering ordering) {
  return MergeIntoLines(
      records, sequence, other, other_sequence, ordering, '\t',
      [](std::size_t i, const Status& refused) {
        return Status::Failure("Record " + std::to_string(i + 1) +
                               " of the merged records: " + refused.text());
      },
      RecordsRefusal(records, {}));
}

Result<MergeSource> ReadMergeSource(const std::string& path, ReadWay way) {
  LargeBuffer text;
  {
    Result<PriceFile> file = PriceFile::Open(path, PriceFileAccess::kReadOnly);
    if (!file.ok()) return file.status();
    PELLANOR_RETURN_IF_ERROR(file->ReadContents(text, way));
  }
  MergeSource source;
  source.path = path;
  const std::string_view view = text.view();
  source.records.AdoptText(std::move(text));  // the buffer itself does not move
  MeaningfulLines lines(view);
  source.sequence = ReadOtherHead(lines);
  if (IsCommentLine(source.sequence)) {
    return Status::Error(MessageId::kCannotOpenFile, {path}).Because(kCommentForSequence);
  }
  source.records.Reserve(view.size() / 40);
  std::string_view line;
  const char* const begin = view.data();
  const char* const end = begin + view.size();
  while (lines.Next(line)) {
    if (line.data() >= begin && line.data() + line.size() <= end) {
      source.records.AddFromText(line);
    } else {
      source.records.Add(line);
    }
  }
  return source;
}

Result<RecordLines> MergePriceFile(const std::string& path, const RecordLines& records,
                                   std::string_view sequence, MergeOrdering ordering) {
  Result<MergeSource> other = ReadMergeSource(path);
  if (!other.ok()) return other.status();
  return MergeIntoLines(
      records, sequence, other->records, other->sequence, ordering, '\t',
      [&](std::size_t i, const Status& refused) { return RefusedLine(*other, i, refused); },
      RecordsRefusal(records, {}));
}

Result<std::size_t> WriteMergedPriceFile(const MergeSource& other, const RecordLines& records,
                                         std::string_view sequence, bool with_count,
                                         MergedTextOut& out, MergeOrdering ordering,
                                         std::string_view records_path) {
  const RefusedFn refused_other = [&](std::size_t i, const Status& refused) {
    return RefusedLine(other, i, refused);
  };
  const RefusedFn refused_records = RecordsRefusal(records, records_path);
  FileYears years;
  PELLANOR_RETURN_IF_ERROR(CheckMergeInputs(records, sequence, other.records, other.sequence,
                                            refused_other, refused_records, years));
  if (!years.Uniform()) {
    // Some years must be written anew to give the file one width, which
    // the merge's own writing cannot know record by record: the merged
    // records are made whole first (a rare file: one reaching past the
    // two-digit years, or one side's years written in full).
    Result<RecordLines> lines = MergeIntoLines(records, sequence, other.records, other.sequence,
                                               ordering, ',', refused_other, refused_records);
    if (!lines.ok()) return lines.status();
    PELLANOR_RETURN_IF_ERROR(out.Write(PriceFileText(*lines, sequence, with_count)));
    return lines->size();
  }
  TextSink sink(sequence, with_count, out);
  Status merged = MergeInto(records, sequence, other.records, other.sequence, ordering, ',',
                            refused_other, refused_records, sink);
  Status written = sink.Finish();
  PELLANOR_RETURN_IF_ERROR(merged);
  PELLANOR_RETURN_IF_ERROR(written);
  return records.size() + other.records.size();
}

Result<MergedPriceFile> MergePriceFileText(const MergeSource& other, const RecordLines& records,
                                           std::string_view sequence, bool with_count,
                                           MergeOrdering ordering) {
  StringOut out;
  Result<std::size_t> count =
      WriteMergedPriceFile(other, records, sequence, with_count, out, ordering);
  if (!count.ok()) return count.status();
  MergedPriceFile merged;
  merged.records = *count;
  merged.text = std::move(out.text());
  return merged;
}

}  // namespace pellanor
