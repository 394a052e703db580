// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/retrieval_summary.h"

#include "core/retrieval/daily_update.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// Symbols come from the capture and the lists, file names from the
// settings, values from the capture: a summary line is shown in a window
// and printed on a terminal, so none of it may carry a control byte.
SummaryLine Visible(SummaryLine line) {
  line.symbol = VisibleText(line.symbol);
  line.file_name = VisibleText(line.file_name);
  line.what = VisibleText(line.what);
  return line;
}

}  // namespace

// Maps each daily outcome kind to its text and flags: got_nothing marks the cases where the symbol
// received no quote it should have (no quote, an incomplete quote, no date, a date already there,
// a refused value), file_error marks open or write failures, and a declined symbol sets neither.
SummaryLine DescribeOutcome(const SymbolOutcome& outcome) {
  SummaryLine line{outcome.symbol, outcome.file_name, "", false, false};
  switch (outcome.kind) {
    case SymbolOutcome::kAppended:
      // The appended record is taken as the outcome gives it; the Visible pass at the end makes
      // any control byte in it visible.
      line.what = "appended " + outcome.record;
      break;
    case SymbolOutcome::kDeclined:
      line.what = "skipped, declined";
      break;
    case SymbolOutcome::kNoQuote:
      line.what = "skipped, no quote in the capture";
      line.got_nothing = true;
      break;
    case SymbolOutcome::kIncomplete:
      line.what = "skipped, incomplete quote";
      line.got_nothing = true;
      break;
    case SymbolOutcome::kCannotOpen:
      line.what = "skipped, the price file could not be opened or read (it is as it was)";
      line.file_error = true;
      break;
    case SymbolOutcome::kWriteFailed:
      line.what = "skipped, the append failed (the file is as it was)";
      line.file_error = true;
      break;
    case SymbolOutcome::kCannotHold:
      line.what = "skipped, its date format cannot hold the operative date";
      line.got_nothing = true;
      break;
    case SymbolOutcome::kDateCancelled:
      line.what = "skipped, no operative date";
      line.got_nothing = true;
      break;
    case SymbolOutcome::kAlreadyHas:
      line.what = "skipped, already has " + outcome.date;
      line.got_nothing = true;
      break;
    case SymbolOutcome::kRefused:
      line.what = "skipped, " + outcome.refusal + " (the file is as it was)";
      line.got_nothing = true;
      break;
  }
  // Applied after the switch so every branch, including those quoting the record, the date or the
  // refusal, is made visible in one place.
  return Visible(std::move(line));
}

SummaryLine DescribeOutcome(const HistoryOutcome& outcome) {
  SummaryLine line{outcome.symbol, outcome.file_name, "", false, false};
  switch (outcome.kind) {
    case HistoryOutcome::kMerged:
      // kMerged with no quotes still reads "merged 0 quotes", and that file was left untouched;
      // quotes 12 and skipped 3 give "merged 12 quotes, skipped 3 already in the file".
      line.what = "merged " + std::to_string(outcome.quotes) + " quotes";
      if (outcome.skipped > 0) {
        line.what += ", skipped " + std::to_string(outcome.skipped) + " already in the file";
      }
      break;
    // Like a declined symbol, it sets no flag: nothing was expected of it.
    case HistoryOutcome::kNotInList:
      line.what = "skipped, not in the historical symbol list";
      break;
    case HistoryOutcome::kDeclined:
      line.what = "skipped, declined";
      break;
    case HistoryOutcome::kCannotOpen:
      line.what = "skipped, the price file could not be opened or read (it is as it was)";
      line.file_error = true;
      break;
    case HistoryOutcome::kWriteFailed:
      line.what = "skipped, the price file could not be written (it is as it was)";
      line.file_error = true;
      break;
    case HistoryOutcome::kRefused:
      // A refusal counts as getting nothing, not as a file error, although the file itself was
      // opened.
      line.what = "skipped, " + outcome.refusal + " (the file is as it was)";
      line.got_nothing = true;
      break;
  }
  return Visible(std::move(line));
}

std::string FormatSummaryLine(const SummaryLine& line) {
  std::string text = line.symbol;
  // "XYZ" with "xyz.prn" and "skipped, declined" gives "XYZ xyz.prn: skipped, declined"; with an
  // empty file name it gives "XYZ: skipped, declined".
  if (!line.file_name.empty()) text += " " + line.file_name;
  return text + ": " + line.what;
}

}  // namespace pellanor
