// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/web_update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/net/url_template.h"
#include "pellanor_test/fake_http_client.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

using std::chrono::seconds;

// A key with characters a URL must encode, so that a message showing it in
// either form is caught.
constexpr char kKey[] = "k3y+s3cr/t";
// The same key after percent-encoding, with '+' becoming %2B and '/' becoming %2F. Tests search
// every shown text for both forms.
constexpr char kEncodedKey[] = "k3y%2Bs3cr%2Ft";

// The profile every test starts from. Tests change profile_ in place to try other URLs or provider
// names.
WebProfile Profile() {
  WebProfile profile;
  // {from} and {to} take dates in %Y%m%d form, so a run asking for 5 to 8 March 2024 sends
  // f=20240305&t=20240308.
  profile.url = "https://quotes.example/d?s={symbol}&f={from:%Y%m%d}&t={to:%Y%m%d}&k={key}";
  profile.api_key = kKey;
  NameColumnsAsFields(profile, {CsvField::kDate, CsvField::kOpen, CsvField::kHigh, CsvField::kLow,
                                CsvField::kClose, CsvField::kVolume});
  return profile;
}

// The URL the profile makes for `symbol` from `from` to `to` (YYYYMMDD).
std::string Url(const std::string& symbol, const std::string& from, const std::string& to) {
  // The symbol is percent-encoded as the run does it, while the dates come in already formatted.
  return "https://quotes.example/d?s=" + PercentEncode(symbol) + "&f=" + from + "&t=" + to +
         "&k=" + kEncodedKey;
}

// Friday 8 March 2024, local.
constexpr LocalMoment kNoon{2024, 3, 8, 12 * 60};
// 18:00 local. With this profile a row dated today is written from this minute on and held back
// before it, as TodaysRowIsWrittenOnlyFromTheCutOff checks.
constexpr LocalMoment kEvening{2024, 3, 8, 18 * 60};

// Four days ending on the 8th, which is today for kNoon. Tests reuse this answer for ranges it
// does not fit, to show how rows before or outside a file's range are counted.
const std::string kIbmAnswer =
    "Date,Open,High,Low,Close,Volume\r\n"
    "2024-03-05,185.01,186.56,183.98,185.11,3604782\r\n"
    "2024-03-06,185.70,186.02,183.52,184.36,3358512\r\n"
    "2024-03-07,184.00,185.00,183.00,184.50,2000000\r\n"
    "2024-03-08,184.50,187.00,184.10,186.25,1500000\r\n";

class WebUpdateTest : public ::testing::Test {
 protected:
  // Builds the context from the fixture's members on every call, so a changed profile_, retry_ or
  // limit_, or a reassigned http_, takes effect on the next run.
  WebRunResult Daily(const std::vector<SymbolEntry>& symbols, LocalMoment at = kNoon) {
    WebRunContext context{symbols, profile_, http_, Clock(at), Sleep(), limit_, messages_, retry_};
    return RunWebDaily(context);
  }
  WebRunResult History(const std::vector<SymbolEntry>& symbols, const HistoryParams& params) {
    WebRunContext context{symbols, profile_, http_,     Clock(kNoon),
                          Sleep(), limit_,   messages_, retry_};
    return RunWebHistory(context, params);
  }
  // A clock that moves `step` on at each look, from a fixed moment.
  WebRunClock Clock(LocalMoment at) {
    WebRunClock clock;
    // now starts from a fixed instant plus elapsed_ and then adds step_. With step_ at zero the
    // clock stands still, and each look moves it on by step_ otherwise.
    clock.now = [this] {
      const auto now = std::chrono::system_clock::time_point(seconds(1709899200)) + elapsed_;
      elapsed_ += step_;
      return now;
    };
    // The local moment ignores the time point, so the run's day and minute stay at `at` however
    // far now has moved.
    clock.local = [at](std::chrono::system_clock::time_point) { return at; };
    return clock;
  }
  std::function<bool(seconds)> Sleep() {
    // Records every wait the run asks for and reports it finished, so retries go ahead at once.
    return [this](seconds wait) {
      waits_.push_back(wait);
      return true;
    };
  }
  // Every text the run showed and summarized.
  std::string Everything(const WebRunResult& result) const {
    // Joins the shown messages and the formatted summary lines, so one search can show the key
    // appears nowhere.
    std::string all;
    for (const test::ShownMessage& shown : messages_.shown()) all += shown.text + "\n";
    for (const SummaryLine& line : SummarizeWeb(result, kWebDailyTitle).lines) {
      all += FormatSummaryLine(line) + "\n";
    }
    return all;
  }

  test::TempDir dir_;
  WebProfile profile_ = Profile();
  test::FakeHttpClient http_;
  test::ScriptedMessages messages_;
  RetryPolicy retry_;
  std::chrono::milliseconds limit_{0};
  // elapsed_ is never reset, so within one test the clock keeps growing across runs.
  seconds step_{0};
  seconds elapsed_{0};
  // Collects every wait across all runs of a test, in order.
  std::vector<seconds> waits_;
};

TEST_F(WebUpdateTest, AppendsEveryNewDayInDateOrderAndASecondRunChangesNothing) {
  // IBM's rows hold the volume and three prices after the date. Its last day, 03/04/24, makes the
  // run ask from 20240305 to today.
  const std::string ibm = dir_.Write("ibm.csv", "D0VHLC\r\n03/04/24,3913245,187.18,185.17,185.81");
  // A source that ignores the range and sends its days newest first,
  // including days the file holds.
  const std::string dec =
      dir_.Write("dec.csv", "2\r\nD3VOHLC\r\n240301,100,10,11,9,10.5\r\n240305,200,10,12,9,11");
  http_.QueueBody(Url("IBM", "20240305", "20240308"), kIbmAnswer);
  http_.QueueBody(Url("DEC", "20240306", "20240308"),
                  "Date,Open,High,Low,Close,Volume\n"
                  "2024-03-07,11.5,12.25,11,12,300\n"
                  "2024-03-06,11,11.75,10.5,11.5,250\n"
                  "2024-03-05,10,12,9,11,200\n"
                  "2024-03-04,10,11,9,10,150\n");
  const WebRunResult first = Daily({{"IBM", "", ibm}, {"DEC", "", dec}});

  // New rows keep IBM's date style and columns: the volume, then High, Low and Close from the
  // answer, with Open left out.
  const std::string ibm_after =
      "D0VHLC\r\n03/04/24,3913245,187.18,185.17,185.81"
      "\r\n03/05/24,3604782,186.56,183.98,185.11"
      "\r\n03/06/24,3358512,186.02,183.52,184.36"
      "\r\n03/07/24,2000000,185.00,183.00,184.50";
  // DEC's rows arrive newest first but are appended oldest first. 2024-03-05 and 2024-03-04 both
  // count as already held because neither falls after the file's last day, even though the file
  // has no 240304 row.
  const std::string dec_after =
      "2\r\nD3VOHLC\r\n240301,100,10,11,9,10.5\r\n240305,200,10,12,9,11"
      "\r\n240306,250,11,11.75,10.5,11.5"
      "\r\n240307,300,11.5,12.25,11,12";
  EXPECT_EQ(test::ReadBytes(ibm), ibm_after);
  EXPECT_EQ(test::ReadBytes(dec), dec_after);
  EXPECT_TRUE(first.status.ok());
  EXPECT_TRUE(messages_.shown().empty());
  ASSERT_EQ(first.outcomes.size(), 2u);
  EXPECT_EQ(first.outcomes[0].kind, WebOutcome::kUpdated);
  // The 5th, 6th and 7th are added; the 8th is today at noon and is held back.
  EXPECT_EQ(first.outcomes[0].added.size(), 3u);
  EXPECT_EQ(first.outcomes[0].held_back, 1u);  // today, before the cut-off
  EXPECT_EQ(first.outcomes[1].already_held, 2u);
  const RetrievalSummary summary = SummarizeWeb(first, kWebDailyTitle);
  EXPECT_EQ(FormatSummaryLine(summary.lines[0]),
            "IBM " + ibm + ": added 3 days, today's row held back until the cut-off");
  EXPECT_EQ(FormatSummaryLine(summary.lines[1]),
            "DEC " + dec + ": added 2 days, skipped 2 already in the file");

  // The same day again: each file asks for what follows its new last day,
  // and the source sends what it has.
  http_.QueueBody(Url("IBM", "20240308", "20240308"), kIbmAnswer);
  http_.QueueBody(Url("DEC", "20240308", "20240308"),
                  "Date,Open,High,Low,Close,Volume\n2024-03-07,11.5,12.25,11,12,300\n");
  const WebRunResult second = Daily({{"IBM", "", ibm}, {"DEC", "", dec}});
  EXPECT_EQ(test::ReadBytes(ibm), ibm_after);
  EXPECT_EQ(test::ReadBytes(dec), dec_after);
  EXPECT_TRUE(second.status.ok());
  // IBM's 5th to 7th are now held and its 8th is held back again. Nothing is added and both files
  // keep their bytes.
  EXPECT_EQ(second.outcomes[0].already_held, 3u);
  EXPECT_EQ(second.outcomes[1].already_held, 1u);
  EXPECT_TRUE(second.outcomes[0].added.empty());
  EXPECT_TRUE(second.outcomes[1].added.empty());
}

TEST_F(WebUpdateTest, TodaysRowIsWrittenOnlyFromTheCutOff) {
  // One minute before 18:00 the 8th is held back; at 18:00 it is appended.
  const struct {
    LocalMoment at;
    std::string appended;
  } cases[] = {
      {{2024, 3, 8, 18 * 60 - 1}, ""},
      {kEvening, "\r\n03/08/24,1500000,187.00,184.10,186.25"},
  };
  for (const auto& c : cases) {
    const std::string file = "D0VHLC\r\n03/07/24,2000000,185.00,183.00,184.50";
    // Each case rewrites the file from scratch, so no case sees another's rows.
    const std::string ibm = dir_.Write("ibm.csv", file);
    http_.QueueBody(Url("IBM", "20240308", "20240308"), kIbmAnswer);
    const WebRunResult result = Daily({{"IBM", "", ibm}}, c.at);
    EXPECT_EQ(test::ReadBytes(ibm), file + c.appended) << c.at.minute;
    // held_back is 1 exactly when nothing was appended.
    EXPECT_EQ(result.outcomes[0].held_back, c.appended.empty() ? 1u : 0u);
  }
}

// New days are written in the width the file's years have; a day that
// would need the others rewritten is refused with the file left whole.
TEST_F(WebUpdateTest, NewDaysKeepTheFilesYearWidth) {
  // In the first case the file writes four-digit years, so the 7th goes in as 03/07/2024 and the
  // 8th is held back at noon. In the second, the from-date 20690101 shows 12/31/68 was read as
  // 2068. A 2069 day for that two-digit file is refused, the bytes stay, and the status fails.
  const struct {
    const char* name;
    LocalMoment at;
    std::string file, url, answer, after;
  } cases[] = {
      {"years in full", kNoon, "D0VHLC\r\n03/06/2024,1,1,1,1", Url("IBM", "20240307", "20240308"),
       kIbmAnswer, "D0VHLC\r\n03/06/2024,1,1,1,1\r\n03/07/2024,2000000,185.00,183.00,184.50"},
      {"two digits past 2068",
       {2069, 1, 3, 12 * 60},
       "D0VHLC\r\n12/31/68,1,1,1,1",
       Url("IBM", "20690101", "20690103"),
       "Date,Open,High,Low,Close,Volume\n2069-01-02,5,5,5,5,1\n",
       "D0VHLC\r\n12/31/68,1,1,1,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ibm = dir_.Write("ibm.csv", c.file);
    http_.QueueBody(c.url, c.answer);
    const WebRunResult result = Daily({{"IBM", "", ibm}}, c.at);
    EXPECT_EQ(test::ReadBytes(ibm), c.after);
    // The status is ok exactly when the file changed.
    EXPECT_EQ(result.status.ok(), c.after != c.file);
  }
  // Messages build up across cases, so the last one comes from the refused 2069 case.
  ASSERT_FALSE(messages_.shown().empty());
  EXPECT_NE(messages_.shown().back().text.find("year width"), std::string::npos)
      << messages_.shown().back().text;
}

TEST_F(WebUpdateTest, AFileThatHoldsTodayIsNotAskedAgain) {
  // The file's last day is already today, 03/08/24, so no range is left to ask for.
  const std::string ibm = dir_.Write("ibm.csv", "D0VHLC\r\n03/08/24,1,1,1,1");
  const WebRunResult result = Daily({{"IBM", "", ibm}});
  EXPECT_TRUE(http_.requests().empty());
  EXPECT_EQ(result.outcomes[0].kind, WebOutcome::kUpToDate);
}

// A file without a day has nothing to ask after: a source whose URL needs a
// first day is not asked, one that needs none is.
TEST_F(WebUpdateTest, AFileWithoutADayIsAskedOnlyWhereTheURLNeedsNoFirstDay) {
  // A header with no rows, so there is no last day to start a range from.
  const std::string empty = dir_.Write("new.csv", "D0VHLC\r\n");
  // This URL has {from}, so nothing is asked, one message is shown and the file is left untouched.
  const WebRunResult refused = Daily({{"IBM", "", empty}});
  EXPECT_TRUE(http_.requests().empty());
  EXPECT_EQ(refused.outcomes[0].kind, WebOutcome::kRefused);
  ASSERT_EQ(messages_.shown().size(), 1u);
  EXPECT_NE(messages_.shown()[0].text.find("holds no day yet"), std::string::npos)
      << messages_.shown()[0].text;
  EXPECT_EQ(test::ReadBytes(empty), "D0VHLC\r\n");

  // Without {from} or {to} the URL needs no first day, so the same empty file is now asked.
  profile_.url = "https://quotes.example/{symbol}.csv?k={key}";
  http_.QueueBody(std::string("https://quotes.example/IBM.csv?k=") + kEncodedKey,
                  "Date,Open,High,Low,Close,Volume\n2024-03-07,184.00,185.00,183.00,184.50,7\n");
  const WebRunResult asked = Daily({{"IBM", "", empty}});
  EXPECT_TRUE(asked.status.ok());
  // The row is appended after a CRLF. Because the file already ended in one, the expected bytes
  // hold an empty line between header and row.
  EXPECT_EQ(test::ReadBytes(empty), "D0VHLC\r\n\r\n03/07/24,7,185.00,183.00,184.50");
}

// Each way a source can misbehave costs its symbol only: the file stays
// byte for byte as it was, the run says why, and the key is never shown.
TEST_F(WebUpdateTest, AMisbehavingSourceWritesNothingAndSaysWhy) {
  // The file's last day is 03/04/24, so every case asks for 5 to 8 March.
  const std::string url = Url("IBM", "20240305", "20240308");
  // Builds a completed HTTP answer; `failed` builds one whose transfer did not complete, carrying
  // a failure kind and a reason.
  auto answer = [](int status, std::string body, std::string type = "text/csv") {
    HttpResponse response;
    response.status = status;
    response.content_type = std::move(type);
    response.body = std::move(body);
    return response;
  };
  auto failed = [](TransferFailure failure, std::string reason) {
    HttpResponse response;
    response.failure = failure;
    response.failure_reason = std::move(reason);
    return response;
  };
  // Each case queues its answers in order and names text the single shown message must contain.
  const struct {
    const char* name;
    std::vector<HttpResponse> responses;
    const char* said;
  } cases[] = {
      {"a web page",
       {answer(200, "<!DOCTYPE html><html>Sign in</html>\n", "text/html")},
       "web page"},
      {"an empty body", {answer(200, "")}, "empty answer"},
      {"a header without Close",
       {answer(200, "Date,Open,High,Low,Volume\n2024-03-05,1,2,1,9\n")},
       "Close"},
      {"a body cut short",
       {answer(200, "Date,Open,High,Low,Close,Volume\n2024-03-05,185.01,186.56,183.98,18")},
       "cut short"},
      {"a JSON message echoing the key",
       {answer(200, std::string("{\"Note\": \"limit reached for key ") + kKey + "\"}\n",
               "application/json")},
       "JSON"},
      {"not found", {answer(404, "no such symbol\n", "text/plain")}, "HTTP 404"},
      {"a refusal for ever",
       {answer(429, ""), answer(429, ""), answer(503, ""), answer(429, "")},
       "refused with HTTP 429 4 times"},
      {"a wait longer than a run waits",
       {[&] {
         // A Retry-After of 86400 seconds is more than a run will wait, so the symbol fails
         // instead of waiting it out.
         HttpResponse response = answer(429, "");
         response.retry_after = "86400";
         return response;
       }()},
       "longer wait"},
      {"an untrusted certificate",
       {failed(TransferFailure::kTls, "the certificate of " + url + " is not trusted")},
       "is not trusted"},
      {"a redirect to another host",
       {failed(TransferFailure::kRedirectToOtherHost, "sent to https://elsewhere.example/")},
       "elsewhere.example"},
      {"a body over the limit",
       {failed(TransferFailure::kBodyTooLarge, "the answer grew past 64 MB")},
       "64 MB"},
  };
  // The file ends in CRLF, and every case must leave it byte for byte, with no partial row
  // written.
  const std::string before = "D0VHLC\r\n03/04/24,3913245,187.18,185.17,185.81\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t shown_before = messages_.shown().size();
    const std::string ibm = dir_.Write("ibm.csv", before);
    for (const HttpResponse& response : c.responses) http_.Queue(url, response);
    const WebRunResult result = Daily({{"IBM", "", ibm}});
    EXPECT_EQ(test::ReadBytes(ibm), before);
    EXPECT_FALSE(result.status.ok());
    ASSERT_EQ(result.outcomes.size(), 1u);
    EXPECT_EQ(result.outcomes[0].kind, WebOutcome::kSourceFailed);
    ASSERT_EQ(messages_.shown().size(), shown_before + 1);
    const std::string& said = messages_.shown().back().text;
    // The message must begin with the symbol.
    EXPECT_EQ(said.find("IBM"), 0u) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    const std::string all = Everything(result);
    // The JSON case echoes the raw key, and the certificate case's reason holds the full URL with
    // the encoded key. Both forms must still be missing from every shown and summarized text.
    EXPECT_EQ(all.find(kKey), std::string::npos) << all;
    EXPECT_EQ(all.find(kEncodedKey), std::string::npos) << all;
    EXPECT_TRUE(SummarizeWeb(result, kWebDailyTitle).lines[0].got_nothing);
  }
}

TEST_F(WebUpdateTest, ARefusalIsAskedAgainAfterTheWaitTheSourceAsksFor) {
  // The last day is 03/06, so the request covers the 7th and 8th.
  const std::string ibm = dir_.Write("ibm.csv", "D0VHLC\r\n03/06/24,3358512,186.02,183.52,184.36");
  const std::string url = Url("IBM", "20240307", "20240308");
  HttpResponse busy;
  busy.status = 429;
  busy.retry_after = "7";
  http_.Queue(url, busy);
  HttpResponse broken;
  broken.status = 502;  // no Retry-After: the policy's own wait, doubled
  http_.Queue(url, broken);
  http_.Queue(url, broken);
  http_.QueueBody(url, kIbmAnswer);
  const WebRunResult result = Daily({{"IBM", "", ibm}});
  // The first wait, 7 s, comes from Retry-After. The next two have no Retry-After and come from
  // the default policy as 4 s and then 8 s. The fourth request gets the body, so the 7th is
  // appended and the 8th held back.
  EXPECT_EQ(waits_, (std::vector<seconds>{seconds(7), seconds(4), seconds(8)}));
  EXPECT_EQ(http_.requests().size(), 4u);
  EXPECT_TRUE(result.status.ok());
  EXPECT_EQ(test::ReadBytes(ibm),
            "D0VHLC\r\n03/06/24,3358512,186.02,183.52,184.36"
            "\r\n03/07/24,2000000,185.00,183.00,184.50");
}

// A host that refuses (429 after every retry) or does not answer at all
// (down, silent past the timeout, a certificate not trusted) costs the run
// only as many symbols as the limit: the ones after them are not asked.
TEST_F(WebUpdateTest, AHostThatKeepsRefusingOrNotAnsweringIsAskedNothingMore) {
  // Each symbol gets at most two attempts, and two symbols refused in a row give up on the host.
  retry_.max_attempts = 2;
  retry_.host_refusal_limit = 2;
  HttpResponse busy;
  busy.status = 429;
  auto failed = [](TransferFailure failure) {
    HttpResponse response;
    response.failure = failure;
    response.failure_reason = "it went wrong";
    return response;
  };
  // A 429 is retried, so it costs two requests per symbol. The transfer failures listed here cost
  // one request each.
  const struct {
    HttpResponse answer;
    int attempts;  // requests each refused symbol costs
  } cases[] = {
      {busy, 2},
      {failed(TransferFailure::kConnect), 1},
      {failed(TransferFailure::kTimeout), 1},
      {failed(TransferFailure::kDns), 1},
      {failed(TransferFailure::kTls), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.status);
    SCOPED_TRACE(static_cast<int>(c.answer.failure));
    // The members are reassigned rather than the fixture rebuilt; Daily picks up the fresh client
    // and messages on its next call.
    http_ = test::FakeHttpClient{};
    messages_ = test::ScriptedMessages{};
    std::vector<SymbolEntry> symbols;
    for (const std::string symbol : {"AAA", "BBB", "CCC"}) {
      symbols.push_back({symbol, "", dir_.Write(symbol + ".csv", "D0VHLC\r\n03/04/24,1,1,1,1")});
      // Two answers are queued for each symbol, CCC's included, though CCC's are never taken.
      for (int i = 0; i < 2; ++i) http_.Queue(Url(symbol, "20240305", "20240308"), c.answer);
    }
    const WebRunResult result = Daily(symbols);
    for (const SymbolEntry& entry : symbols) {
      EXPECT_EQ(test::ReadBytes(entry.file_name), "D0VHLC\r\n03/04/24,1,1,1,1");
    }
    // Two symbols refused in a row: the third is never asked.
    EXPECT_EQ(http_.requests().size(), 2u * static_cast<std::size_t>(c.attempts));
    ASSERT_EQ(result.outcomes.size(), 3u);
    EXPECT_EQ(result.outcomes[0].kind, WebOutcome::kSourceFailed);
    EXPECT_EQ(result.outcomes[1].kind, WebOutcome::kSourceFailed);
    EXPECT_EQ(result.outcomes[2].kind, WebOutcome::kHostGivenUp);
    // There are two messages in all, and the second carries the note that the host is asked
    // nothing more.
    ASSERT_EQ(messages_.shown().size(), 2u);
    EXPECT_NE(messages_.shown()[1].text.find("quotes.example is asked nothing more"),
              std::string::npos)
        << messages_.shown()[1].text;
    EXPECT_TRUE(SummarizeWeb(result, kWebDailyTitle).lines[2].got_nothing);
  }
}

TEST_F(WebUpdateTest, NoSymbolIsAskedForOnceTheRunLimitHasPassed) {
  // Every look at now adds 40 s, so the elapsed time passes the one-minute limit after AAA is
  // asked. BBB then gets kOutOfTime and no request.
  limit_ = std::chrono::minutes(1);
  step_ = seconds(40);  // every look at the clock
  const std::string aaa = dir_.Write("aaa.csv", "D0VHLC\r\n03/07/24,1,1,1,1");
  const std::string bbb = dir_.Write("bbb.csv", "D0VHLC\r\n03/07/24,1,1,1,1");
  // AAA's last day is the 7th, so it asks for the 8th alone; nothing is queued for BBB.
  http_.QueueBody(Url("AAA", "20240308", "20240308"), kIbmAnswer);
  const WebRunResult result = Daily({{"AAA", "", aaa}, {"BBB", "", bbb}});
  EXPECT_EQ(http_.requests().size(), 1u);
  EXPECT_EQ(result.outcomes[1].kind, WebOutcome::kOutOfTime);
  // The status fails once a symbol ran out of time, even though AAA was asked.
  EXPECT_FALSE(result.status.ok());
  EXPECT_EQ(test::ReadBytes(bbb), "D0VHLC\r\n03/07/24,1,1,1,1");
}

TEST_F(WebUpdateTest, ACancelledRunAsksForNoSymbolAfterIt) {
  std::vector<SymbolEntry> symbols;
  for (const std::string symbol : {"AAA", "BBB", "CCC"}) {
    symbols.push_back({symbol, "", dir_.Write(symbol + ".csv", "D0VHLC\r\n03/06/24,1,1,1,1")});
  }
  http_.QueueBody(Url("AAA", "20240307", "20240308"), kIbmAnswer);
  std::vector<std::size_t> told;
  WebRunContext context{symbols, profile_, http_, Clock(kNoon), Sleep(), limit_, messages_, retry_};
  // Called with each symbol's index before it is asked. Returning false cancels that symbol and
  // every one after it.
  context.before_symbol = [&](std::size_t at, const SymbolEntry&) {
    told.push_back(at);
    return at < 1;  // Cancel pressed while the first was asked for
  };
  const WebRunResult result = RunWebDaily(context);
  // Called for 0 and 1 only; after the cancel at index 1, index 2 is never offered.
  EXPECT_EQ(told, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(http_.requests().size(), 1u);
  EXPECT_TRUE(result.cancelled);
  ASSERT_EQ(result.outcomes.size(), 3u);
  EXPECT_EQ(result.outcomes[0].kind, WebOutcome::kUpdated);
  EXPECT_EQ(result.outcomes[1].kind, WebOutcome::kCancelled);
  EXPECT_EQ(result.outcomes[2].kind, WebOutcome::kCancelled);
  EXPECT_EQ(test::ReadBytes(symbols[1].file_name), "D0VHLC\r\n03/06/24,1,1,1,1");
  // The last word mentions the cancel, and CCC, never reached, counts as having got nothing.
  const RetrievalSummary summary = SummarizeWeb(result, kWebDailyTitle);
  EXPECT_NE(summary.last_word.text.find("cancelled"), std::string::npos);
  EXPECT_TRUE(summary.lines[2].got_nothing);
}

// Cancel during a wait the source asked for: the source is not asked again
// before the wait is over, nor is any symbol after it.
TEST_F(WebUpdateTest, ACancelDuringARetryWaitAsksNothingMore) {
  std::vector<SymbolEntry> symbols;
  for (const std::string symbol : {"AAA", "BBB"}) {
    symbols.push_back({symbol, "", dir_.Write(symbol + ".csv", "D0VHLC\r\n03/06/24,1,1,1,1")});
  }
  HttpResponse busy;
  busy.status = 429;
  busy.retry_after = "60";
  // AAA gets a 429 asking for 60 s, with a body queued behind it that it never receives.
  http_.Queue(Url("AAA", "20240307", "20240308"), busy);
  http_.QueueBody(Url("AAA", "20240307", "20240308"), kIbmAnswer);
  WebRunContext context{symbols, profile_, http_, Clock(kNoon), Sleep(), limit_, messages_, retry_};
  context.sleep = [](seconds) { return false; };  // Cancel pressed during the wait
  // A false return from sleep ends the run. AAA, cancelled in its wait, becomes kCancelled rather
  // than kSourceFailed, and BBB is cancelled as well.
  const WebRunResult result = RunWebDaily(context);
  EXPECT_EQ(http_.requests().size(), 1u);
  EXPECT_TRUE(result.cancelled);
  ASSERT_EQ(result.outcomes.size(), 2u);
  EXPECT_EQ(result.outcomes[0].kind, WebOutcome::kCancelled);
  EXPECT_EQ(result.outcomes[1].kind, WebOutcome::kCancelled);
  EXPECT_EQ(test::ReadBytes(symbols[0].file_name), "D0VHLC\r\n03/06/24,1,1,1,1");
  // The description names the wait as the point where the cancel came.
  EXPECT_NE(DescribeOutcome(result.outcomes[0]).what.find("cancelled while waiting to ask again"),
            std::string::npos);
}

// A symbol from the list is data: encoded, it stays inside its query field.
TEST_F(WebUpdateTest, ASymbolStaysInsideItsQueryField) {
  const std::string file = dir_.Write("odd.csv", "D0VHLC\r\n03/06/24,1,1,1,1");
  // '&' and '/' become %26 and %2F, so the symbol cannot start a new query field or a path step;
  // the dots pass through as they are.
  const std::string url = Url("A&B/../x", "20240307", "20240308");
  EXPECT_EQ(url,
            "https://quotes.example/d?s=A%26B%2F..%2Fx&f=20240307&t=20240308&k=k3y%2Bs3cr%2Ft");
  http_.QueueBody(url, kIbmAnswer);
  // The symbol goes into the URL encoded, while the file it updates is named separately in the
  // entry.
  const WebRunResult result = Daily({{"A&B/../x", "", file}});
  ASSERT_EQ(http_.requests().size(), 1u);
  EXPECT_EQ(http_.requests()[0].url, url);
  EXPECT_EQ(test::ReadBytes(file),
            "D0VHLC\r\n03/06/24,1,1,1,1\r\n03/07/24,2000000,185.00,183.00,184.50");
}

TEST_F(WebUpdateTest, TheProviderNameIsAskedForAndTheRequestKeepsItsLimits) {
  // names maps a listed symbol to the name the provider wants, so the request carries "ibm.us" in
  // place of IBM.
  profile_.names = {{"IBM", "ibm.us"}};
  HttpRequest limits;
  limits.body_limit = 1024;
  limits.connect_timeout = std::chrono::seconds(3);
  const std::string ibm = dir_.Write("ibm.csv", "D0VHLC\r\n03/07/24,1,1,1,1");
  http_.QueueBody(Url("ibm.us", "20240308", "20240308"), kIbmAnswer);
  std::vector<SymbolEntry> symbols{{"IBM", "", ibm}};
  // The ninth field carries the request limits, which the other tests leave out. Both limits set
  // here must reach the request unchanged.
  WebRunContext context{symbols, profile_,  http_,  Clock(kNoon), Sleep(),
                        limit_,  messages_, retry_, limits};
  const WebRunResult result = RunWebDaily(context);
  ASSERT_EQ(http_.requests().size(), 1u);
  EXPECT_EQ(http_.requests()[0].body_limit, 1024u);
  EXPECT_EQ(http_.requests()[0].connect_timeout, std::chrono::seconds(3));
  EXPECT_EQ(result.outcomes[0].kind, WebOutcome::kUpdated);
}

TEST_F(WebUpdateTest, AFileThatCannotBeReadIsNeitherAskedNorWritten) {
  // There is no header line the reader accepts, so this file cannot be opened.
  const std::string text = "no data sequence here\r\n1,2,3";
  const std::string bad = dir_.Write("bad.csv", text);
  // One file is unreadable and one does not exist. Neither is asked, and each gets one message.
  const WebRunResult result = Daily({{"BAD", "", bad}, {"GONE", "", dir_.File("missing.csv")}});
  EXPECT_TRUE(http_.requests().empty());
  EXPECT_EQ(test::ReadBytes(bad), text);
  EXPECT_EQ(result.outcomes[0].kind, WebOutcome::kCannotOpen);
  EXPECT_EQ(result.outcomes[1].kind, WebOutcome::kCannotOpen);
  EXPECT_EQ(messages_.shown().size(), 2u);
  // The summary marks BAD as a file error rather than a source failure.
  EXPECT_TRUE(SummarizeWeb(result, kWebDailyTitle).lines[0].file_error);
}

TEST_F(WebUpdateTest, HistoryMergesTheRangeAndCountsTheDaysTheFileHolds) {
  // The file has a line before the header and holds the 1st, the 5th and the 8th.
  const std::string ibm = dir_.Write(
      "ibm.csv", "3\r\nD0VHLC\r\n03/01/24,1,1,1,1\r\n03/05/24,5,5,5,5\r\n03/08/24,8,8,8,8\r\n");
  // HistoryParams dates are YYMMDD, and the request goes out as 20240304 to 20240307.
  http_.QueueBody(Url("IBM", "20240304", "20240307"), kIbmAnswer);
  HistoryParams params;
  // selection 0 together with from and to asks for a date range.
  params.selection = 0;
  params.from = "240304";
  params.to = "240307";
  const WebRunResult result = History({{"IBM", "", ibm}}, params);
  EXPECT_TRUE(result.status.ok());
  // New days are merged in date order between the rows the file holds, so the file is rewritten
  // whole. The line before the header is gone and the trailing CRLF is kept.
  EXPECT_EQ(test::ReadBytes(ibm),
            "D0VHLC\r\n03/01/24,1,1,1,1\r\n03/05/24,5,5,5,5\r\n"
            "03/06/24,3358512,186.02,183.52,184.36\r\n"
            "03/07/24,2000000,185.00,183.00,184.50\r\n03/08/24,8,8,8,8\r\n");
  ASSERT_EQ(result.outcomes.size(), 1u);
  // From the answer, the 6th and 7th are added and the 5th is skipped as held. The 8th, today at
  // noon, is held back even though the file already has that day.
  EXPECT_EQ(result.outcomes[0].added.size(), 2u);
  EXPECT_EQ(result.outcomes[0].already_held, 1u);
  EXPECT_EQ(FormatSummaryLine(SummarizeWeb(result, kWebHistoryTitle).lines[0]),
            "IBM " + ibm +
                ": added 2 days, skipped 1 already in the file, today's row held back until the "
                "cut-off");

  // Asked again, the file is left exactly as it is.
  const std::string merged = test::ReadBytes(ibm);
  // The same answer for the same range must add nothing, so the merge can be repeated safely.
  http_.QueueBody(Url("IBM", "20240304", "20240307"), kIbmAnswer);
  History({{"IBM", "", ibm}}, params);
  EXPECT_EQ(test::ReadBytes(ibm), merged);
}

TEST_F(WebUpdateTest, HistoryRefusesWhatAWebSourceCannotBeAskedFor) {
  const std::string ibm = dir_.Write("ibm.csv", "D0VHLC\r\n03/01/24,1,1,1,1");
  HistoryParams count;  // the most recent quotes
  // A run with frequency 1 and a start date is refused as well; neither case reaches the client.
  HistoryParams weekly;
  weekly.frequency = 1;
  weekly.selection = 0;
  weekly.from = "240101";
  for (const HistoryParams& params : {count, weekly}) {
    const WebRunResult result = History({{"IBM", "", ibm}}, params);
    EXPECT_FALSE(result.status.ok());
    EXPECT_TRUE(http_.requests().empty());
  }
  // Neither refusal touches the file.
  EXPECT_EQ(test::ReadBytes(ibm), "D0VHLC\r\n03/01/24,1,1,1,1");
}

}  // namespace
}  // namespace pellanor
