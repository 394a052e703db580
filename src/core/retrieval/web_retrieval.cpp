// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/web_retrieval.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include "core/comm/terminal_session.h"
#include "core/config/settings_keys.h"
#include "core/retrieval/history_update.h"
#include "core/retrieval/script_generator.h"
#include "core/util/file_system.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// The first field of each account line; ReadFailedSymbols takes a symbol only when its line's
// first field is exactly kFailedMark, so a line with any other mark never enters an --only-failed
// run.
constexpr std::string_view kUpdatedMark = "updated";
constexpr std::string_view kFailedMark = "failed";

// An account is a line per symbol of a list; one far larger is not ours.
constexpr std::uint64_t kLargestAccount = 16u * 1024u * 1024u;

// The account's file name is joined to paths.directory with no separator added, so the directory
// text has to end with its own.
std::string AccountPath(const ProgramPaths& paths, AccessKind kind) {
  return paths.directory + (kind == AccessKind::kDaily ? kDailyWebAccount : kHistoryWebAccount);
}

const char* TitleOf(AccessKind kind) {
  return kind == AccessKind::kDaily ? kWebDailyTitle : kWebHistoryTitle;
}

// A tab or a line end in a symbol or a text would break the account's
// lines; such a character is written as a blank.
std::string AccountField(std::string_view text) {
  // Each character is replaced one for one, so the field keeps its length: "A\tB" is written as "A
  // B".
  std::string field(text);
  for (char& c : field) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return field;
}

}  // namespace

namespace {

// Calls `each` with every line of an account and the symbol it is about.
template <class Each>
void EachAccountLine(std::string_view text, Each each) {
  // Splits the text at '\n' and drops one trailing '\r', so an account with CRLF line ends reads
  // the same. A last line without '\n' is still read. For "failed\tIBM\tIBM.TXT\t…", each gets the
  // whole line, the mark "failed" and the symbol "IBM".
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t tab = line.find('\t');
    // A line with no tab or with an empty second field names no symbol and is passed over.
    if (tab == std::string_view::npos) continue;
    std::string_view symbol = line.substr(tab + 1);
    symbol = symbol.substr(0, symbol.find('\t'));
    if (!symbol.empty()) each(line, line.substr(0, tab), symbol);
  }
}

}  // namespace

Result<std::vector<SymbolEntry>> PickWebSymbols(const std::vector<SymbolEntry>& list,
                                                const WebSymbolChoice& choice,
                                                const std::vector<std::string>& failed) {
  // Every name in choice.only is checked before any symbol is picked, so one unlisted name refuses
  // the whole choice rather than being dropped.
  for (const std::string& wanted : choice.only) {
    const bool listed = std::any_of(list.begin(), list.end(), [&](const SymbolEntry& entry) {
      return EqualsNoCase(entry.symbol, wanted);
    });
    if (!listed) {
      return Status::Failure("The symbol '" + VisibleText(wanted) +
                             "' is not in the symbol list of this retrieval.");
    }
  }
  std::vector<SymbolEntry> picked;
  // The list drives the loop, so the picked symbols keep the list's order, and a name given twice
  // in choice.only still picks its entry once.
  for (const SymbolEntry& entry : list) {
    auto named = [&entry](const std::vector<std::string>& names) {
      return std::any_of(names.begin(), names.end(), [&entry](const std::string& name) {
        return EqualsNoCase(entry.symbol, name);
      });
    };
    // Both filters apply together: with only and only_failed set, a symbol must be named in both.
    // With only_failed and an empty `failed`, nothing is picked.
    if (!choice.only.empty() && !named(choice.only)) continue;
    if (choice.only_failed && !named(failed)) continue;
    picked.push_back(entry);
  }
  return picked;
}

Result<std::vector<std::string>> ReadFailedSymbols(const std::string& account_path) {
  Result<std::string> text = ReadWholeFile(account_path, kLargestAccount);
  if (!text.ok()) {
    // A missing account means no run has left one yet: no symbol has failed. Any other failure of
    // the read is passed on.
    if (text.status().system_error() == ENOENT) return std::vector<std::string>{};
    return text.status();
  }
  std::vector<std::string> failed;
  EachAccountLine(*text, [&](std::string_view, std::string_view mark, std::string_view symbol) {
    if (mark == kFailedMark) failed.emplace_back(symbol);
  });
  return failed;
}

std::string FormatWebAccount(const WebRunResult& result, std::string_view previous) {
  std::string text;
  for (const WebOutcome& outcome : result.outcomes) {
    const SummaryLine line = DescribeOutcome(outcome);
    // A symbol is marked failed when the source gave nothing (this includes a cancelled symbol) or
    // its file could not be opened or written. An up-to-date or updated symbol is marked updated.
    text += line.got_nothing || line.file_error ? kFailedMark : kUpdatedMark;
    text += '\t';
    text += AccountField(outcome.symbol);
    text += '\t';
    text += AccountField(line.file_name);
    text += '\t';
    text += AccountField(line.what);
    text += '\n';
  }
  // Earlier lines are kept only for symbols this run did not ask. The comparison is exact, with
  // case. A symbol asked again has its old line replaced by the run's own line above.
  EachAccountLine(previous, [&](std::string_view line, std::string_view, std::string_view symbol) {
    const bool asked =
        std::any_of(result.outcomes.begin(), result.outcomes.end(),
                    [symbol](const WebOutcome& outcome) { return outcome.symbol == symbol; });
    if (!asked) {
      text += line;
      text += '\n';
    }
  });
  return text;
}

// The first outcome that reached or refused a file ends the check with false. Up-to-date and
// cancelled outcomes count neither way. For example, [source failed, cancelled] gives true, while
// [up to date] or no outcomes give false.
bool SourceFailedThroughout(const WebRunResult& result) {
  bool asked = false;
  for (const WebOutcome& outcome : result.outcomes) {
    switch (outcome.kind) {
      case WebOutcome::kSourceFailed:
      case WebOutcome::kHostGivenUp:
      case WebOutcome::kOutOfTime:
        asked = true;
        break;
      case WebOutcome::kUpToDate:
      case WebOutcome::kCancelled:
        break;
      case WebOutcome::kUpdated:
      case WebOutcome::kCannotOpen:
      case WebOutcome::kWriteFailed:
      case WebOutcome::kRefused:
        return false;
    }
  }
  return asked;
}

WebRetrievalRun RunWebRetrieval(WebRetrievalContext& context, AccessKind kind) {
  WebRetrievalRun run;
  MessageService& messages = context.messages;
  const std::string title = TitleOf(kind);
  // Returns a copy of the run as it stands. The stage is set only once the symbols are run, so
  // every refusal reports kNotStarted.
  auto refuse = [&run, &messages](TitledMessage message) {
    ShowTitled(messages, message);
    run.refusal = std::move(message);
    return run;
  };
  // Checked first, so that neither the symbol list nor the profile is read from a settings file
  // that failed to read.
  if (std::optional<TitledMessage> unreadable = SettingsReadFailure(context.settings)) {
    run.settings_unreadable = true;
    return refuse(std::move(*unreadable));
  }
  const std::vector<SymbolEntry> list =
      ReadSymbolList(context.settings, kind == AccessKind::kDaily ? settings::kDailySymbols
                                                                  : settings::kHistorySymbols);
  if (list.empty()) {
    return refuse({kWarningBox,
                   kind == AccessKind::kDaily
                       ? "No symbols have been specified for retrieval.\n\nSpecify the symbols "
                         "you want to retrieve through the 'Daily Symbol List...' selection on "
                         "the 'Configure' menu."
                       : "No symbols have been specified for retrieval.\n\nIdentify the symbols "
                         "you want to retrieve by selecting the 'Symbol List...' button.",
                   title});
  }
  const WebProfile profile = LoadWebProfile(context.settings, kind);
  // The profile is checked before any account or network access, so an unusable source asks
  // nothing.
  if (Status usable = CheckWebProfile(profile); !usable.ok()) {
    return refuse({kWarningBox,
                   usable.text() +
                       "\n\nDescribe the web source through the 'Data Access...' selection on "
                       "the 'Configure' menu.",
                   title});
  }
  const std::string account = AccountPath(context.paths, kind);
  std::vector<std::string> failed;
  // The account is read only for --only-failed. If no account exists, `failed` is empty, nothing
  // is picked, and the refusal below tells the user there is nothing to ask for again.
  if (context.choice.only_failed) {
    Result<std::vector<std::string>> read = ReadFailedSymbols(account);
    if (!read.ok()) return refuse({kWarningBox, read.status().ToString(), title});
    failed = std::move(*read);
  }
  Result<std::vector<SymbolEntry>> picked = PickWebSymbols(list, context.choice, failed);
  if (!picked.ok()) return refuse({kWarningBox, picked.status().text(), title});
  if (picked->empty()) {
    return refuse({kWarningBox,
                   context.choice.only_failed
                       ? "The last web run left no symbol without its quotes: there is nothing "
                         "to ask for again."
                       : "No symbols have been specified for retrieval.",
                   title});
  }

  const std::vector<SymbolEntry>& symbols = *picked;
  // Without a sleep hook, the run waits on the calling thread and always goes on, so such a run
  // cannot be cancelled during a retry wait.
  WebRunContext web{symbols,
                    profile,
                    context.http,
                    context.clock,
                    context.sleep ? context.sleep
                                  : [](std::chrono::seconds wait) {
                                      std::this_thread::sleep_for(wait);
                                      return true;
                                    },
                    std::chrono::milliseconds(RunLimitMilliseconds(context.settings)),
                    messages};
  web.request = context.request;
  if (context.before_symbol) {
    // Wraps the caller's hook so that it also receives the number of picked symbols, not the
    // length of the whole list.
    web.before_symbol = [&context, total = symbols.size()](std::size_t i,
                                                           const SymbolEntry& entry) {
      return context.before_symbol(i, total, entry);
    };
  }
  run.stage = RunStage::kProcessed;
  run.result = kind == AccessKind::kDaily ? RunWebDaily(web)
                                          : RunWebHistory(web, LoadHistoryParams(context.settings));

  // The account is written even for a run that asked nobody, so that
  // --only-failed never works from an older run's list; its failure is
  // told and spoils nothing else.
  Result<std::string> previous = ReadWholeFile(account, kLargestAccount);
  // If the earlier account cannot be read for any reason, the new account holds only this run's
  // lines.
  const std::string_view kept_lines = previous.ok() ? std::string_view(*previous) : "";
  // A failure to write the account is shown. It becomes the run's status only when the run had
  // none, so the first failure is the one kept, and SummarizeWeb then gives the failure as the
  // last word.
  if (Status kept = ReplaceFile(account, FormatWebAccount(run.result, kept_lines)); !kept.ok()) {
    ShowStatus(messages, kept);
    if (run.result.status.ok()) run.result.status = kept;
  }
  // The summary is built after the account is written, so a failure to write the account is
  // reflected in it.
  RetrievalSummary summary = SummarizeWeb(run.result, title);
  // Without show_summary, only the last word is shown and the per-symbol lines are not.
  if (context.show_summary) {
    context.show_summary(summary);
  } else {
    ShowTitled(messages, summary.last_word);
  }
  return run;
}

}  // namespace pellanor
