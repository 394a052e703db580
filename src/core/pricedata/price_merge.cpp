#include "core/pricedata/price_merge.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/pricedata/meaningful_lines.h"
#include "core/pricedata/merge_route.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_codec.h"
#include "core/pricedata/sort_list.h"
#include "core/util/side_by_side.h"
#include "core/util/text.h"

namespace pellanor {

namespace {

// One record's side of an order question: its way, its text, its place.
struct Placed {
  const MergeRoute& route;
  std::string_view line;
  std::int32_t key;
  std::uint64_t after_date;
  std::uint8_t date_form;
};

// Whether `a` goes before `b`, or with it, where both have the same key:
// the sort list's order of their common forms. The bytes after the date
// tell it where the text before them is the same.
bool NotAfter(const Placed& a, const Placed& b, std::string& common_a, std::string& common_b) {
  if (a.date_form != 0 && a.date_form == b.date_form && a.after_date != b.after_date) {
    return a.after_date < b.after_date;
  }
  a.route.Common(a.line, common_a);
  b.route.Common(b.line, common_b);
  return SortList::Compare(common_a, common_b) <= 0;
}

// ---- Inputs in order: one pass ----

// The next record of one input as the pass reaches it.
class Reading {
 public:
  Reading(const RecordLines& lines, const MergeRoute& route, char separator)
      : lines_(lines), route_(route), separator_(separator) {}

  // Takes the next record apart and writes it; false when it is refused
  // either way, or comes before the record read last.
  bool Advance() {
    if (next_ == lines_.size()) {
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
    if (next_ == 1 || place_.key > previous.key) return true;
    return place_.key == previous.key &&
           NotAfter(PlacedOf(next_ - 2, previous), Current(), common_a_, common_b_);
  }

  bool done() const { return done_; }
  Placed Current() const { return PlacedOf(next_ - 1, place_); }
  std::string_view written() const { return std::string_view(written_, place_.written_size); }

 private:
  Placed PlacedOf(std::size_t i, const MergePlace& place) const {
    return Placed{route_, lines_[i], place.key, place.after_date, place.date_form};
  }

  const RecordLines& lines_;
  const MergeRoute& route_;
  const char separator_;
  std::size_t next_ = 0;
  bool done_ = false;
  MergePlace place_;
  char written_[kMergedRecordRoom];
  std::string common_a_;
  std::string common_b_;
};

// Merges two inputs that are each in the merge's order, taking every
// record apart once and giving it to `add` as written, the other file's
// record first where two are equal. False as soon as a record is out of
// order or refused, either way: `add` has then been given a beginning of
// the merge, and the merge must be made the whole way.
template <typename Add>
bool MergeInOnePass(const RecordLines& other, const MergeRoute& other_route,
                    const RecordLines& records, const MergeRoute& records_route, char separator,
                    Add add) {
  Reading a(other, other_route, separator);
  Reading b(records, records_route, separator);
  if (!a.Advance() || !b.Advance()) return false;
  std::string common_a;
  std::string common_b;
  while (!a.done() && !b.done()) {
    const Placed current_a = a.Current();
    const Placed current_b = b.Current();
    Reading& taken =
        current_a.key < current_b.key || (current_a.key == current_b.key &&
                                          NotAfter(current_a, current_b, common_a, common_b))
            ? a
            : b;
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

// ---- Any order: a sort ----

// A record's place in the merge: its ordering key above, and below it its
// number among the inputs taken one after the other (the other file's
// records first). Ordering these numbers orders by key and keeps records
// of the same key in the order they came, as the sort list does.
using Item = std::uint64_t;

Item MakeItem(std::int32_t key, std::size_t index) {
  // The sign bit flipped, so that unsigned order is the keys' order.
  const std::uint32_t ordered = static_cast<std::uint32_t>(key) ^ 0x80000000u;
  return (static_cast<std::uint64_t>(ordered) << 32) | static_cast<std::uint32_t>(index);
}
std::uint32_t KeyBits(Item item) { return static_cast<std::uint32_t>(item >> 32); }
std::size_t IndexOf(Item item) { return static_cast<std::uint32_t>(item); }

// Orders items by key, keeping the order of equal keys: a radix sort on
// the bits in which the keys differ.
void SortByKey(std::vector<Item>& items) {
  if (items.size() < 2) return;
  std::uint32_t low = KeyBits(items[0]);
  std::uint32_t high = low;
  bool sorted = true;
  for (std::size_t i = 1; i < items.size(); ++i) {
    const std::uint32_t key = KeyBits(items[i]);
    sorted = sorted && key >= KeyBits(items[i - 1]);
    low = std::min(low, key);
    high = std::max(high, key);
  }
  if (sorted) return;
  const int bits = std::bit_width(high - low);
  const int passes = (bits + 11) / 12;
  const int digit_bits = (bits + passes - 1) / passes;
  const std::size_t buckets = std::size_t{1} << digit_bits;
  // Every pass's counts in one reading.
  std::vector<std::size_t> counts(buckets * static_cast<std::size_t>(passes));
  for (const Item item : items) {
    const std::uint32_t key = KeyBits(item) - low;
    for (int pass = 0; pass < passes; ++pass) {
      ++counts[static_cast<std::size_t>(pass) * buckets +
               ((key >> (pass * digit_bits)) & (buckets - 1))];
    }
  }
  std::vector<Item> spare(items.size());
  for (int pass = 0; pass < passes; ++pass) {
    std::size_t* const first = counts.data() + static_cast<std::size_t>(pass) * buckets;
    std::size_t total = 0;
    for (std::size_t b = 0; b < buckets; ++b) total += std::exchange(first[b], total);
    const int shift = pass * digit_bits;
    for (const Item item : items) {
      spare[first[((KeyBits(item) - low) >> shift) & (buckets - 1)]++] = item;
    }
    items.swap(spare);
  }
}

// One input of a sorted merge: its records, their way into the merge,
// where each goes and each as written.
class Input {
 public:
  Input(const RecordLines& lines, const MergeRoute& route) : lines_(lines), route_(route) {}

  // Finds where every record goes, and writes each joined by `separator`.
  // The first record refused on the way in is told by `refused` (its
  // number from 0, and the refusal).
  template <typename Refused>
  Status Prepare(char separator, Refused refused) {
    const std::size_t count = lines_.size();
    keys_.resize(count);
    after_date_.resize(count);
    date_forms_.resize(count);
    starts_.resize(count + 1);
    // Room for the longest records; the pages never written are never used.
    written_ = LargeBuffer(count * kLongestMergedRecord + kMergedRecordRoom);
    std::size_t at = 0;
    MergePlace place;
    Status written;
    for (std::size_t i = 0; i < count; ++i) {
      if (Status entered =
              route_.Locate(lines_[i], separator, place, written_.data() + at, written);
          !entered.ok()) {
        return refused(i, entered);
      }
      keys_[i] = place.key;
      after_date_[i] = place.after_date;
      date_forms_[i] = place.date_form;
      starts_[i] = at;
      // A record that cannot be written stops the merge where it comes.
      if (written.ok()) {
        at += place.written_size;
      } else {
        refusals_.emplace_back(i, written);
      }
    }
    starts_[count] = at;
    return Status::Ok();
  }

  std::size_t size() const { return lines_.size(); }
  std::int32_t key(std::size_t i) const { return keys_[i]; }
  Placed At(std::size_t i) const {
    return Placed{route_, lines_[i], keys_[i], after_date_[i], date_forms_[i]};
  }
  void Common(std::size_t i, std::string& out) const { route_.Common(lines_[i], out); }
  std::size_t written_size(std::size_t i) const { return starts_[i + 1] - starts_[i]; }
  // Record `i` as written, with kMergedRecordRoom bytes readable from its
  // start; or its refusal.
  Status Written(std::size_t i, std::string_view& text) const {
    if (written_size(i) == 0) {
      const auto refusal = std::lower_bound(refusals_.begin(), refusals_.end(), i,
                                            [](const std::pair<std::size_t, Status>& r,
                                               std::size_t index) { return r.first < index; });
      if (refusal != refusals_.end() && refusal->first == i) return refusal->second;
    }
    text = std::string_view(written_.data() + starts_[i], written_size(i));
    return Status::Ok();
  }

 private:
  const RecordLines& lines_;
  const MergeRoute& route_;
  std::vector<std::int32_t> keys_;
  std::vector<std::uint64_t> after_date_;
  std::vector<std::uint8_t> date_forms_;
  // The records as written, one after another, and where each starts.
  LargeBuffer written_;
  std::vector<std::size_t> starts_;
  // The records the merged file's sequence cannot hold, in file order.
  std::vector<std::pair<std::size_t, Status>> refusals_;
};

class SortedMerge {
 public:
  SortedMerge(const Input& other, const Input& records) : other_(other), records_(records) {}

  // The records' numbers in merged order.
  std::vector<Item> Order() const {
    std::vector<Item> items;
    items.reserve(other_.size() + records_.size());
    for (std::size_t i = 0; i < other_.size(); ++i) items.push_back(MakeItem(other_.key(i), i));
    for (std::size_t i = 0; i < records_.size(); ++i) {
      items.push_back(MakeItem(records_.key(i), other_.size() + i));
    }
    SortByKey(items);
    // The runs of one key in two halves, side by side.
    std::size_t middle = items.size() / 2;
    while (middle > 0 && middle < items.size() &&
           KeyBits(items[middle]) == KeyBits(items[middle - 1])) {
      ++middle;
    }
    SideBySide([&] { OrderSameKeys(items, 0, middle); },
               [&] { OrderSameKeys(items, middle, items.size()); });
    return items;
  }

  // Gives the records of `order` from `begin` to `end` to `add` as
  // written (each with kMergedRecordRoom bytes readable from its start);
  // the first record the merged file's sequence cannot hold stops it with
  // its refusal.
  template <typename Add>
  Status Write(const std::vector<Item>& order, std::size_t begin, std::size_t end, Add add) const {
    std::string_view text;
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t index = IndexOf(order[i]);
      PELLANOR_RETURN_IF_ERROR(InputOf(index).Written(Local(index), text));
      add(text);
    }
    return Status::Ok();
  }

  // The length of the records of `order` from `begin` to `end` when
  // written, each with `extra` bytes after it.
  std::size_t WrittenSize(const std::vector<Item>& order, std::size_t begin, std::size_t end,
                          std::size_t extra) const {
    std::size_t total = 0;
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t index = IndexOf(order[i]);
      total += InputOf(index).written_size(Local(index)) + extra;
    }
    return total;
  }

 private:
  const Input& InputOf(std::size_t index) const {
    return index < other_.size() ? other_ : records_;
  }
  std::size_t Local(std::size_t index) const {
    return index < other_.size() ? index : index - other_.size();
  }
  Placed PlacedOf(Item item) const { return InputOf(IndexOf(item)).At(Local(IndexOf(item))); }

  // Items from `first` to `last`, in key order and beginning a run of one
  // key: each run put in the sort list's order. Records with the same text
  // before the bytes after their date are told apart by those bytes, and
  // only where those are the same by their whole common form.
  void OrderSameKeys(std::vector<Item>& items, std::size_t first, std::size_t last) const {
    std::string common_a;
    std::string common_b;
    struct Member {
      std::uint64_t after_date;
      Item item;
    };
    std::vector<Member> members;
    std::vector<std::string> commons;
    for (std::size_t begin = first; begin < last;) {
      std::size_t end = begin + 1;
      while (end < last && KeyBits(items[end]) == KeyBits(items[begin])) ++end;
      const auto run = items.begin() + static_cast<std::ptrdiff_t>(begin);
      const std::size_t count = end - begin;
      begin = end;
      if (count < 2) continue;
      members.clear();
      // Whether all have the same text before the bytes after their date.
      bool alike = true;
      const std::uint8_t form = PlacedOf(run[0]).date_form;
      bool in_order = true;
      for (std::size_t m = 0; m < count; ++m) {
        const Item item = run[static_cast<std::ptrdiff_t>(m)];
        const Placed placed = PlacedOf(item);
        alike = alike && form != 0 && placed.date_form == form;
        members.push_back(Member{placed.after_date, item});
        if (m > 0 && in_order) {
          in_order = NotAfter(PlacedOf(run[static_cast<std::ptrdiff_t>(m - 1)]), placed, common_a,
                              common_b);
        }
      }
      if (in_order) continue;
      if (alike) {
        std::sort(members.begin(), members.end(), [&](const Member& x, const Member& y) {
          if (x.after_date != y.after_date) return x.after_date < y.after_date;
          const std::size_t a = IndexOf(x.item);
          const std::size_t b = IndexOf(y.item);
          InputOf(a).Common(Local(a), common_a);
          InputOf(b).Common(Local(b), common_b);
          const int order = SortList::Compare(common_a, common_b);
          return order != 0 ? order < 0 : a < b;
        });
      } else {
        // Their dates differ in form, or one went the long way: the whole
        // common forms decide.
        commons.resize(count);
        for (std::size_t m = 0; m < count; ++m) {
          const std::size_t index = IndexOf(members[m].item);
          InputOf(index).Common(Local(index), commons[m]);
          members[m].after_date = m;
        }
        std::sort(members.begin(), members.end(), [&](const Member& x, const Member& y) {
          const int order = SortList::Compare(commons[x.after_date], commons[y.after_date]);
          return order != 0 ? order < 0 : x.item < y.item;
        });
      }
      for (std::size_t m = 0; m < count; ++m) run[static_cast<std::ptrdiff_t>(m)] = members[m].item;
    }
  }

  const Input& other_;
  const Input& records_;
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
template <typename RefusedOther, typename Sink>
Status MergeInto(const RecordLines& records, std::string_view sequence, const RecordLines& other,
                 std::string_view other_sequence, MergeOrdering ordering, char separator,
                 RefusedOther refused_other, Sink& sink) {
  const MergeRoute other_route(other_sequence, sequence, /*refuse_unwritable=*/true);
  const MergeRoute records_route(sequence, sequence, /*refuse_unwritable=*/true);
  if (ordering == MergeOrdering::kAuto) {
    sink.Start(other.size() + records.size());
    if (MergeInOnePass(other, other_route, records, records_route, separator,
                       [&](std::string_view line) { sink.Add(line); })) {
      return Status::Ok();
    }
  }
  Input other_input(other, other_route);
  Input records_input(records, records_route);
  Status other_status;
  Status records_status;
  SideBySide([&] { other_status = other_input.Prepare(separator, refused_other); },
             [&] {
               records_status = records_input.Prepare(
                   separator,
                   [](std::size_t i, const Status& refused) { return ForRecord(refused, i); });
             });
  PELLANOR_RETURN_IF_ERROR(other_status);
  PELLANOR_RETURN_IF_ERROR(records_status);
  const SortedMerge merge(other_input, records_input);
  const std::vector<Item> order = merge.Order();
  sink.Start(order.size());
  return sink.WriteSorted(merge, order);
}

// The merged records as a list, joined by tabs.
class LinesSink {
 public:
  void Start(std::size_t count) {
    lines_ = RecordLines();
    lines_.Reserve(count);
  }
  void Add(std::string_view line) { lines_.Add(line); }
  Status WriteSorted(const SortedMerge& merge, const std::vector<Item>& order) {
    return merge.Write(order, 0, order.size(), [&](std::string_view line) { lines_.Add(line); });
  }
  RecordLines& lines() { return lines_; }

 private:
  RecordLines lines_;
};

// The merged records as the whole text of a price file, as PriceFileText
// writes it: no count line for a file without records, CR LF after every
// line.
class TextSink {
 public:
  TextSink(std::string_view sequence, bool with_count)
      : sequence_(sequence), with_count_(with_count) {}

  void Start(std::size_t count) {
    if (text_.size() == 0) {
      std::string head;
      if (with_count_ && count > 0) head = std::to_string(count) + "\r\n";
      head.append(sequence_.substr(0, kLongestSavedSequence));
      head.append("\r\n");
      // Room for the longest records; the pages never written are never
      // used.
      text_ = LargeBuffer(head.size() + count * (kLongestMergedRecord + 2) + kMergedRecordRoom);
      std::memcpy(text_.data(), head.data(), head.size());
      records_begin_ = text_.data() + head.size();
    }
    end_ = records_begin_;
  }

  void Add(std::string_view line) {
    // A record is at most kLongestMergedRecord bytes, which the room
    // leaves after the last one.
    std::memcpy(end_, line.data(), kLongestMergedRecord);
    end_ += line.size();
    *end_++ = '\r';
    *end_++ = '\n';
  }

  Status WriteSorted(const SortedMerge& merge, const std::vector<Item>& order) {
    // The records in two halves side by side, the second half written
    // where the first one will end.
    const std::size_t middle = order.size() / 2;
    char* const second_half = records_begin_ + merge.WrittenSize(order, 0, middle, 2);
    char* first_end = nullptr;
    Status first_written;
    Status second_written;
    SideBySide(
        [&] {
          first_written =
              WriteHalf(merge, order, 0, middle, records_begin_, second_half, first_end);
        },
        [&] {
          second_written =
              WriteHalf(merge, order, middle, order.size(), second_half, nullptr, end_);
        });
    PELLANOR_RETURN_IF_ERROR(first_written);
    return second_written;
  }

  LargeBuffer Finish() {
    text_.Shrink(static_cast<std::size_t>(end_ - text_.data()));
    return std::move(text_);
  }

 private:
  // Writes the records of `order` from `begin` to `end` at `out`. Each is
  // copied as the longest record would be, which reaches past its end,
  // except where that would reach `limit`, where the next half begins.
  static Status WriteHalf(const SortedMerge& merge, const std::vector<Item>& order,
                          std::size_t begin, std::size_t end, char* out, const char* limit,
                          char*& out_end) {
    const Status written = merge.Write(order, begin, end, [&](std::string_view line) {
      const bool near_limit =
          limit != nullptr && limit - out < std::ptrdiff_t{kLongestMergedRecord};
      std::memcpy(out, line.data(), near_limit ? line.size() : kLongestMergedRecord);
      out += line.size();
      *out++ = '\r';
      *out++ = '\n';
    });
    out_end = out;
    return written;
  }

  std::string_view sequence_;
  bool with_count_;
  LargeBuffer text_;
  char* records_begin_ = nullptr;
  char* end_ = nullptr;
};

Result<RecordLines> MergeIntoLines(
    const RecordLines& records, std::string_view sequence, const RecordLines& other,
    std::string_view other_sequence, MergeOrdering ordering,
    const std::function<Status(std::size_t, const Status&)>& refused) {
  LinesSink sink;
  PELLANOR_RETURN_IF_ERROR(
      MergeInto(records, sequence, other, other_sequence, ordering, '\t', refused, sink));
  return std::move(sink.lines());
}

}  // namespace

Result<RecordLines> MergeRecords(const RecordLines& records, std::string_view sequence,
                                 const RecordLines& other, std::string_view other_sequence,
                                 MergeOrdering ordering) {
  return MergeIntoLines(records, sequence, other, other_sequence, ordering,
                        [](std::size_t i, const Status& refused) {
                          return Status::Failure("Record " + std::to_string(i + 1) +
                                                 " of the merged records: " + refused.text());
                        });
}

Result<MergeSource> ReadMergeSource(const std::string& path) {
  LargeBuffer text;
  {
    Result<PriceFile> file = PriceFile::Open(path, PriceFileAccess::kReadOnly);
    if (!file.ok()) return file.status();
    PELLANOR_RETURN_IF_ERROR(file->ReadContents(text));
  }
  MergeSource source;
  source.path = path;
  const std::string_view view = text.view();
  source.records.AdoptText(std::move(text));  // the buffer itself does not move
  MeaningfulLines lines(view);
  source.sequence = ReadOtherHead(lines);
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
      records, sequence, other->records, other->sequence, ordering,
      [&](std::size_t i, const Status& refused) { return RefusedLine(*other, i, refused); });
}

Result<MergedPriceFile> MergePriceFileText(const MergeSource& other, const RecordLines& records,
                                           std::string_view sequence, bool with_count,
                                           MergeOrdering ordering) {
  TextSink sink(sequence, with_count);
  PELLANOR_RETURN_IF_ERROR(MergeInto(
      records, sequence, other.records, other.sequence, ordering, ',',
      [&](std::size_t i, const Status& refused) { return RefusedLine(other, i, refused); }, sink));
  MergedPriceFile merged;
  merged.records = records.size() + other.records.size();
  merged.text = sink.Finish();
  return merged;
}

}  // namespace pellanor
