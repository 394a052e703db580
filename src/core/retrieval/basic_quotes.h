// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Reading the daily quotes out of a captured quote-service session, and the
// record each one makes in a price file. The capture holds a line "DATE",
// the date on the next line, then tables: a heading, a ruler of dashes, and
// one quote line per security (the name in the first 25 columns, then
// volume, high, low and close) up to a blank line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/retrieval/retrieval_prompts.h"
#include "core/util/line_reader.h"
#include "core/util/status.h"

namespace pellanor {

inline constexpr std::size_t kQuoteNameColumns = 25;
inline constexpr std::size_t kLongestOperativeDate = 13;
inline constexpr std::size_t kLongestDailySequence = 15;

struct Quote {
  std::string name;
  std::string volume, high, low, close;
  // False for a line with fewer than four numbers after the name: it still
  // pairs with its symbol, which then gets nothing.
  bool complete = true;
  friend bool operator==(const Quote&, const Quote&) = default;
};

// Splits one quote line; spaces and tabs part the words. Thousands
// separators are taken out of the numbers, since a comma inside a field
// would split the record; nothing else is changed or cut.
Quote ParseQuoteLine(std::string_view line);

// Whether the quote goes into a price file exactly as the capture gave it:
// the operative date (YYMMDD) a day of the calendar, and the volume, high,
// low and close numbers that fit their fields (capture_values.h). All four
// are looked at, whichever the file keeps: a quote line with one of them
// garbled may have its columns out of place. The failure names the field and
// the value.
Status CheckQuoteValues(std::string_view operative_date, const Quote& quote);

class BasicQuotesReader {
 public:
  enum class Phase { kSeekDate, kDateNext, kReadQuotes, kDateCancelled };

  explicit BasicQuotesReader(LineReader& in) : in_(in) {}

  // The next quote line, asking for the operative date when the date line
  // is reached; nothing at the end of the capture or after a cancelled date.
  std::optional<Quote> Next(OperativeDatePrompt& prompt);

  Phase phase() const { return phase_; }
  const std::string& operative_date() const { return operative_date_; }

 private:
  LineReader& in_;
  Phase phase_ = Phase::kSeekDate;
  bool in_table_ = false;
  std::string operative_date_;
};

// The record for a price file with data sequence `sequence`: the operative
// date (YYMMDD) in the format after each date letter, then volume, high, low
// and close where the sequence names them, joined by commas. Open and open
// interest, which the daily quotes do not carry, are written as 0. A
// failure naming the date when the file's date format cannot hold it (a
// serial-number file and a date after 1999).
Result<std::string> BuildDailyRecord(std::string_view sequence, std::string_view operative_date,
                                     const Quote& quote);

// The name of a session copy of `capture_path` for the time stamp
// YYMMDDhhmm: YYMMDDhh.mmD beside the capture.
std::string SessionCopyName(const std::string& capture_path, std::string_view time_stamp,
                            char kind = 'D');

}  // namespace pellanor
