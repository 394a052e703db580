// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/web_update.h"

#include <optional>

#include "core/net/url_template.h"
#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/merge_form.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/quote_merge.h"
#include "core/pricedata/year_width.h"
#include "core/retrieval/capture_values.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/retrieval_prompts.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// The history merge reads as many characters of a sequence as the capture
// merge does, so that both write a file's records back alike.
constexpr std::size_t kLongestWebHistorySequence = 31;

using std::chrono::year_month_day;

year_month_day DayOfKey(std::int32_t key) {
  return year_month_day{std::chrono::year(key / 65536),
                        std::chrono::month(static_cast<unsigned>((key / 256) % 256)),
                        std::chrono::day(static_cast<unsigned>(key % 256))};
}

year_month_day DayAfter(const year_month_day& day) {
  return year_month_day{std::chrono::sys_days(day) + std::chrono::days(1)};
}

year_month_day Today(const LocalMoment& now) {
  return year_month_day{std::chrono::year(now.year),
                        std::chrono::month(static_cast<unsigned>(now.month)),
                        std::chrono::day(static_cast<unsigned>(now.day))};
}

// A YYMMDD text of the history parameters (read by the POSIX %y rule).
std::optional<year_month_day> DayOfYymmdd(const std::string& text) {
  DateRecord date;
  ParseDate(text, '3', date);
  if (!IsValidDate(date)) return std::nullopt;
  const year_month_day day{std::chrono::year(FullYear(date.year)),
                           std::chrono::month(static_cast<unsigned>(date.month)),
                           std::chrono::day(static_cast<unsigned>(date.day))};
  if (!day.ok()) return std::nullopt;
  return day;
}

// The host a URL asks, with its port: the one HostRefusals counts for. A
// template's host is the user's text, never a symbol's: the symbol is
// percent-encoded into its own field.
std::string HostOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
  url = url.substr(0, url.find_first_of("/?#"));
  if (const std::size_t at = url.rfind('@'); at != std::string_view::npos) {
    url.remove_prefix(at + 1);
  }
  return std::string(url);
}

// The transfer failures that say the host, not this one answer, is the
// trouble.
bool HostDidNotAnswer(TransferFailure failure) {
  switch (failure) {
    case TransferFailure::kDns:
    case TransferFailure::kConnect:
    case TransferFailure::kTimeout:
    case TransferFailure::kTls:
      return true;
    default:
      return false;
  }
}

// A symbol's answer, or why there is none.
struct Fetched {
  WebOutcome::Kind kind = WebOutcome::kSourceFailed;  // kUpdated when `response` is an answer
  std::string reason;
  HttpResponse response;
};

class WebRun {
 public:
  explicit WebRun(WebRunContext& context)
      : context_(context),
        refusals_(context.retry.host_refusal_limit),
        started_(context.clock.now()),
        now_(context.clock.local(started_)) {}

  const LocalMoment& now() const { return now_; }
  const WebProfile& profile() const { return context_.profile; }
  WebRunResult& result() { return result_; }

  // Every text a run shows passes here: the key hidden in whatever form a
  // URL or an echoing source carries it, and no control byte left for a
  // terminal to obey.
  std::string Shown(std::string_view text) const {
    return VisibleText(UrlForDisplay(text, {context_.profile.api_key}));
  }

  void Report(const std::string& text) {
    const Status shown = Status::Failure(Shown(text));
    ShowStatus(context_.messages, shown);
    if (result_.status.ok()) result_.status = shown;
  }
  void Report(const Status& failure) {
    const Status shown = Visible(failure);
    ShowStatus(context_.messages, shown);
    if (result_.status.ok()) result_.status = shown;
  }

  // Asks for `symbol`'s quotes from `from` (none: the template must not
  // need one) to `to`, with the retry rule for a refusing host.
  Fetched Fetch(const SymbolEntry& entry, std::optional<year_month_day> from, year_month_day to) {
    Fetched fetched;
    const WebProfile& profile = context_.profile;
    const std::string symbol = entry.symbol;
    Result<std::string> url = ExpandUrlTemplate(
        profile.url, {std::string(profile.ProviderNameOf(symbol)), from, to, profile.api_key});
    if (!url.ok()) {
      fetched.reason = symbol + ": the web source's URL cannot be made: " + url.status().text();
      return fetched;
    }
    const std::string shown_url = UrlForDisplay(*url, {profile.api_key});
    const std::string host = HostOf(*url);
    if (refusals_.StopAsking(host)) {
      fetched.kind = WebOutcome::kHostGivenUp;
      fetched.reason = symbol + ": not asked; " + host + " refused the symbols before it.";
      return fetched;
    }
    HttpRequest request = context_.request;
    request.url = std::move(*url);
    for (int attempt = 1;; ++attempt) {
      if (OutOfTime()) {
        fetched.kind = WebOutcome::kOutOfTime;
        fetched.reason = symbol + ": not asked; the run took longer than its limit.";
        // Told once: every symbol after it goes the same way.
        if (!told_out_of_time_) {
          told_out_of_time_ = true;
          Report("The run took longer than its limit; " + symbol +
                 " and the symbols after it were not asked for.");
        }
        return fetched;
      }
      HttpResponse response = context_.http.Get(request);
      if (!response.transferred()) {
        fetched.reason =
            symbol + ": the transfer from " + shown_url + " failed: " + response.failure_reason;
        // A host that cannot be reached, stays silent or cannot be trusted
        // will do the same for the next symbol: it counts as a refusal, so
        // that a host that is down costs a few timeouts, not one a symbol.
        if (HostDidNotAnswer(response.failure)) {
          refusals_.Refused(host);
          if (refusals_.StopAsking(host)) {
            fetched.reason += ". " + host + " is asked nothing more in this run.";
          }
        }
        return fetched;
      }
      const RetryDecision decision = DecideRetry(context_.retry, attempt, response.status,
                                                 response.retry_after, context_.clock.now());
      if (decision.verdict == RetryVerdict::kRetry) {
        if (context_.sleep && !context_.sleep(decision.delay)) {
          // Asking before the wait is over goes against what the source
          // asked, and the user wants the run to end.
          result_.cancelled = true;
          fetched.kind = WebOutcome::kCancelled;
          fetched.reason = symbol + ": the run was cancelled while waiting to ask again.";
          return fetched;
        }
        continue;
      }
      if (decision.verdict != RetryVerdict::kDone) {
        refusals_.Refused(host);
        fetched.reason = symbol + ": " + host + " refused with HTTP " +
                         std::to_string(response.status) +
                         (decision.verdict == RetryVerdict::kWaitTooLong
                              ? ", asking for a longer wait than a run waits"
                              : " " + std::to_string(attempt) + " times") +
                         "; nothing was taken.";
        if (refusals_.StopAsking(host)) {
          fetched.reason += " " + host + " is asked nothing more in this run.";
        }
        return fetched;
      }
      refusals_.Answered(host);
      if (response.status < 200 || response.status > 299) {
        fetched.reason = symbol + ": the source answered HTTP " + std::to_string(response.status) +
                         " for " + shown_url + ", not quotes.";
        return fetched;
      }
      fetched.kind = WebOutcome::kUpdated;
      fetched.response = std::move(response);
      return fetched;
    }
  }

  Result<WebQuotes> Read(const SymbolEntry& entry, const Fetched& fetched,
                         std::string_view sequence) const {
    return ReadWebBody(fetched.response.body, context_.profile,
                       {entry.symbol, fetched.response.content_type, now_, sequence});
  }

 private:
  bool OutOfTime() const {
    if (context_.run_limit <= std::chrono::milliseconds::zero()) return false;
    return context_.clock.now() - started_ >= context_.run_limit;
  }

  WebRunContext& context_;
  HostRefusals refusals_;
  std::chrono::system_clock::time_point started_;
  LocalMoment now_;
  bool told_out_of_time_ = false;
  WebRunResult result_;
};

// The outcome of a symbol the source gave nothing for, told to the user.
void Unanswered(WebRun& run, WebOutcome& outcome, Fetched& fetched) {
  outcome.kind = fetched.kind;
  // The summary names the symbol and its file at the start of its line.
  std::string_view reason = fetched.reason;
  if (const std::string named = outcome.symbol + ": "; reason.starts_with(named)) {
    reason.remove_prefix(named.size());
  }
  if (reason.ends_with('.')) reason.remove_suffix(1);
  outcome.reason = run.Shown(reason);
  // A symbol not asked is part of a failure already told.
  if (fetched.kind == WebOutcome::kSourceFailed) {
    run.Report(outcome.symbol + " " + outcome.file_name + ": " + std::string(reason) +
               ". The file is as it was.");
  }
}

// The new days of `quotes` for a file of `target`, in the file's year
// width, oldest first; the days it holds already counted. Refused when a
// day cannot join the file without changing how its other years are
// written.
Status NewDays(const WebQuotes& quotes, const DailyTarget& target, WebOutcome& outcome) {
  std::optional<std::int32_t> latest = target.latest;
  FileYears years = target.years;
  for (std::string record : quotes.records) {
    const std::optional<RecordDate> date = ReadRecordDate(record, target.sequence);
    if (!date) return Status::Failure("the record '" + record + "' has no date the file reads");
    if (latest && date->order_key <= *latest) {
      ++outcome.already_held;
      continue;
    }
    // A file that writes its years in full gets its new days so too, or it
    // would no longer pass its own Verify.
    if (years.AddsYearsInFull()) WriteYearInFull(record, target.sequence);
    // An append writes no record but its own, so a day that would take
    // the file's other years to another width is refused, not written.
    bool widen = false;
    if (!CheckTypedYearWidth(record, target.sequence, years, widen).ok() || widen) {
      return Status::Failure("the day " + date->text +
                             " cannot be written in the year width of the file's other days");
    }
    NoteRecordYear(record, target.sequence, years);
    latest = date->order_key;
    outcome.added.push_back(std::move(record));
  }
  return Status::Ok();
}

void CopyCounts(const WebQuotes& quotes, WebOutcome& outcome) {
  outcome.missing_values = quotes.skipped;
  outcome.held_back = quotes.held_back;
}

void DailySymbol(WebRun& run, const SymbolEntry& entry, WebOutcome& outcome) {
  Result<PriceFile> file = PriceFile::Open(entry.file_name, PriceFileAccess::kUpdate);
  Result<DailyTarget> target =
      file.ok() ? ReadDailyTarget(*file) : Result<DailyTarget>(file.status());
  if (!target.ok()) {
    run.Report(target.status());
    outcome.kind = WebOutcome::kCannotOpen;
    return;
  }
  const year_month_day today = Today(run.now());
  std::optional<year_month_day> from;
  if (target->latest) {
    from = DayAfter(DayOfKey(*target->latest));
    if (*from > today) {
      outcome.kind = WebOutcome::kUpToDate;
      return;
    }
  } else if (const WebProfile& profile = run.profile();
             !ExpandUrlTemplate(profile.url, {entry.symbol, std::nullopt, today, profile.api_key})
                  .ok()) {
    // No day to ask from: any guess would leave a gap before it or ask for
    // more than a daily update should hold.
    outcome.kind = WebOutcome::kRefused;
    outcome.reason = run.Shown(
        "the file holds no day yet to ask for the days after; the historical "
        "retrieval fills it first");
    run.Report(entry.symbol + " " + entry.file_name + ": " + outcome.reason +
               ". The file is as it was.");
    return;
  }
  // The file stays locked while its answer is awaited, so that what is
  // appended follows what was read.
  Fetched fetched = run.Fetch(entry, from, today);
  if (fetched.kind != WebOutcome::kUpdated) return Unanswered(run, outcome, fetched);
  Result<WebQuotes> quotes = run.Read(entry, fetched, target->sequence);
  if (!quotes.ok()) {
    fetched.kind = WebOutcome::kSourceFailed;
    fetched.reason = quotes.status().text();
    return Unanswered(run, outcome, fetched);
  }
  CopyCounts(*quotes, outcome);
  if (Status days = NewDays(*quotes, *target, outcome); !days.ok()) {
    outcome.added.clear();
    outcome.kind = WebOutcome::kRefused;
    outcome.reason = run.Shown(days.text());
    run.Report(entry.symbol + " " + entry.file_name + ": " + outcome.reason +
               ". The file is as it was.");
    return;
  }
  outcome.kind = WebOutcome::kUpdated;
  if (outcome.added.empty()) return;
  // One append for all the days: cut back whole on a failure, so the file
  // never ends with part of an answer.
  std::string records;
  for (const std::string& record : outcome.added) {
    if (!records.empty()) records += "\r\n";
    records += record;
  }
  if (Status appended = AppendRecord(*file, records); !appended.ok()) {
    run.Report(appended);
    outcome.added.clear();
    outcome.kind = WebOutcome::kWriteFailed;
  }
}

// The range the history parameters ask for, to today at most.
Result<std::pair<year_month_day, year_month_day>> HistoryRange(const HistoryParams& params,
                                                               const LocalMoment& now) {
  if (params.frequency != 0) {
    return Status::Failure(
        "A web source gives daily quotes; set the historical retrieval's frequency to daily.");
  }
  if (params.selection != 0) {
    return Status::Failure(
        "A web source is asked for a date range; set one in the historical retrieval's "
        "parameters.");
  }
  const std::optional<year_month_day> from = DayOfYymmdd(params.from);
  if (!from) {
    return Status::Failure("The beginning date '" + params.from + "' is no day.");
  }
  year_month_day to = Today(now);
  if (!params.to.empty()) {
    const std::optional<year_month_day> end = DayOfYymmdd(params.to);
    if (!end) return Status::Failure("The ending date '" + params.to + "' is no day.");
    if (*end < to) to = *end;
  }
  return std::pair{*from, to};
}

void HistorySymbol(WebRun& run, const SymbolEntry& entry, year_month_day from, year_month_day to,
                   WebOutcome& outcome) {
  Result<PriceFile> opened = PriceFile::Open(entry.file_name, PriceFileAccess::kUpdate);
  std::optional<PriceFile> file;
  if (opened.ok()) file.emplace(std::move(opened).value());
  LargeBuffer contents;
  Status read = file ? file->ReadContents(contents) : opened.status();
  if (read.ok()) {
    if (Status updatable = CheckUpdatableText(contents.view(), kLongestWebHistorySequence);
        !updatable.ok()) {
      read = Status::Error(MessageId::kCannotOpenFile, {entry.file_name}).Because(updatable.text());
    }
  }
  if (!read.ok()) {
    run.Report(read);
    outcome.kind = WebOutcome::kCannotOpen;
    return;
  }
  QuoteMerge merge(std::move(contents), kLongestWebHistorySequence);
  Fetched fetched = run.Fetch(entry, from, to);
  if (fetched.kind != WebOutcome::kUpdated) return Unanswered(run, outcome, fetched);
  Result<WebQuotes> quotes = run.Read(entry, fetched, merge.sequence());
  if (!quotes.ok()) {
    fetched.kind = WebOutcome::kSourceFailed;
    fetched.reason = quotes.status().text();
    return Unanswered(run, outcome, fetched);
  }
  CopyCounts(*quotes, outcome);
  std::string common;
  for (const std::string& record : quotes->records) {
    common.clear();
    ToCommonForm(record, merge.sequence(), common);
    if (merge.Add(common)) {
      outcome.added.push_back(record);
    } else {
      ++outcome.already_held;
    }
  }
  outcome.kind = WebOutcome::kUpdated;
  // Nothing new: the file stays exactly as it was, count line and all.
  if (outcome.added.empty()) return;
  // Our own hold on the file must go before it can be replaced.
  file.reset();
  Result<QuoteMerge::Pieces> text = merge.TextPieces();
  Status written = text.ok() ? ReplacePriceFile(entry.file_name, text->views)
                             : Status::Failure(entry.file_name + ": " + text.status().text());
  if (!written.ok()) {
    run.Report(written);
    outcome.added.clear();
    outcome.kind = WebOutcome::kWriteFailed;
  }
}

}  // namespace

namespace {

// Goes through the list, each symbol by `update`, until the caller cancels:
// the symbols not reached are told as not asked for.
template <class Update>
WebRunResult EachSymbol(WebRun& run, WebRunContext& context, Update update) {
  for (std::size_t i = 0; i < context.symbols.size(); ++i) {
    const SymbolEntry& entry = context.symbols[i];
    WebOutcome outcome;
    outcome.symbol = entry.symbol;
    outcome.file_name = entry.file_name;
    if (!run.result().cancelled && context.before_symbol && !context.before_symbol(i, entry)) {
      run.result().cancelled = true;
    }
    if (run.result().cancelled) {
      outcome.kind = WebOutcome::kCancelled;
    } else {
      update(entry, outcome);
    }
    run.result().outcomes.push_back(std::move(outcome));
  }
  return std::move(run.result());
}

}  // namespace

WebRunResult RunWebDaily(WebRunContext& context) {
  WebRun run(context);
  return EachSymbol(run, context, [&](const SymbolEntry& entry, WebOutcome& outcome) {
    DailySymbol(run, entry, outcome);
  });
}

WebRunResult RunWebHistory(WebRunContext& context, const HistoryParams& params) {
  WebRun run(context);
  auto range = HistoryRange(params, run.now());
  if (!range.ok()) {
    run.Report(range.status());
    return std::move(run.result());
  }
  return EachSymbol(run, context, [&](const SymbolEntry& entry, WebOutcome& outcome) {
    HistorySymbol(run, entry, range->first, range->second, outcome);
  });
}

SummaryLine DescribeOutcome(const WebOutcome& outcome) {
  SummaryLine line{outcome.symbol, outcome.file_name, "", false, false};
  auto count = [](std::size_t n, const char* what) { return std::to_string(n) + " " + what; };
  switch (outcome.kind) {
    case WebOutcome::kUpdated:
      line.what =
          outcome.added.empty() ? "nothing new" : "added " + count(outcome.added.size(), "days");
      if (outcome.already_held > 0) {
        line.what += ", skipped " + count(outcome.already_held, "already in the file");
      }
      if (outcome.missing_values > 0) {
        line.what +=
            ", left out " + count(outcome.missing_values, "without a value the file needs");
      }
      if (outcome.held_back > 0) line.what += ", today's row held back until the cut-off";
      break;
    case WebOutcome::kUpToDate:
      line.what = "already up to date";
      break;
    case WebOutcome::kCannotOpen:
      line.what = "skipped, the price file could not be opened or read (it is as it was)";
      line.file_error = true;
      break;
    case WebOutcome::kWriteFailed:
      line.what = "skipped, the price file could not be written (it is as it was)";
      line.file_error = true;
      break;
    case WebOutcome::kSourceFailed:
    case WebOutcome::kRefused:
    case WebOutcome::kHostGivenUp:
    case WebOutcome::kOutOfTime:
      line.what = "skipped, " + outcome.reason + " (the file is as it was)";
      line.got_nothing = true;
      break;
    case WebOutcome::kCancelled:
      line.what = outcome.reason.empty()
                      ? "skipped, the run was cancelled before it (the file is as it was)"
                      : "skipped, " + outcome.reason + " (the file is as it was)";
      line.got_nothing = true;
      break;
  }
  line.symbol = VisibleText(line.symbol);
  line.file_name = VisibleText(line.file_name);
  line.what = VisibleText(line.what);
  return line;
}

RetrievalSummary SummarizeWeb(const WebRunResult& result, std::string_view title) {
  RetrievalSummary summary;
  const std::string titled(title);
  if (!result.status.ok()) {
    summary.last_word = {kWarningBox, kRetrievalFailedText, titled};
  } else if (result.cancelled) {
    summary.last_word = {kWarningBox,
                         "Retrieval cancelled: the symbols after the last one updated were not "
                         "asked for.",
                         titled};
  } else {
    summary.last_word = {
        {MessageIcon::kNone, MessageButtons::kOk}, "Retrieval and processing complete.", titled};
  }
  for (const WebOutcome& outcome : result.outcomes) {
    summary.lines.push_back(DescribeOutcome(outcome));
  }
  return summary;
}

}  // namespace pellanor
