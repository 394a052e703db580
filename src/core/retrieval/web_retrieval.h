// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A web retrieval as the commands run it: the symbol list and the web
// source of one kind read from the settings, the run itself (RunWebDaily or
// RunWebHistory), its summary, and the run's account kept in the program
// directory so that a later run can ask again for the symbols that got
// nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/config/symbol_list.h"
#include "core/net/http_client.h"
#include "core/retrieval/retrieval_summary.h"
#include "core/retrieval/web_update.h"
#include "core/util/messages.h"
#include "core/util/program_paths.h"
#include "core/util/status.h"

namespace pellanor {

// The account of the last web run of each kind, in the program directory.
inline constexpr char kDailyWebAccount[] = "DAILYWEB.TXT";
inline constexpr char kHistoryWebAccount[] = "HISTWEB.TXT";

// Which symbols of the list a run asks for.
struct WebSymbolChoice {
  // Only these (compared without regard to case); empty: the whole list.
  std::vector<std::string> only;
  // Only the symbols the last run of the kind got nothing for.
  bool only_failed = false;
};

struct WebRetrievalContext {
  const ProgramPaths& paths;
  const SettingsFile& settings;
  HttpClient& http;
  MessageService& messages;
  // Shows the closing summary; without it the last word is shown as a
  // message.
  std::function<void(const RetrievalSummary&)> show_summary;
  WebSymbolChoice choice = {};
  // Told before each symbol: its place (from 0), how many are asked for,
  // and the symbol; false cancels the run before it.
  std::function<bool(std::size_t, std::size_t, const SymbolEntry&)> before_symbol = {};
  // The waits between a refused request and the next; the program sleeps.
  // False: the run was cancelled during the wait.
  std::function<bool(std::chrono::seconds)> sleep = {};
  WebRunClock clock = {};
  HttpRequest request = {};
};

struct WebRetrievalRun {
  RunStage stage = RunStage::kNotStarted;
  // kNotStarted: why, when it was refused rather than declined.
  std::optional<TitledMessage> refusal;
  // The settings file could not be read; nothing was asked.
  bool settings_unreadable = false;
  WebRunResult result;
};

// The symbols `choice` picks from `list`, in the list's order. A symbol
// named in `choice.only` that the list does not hold is refused, naming it;
// `failed` are the symbols of the last run's account that got nothing.
Result<std::vector<SymbolEntry>> PickWebSymbols(const std::vector<SymbolEntry>& list,
                                                const WebSymbolChoice& choice,
                                                const std::vector<std::string>& failed);

// The symbols a run's account tells as having got nothing; none when there
// is no account yet.
Result<std::vector<std::string>> ReadFailedSymbols(const std::string& account_path);

// The account of a run, one line per symbol: "updated" or "failed", the
// symbol, its file and what became of it, separated by tabs. The lines of
// `previous` (the last account) for symbols this run did not ask for are
// kept after the run's own, so that a run over part of the list does not
// forget what the rest still lacks.
std::string FormatWebAccount(const WebRunResult& result, std::string_view previous = {});

// True when the source answered none of the symbols asked for (each failed
// at the source, was given up or ran out of time) and so no file changed:
// the run itself failed, as a session that never connected.
bool SourceFailedThroughout(const WebRunResult& result);

// Runs the web retrieval of `kind` (the daily update or the historical
// retrieval with the history parameters) and shows its summary. Refused,
// with the reason shown, when the settings cannot be read, the list is
// empty, the web source is not usable or a chosen symbol is not listed.
WebRetrievalRun RunWebRetrieval(WebRetrievalContext& context, AccessKind kind);

}  // namespace pellanor
