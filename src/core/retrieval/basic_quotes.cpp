// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/basic_quotes.h"

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/dates.h"
#include "core/retrieval/capture_values.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// Turns a captured quote-service session into price-file records. BasicQuotesReader reads the
// capture in pieces of at most kLongestLine characters and steps through three phases: it looks
// for the "DATE" line, offers the next line to the prompt as the operative date, then returns each
// row between a dashed ruler and a blank line, parsed by ParseQuoteLine. CheckQuoteValues then
// tests the date and the four numbers, and BuildDailyRecord lays them out in data-sequence order.
// SessionCopyName names the copy kept beside the capture.
constexpr std::size_t kLongestLine = 255;

// The number as written, whatever its length: one that does not fit its
// field is refused whole (CheckQuoteValues), never cut.
std::string NumberField(std::string_view word) {
  std::string field;
  for (char c : word) {
    if (c != ',') field.push_back(c);
  }
  return field;
}

}  // namespace

Quote ParseQuoteLine(std::string_view line) {
  Quote quote;
  // A line shorter than the 25 name columns has no rest, so no words are read and the quote is
  // incomplete. Words after the fourth are ignored, and missing ones stay empty.
  quote.name = std::string(TrimmedView(line.substr(0, kQuoteNameColumns)));
  std::string_view rest = line.size() > kQuoteNameColumns ? line.substr(kQuoteNameColumns) : "";
  std::string_view words[4];
  int count = 0;
  while (count < 4) {
    // A tab parts words as a space does: kept inside a number, it would
    // split the record at that number, as a comma would.
    const std::size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    // find_first_of gives npos when the word runs to the end of the line; min keeps remove_prefix
    // within the view.
    const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    words[count++] = TrimmedView(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  quote.complete = count == 4;
  quote.volume = NumberField(words[0]);
  quote.high = NumberField(words[1]);
  quote.low = NumberField(words[2]);
  quote.close = NumberField(words[3]);
  return quote;
}

std::optional<Quote> BasicQuotesReader::Next(OperativeDatePrompt& prompt) {
  std::string raw;
  // phase_ and in_table_ persist between calls, so each call resumes where the last quote was
  // returned. Once the date is cancelled, nothing more is read.
  while (phase_ != Phase::kDateCancelled && in_.ReadPiece(raw, kLongestLine)) {
    const std::string_view line = TrimmedView(raw);
    switch (phase_) {
      case Phase::kSeekDate:
        if (line == "DATE") phase_ = Phase::kDateNext;
        break;
      case Phase::kDateNext: {
        // At most 13 characters of the date line are offered to the prompt.
        const std::string offered(line.substr(0, kLongestOperativeDate));
        if (auto date = prompt.AskOperativeDate(offered)) {
          operative_date_ = std::move(*date);
          phase_ = Phase::kReadQuotes;
        } else {
          phase_ = Phase::kDateCancelled;
        }
        break;
      }
      case Phase::kReadQuotes:
        if (!in_table_) {
          // Any line containing five dashes opens a table, so the heading above the ruler is never
          // parsed as a quote.
          if (line.find("-----") != std::string_view::npos) in_table_ = true;
        } else if (line.empty()) {
          in_table_ = false;
        } else {
          Quote quote = ParseQuoteLine(line);
          // A capture that stops inside a line was cut off with the line:
          // its last number may be short, so the line gives no record.
          if (raw.back() != '\n' && raw.size() < kLongestLine) quote.complete = false;
          return quote;
        }
        break;
      case Phase::kDateCancelled:
        break;
    }
  }
  return std::nullopt;
}

Status CheckQuoteValues(std::string_view operative_date, const Quote& quote) {
  // The date is checked first, then volume, high, low and close; the first failure is returned.
  PELLANOR_RETURN_IF_ERROR(CheckCaptureDate(operative_date));
  PELLANOR_RETURN_IF_ERROR(CheckCaptureValue(kVolumeField, quote.volume));
  PELLANOR_RETURN_IF_ERROR(CheckCaptureValue(kHighField, quote.high));
  PELLANOR_RETURN_IF_ERROR(CheckCaptureValue(kLowField, quote.low));
  return CheckCaptureValue(kCloseField, quote.close);
}

Result<std::string> BuildDailyRecord(std::string_view sequence, std::string_view operative_date,
                                     const Quote& quote) {
  // The sequence is cut to 15 characters. The operative date is read as YYMMDD ('3'). Each field
  // is followed by a comma, and the last comma is removed at the end. A character naming no field
  // is skipped without adding a comma.
  sequence = sequence.substr(0, kLongestDailySequence);
  DateRecord date;
  ParseDate(operative_date, '3', date);
  std::string record;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const char c = sequence[i];
    switch (FieldCodeOf(c)) {
      case kDateField: {
        // The date format comes from the character after the date letter; at the end of the
        // sequence '\0' is passed.
        const char next = i + 1 < sequence.size() ? sequence[i + 1] : '\0';
        PELLANOR_RETURN_IF_ERROR(AppendDateIn(
            date, operative_date, '3', DateFormatChar(DateFormatAfterDateLetter(next)), record));
        break;
      }
      case kVolumeField:
        record += quote.volume;
        break;
      case kHighField:
        record += quote.high;
        break;
      case kLowField:
        record += quote.low;
        break;
      case kCloseField:
        record += quote.close;
        break;
      case kOpenField:
      case kOpenInterestField:
        record += '0';
        break;
      case kNoField:
        continue;
    }
    record += ',';
  }
  if (!record.empty()) record.pop_back();
  return record;
}

std::string SessionCopyName(const std::string& capture_path, std::string_view time_stamp,
                            char kind) {
  // For "/q/cap.txt" and stamp "9303151042" the name is "/q/93031510.42D". A path with no slash
  // gives a bare name.
  const std::size_t slash = capture_path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : capture_path.substr(0, slash + 1);
  return dir + std::string(time_stamp.substr(0, 8)) + "." + std::string(time_stamp.substr(8, 2)) +
         kind;
}

}  // namespace pellanor
