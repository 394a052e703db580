// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The daily web update of the demo home against pellanor-sim's web source,
// with the program's own HTTP client over plain HTTP on 127.0.0.1: the days
// it appends byte for byte, a run that finds nothing new, and each way the
// simulator makes a source misbehave, which must leave the file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/config/settings_file.h"
#include "core/net/curl_http_client.h"
#include "core/retrieval/history_update.h"
#include "core/retrieval/web_update.h"
#include "demo/demo_home.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"
#include "sim/quote_service.h"

extern char** environ;

namespace pellanor {
namespace {

using std::chrono::seconds;
using std::chrono::sys_days;

// The simulator serves up to Friday 19 March 1993; the demo's daily files
// end on Friday 12 March.
constexpr char kSimToday[] = "930319";
constexpr LocalMoment kNoon{1993, 3, 19, 12 * 60};
constexpr LocalMoment kEvening{1993, 3, 19, 20 * 60};
constexpr LocalMoment kSaturday{1993, 3, 20, 12 * 60};

sys_days Day(int year, unsigned month, unsigned day) {
  return sys_days(std::chrono::year_month_day(std::chrono::year(year), std::chrono::month(month),
                                              std::chrono::day(day)));
}

class SimWebSourceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A proxy from the environment would stand between the client and the
    // simulator.
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY"}) {
      ::unsetenv(name);
    }
  }
  void TearDown() override { StopSim(); }

  // A child process with its standard output into `out`.
  static pid_t Spawn(std::vector<std::string> argv_text, const std::string& out) {
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Starts the simulator as a web source alone; returns its port.
  int StartSim(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{PELLANOR_SIM, "--no-pty",     "--http",
                                  "0",          "--http-today", kSimToday};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const std::string out = dir_.path().string() + "/sim-out";
    StopSim();  // one at a time, so none outlives the test
    sim_ = Spawn(argv, out);
    EXPECT_GT(sim_, 0);
    for (int i = 0; sim_ > 0 && i < 500; ++i) {
      const std::string text = test::ReadBytes(out);
      const std::string prefix = "http 127.0.0.1:";
      if (text.find('\n') != std::string::npos) {
        EXPECT_TRUE(text.starts_with(prefix)) << text;
        return std::atoi(text.c_str() + prefix.size());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the simulator did not start";
    return 0;
  }
  void StopSim() {
    if (sim_ <= 0) return;
    ::kill(sim_, SIGTERM);
    ::waitpid(sim_, nullptr, 0);
    sim_ = -1;
  }

  // A demo home in its own folder whose web source names `port`.
  std::string MakeHome(const std::string& name, int port) {
    demo::DemoHomeOptions options;
    options.directory = dir_.path().string() + "/" + name;
    options.templates_directory = PELLANOR_TEMPLATES;
    options.http_port = port;
    std::string error;
    EXPECT_TRUE(demo::BuildDemoHome(options, error)) << error;
    return options.directory;
  }
  static WebProfile HomeProfile(const std::string& home) {
    return LoadWebProfile(SettingsFile(home + "/" + demo::kSettingsName), AccessKind::kDaily);
  }
  static std::vector<SymbolEntry> DailyEntries(const std::string& home) {
    std::vector<SymbolEntry> entries;
    for (const demo::DemoSymbol& s : demo::DailySymbols()) {
      entries.push_back({s.symbol, s.name, demo::PriceFilePath(home, s.symbol)});
    }
    return entries;
  }

  WebRunResult Daily(const std::vector<SymbolEntry>& symbols, const WebProfile& profile,
                     LocalMoment at, HttpRequest request = {}) {
    WebRunClock clock;
    clock.local = [at](std::chrono::system_clock::time_point) { return at; };
    WebRunContext context{symbols,
                          profile,
                          http_,
                          clock,
                          [this](seconds wait) {
                            waits_.push_back(wait);
                            return true;
                          },
                          std::chrono::milliseconds(0),
                          messages_};
    context.request = request;
    return RunWebDaily(context);
  }

  test::TempDir dir_;
  pid_t sim_ = -1;
  CurlHttpClient http_;
  test::ScriptedMessages messages_;
  std::vector<seconds> waits_;
};

// Both forms of the web source: the demo home's own, which asks for the days
// after the file's last, and one that sends its last 100 days newest first,
// most of which the file holds already.
TEST_F(SimWebSourceTest, AppendsTheNewDaysExactlyAndAnotherRunChangesNothing) {
  const int port = StartSim();
  WebProfile series_form;
  series_form.url = "http://127.0.0.1:" + std::to_string(port) +
                    "/query?function=TIME_SERIES_DAILY&symbol={symbol}&outputsize=compact"
                    "&datatype=csv";
  for (const auto& [field, name] : {std::pair{CsvField::kDate, "timestamp"},
                                    {CsvField::kOpen, "open"},
                                    {CsvField::kHigh, "high"},
                                    {CsvField::kLow, "low"},
                                    {CsvField::kClose, "close"},
                                    {CsvField::kVolume, "volume"}}) {
    series_form.Column(field) = name;
  }
  const std::string range_home = MakeHome("range", port);
  const struct {
    const char* name;
    std::string home;
    WebProfile profile;
  } sources[] = {
      {"the demo home's source", range_home, HomeProfile(range_home)},
      {"newest first, no range", MakeHome("series", port), series_form},
  };
  // What each run adds: the trading days from `first` up to, not including,
  // `end`; before the cut-off today's row is held back.
  const struct {
    LocalMoment at;
    WebOutcome::Kind kind;
    sys_days first, end;
    std::size_t held_back;
  } runs[] = {
      {kNoon, WebOutcome::kUpdated, Day(1993, 3, 15), Day(1993, 3, 19), 1},
      {kNoon, WebOutcome::kUpdated, Day(1993, 3, 19), Day(1993, 3, 19), 1},
      {kEvening, WebOutcome::kUpdated, Day(1993, 3, 19), Day(1993, 3, 20), 0},
      {kEvening, WebOutcome::kUpToDate, Day(1993, 3, 20), Day(1993, 3, 20), 0},
      // A weekend has no trading day to add.
      {kSaturday, WebOutcome::kUpdated, Day(1993, 3, 20), Day(1993, 3, 20), 0},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.name);
    ASSERT_TRUE(CheckWebProfile(source.profile).ok());
    const std::vector<SymbolEntry> entries = DailyEntries(source.home);
    std::vector<std::string> expected;
    for (const SymbolEntry& entry : entries) expected.push_back(test::ReadBytes(entry.file_name));
    for (const auto& run : runs) {
      const WebRunResult result = Daily(entries, source.profile, run.at);
      EXPECT_TRUE(result.status.ok()) << result.status.ToString();
      ASSERT_EQ(result.outcomes.size(), entries.size());
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const demo::DemoSymbol& symbol = demo::DailySymbols()[i];
        SCOPED_TRACE(symbol.symbol);
        const WebOutcome& outcome = result.outcomes[i];
        EXPECT_EQ(outcome.kind, run.kind) << outcome.reason;
        EXPECT_EQ(outcome.held_back, run.held_back);
        std::vector<std::string> added;
        if (run.first < run.end) {
          for (const sim::DayQuote& q : sim::DailySeries(sim::Config{}, symbol.symbol, run.first,
                                                         run.end - std::chrono::days(1))) {
            added.push_back(demo::DemoRecord(symbol.sequence, q.quote));
            expected[i] += "\r\n" + added.back();
          }
        }
        EXPECT_EQ(outcome.added, added);
        EXPECT_EQ(test::ReadBytes(entries[i].file_name), expected[i]);
      }
    }
    EXPECT_TRUE(messages_.shown().empty());
  }
  // The web source's 15 March is the day the modem serves, so that either
  // access method continues a file alike; and a day's quote is pinned down by
  // the seed alone.
  for (const demo::DemoSymbol& symbol : demo::DailySymbols()) {
    EXPECT_EQ(
        demo::DemoRecord(symbol.sequence, sim::DailySeries(sim::Config{}, symbol.symbol,
                                                           Day(1993, 3, 15), Day(1993, 3, 15))
                                              .front()
                                              .quote),
        demo::DemoRecord(symbol.sequence, sim::QuotesFor(sim::Config{}, symbol.symbol, 1).front()))
        << symbol.symbol;
  }
  EXPECT_NE(test::ReadBytes(demo::PriceFilePath(range_home, "ALDR"))
                .find("\r\n03/16/93,243544,16.680,13.080,14.740"
                      "\r\n03/17/93,209186,16.930,14.830,15.490"
                      "\r\n03/18/93,272878,17.600,14.710,16.440\r\n"),
            std::string::npos);
}

// The demo home's historical retrieval from the web source: each file gets
// the days of its saved range, the very quotes the modem's listing gives, so
// that it reads as if it had been made with them.
TEST_F(SimWebSourceTest, TheHistoryRangeMergesTheModemsQuotes) {
  const std::string home = MakeHome("history", StartSim());
  const SettingsFile settings(home + "/" + demo::kSettingsName);
  const WebProfile profile = LoadWebProfile(settings, AccessKind::kHistory);
  std::vector<SymbolEntry> entries;
  for (const demo::DemoSymbol& s : demo::HistorySymbols()) {
    entries.push_back({s.symbol, s.name, demo::PriceFilePath(home, s.symbol)});
  }
  WebRunClock clock;
  clock.local = [](std::chrono::system_clock::time_point) { return kEvening; };
  WebRunContext context{entries,  profile, http_, clock, {}, std::chrono::milliseconds(0),
                        messages_};
  const WebRunResult result = RunWebHistory(context, LoadHistoryParams(settings));
  EXPECT_TRUE(result.status.ok()) << result.status.ToString();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const demo::DemoSymbol& symbol = demo::HistorySymbols()[i];
    std::vector<sim::Quote> quotes;  // 1 June 1992 to 15 March 1993, newest first
    for (const sim::Quote& q : sim::QuotesFor(sim::Config{}, symbol.symbol, 300)) {
      if (q.date >= "920601" && q.date <= "930315") quotes.push_back(q);
    }
    // A merge ends the file it rewrites with a line end.
    EXPECT_EQ(test::ReadBytes(entries[i].file_name),
              demo::PriceFileText(symbol.sequence, {quotes.rbegin(), quotes.rend()}) + "\r\n")
        << symbol.symbol;
  }
}

// A second simulator on a port the first listens on ends, saying so, rather
// than sharing the first one's callers: a demo home's web source would
// otherwise be answered by whichever simulator the system picked.
TEST_F(SimWebSourceTest, APortAlreadyListenedOnIsRefused) {
  const int port = StartSim();
  const pid_t second =
      Spawn({PELLANOR_SIM, "--no-pty", "--http", std::to_string(port)}, dir_.path() / "second-out");
  ASSERT_GT(second, 0);
  int status = -1;
  for (int i = 0; i < 1000 && ::waitpid(second, &status, WNOHANG) != second; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!WIFEXITED(status)) {
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
    FAIL() << "the second simulator listens on the first one's port";
  }
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Each fault of the simulator, and a source that does not know the symbol
// or the key: the file is as it was, and the reason names what went wrong.
TEST_F(SimWebSourceTest, ASourceThatMisbehavesLeavesTheFileAsItWas) {
  // Only the waits of a stalled answer need to be short.
  HttpRequest stalled;
  stalled.connect_timeout = std::chrono::seconds(5);
  stalled.total_timeout = std::chrono::milliseconds(700);
  const struct {
    const char* name = "";
    std::vector<std::string> sim = {};
    std::string reason = "";
    bool series_form = false;  // newest first, no range; else the demo home's source
    std::string key = "";
    std::vector<std::pair<std::string, std::string>> names = {};
    HttpRequest request = {};
    std::optional<std::vector<seconds>> waits = std::vector<seconds>{};  // nothing: not looked at
  } cases[] = {
      // The simulator's Retry-After, each time.
      {.name = "429",
       .sim = {"--http-fault", "429"},
       .reason = "refused with HTTP 429 4 times",
       .waits = std::vector{seconds(1), seconds(1), seconds(1)}},
      {.name = "500",
       .sim = {"--http-fault", "500"},
       .reason = "refused with HTTP 500 4 times",
       .waits = std::nullopt},
      {.name = "html", .sim = {"--http-fault", "html"}, .reason = "sent a web page (text/html)"},
      {.name = "truncate", .sim = {"--http-fault", "truncate"}, .reason = "it was cut short"},
      {.name = "hang-up",
       .sim = {"--http-fault", "hang-up"},
       .reason = "the answer was cut off before its end"},
      {.name = "slow",
       .sim = {"--http-fault", "slow"},
       .reason = "the server took too long",
       .request = stalled},
      {.name = "silence",
       .sim = {"--http-fault", "silence"},
       .reason = "the server took too long",
       .request = stalled},
      // "No data", without a line end.
      {.name = "unknown symbol",
       .reason = "sent no table, only: No data",
       .names = {{"ALDR", "NOSUCHSYMBOL"}}},
      {.name = "unknown symbol, newest first",
       .reason = "sent a JSON message",
       .series_form = true,
       .names = {{"ALDR", "NOSUCHSYMBOL"}}},
      {.name = "wrong key",
       .sim = {"--http-key", "right"},
       .reason = "answered HTTP 401",
       .key = "wrong"},
      {.name = "no key, newest first",
       .sim = {"--http-key", "right"},
       .reason = "sent a JSON message",
       .series_form = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int port = StartSim(c.sim);
    const std::string home = MakeHome(c.name, port);
    WebProfile profile = HomeProfile(home);
    if (c.series_form) {
      profile.url = "http://127.0.0.1:" + std::to_string(port) +
                    "/query?function=TIME_SERIES_DAILY&symbol={symbol}&datatype=csv" +
                    (c.key.empty() ? "" : "&apikey={key}");
      profile.Column(CsvField::kDate) = "timestamp";
    }
    profile.api_key = c.key;
    profile.names = c.names;
    const std::vector<SymbolEntry> aldr = {DailyEntries(home).front()};
    const std::string before = test::ReadBytes(aldr.front().file_name);
    waits_.clear();
    const WebRunResult result = Daily(aldr, profile, kEvening, c.request);
    StopSim();
    ASSERT_EQ(result.outcomes.size(), 1u);
    EXPECT_EQ(result.outcomes[0].kind, WebOutcome::kSourceFailed);
    EXPECT_NE(result.outcomes[0].reason.find(c.reason), std::string::npos)
        << result.outcomes[0].reason;
    EXPECT_TRUE(result.outcomes[0].added.empty());
    EXPECT_FALSE(result.status.ok());
    if (c.waits) {
      EXPECT_EQ(waits_, *c.waits);
    }
    EXPECT_EQ(test::ReadBytes(aldr.front().file_name), before);
  }
}

}  // namespace
}  // namespace pellanor
