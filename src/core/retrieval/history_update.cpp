// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/history_update.h"

#include "core/config/symbol_list.h"
#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/retrieval/fresh_capture.h"
#include "core/retrieval/service_run.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// Each date or count is cut to this many characters before blanks are trimmed, so leading blanks
// use up part of the limit.
constexpr std::size_t kParamLongest = 15;

TitledMessage Plain(std::string text) {
  return {{MessageIcon::kNone, MessageButtons::kOk}, std::move(text), kHistoryTitle};
}

DateRecord Yymmdd(const std::string& text) {
  DateRecord date;
  ParseDate(text, '3', date);
  return date;
}

// An empty text is refused before parsing. Otherwise the text is parsed the same way as in Yymmdd
// and checked with IsValidDate.
bool ValidYymmdd(const std::string& text) {
  if (text.empty()) return false;
  DateRecord date;
  ParseDate(text, '3', date);
  return IsValidDate(date);
}

}  // namespace

HistoryParams LoadHistoryParams(const SettingsFile& settings) {
  HistoryParams params;
  params.frequency =
      static_cast<int>(LeadingInteger(settings.ReadSetting(settings::kHistoryFrequency)));
  const std::string range = settings.ReadSetting(settings::kHistoryRange);
  // With no range set, the defaults of HistoryParams are kept, apart from the frequency read
  // above.
  if (range.empty()) return params;
  // Empty parts between commas keep their place here: "0,930101," has an
  // empty end date.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = range.find(',', start);
    // On the last part, find returns npos and substr takes the rest. So "1,25" gives the parts "1"
    // and "25", which means selection 1 and count "25".
    parts.push_back(range.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // parts always holds at least one element, since the loop pushes before it can break. A missing
  // later part leaves its field empty.
  params.selection = static_cast<int>(LeadingInteger(parts[0]));
  if (params.selection != 0) {
    params.count = parts.size() > 1 ? parts[1] : "";
  } else {
    params.from = parts.size() > 1 ? parts[1] : "";
    params.to = parts.size() > 2 ? parts[2] : "";
  }
  return params;
}

std::optional<TitledMessage> SaveHistoryParams(SettingsFile& settings, HistoryParams params) {
  std::string range;
  if (params.selection == 0) {
    const std::string from(TrimmedView(std::string_view(params.from).substr(0, kParamLongest)));
    const std::string to(TrimmedView(std::string_view(params.to).substr(0, kParamLongest)));
    if (!ValidYymmdd(from)) {
      return TitledMessage{kErrorBox, "Beginning date is invalid and must be entered!",
                           kHistoryDateErrorTitle};
    }
    // Dates are compared by their place in time, so a range may run from
    // 991201 into 000131.
    if (!to.empty() && (!ValidYymmdd(to) || CompareDates(Yymmdd(from), Yymmdd(to)) > 0)) {
      // Equal beginning and ending dates pass; only a beginning later than the end is refused.
      return TitledMessage{kErrorBox, "Ending date is invalid and must follow the beginning date!",
                           kHistoryDateErrorTitle};
    }
    // An empty ending date is saved as "0,from,", which LoadHistoryParams reads back with an empty
    // end.
    range = "0," + from + "," + to;
  } else {
    // Any nonzero selection is saved as 1, and the count is stored without a check.
    range =
        "1," + std::string(TrimmedView(std::string_view(params.count).substr(0, kParamLongest)));
  }
  Status saved =
      settings.WriteSetting(settings::kHistoryFrequency, std::to_string(params.frequency));
  // The range is written only after the frequency was saved. The first failure becomes the
  // message, and nullopt means both settings were written.
  if (saved.ok()) saved = settings.WriteSetting(settings::kHistoryRange, range);
  if (!saved.ok()) return StatusMessage(saved);
  return std::nullopt;
}

void RunHistoricalRetrieval(HistoryContext& context) {
  if (std::optional<TitledMessage> unreadable = SettingsReadFailure(context.settings)) {
    ShowTitled(context.messages, *unreadable);
    return;
  }
  const AccessSettings& history = context.access.history;
  // A value outside the four cases falls through the switch and does nothing.
  switch (static_cast<AccessMethod>(history.method)) {
    case AccessMethod::kNone:
      ShowTitled(context.messages,
                 {kWarningBox,
                  "A data access method has not yet been selected.\n\nSelect an access method "
                  "through the 'Data Access...' selection on the 'Configure' menu.",
                  kHistoryTitle});
      return;
    case AccessMethod::kUserScript:
      RunUserScript(context.terminal, context.messages, history.script, SerialSelector::kHistory,
                    kHistoryTitle);
      return;
    case AccessMethod::kService:
    case AccessMethod::kWeb:
      // For these two methods the history dialog takes over; nothing happens when no opener was
      // given.
      if (context.open_history_dialog) context.open_history_dialog();
      return;
  }
}

RetrievalSummary SummarizeHistory(const HistoryMergeResult& result) {
  RetrievalSummary summary;
  summary.last_word = result.status.ok()
                          ? Plain("Retrieval and processing complete.")
                          : TitledMessage{kWarningBox, kRetrievalFailedText, kHistoryTitle};
  // Adds one summary line per outcome, in the order of the outcomes.
  for (const HistoryOutcome& outcome : result.outcomes) {
    summary.lines.push_back(DescribeOutcome(outcome));
  }
  return summary;
}

HistoryRun RetrieveHistory(HistoryContext& context) {
  HistoryRun run;
  if (std::optional<TitledMessage> unreadable = SettingsReadFailure(context.settings)) {
    ShowTitled(context.messages, *unreadable);
    run.refusal = std::move(unreadable);
    return run;
  }
  const AccessSettings& history = context.access.history;
  // The web method is checked before the symbol list, so it runs without this list being read.
  if (history.method == static_cast<std::int16_t>(AccessMethod::kWeb)) {
    if (context.run_web) context.run_web();
    return run;
  }
  const std::vector<SymbolEntry> symbols =
      ReadSymbolList(context.settings, settings::kHistorySymbols);
  if (symbols.empty()) {
    ShowTitled(context.messages,
               {kWarningBox,
                "No symbols have been specified for retrieval.\n\nIdentify the symbols you want "
                "to retrieve by selecting the 'Symbol List...' button.",
                kHistoryTitle});
    return run;
  }
  // The user-script and unset methods stop here with an empty run and no message.
  if (history.method != static_cast<std::int16_t>(AccessMethod::kService)) return run;
  const ServiceRunContext service{context.paths,    context.settings, context.access,
                                  context.terminal, context.messages, context.show_summary};
  ServiceRunEnd end = RunServiceSession(
      service, {"HISTORY.SCR",
                SerialSelector::kHistory,
                settings::kHistoryAccess,
                Plain(kHistoryFailedText),
                {kWarningBox, kNoNewCaptureText, kHistoryTitle},
                [&](const std::string& capture) -> std::optional<RetrievalSummary> {
                  // The time stamp is asked for only when this callback runs. The merge result
                  // reaches run through the reference capture.
                  run.result =
                      MergeHistoryCapture(capture, symbols, history.confirm, history.keep_files,
                                          context.time_stamp(), context.messages);
                  // A capture that could not be opened gives no summary.
                  if (!run.result.capture_opened) return std::nullopt;
                  return SummarizeHistory(run.result);
                }});
  // The stage and refusal of end are copied into run whatever the callback did.
  run.stage = end.stage;
  run.refusal = std::move(end.refusal);
  return run;
}

}  // namespace pellanor
