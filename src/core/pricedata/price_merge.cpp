#include "core/pricedata/price_merge.h"

#include <algorithm>
#include <array>
#include <bit>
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

#include "core/pricedata/meaningful_lines.h"
#include "core/pricedata/merge_route.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_codec.h"
#include "core/pricedata/sort_list.h"
#include "core/util/radix_sort.h"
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

// Orders items by key, keeping the order of equal keys.
void SortByKey(std::span<Item> items) {
  LargeArray<Item> spare(items.size());
  StableSortByKey(items, std::span<Item>(spare.data(), items.size()), KeyBits);
}

// One input of a sorted merge: its records, their way into the merge and
// where each goes. A record is written out as the merge reaches it, from
// its line, so that a merge of two large files holds no third copy of
// their text; a record written as it stands is simply copied.
class Input {
 public:
  Input(const RecordLines& lines, const MergeRoute& route, char separator)
      : lines_(lines), route_(route), separator_(separator) {}

  // Finds where every record goes, and gives each its item in `items`
  // (its number among all records: `first_index` and its own). The first
  // record refused on the way in is told by `refused` (its number from 0,
  // and the refusal).
  template <typename Refused>
  Status Prepare(Refused refused, std::span<Item> items, std::size_t first_index) {
    const std::size_t count = lines_.size();
    // Every entry is written below before it is read.
    keys_ = LargeArray<std::int32_t>(count);
    after_date_ = LargeArray<std::uint64_t>(count);
    date_forms_ = LargeArray<std::uint8_t>(count);
    ways_ = LargeArray<Way>(count);
    date_spans_ = LargeArray<std::array<std::uint8_t, 2>>(count);
    MergePlace place;
    Status written;
    for (std::size_t i = 0; i < count; ++i) {
      if (Status entered = route_.Locate(lines_[i], separator_, place, nullptr, written);
          !entered.ok()) {
        return refused(i, entered);
      }
      keys_[i] = place.key;
      items[i] = MakeItem(place.key, first_index + i);
      after_date_[i] = place.after_date;
      date_forms_[i] = place.date_form;
      ways_[i] = place.unchanged   ? Way::kAsItStands
                 : place.date_only ? Way::kNewDate
                                   : Way::kRewritten;
      date_spans_[i] = {place.date_begin, place.date_end};
    }
    return Status::Ok();
  }

  std::size_t size() const { return lines_.size(); }
  std::int32_t key(std::size_t i) const { return keys_[i]; }
  const std::uint64_t& after_date(std::size_t i) const { return after_date_[i]; }
  std::uint8_t date_form(std::size_t i) const { return date_forms_[i]; }
  void Common(std::size_t i, std::string& out) const { route_.Common(lines_[i], out); }
  // Record `i` as written (at `room`, kMergedRecordRoom bytes, unless it
  // stands as it is, when it is the line itself), or its refusal: the
  // merged file's sequence cannot hold it.
  Status Written(std::size_t i, char* room, std::string_view& text) const {
    if (ways_[i] == Way::kAsItStands) {
      text = lines_[i];
      return Status::Ok();
    }
    if (ways_[i] == Way::kNewDate) {
      const std::string_view line = lines_[i];
      const auto [begin, end] = date_spans_[i];
      if (begin > 0) std::memcpy(room, line.data(), begin);
      char* const date_end = route_.PutDateOf(keys_[i], date_forms_[i], room + begin);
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
  const RecordLines& lines_;
  const MergeRoute& route_;
  const char separator_;
  LargeArray<std::int32_t> keys_;
  LargeArray<std::uint64_t> after_date_;
  LargeArray<std::uint8_t> date_forms_;
  // How each record is written: as it stands, as it stands but for its
  // date (which lies at its date span), or taken apart and put together.
  enum class Way : std::uint8_t { kAsItStands, kNewDate, kRewritten };
  LargeArray<Way> ways_;
  LargeArray<std::array<std::uint8_t, 2>> date_spans_;
};

class SortedMerge {
 public:
  SortedMerge(const Input& other, const Input& records) : other_(other), records_(records) {}

  // Puts the records' numbers, as Prepare gave them, in merged order.
  void Order(std::span<Item> items) const {
    SortByKey(items);
    // The runs of one key in two halves, side by side.
    std::size_t middle = items.size() / 2;
    while (middle > 0 && middle < items.size() &&
           KeyBits(items[middle]) == KeyBits(items[middle - 1])) {
      ++middle;
    }
    SideBySide([&] { OrderSameKeys(items, 0, middle); },
               [&] { OrderSameKeys(items, middle, items.size()); });
  }

  // Writes the records of `order` from `begin` to `end` at `at`, each
  // followed by CR LF, and moves `at` on past them; kMergedRecordRoom bytes
  // must be free at each record's start. The first record the merged
  // file's sequence cannot hold stops it with its refusal.
  Status WriteLines(std::span<const Item> order, std::size_t begin, std::size_t end,
                    char*& at) const {
    std::string_view text;
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t index = IndexOf(order[i]);
      PELLANOR_RETURN_IF_ERROR(InputOf(index).Written(Local(index), at, text));
      if (text.data() != at) std::memcpy(at, text.data(), text.size());
      at += text.size();
      *at++ = '\r';
      *at++ = '\n';
    }
    return Status::Ok();
  }

  // The same records given to `add` one by one, as written.
  template <typename Add>
  Status Write(std::span<const Item> order, std::size_t begin, std::size_t end, Add add) const {
    std::string_view text;
    char room[kMergedRecordRoom];
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t index = IndexOf(order[i]);
      PELLANOR_RETURN_IF_ERROR(InputOf(index).Written(Local(index), room, text));
      add(text);
    }
    return Status::Ok();
  }

 private:
  const Input& InputOf(std::size_t index) const {
    return index < other_.size() ? other_ : records_;
  }
  std::size_t Local(std::size_t index) const {
    return index < other_.size() ? index : index - other_.size();
  }

  // Items from `first` to `last`, in key order and beginning a run of one
  // key: each run put in the sort list's order. Records with the same text
  // before the bytes after their date are told apart by those bytes, and
  // only where those are the same by their whole common form.
  void OrderSameKeys(std::span<Item> items, std::size_t first, std::size_t last) const {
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
      // Whether all have the same text before the bytes after their date,
      // and whether those bytes alone show them in order already. Only the
      // small tables of the inputs are looked at, not the records.
      bool alike = true;
      bool in_order = true;
      std::uint8_t form = 0;
      for (std::size_t m = 0; m < count; ++m) {
        const Item item = run[static_cast<std::ptrdiff_t>(m)];
        // The records' tables are read all over: those a little further
        // on are fetched meanwhile.
        if (const std::size_t ahead = end - count + m + 16; ahead < last) {
          const std::size_t later = IndexOf(items[ahead]);
          __builtin_prefetch(&InputOf(later).after_date(Local(later)));
        }
        const std::size_t index = IndexOf(item);
        const Input& input = InputOf(index);
        const std::size_t local = Local(index);
        const std::uint64_t after_date = input.after_date(local);
        if (m == 0) form = input.date_form(local);
        alike = alike && form != 0 && input.date_form(local) == form;
        in_order = in_order && (m == 0 || members.back().after_date < after_date);
        members.push_back(Member{after_date, item});
      }
      if (alike && in_order) continue;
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
  Input other_input(other, other_route, separator);
  Input records_input(records, records_route, separator);
  const std::size_t total = other.size() + records.size();
  // Every item is given by Prepare before it is read.
  LargeArray<Item> items(total);
  const std::span<Item> order(items.data(), total);
  Status other_status;
  Status records_status;
  SideBySide(
      [&] { other_status = other_input.Prepare(refused_other, order.first(other.size()), 0); },
      [&] {
        records_status = records_input.Prepare(
            [](std::size_t i, const Status& refused) { return ForRecord(refused, i); },
            order.subspan(other.size()), other.size());
      });
  PELLANOR_RETURN_IF_ERROR(other_status);
  PELLANOR_RETURN_IF_ERROR(records_status);
  const SortedMerge merge(other_input, records_input);
  merge.Order(order);
  sink.Start(total);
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
  Status WriteSorted(const SortedMerge& merge, std::span<const Item> order) {
    return merge.Write(order, 0, order.size(), [&](std::string_view line) { lines_.Add(line); });
  }
  RecordLines& lines() { return lines_; }

 private:
  RecordLines lines_;
};

// The merged records as the whole text of a price file, as PriceFileText
// writes it (no count line for a file without records, CR LF after every
// line), handed to a MergedTextOut a piece at a time from one buffer used
// again and again: a merge of two large files never holds the merged text
// whole. The first failure of the out stops the writing.
class TextSink {
 public:
  TextSink(std::string_view sequence, bool with_count, MergedTextOut& out)
      : sequence_(sequence),
        with_count_(with_count),
        out_(out),
        buffer_(std::make_unique_for_overwrite<char[]>(kPiece + kMergedRecordRoom)) {}

  void Start(std::size_t count) {
    if (started_ && status_.ok()) status_ = out_.Restart();
    started_ = true;
    used_ = 0;
    std::string head;
    if (with_count_ && count > 0) head = std::to_string(count) + "\r\n";
    head.append(sequence_.substr(0, kLongestSavedSequence));
    head.append("\r\n");
    Put(head);
  }

  void Add(std::string_view line) {
    if (kPiece - used_ < line.size() + 2) Flush();
    char* const at = buffer_.get() + used_;
    std::memcpy(at, line.data(), line.size());
    at[line.size()] = '\r';
    at[line.size() + 1] = '\n';
    used_ += line.size() + 2;
  }

  // The records in pieces of kRecordsPerPiece, taken in turn by two
  // threads, each writing its records into a buffer of its own while the
  // other does the same; the pieces are handed over in order.
  Status WriteSorted(const SortedMerge& merge, std::span<const Item> order) {
    Flush();
    const std::size_t pieces = (order.size() + kRecordsPerPiece - 1) / kRecordsPerPiece;
    std::mutex lock;
    std::condition_variable turn;
    std::size_t next = 0;  // the piece to be handed over next
    bool stop = !status_.ok();
    Status refused;
    auto work = [&](std::size_t first, char* buffer) {
      for (std::size_t piece = first; piece < pieces; piece += 2) {
        const std::size_t begin = piece * kRecordsPerPiece;
        const std::size_t end = std::min(begin + kRecordsPerPiece, order.size());
        char* at = buffer;
        const Status written = merge.WriteLines(order, begin, end, at);
        std::unique_lock<std::mutex> hold(lock);
        turn.wait(hold, [&] { return next == piece || stop; });
        if (stop) return;
        if (!written.ok()) {
          // Every piece before this one was handed over: this is the first
          // record refused in the merge's order.
          refused = written;
          stop = true;
        } else {
          hold.unlock();
          const Status handed = out_.Write(std::string_view(buffer, at - buffer));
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
    const auto other_buffer = std::make_unique_for_overwrite<char[]>(kPiece + kMergedRecordRoom);
    SideBySide([&] { work(1, other_buffer.get()); }, [&] { work(0, buffer_.get()); });
    return refused;
  }

  // Hands over what is left; the first failure of the out, if any.
  Status Finish() {
    Flush();
    return status_;
  }

 private:
  // Large enough that handing a piece over costs little beside filling it;
  // small enough to stay in the processor's cache.
  static constexpr std::size_t kPiece = std::size_t{256} << 10;
  static constexpr std::size_t kRecordsPerPiece = kPiece / (kLongestMergedRecord + 2);

  void Put(std::string_view text) {
    while (!text.empty()) {
      if (used_ == kPiece) Flush();
      const std::size_t n = std::min(text.size(), kPiece - used_);
      std::memcpy(buffer_.get() + used_, text.data(), n);
      used_ += n;
      text.remove_prefix(n);
    }
  }
  void Flush() {
    if (used_ > 0 && status_.ok()) status_ = out_.Write(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }

  std::string_view sequence_;
  bool with_count_;
  MergedTextOut& out_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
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

Result<std::size_t> WriteMergedPriceFile(const MergeSource& other, const RecordLines& records,
                                         std::string_view sequence, bool with_count,
                                         MergedTextOut& out, MergeOrdering ordering) {
  TextSink sink(sequence, with_count, out);
  Status merged = MergeInto(
      records, sequence, other.records, other.sequence, ordering, ',',
      [&](std::size_t i, const Status& refused) { return RefusedLine(other, i, refused); }, sink);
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
