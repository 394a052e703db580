// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/quote_merge.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/pricedata/date_order.h"
#include "core/pricedata/meaningful_lines.h"
#include "core/pricedata/merge_form.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_check.h"
#include "core/pricedata/year_width.h"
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
  if (longest != std::string::npos && sequence.size() > longest) sequence.resize(longest);
  return sequence;
}

void AppendLine(std::string& text, std::string_view line) {
  text.append(line);
  text.append("\r\n");
}

bool IsSeparator(char c) { return c == ',' || c == '\t'; }

// Whether a record line is its field texts joined by single commas already:
// no tab, and no separator at either end or next to another.
bool StandsJoined(std::string_view line) {
  if (line.empty()) return true;
  if (line.front() == ',' || line.back() == ',') return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\t') return false;
    if (line[i] == ',' && i + 1 < line.size() && line[i + 1] == ',') return false;
  }
  return true;
}

// The record's field texts, as they stand, joined by single commas: the
// way every reader of the file separates them (a run counts as one).
std::string CommaJoined(std::string_view line) {
  std::string joined;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsSeparator(line[i])) ++i;
    if (i == start) break;
    if (!joined.empty()) joined.push_back(',');
    joined.append(line, start, i - start);
  }
  return joined;
}

// Whether the sequence line names a field past the first `longest`
// characters, which the update would not see: records made without it
// would read shifted under the whole line.
bool NamesFieldPast(std::string_view line, std::size_t longest) {
  if (line.size() <= longest) return false;
  for (std::size_t i = longest; i < line.size(); ++i) {
    if (FieldCodeOf(line[i]) != kNoField) return true;
  }
  // A date format digit cut off from its date letter.
  return longest > 0 && IsDateLetter(line[longest - 1]) && line[longest] >= '0' &&
         line[longest] <= '9';
}

}  // namespace

Status CheckUpdatableText(std::string_view text, std::size_t longest_sequence) {
  MeaningfulLines lines(text);
  const std::string line = ReadHead(lines);
  if (line.empty()) return Status::Failure("it has no data sequence line");
  if (IsCommentLine(line)) return Status::Failure(kCommentForSequence);
  if (NamesFieldPast(line, longest_sequence)) {
    return Status::Failure("its data sequence line names fields past the " +
                           std::to_string(longest_sequence) + " characters an update reads of it");
  }
  const std::string_view sequence = std::string_view(line).substr(0, longest_sequence);
  PELLANOR_RETURN_IF_ERROR(CheckSequenceNamesDate(sequence));
  std::string_view record;
  while (lines.Next(record)) {
    if (record.empty()) continue;
    if (Status reads = CheckRecordReads(record, sequence); !reads.ok()) {
      const std::string_view before = text.substr(0, lines.line_offset());
      const auto line_number = std::count(before.begin(), before.end(), '\n') + 1;
      return Status::Failure("line " + std::to_string(line_number) + ": " + reads.text());
    }
  }
  return Status::Ok();
}

QuoteMerge::QuoteMerge(LargeBuffer text, std::size_t longest_sequence)
    : sequence_(SequenceOf(text.view(), longest_sequence)),
      sequence_line_(SequenceOf(text.view(), std::string::npos)),
      route_(sequence_, sequence_, /*refuse_unwritable=*/false) {
  const std::string_view view = text.view();
  lines_.AdoptText(std::move(text));  // the buffer itself does not move
  MeaningfulLines lines(view);
  ReadHead(lines);
  const char* const begin = view.data();
  const char* const end = begin + view.size();
  std::string_view line;
  while (lines.Next(line)) {
    // A lone line feed is an empty record: nothing to keep, and a blank
    // line like any other, which a rewrite leaves out.
    if (line.empty()) continue;
    if (line.data() >= begin && line.data() + line.size() <= end) {
      lines_.AddFromText(line);
    } else {
      lines_.Add(line);
    }
  }
  keys_.resize(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (!route_.Unchanged(lines_[i], &keys_[i])) {
      route_.Key(lines_[i], keys_[i]).Ignore();  // nothing is refused going in
    }
    if (i > 0 && keys_[i] < keys_[i - 1]) in_order_ = false;
  }
  held_ = keys_;
  if (!in_order_) std::sort(held_.begin(), held_.end());
}

bool QuoteMerge::Add(std::string_view common) {
  const std::optional<std::int32_t> key = LeadingYymmddOrderKey(common);
  if (key) {
    if (std::binary_search(held_.begin(), held_.end(), *key) || !added_.insert(*key).second) {
      return false;
    }
  }
  quotes_.emplace_back(common);
  quote_keys_.push_back(key.value_or(-1));
  return true;
}

Result<std::string> QuoteMerge::Text() const {
  Result<Pieces> pieces = TextPieces();
  if (!pieces.ok()) return pieces.status();
  std::size_t size = 0;
  for (const std::string_view view : pieces->views) size += view.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view view : pieces->views) text.append(view);
  return text;
}

Result<QuoteMerge::Pieces> QuoteMerge::TextPieces() const {
  Pieces pieces;
  // A file out of date order is put in order by day alone, so that the
  // records of one day keep the order the user gave them.
  std::vector<std::size_t> records(lines_.size());
  for (std::size_t i = 0; i < records.size(); ++i) records[i] = i;
  if (!in_order_) {
    std::stable_sort(records.begin(), records.end(),
                     [&](std::size_t a, std::size_t b) { return keys_[a] < keys_[b]; });
  }
  // The quotes' days differ from each other and from every record's, so
  // the day alone tells where each goes.
  std::vector<std::size_t> order(quotes_.size());
  for (std::size_t q = 0; q < order.size(); ++q) order[q] = q;
  std::stable_sort(order.begin(), order.end(),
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
  add_written(sequence_line_);
  // Records that stand one after another in the file, each with CR LF,
  // are one piece of the file's text.
  const std::string_view file = lines_.text().view();
  auto add_record = [&](std::string_view line) {
    if (!StandsJoined(line)) {
      add_written(CommaJoined(line));
      return;
    }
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
  // A file that writes its years in full gets its quotes' days so too, or
  // it would no longer pass its own Verify.
  FileYears years;
  if (!quotes_.empty()) {
    for (std::size_t i = 0; i < lines_.size(); ++i) NoteRecordYear(lines_[i], sequence_, years);
  }
  std::string quote_line;
  auto add_quote = [&](std::size_t q) {
    PELLANOR_RETURN_IF_ERROR(FromCommonForm(quotes_[q], sequence_, ',', quote_line));
    if (years.AddsYearsInFull()) WriteYearInFull(quote_line, sequence_);
    add_written(quote_line);
    return Status::Ok();
  };
  std::size_t next = 0;
  for (const std::size_t i : records) {
    for (; next < order.size() && quote_keys_[order[next]] < keys_[i]; ++next) {
      PELLANOR_RETURN_IF_ERROR(add_quote(order[next]));
    }
    add_record(lines_[i]);
  }
  for (; next < order.size(); ++next) PELLANOR_RETURN_IF_ERROR(add_quote(order[next]));
  pieces.views.reserve(places.size());
  for (const Place& place : places) {
    pieces.views.emplace_back(
        place.in_file != nullptr ? place.in_file : written.data() + place.offset, place.size);
  }
  return pieces;
}

}  // namespace pellanor
