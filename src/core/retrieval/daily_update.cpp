// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/daily_update.h"

#include <cerrno>

#include "core/pricedata/merge_form.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/quote_merge.h"
#include "core/pricedata/text_copy.h"
#include "core/pricedata/year_width.h"
#include "core/retrieval/capture_values.h"
#include "core/retrieval/fresh_capture.h"
#include "core/retrieval/service_run.h"
#include "core/retrieval/web_update.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

constexpr std::size_t kSymbolLongest = 9;

TitledMessage Titled(std::string text, std::string_view title,
                     BoxType box = {MessageIcon::kNone, MessageButtons::kOk}) {
  return {box, std::move(text), std::string(title)};
}

void KeepFirstFailure(Status& kept, const Status& status) {
  if (kept.ok() && !status.ok()) kept = status;
}

// Whether an open may have failed because of the run's own held appends: the
// file is one of theirs under another name (its lock is held), or the
// program has no file descriptors left.
bool MayBeHeldByTheRun(const Status& status) {
  switch (status.system_error()) {
    case EAGAIN:
    case EACCES:
    case EMFILE:
    case ENFILE:
      return true;
    default:
      return false;
  }
}

}  // namespace

Result<DailyTarget> ReadDailyTarget(const PriceFile& file) {
  std::string contents;
  PELLANOR_RETURN_IF_ERROR(file.ReadContents(contents));
  if (Status updatable = CheckUpdatableText(contents, kLongestDailySequence); !updatable.ok()) {
    return Status::Error(MessageId::kCannotOpenFile, {file.path()}).Because(updatable.text());
  }
  LineReader in(contents);
  DailyTarget target;
  target.sequence = std::string(TrimmedView(ReadPlainPriceFileHead(in).sequence));
  // The latest date rather than the last record's, so that a file out of
  // order is not given a day it holds further up.
  std::string line;
  while (ReadMeaningfulLine(in, line)) {
    const std::optional<RecordDate> date = ReadRecordDate(line, target.sequence);
    if (date && (!target.latest || date->order_key > *target.latest)) {
      target.latest = date->order_key;
    }
    NoteRecordYear(line, target.sequence, target.years);
  }
  return target;
}

DailyCaptureResult ProcessDailyCapture(const std::string& capture_path,
                                       const std::vector<SymbolEntry>& symbols, bool confirm,
                                       bool keep_files, const std::string& time_stamp,
                                       OperativeDatePrompt& date_prompt, MessageService& messages) {
  DailyCaptureResult result;
  Result<LineReader> capture = LineReader::Open(capture_path);
  if (!capture.ok()) {
    result.status = Visible(capture.status());
    ShowStatus(messages, result.status);
    return result;
  }
  result.capture_opened = true;
  BasicQuotesReader reader(*capture);
  std::optional<Quote> declined;

  // The records are written as the run goes and put on disk together: an
  // append counts (and is told) as made only once it is on disk, and one
  // that did not get there is told as a failed write of its file.
  // Paths from the settings are shown with their control bytes made visible.
  auto report = [&](const Status& failure) {
    const Status shown = Visible(failure);
    ShowStatus(messages, shown);
    KeepFirstFailure(result.status, shown);
  };
  PriceFileAppends appends;
  std::vector<std::size_t> waiting;  // the outcome of each held append
  auto commit = [&] {
    const PriceFileAppends::Committed committed = appends.Commit();
    for (const Status& failed : committed.file_systems) report(failed);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      SymbolOutcome& outcome = result.outcomes[waiting[i]];
      const Status& appended = committed.appends[i];
      if (appended.ok()) {
        outcome.kind = SymbolOutcome::kAppended;
      } else {
        report(appended);
        outcome.kind = SymbolOutcome::kWriteFailed;
      }
    }
    waiting.clear();
  };

  for (SymbolEntry entry : symbols) {
    entry.symbol.resize(std::min(entry.symbol.size(), kSymbolLongest));
    SymbolOutcome outcome{entry.symbol, entry.file_name, SymbolOutcome::kNoQuote, {}, {}};

    // The file name is used as the list holds it, however long: a name cut
    // to fit would be another file's, which would get the quote.
    Result<PriceFile> file = PriceFile::Open(entry.file_name, PriceFileAccess::kUpdate);
    if (!file.ok() && appends.size() > 0 && MayBeHeldByTheRun(file.status())) {
      // Once the appends held so far are on disk and their files closed,
      // the file is tried again; one appended to already then shows the day.
      commit();
      file = PriceFile::Open(entry.file_name, PriceFileAccess::kUpdate);
    }
    Result<DailyTarget> target =
        file.ok() ? ReadDailyTarget(*file) : Result<DailyTarget>(file.status());
    if (!target.ok()) {
      // A file that could not be read is never written to.
      report(target.status());
      // The quote that pairs with this symbol goes with it, so it can never
      // land in the next symbol's file.
      if (!declined) reader.Next(date_prompt);
      declined.reset();
      outcome.kind = SymbolOutcome::kCannotOpen;
      result.outcomes.push_back(std::move(outcome));
      continue;
    }
    std::optional<Quote> quote = declined ? std::move(declined) : reader.Next(date_prompt);
    declined.reset();
    if (reader.phase() == BasicQuotesReader::Phase::kDateCancelled) {
      outcome.kind = SymbolOutcome::kDateCancelled;
    } else if (!quote) {
      outcome.kind = SymbolOutcome::kNoQuote;
    } else if (!quote->complete) {
      outcome.kind = SymbolOutcome::kIncomplete;
    } else if (Status values = CheckQuoteValues(reader.operative_date(), *quote); !values.ok()) {
      // The quote is used up by its symbol, as one its file cannot hold.
      report(Status::Failure(entry.file_name + ": " + values.text() + ". The file is as it was."));
      outcome.kind = SymbolOutcome::kRefused;
      outcome.refusal = values.text();
    } else {
      Result<std::string> record =
          BuildDailyRecord(target->sequence, reader.operative_date(), *quote);
      if (!record.ok()) {
        report(Status::Failure(entry.file_name + ": " + record.status().text()));
        outcome.kind = SymbolOutcome::kCannotHold;
        result.outcomes.push_back(std::move(outcome));
        continue;
      }
      outcome.record = std::move(record).value();
      // A file that writes its years in full gets the day so too, or it
      // would no longer pass its own Verify.
      if (target->years.AddsYearsInFull()) WriteYearInFull(outcome.record, target->sequence);
      // A day the file already has, or one before its latest, is not added:
      // the file keeps its order and never holds a day twice.
      if (const std::optional<RecordDate> date = ReadRecordDate(outcome.record, target->sequence);
          date && target->latest && date->order_key <= *target->latest) {
        outcome.kind = SymbolOutcome::kAlreadyHas;
        outcome.date = date->text;
        result.outcomes.push_back(std::move(outcome));
        continue;
      }
      // A user asked about each file has the earlier ones on disk first, and
      // their files free for other windows while the question waits.
      if (confirm) commit();
      const bool yes =
          !confirm ||
          ShowTitled(messages, Titled(ComposeMessage("Update %s with data from '%s'?\n\nData: [%s]",
                                                     {VisibleText(entry.symbol),
                                                      VisibleText(quote->name), outcome.record},
                                                     kLongestTitledMessage, kLongestTitledMessage),
                                      kDailyTitle, {MessageIcon::kNone, MessageButtons::kYesNo})) ==
              MessageAnswer::kYes;
      if (!yes) {
        declined = std::move(quote);
        outcome.kind = SymbolOutcome::kDeclined;
      } else if (Status written = appends.Add(std::move(*file), outcome.record); written.ok()) {
        waiting.push_back(result.outcomes.size());
        outcome.kind = SymbolOutcome::kWriteFailed;  // until the commit has it on disk
      } else {
        report(written);
        outcome.kind = SymbolOutcome::kWriteFailed;
      }
    }
    result.outcomes.push_back(std::move(outcome));
    if (appends.full()) commit();
  }
  commit();
  // A capture that could not be read to its end may hold quotes that were
  // never seen.
  if (capture->failed()) report(capture->status());
  result.operative_date = reader.operative_date();
  result.cancelled = reader.phase() == BasicQuotesReader::Phase::kDateCancelled;
  if (!result.cancelled && keep_files) {
    result.session_copy = SessionCopyName(capture_path, time_stamp);
    if (Status copied = CopyTextFile(capture_path, result.session_copy); !copied.ok()) {
      report(copied);
      result.session_copy.clear();
    }
  }
  return result;
}

RetrievalSummary SummarizeDaily(const DailyCaptureResult& result) {
  RetrievalSummary summary;
  summary.last_word = result.status.ok() ? Titled("Retrieval and processing complete.", kDailyTitle)
                                         : Titled(kRetrievalFailedText, kDailyTitle, kWarningBox);
  for (const SymbolOutcome& outcome : result.outcomes) {
    summary.lines.push_back(DescribeOutcome(outcome));
  }
  return summary;
}

DailyRun RunDailyUpdate(DailyUpdateContext& context) {
  DailyRun run;
  MessageService& messages = context.messages;
  const AccessSettings& daily = context.access.daily;
  const bool web = daily.method == static_cast<std::int16_t>(AccessMethod::kWeb);
  if (ShowTitled(messages, Titled("Confirm you want to perform a 'Daily Update' at this time.",
                                  web ? kWebDailyTitle : kDailyTitle, kYesNoBox)) !=
      MessageAnswer::kYes) {
    return run;
  }
  // The access values were read with the settings; a file that cannot be
  // read gave defaults, and its failure is what the user must hear of.
  if (std::optional<TitledMessage> unreadable = SettingsReadFailure(context.settings)) {
    ShowTitled(messages, *unreadable);
    run.refusal = std::move(unreadable);
    return run;
  }
  if (web) {
    if (context.run_web) context.run_web();
    return run;
  }
  if (daily.method == static_cast<std::int16_t>(AccessMethod::kUserScript)) {
    if (!RunUserScript(context.terminal, messages, daily.script, SerialSelector::kDaily,
                       kDailyTitle)) {
      run.stage = RunStage::kSessionFailed;
    }
    return run;
  }
  const std::vector<SymbolEntry> symbols =
      ReadSymbolList(context.settings, settings::kDailySymbols);
  if (symbols.empty()) {
    ShowTitled(messages,
               Titled("No symbols have been specified for retrieval.\n\nSpecify the symbols you "
                      "want to retrieve through the 'Daily Symbol List...' selection on the "
                      "'Configure' menu.",
                      kDailyNoSymbolsTitle, kWarningBox));
    return run;
  }
  if (daily.method == static_cast<std::int16_t>(AccessMethod::kNone)) {
    if (context.open_manual_update) context.open_manual_update();
    return run;
  }
  if (daily.method != static_cast<std::int16_t>(AccessMethod::kService)) return run;

  const ServiceRunContext service{context.paths,    context.settings, context.access,
                                  context.terminal, messages,         context.show_summary};
  ServiceRunEnd end = RunServiceSession(
      service,
      {"DAILY.SCR", SerialSelector::kDaily, settings::kDailyAccess,
       Titled(kDailyFailedText, kDailyTitle), Titled(kNoNewCaptureText, kDailyTitle, kWarningBox),
       [&](const std::string& capture) -> std::optional<RetrievalSummary> {
         run.result = ProcessDailyCapture(capture, symbols, daily.confirm, daily.keep_files,
                                          context.time_stamp(), context.date_prompt, messages);
         if (!run.result.capture_opened || run.result.cancelled) return std::nullopt;
         return SummarizeDaily(run.result);
       }});
  run.stage = end.stage;
  run.refusal = std::move(end.refusal);
  return run;
}

}  // namespace pellanor
