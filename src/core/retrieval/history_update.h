// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Historical retrieval: the history parameters (frequency and either a date
// range or a count of recent quotes), and the retrieval itself: generate the
// historical script, run it in the terminal and merge the captured quotes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/comm/terminal_runner.h"
#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/retrieval/mqint.h"
#include "core/retrieval/retrieval_prompts.h"
#include "core/retrieval/retrieval_summary.h"
#include "core/retrieval/script_generator.h"
#include "core/util/program_paths.h"

namespace pellanor {

inline constexpr char kHistoryTitle[] = "Historical Data Retrieval";
inline constexpr char kHistoryDateErrorTitle[] = "Date Entry Error";

struct HistoryParams {
  int frequency = 0;        // 0 daily, 1 weekly, 2 monthly; other values select nothing
  int selection = 1;        // 0 date range, 1 most recent quotes
  std::string count = "0";  // most recent quotes
  std::string from, to;     // YYMMDD; `to` may be empty
  friend bool operator==(const HistoryParams&, const HistoryParams&) = default;
};

HistoryParams LoadHistoryParams(const SettingsFile& settings);

// Checks the dates of a date range and writes "Frequency" and "Range".
// Nothing when saved; otherwise the date message, and nothing is written.
std::optional<TitledMessage> SaveHistoryParams(SettingsFile& settings, HistoryParams params);

struct HistoryContext {
  const ProgramPaths& paths;
  const SettingsFile& settings;
  const AllAccessSettings& access;
  TerminalRunner& terminal;
  MessageService& messages;
  std::function<void()> open_history_dialog;
  std::function<std::string()> time_stamp;
  // Shows the closing summary of a run that merged a capture; without it
  // the last word is shown as a message.
  std::function<void(const RetrievalSummary&)> show_summary;
  // Retrieve Quotes! for the web access method: runs the retrieval from
  // the web source (RunWebRetrieval) over the history parameters.
  std::function<void()> run_web = {};
};

using HistoryRun = RetrievalRun<HistoryMergeResult>;

// The closing summary of a merged historical capture.
RetrievalSummary SummarizeHistory(const HistoryMergeResult& result);

// The command: by the historical access method, a message, the user's
// script, or the history dialog.
void RunHistoricalRetrieval(HistoryContext& context);

// Retrieve Quotes!: generate, run and merge.
HistoryRun RetrieveHistory(HistoryContext& context);

}  // namespace pellanor
