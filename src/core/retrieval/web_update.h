// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The daily and the historical retrieval from a web source: for each symbol
// of the list one request, asked of the source the profile describes, and
// its answer appended to (daily) or merged into (history) the symbol's price
// file. Each symbol gets an account of its own, so that one symbol the
// source refuses or misanswers costs that symbol only, and leaves its file
// byte for byte as it was.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/config/symbol_list.h"
#include "core/net/http_client.h"
#include "core/net/retry_rule.h"
#include "core/retrieval/history_update.h"
#include "core/retrieval/retrieval_summary.h"
#include "core/retrieval/web_profile.h"
#include "core/util/messages.h"
#include "core/util/status.h"

namespace pellanor {

inline constexpr char kWebDailyTitle[] = "Web Daily Update";
inline constexpr char kWebHistoryTitle[] = "Web Historical Retrieval";

// The clock of a run, handed in: the moment decides the Retry-After dates
// and the run limit, and its local calendar day and time decide "today" and
// the cut-off. Tests put a fixed moment here.
struct WebRunClock {
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
  std::function<LocalMoment(std::chrono::system_clock::time_point)> local =
      [](std::chrono::system_clock::time_point when) {
        return LocalMomentOf(std::chrono::system_clock::to_time_t(when));
      };
};

// Everything a web run needs from the program.
struct WebRunContext {
  const std::vector<SymbolEntry>& symbols;
  const WebProfile& profile;
  HttpClient& http;
  WebRunClock clock;
  // Waits between a refused request and the next; the program sleeps, the
  // tests note the wait. False: the run was cancelled meanwhile, and the
  // symbol is not asked again.
  std::function<bool(std::chrono::seconds)> sleep;
  // The overall limit of an unattended run (RunLimitMilliseconds); no symbol
  // is asked for once it has passed. Zero: no limit.
  std::chrono::milliseconds run_limit{0};
  MessageService& messages;
  RetryPolicy retry = {};
  // Timeouts and body limit of every request; its URL is the symbol's.
  HttpRequest request = {};
  // Told before each symbol (its place in the list, from 0), so a window can
  // show how far the run is; false cancels the run, and that symbol and the
  // ones after it are not asked for.
  std::function<bool(std::size_t, const SymbolEntry&)> before_symbol = {};
};

// What became of one symbol of a web run.
struct WebOutcome {
  enum Kind {
    kUpdated,       // `written` days appended or merged (none: the file is untouched)
    kUpToDate,      // the file already holds today; nothing was asked
    kCannotOpen,    // the price file could not be opened or read; it is as it was
    kWriteFailed,   // the append or the rewrite failed; the file is as it was
    kSourceFailed,  // the source did not answer with quotes (`reason`); the file is as it was
    kRefused,       // a quote cannot go into the file as given (`reason`); it is as it was
    kHostGivenUp,   // its host kept refusing earlier symbols; it was not asked
    kOutOfTime,     // the run limit had passed; it was not asked
    kCancelled,     // the run was cancelled before it; it was not asked
  };
  std::string symbol;
  std::string file_name;
  Kind kind = kSourceFailed;
  std::string reason;              // why it got nothing, as the summary tells it
  std::vector<std::string> added;  // the records written, oldest first
  std::size_t already_held = 0;    // days of the answer the file already held
  std::size_t missing_values = 0;  // rows without a value the file needs
  std::size_t held_back = 0;       // today's row, before the cut-off
};

struct WebRunResult {
  std::vector<WebOutcome> outcomes;
  bool cancelled = false;
  // The first failure of the run; every failure was also shown.
  Status status;
};

// Asks for the days after each file's latest day, up to today, and appends
// the new ones to the file in date order, in its own data sequence and year
// width, all in one append: a file gets every new day of its answer or none.
WebRunResult RunWebDaily(WebRunContext& context);

// Asks for the history parameters' date range and merges the answer as the
// historical update merges a capture: in date order, no day twice, the days
// the file already holds counted.
WebRunResult RunWebHistory(WebRunContext& context, const HistoryParams& params);

SummaryLine DescribeOutcome(const WebOutcome& outcome);
RetrievalSummary SummarizeWeb(const WebRunResult& result, std::string_view title);

}  // namespace pellanor
