// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Historical quotes out of a captured quote-service session, and their merge
// into the price files. A capture holds ":SYMBOL" lines, each followed by
// its quote lines (date, volume, high, and the distances of the low and the
// close below the high) and "S<factor>" lines where a split or dividend
// happened.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/config/symbol_list.h"
#include "core/util/line_reader.h"
#include "core/util/messages.h"
#include "core/util/status.h"

namespace pellanor {

inline constexpr char kHistoryUpdateTitle[] = "MQINT Historical Update";

struct MqintQuote {
  std::string symbol;
  std::string date, volume, high, low, close;
  // Why the quote cannot go into a price file as the capture gave it
  // (capture_values.h), naming its day, the field and the value; empty
  // when it can.
  std::string refusal = {};
  friend bool operator==(const MqintQuote&, const MqintQuote&) = default;
};

// The quote a quote line makes; nothing for a line with fewer than five
// words (spaces and tabs part them), which cannot give a low and a close,
// or whose first word is not a date (six digits, YYMMDD, a month 01-12 and
// a day 01-31): the service's prompt echoing the next request is no quote.
// A quote whose values cannot be written as given (a day the calendar does
// not have, a volume or price that is no number, negative or too long for
// its field, a low or close below 0 or too long) carries its `refusal`.
std::optional<MqintQuote> ParseMqintLine(std::string_view line, const std::string& symbol);

class MqintReader {
 public:
  MqintReader(LineReader& in, MessageService& messages) : in_(in), messages_(messages) {}

  // The next quote of a symbol section. A split line before it is told to
  // the user (it changes no data).
  std::optional<MqintQuote> Next();

 private:
  LineReader& in_;
  MessageService& messages_;
  std::string symbol_;
};

// The common merge form of a quote: date, volume, open, high, low, close,
// open interest, with no open or open interest (0).
std::string MqintCommonLine(const MqintQuote& quote);

// What became of one symbol section of the capture.
struct HistoryOutcome {
  enum Kind {
    kMerged,       // `quotes` merged and the file written back; with none, it is untouched
    kNotInList,    // the symbol is not in the historical list
    kDeclined,     // the user said no
    kCannotOpen,   // kCannotOpenFile: the file could not be opened or read; it is as it was
    kWriteFailed,  // kCannotCreateFile: the file could not be written; it is as it was
    kRefused,      // a quote's value could not be written as given (`refusal`); it is as it was
  };
  std::string symbol;
  std::string file_name;
  Kind kind = kMerged;
  std::size_t quotes = 0;
  // Quotes left out because their day already stood in the file.
  std::size_t skipped = 0;
  std::string refusal = {};
};

struct HistoryMergeResult {
  bool capture_opened = false;
  std::vector<HistoryOutcome> outcomes;
  std::string session_copy;
  // The first failure of the run; every failure was also shown.
  Status status;
};

// Merges every symbol section of the capture into the price file of that
// symbol in `symbols`, in date order, keeping every existing record's field
// texts (quote_merge.h). With `confirm` each symbol is asked first. A file
// whose records could not be kept (CheckUpdatableText) is shown with
// kCannotOpenFile and the reason, and a section with a quote that cannot go
// in as given is refused whole and shown; either file stays as it was.
HistoryMergeResult MergeHistoryCapture(const std::string& capture_path,
                                       const std::vector<SymbolEntry>& symbols, bool confirm,
                                       bool keep_files, const std::string& time_stamp,
                                       MessageService& messages);

}  // namespace pellanor
