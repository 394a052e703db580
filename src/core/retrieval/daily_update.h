// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The daily update: generate the daily script, run it in the terminal, then
// read the captured quotes and append one record per symbol of the daily
// list to its price file, in that file's own data sequence.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/comm/terminal_runner.h"
#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/config/symbol_list.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/year_width.h"
#include "core/retrieval/basic_quotes.h"
#include "core/retrieval/retrieval_prompts.h"
#include "core/retrieval/retrieval_summary.h"
#include "core/util/messages.h"
#include "core/util/program_paths.h"
#include "core/util/status.h"

namespace pellanor {

inline constexpr char kDailyTitle[] = "BASICQUOTES Data Retrieval";
inline constexpr char kDailyNoSymbolsTitle[] = "Daily Data Update";

// What became of one symbol of the list.
struct SymbolOutcome {
  enum Kind {
    kAppended,       // `record` was appended and is on disk
    kDeclined,       // the user said no; the quote went on to the next symbol
    kNoQuote,        // the capture held no quote for it
    kIncomplete,     // its quote line had fewer than four numbers
    kCannotOpen,     // its price file could not be opened or read; its quote was passed over
    kWriteFailed,    // the append failed or did not reach the disk; it was cut off again
    kCannotHold,     // the file's date format cannot hold the operative date
    kDateCancelled,  // the operative date was cancelled
    kAlreadyHas,     // the file already holds the operative date or a later one; untouched
    kRefused         // a value of its quote cannot be written as given (`refusal`); untouched
  };
  std::string symbol;
  std::string file_name;
  Kind kind = kNoQuote;
  std::string record;
  // kAlreadyHas: the operative date as the file writes it ("03/15/93").
  std::string date;
  // kRefused: which value and why ("the High '1e308' is not a number ...").
  std::string refusal = {};
};

struct DailyCaptureResult {
  bool capture_opened = false;
  bool cancelled = false;
  std::string operative_date;
  std::vector<SymbolOutcome> outcomes;
  std::string session_copy;  // empty when none was made
  // The first failure of the run (a file that could not be read or written,
  // the capture, the session copy); every failure was also shown.
  Status status;
};

// What the update needs of an open price file: its data sequence line (the
// second line when the first is a record count), the ordering key of the
// latest date among its records, when any has one, and how its dates write
// their years.
struct DailyTarget {
  std::string sequence;
  std::optional<std::int32_t> latest;
  FileYears years;
};

// Reads `file` for an append. A file whose first line names no date, or
// whose records do not read under it (CheckUpdatableText), is refused with
// kCannotOpenFile and the reason: whatever stands there would be taken for
// the data sequence.
Result<DailyTarget> ReadDailyTarget(const PriceFile& file);

// Reads the capture and updates the price files of `symbols`. With `confirm`
// every append is asked first through `messages`; kCannotOpenFile (with the
// reason) is shown for a price file that cannot be opened or read, or whose
// records could not be kept as they stand (CheckUpdatableText), which is
// then left exactly as it was, and the run goes on with the next symbol. A
// quote with a value that cannot be written as given (CheckQuoteValues) is
// shown and refused, and its file left as it was. With `keep_files` a
// session copy named from `time_stamp` is made beside the capture (not after a cancelled date).
// The appends are put on disk together (PriceFileAppends) by the end of the run, each file's
// before the question about the next one when `confirm` is on; an append that does not get
// there is shown with kCannotCreateFile for its file and is a kWriteFailed.
DailyCaptureResult ProcessDailyCapture(const std::string& capture_path,
                                       const std::vector<SymbolEntry>& symbols, bool confirm,
                                       bool keep_files, const std::string& time_stamp,
                                       OperativeDatePrompt& date_prompt, MessageService& messages);

// Everything the daily update command needs from the program.
struct DailyUpdateContext {
  const ProgramPaths& paths;
  const SettingsFile& settings;
  const AllAccessSettings& access;
  TerminalRunner& terminal;
  OperativeDatePrompt& date_prompt;
  MessageService& messages;
  std::function<void()> open_manual_update;
  std::function<std::string()> time_stamp;
  // Shows the closing summary of a run that processed a capture; without
  // it the last word is shown as a message.
  std::function<void(const RetrievalSummary&)> show_summary;
  // Runs the update from the web source (RunWebRetrieval) for the web
  // access method, once the update is confirmed; the program decides where
  // it runs and how it shows its progress.
  std::function<void()> run_web = {};
};

using DailyRun = RetrievalRun<DailyCaptureResult>;

// The closing summary of a processed daily capture.
RetrievalSummary SummarizeDaily(const DailyCaptureResult& result);

// The whole command, from its confirmation to "Retrieval and processing
// complete."
DailyRun RunDailyUpdate(DailyUpdateContext& context);

}  // namespace pellanor
