#include "core/pricedata/quote_merge.h"

#include <algorithm>
#include <utility>

#include "core/pricedata/date_order.h"
#include "core/pricedata/meaningful_lines.h"
#include "core/pricedata/merge_form.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/sort_list.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// Reads the first line or two as plain lines, trimmed, and gives the data
// sequence: the first line, or the second when the first is a count line.
std::string ReadHead(MeaningfulLines& lines) {
  std::string_view piece;
  if (!lines.NextPiece(piece)) return {};
  std::string first(TrimmedView(piece));
  if (ReadLeadingLong(first) == 0) return first;
  return lines.NextPiece(piece) ? std::string(TrimmedView(piece)) : std::string();
}

std::string SequenceOf(std::string_view text, std::size_t longest) {
  MeaningfulLines lines(text);
  std::string sequence = ReadHead(lines);
  if (sequence.size() > longest) sequence.resize(longest);
  return sequence;
}

void AppendLine(std::string& text, std::string_view line) {
  text.append(line);
  text.append("\r\n");
}

}  // namespace

QuoteMerge::QuoteMerge(LargeBuffer text, std::size_t longest_sequence)
    : sequence_(SequenceOf(text.view(), longest_sequence)),
      route_(sequence_, sequence_, /*refuse_unwritable=*/false) {
  const std::string_view view = text.view();
  lines_.AdoptText(std::move(text));  // the buffer itself does not move
  MeaningfulLines lines(view);
  ReadHead(lines);
  const char* const begin = view.data();
  const char* const end = begin + view.size();
  std::string_view line;
  while (lines.Next(line)) {
    if (line.data() >= begin && line.data() + line.size() <= end) {
      lines_.AddFromText(line);
    } else {
      lines_.Add(line);
    }
  }
  keys_.resize(lines_.size());
  unchanged_.resize(lines_.size());
  std::string previous_common;
  std::string common;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    unchanged_[i] = route_.Unchanged(lines_[i], &keys_[i]);
    if (!unchanged_[i]) route_.Key(lines_[i], keys_[i]).Ignore();  // nothing is refused going in
    if (!in_order_ || i == 0 || keys_[i] > keys_[i - 1]) continue;
    if (keys_[i] < keys_[i - 1]) {
      in_order_ = false;
      continue;
    }
    route_.Common(lines_[i - 1], previous_common);
    route_.Common(lines_[i], common);
    in_order_ = SortList::Compare(previous_common, common) <= 0;
  }
  if (!in_order_) {
    held_ = keys_;
    std::sort(held_.begin(), held_.end());
  }
}

bool QuoteMerge::Add(std::string_view common) {
  const std::optional<std::int32_t> key = LeadingYymmddOrderKey(common);
  if (key) {
    const std::vector<std::int32_t>& held = in_order_ ? keys_ : held_;
    if (std::binary_search(held.begin(), held.end(), *key) || !added_.insert(*key).second) {
      return false;
    }
  }
  quotes_.emplace_back(common);
  quote_keys_.push_back(key.value_or(-1));
  return true;
}

Result<std::string> QuoteMerge::Text(Way way) const {
  Result<Pieces> pieces = TextPieces(way);
  if (!pieces.ok()) return pieces.status();
  std::size_t size = 0;
  for (const std::string_view view : pieces->views) size += view.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view view : pieces->views) text.append(view);
  return text;
}

Result<QuoteMerge::Pieces> QuoteMerge::TextPieces(Way way) const {
  Pieces pieces;
  // A quote without a day could stand beside any record: only the sort
  // list knows where.
  if (way == Way::kSortList || !in_order_ ||
      std::find(quote_keys_.begin(), quote_keys_.end(), -1) != quote_keys_.end()) {
    Result<std::string> sorted = SortedText();
    if (!sorted.ok()) return sorted.status();
    // Never inside the string itself, which would move with it.
    pieces.written.reserve(std::max<std::size_t>(sorted->size(), 64));
    pieces.written.append(*sorted);
    pieces.views.push_back(pieces.written);
    return pieces;
  }
  // The quotes' days differ from each other and from every record's, so
  // the day alone tells where each goes.
  std::vector<std::size_t> order(quotes_.size());
  for (std::size_t q = 0; q < order.size(); ++q) order[q] = q;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return quote_keys_[a] < quote_keys_[b]; });

  // Each piece as where it lies: in the file's text, or (without a start
  // there) at an offset of `written`, which may still grow.
  struct Place {
    const char* in_file;
    std::size_t offset;
    std::size_t size;
  };
  std::vector<Place> places;
  std::string& written = pieces.written;
  // Room enough that the text never lies inside the string itself, which
  // would move with it.
  written.reserve(64 + 64 * quotes_.size());
  auto add_written = [&](std::string_view line) {
    if (!places.empty() && places.back().in_file == nullptr) {
      places.back().size += line.size() + 2;
    } else {
      places.push_back(Place{nullptr, written.size(), line.size() + 2});
    }
    AppendLine(written, line);
  };
  add_written(std::string_view(sequence_).substr(0, kLongestSavedSequence));
  // Records that stand unchanged one after another, each with CR LF, are
  // one piece of the file's text.
  const std::string_view file = lines_.text().view();
  auto add_unchanged = [&](std::string_view line) {
    const std::size_t offset = static_cast<std::size_t>(line.data() - file.data());
    const bool in_file = line.data() >= file.data() && offset + line.size() + 2 <= file.size();
    if (!in_file || file.substr(offset + line.size(), 2) != "\r\n") {
      add_written(line);
      return;
    }
    if (!places.empty() && places.back().in_file != nullptr &&
        places.back().in_file + places.back().size == line.data()) {
      places.back().size += line.size() + 2;
    } else {
      places.push_back(Place{line.data(), 0, line.size() + 2});
    }
  };
  std::string quote_line;
  auto add_quote = [&](std::size_t q) {
    PELLANOR_RETURN_IF_ERROR(FromCommonForm(quotes_[q], sequence_, ',', quote_line));
    add_written(quote_line);
    return Status::Ok();
  };
  char rewritten[kMergedRecordRoom];
  std::size_t next = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    for (; next < order.size() && quote_keys_[order[next]] < keys_[i]; ++next) {
      PELLANOR_RETURN_IF_ERROR(add_quote(order[next]));
    }
    const std::string_view line = lines_[i];
    if (unchanged_[i]) {
      add_unchanged(line);
      continue;
    }
    std::size_t size = 0;
    PELLANOR_RETURN_IF_ERROR(route_.WriteOut(line, ',', rewritten, size));
    add_written(std::string_view(rewritten, size));
  }
  for (; next < order.size(); ++next) PELLANOR_RETURN_IF_ERROR(add_quote(order[next]));
  pieces.views.reserve(places.size());
  for (const Place& place : places) {
    pieces.views.emplace_back(
        place.in_file != nullptr ? place.in_file : written.data() + place.offset, place.size);
  }
  return pieces;
}

Result<std::string> QuoteMerge::SortedText() const {
  SortList list;
  std::string common;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    ToCommonForm(lines_[i], sequence_, common);
    list.Add(common);
  }
  for (const std::string& quote : quotes_) list.Add(quote);
  std::vector<std::string> records;
  records.reserve(list.Count());
  std::string line;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    PELLANOR_RETURN_IF_ERROR(FromCommonForm(list.At(i), sequence_, ',', line));
    records.push_back(line);
  }
  return PriceFileText(records, sequence_, /*with_count=*/false);
}

}  // namespace pellanor
