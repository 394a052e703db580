// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/web_retrieval.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/symbol_list.h"
#include "core/net/url_template.h"
#include "pellanor_test/fake_http_client.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

// Two days after the last one in kOldFile, the 6th and the 7th. The run's local day is the 8th, so
// neither row is today's and both are appended for IBM and MSFT.
constexpr char kBody[] =
    "Date,Open,High,Low,Close,Volume\r\n"
    "2024-03-06,185.70,186.02,183.52,184.36,3358512\r\n"
    "2024-03-07,184.00,185.00,183.00,184.50,2000000\r\n";
// Every listed symbol starts from its own copy of this file. Its last day is 03/05/24, so a daily
// run asks for the days that follow it.
constexpr char kOldFile[] = "D0VOHLC\r\n03/05/24,7,185.01,186.56,183.98,185.11";

// Each Run builds a fresh context over the same temp directory, settings file, fake HTTP client
// and scripted messages. Files, the account and queued answers therefore carry from one run to the
// next within a test.
class WebRetrievalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty name gives the temp directory itself, which is where Account() reads the account
    // file from.
    paths_.directory = dir_.File("");
    paths_.settings_file = dir_.File("pellanor.INI");
    WebProfile profile;
    // {key} is filled with the key percent-encoded, so "k+y" arrives as "k%2By", as Url() writes
    // out by hand.
    profile.url = "https://q.example/{symbol}.csv?k={key}";
    profile.api_key = "k+y";
    // Columns are named in the order kBody sends them, so each CSV field maps by position.
    NameColumnsAsFields(profile, {CsvField::kDate, CsvField::kOpen, CsvField::kHigh, CsvField::kLow,
                                  CsvField::kClose, CsvField::kVolume});
    ASSERT_TRUE(SaveWebProfile(settings_, AccessKind::kDaily, profile).ok());
    std::vector<std::string> list;
    // All three symbols share one description, and each gets its own copy of kOldFile named after
    // the symbol.
    for (const char* symbol : {"IBM", "MSFT", "XYZ"}) {
      list.push_back(
          JoinSymbolEntry({symbol, "Company", dir_.Write(std::string(symbol) + ".PRN", kOldFile)}));
    }
    ASSERT_TRUE(WriteSymbolValues(settings_, settings::kDailySymbols, list).ok());
  }

  // The exact URL the profile yields for a symbol. It is used both to queue answers and to check
  // which requests were made.
  static std::string Url(const std::string& symbol) {
    return "https://q.example/" + symbol + ".csv?k=k%2By";
  }

  // The default choice names no symbols and leaves the flag off, so every listed symbol is asked.
  // summaries_ is cleared first so it holds only this run's summary.
  WebRetrievalRun Run(WebSymbolChoice choice = {}) {
    summaries_.clear();
    WebRetrievalContext context{
        paths_, settings_, http_, messages_,
        [this](const RetrievalSummary& summary) { summaries_.push_back(summary); }};
    context.choice = std::move(choice);
    // The local moment is pinned to noon on 8 March 2024 whatever time point is given, so every
    // run in a test sees the same day.
    context.clock.local = [](std::chrono::system_clock::time_point) {
      return LocalMoment{2024, 3, 8, 12 * 60};
    };
    // Waits always report that they finished, so nothing is cancelled during a retry wait.
    context.sleep = [](std::chrono::seconds) { return true; };
    return RunWebRetrieval(context, AccessKind::kDaily);
  }

  std::string Account() const { return test::ReadBytes(dir_.File(kDailyWebAccount)); }

  // dir_ is declared before settings_, so the temp directory already exists when settings_ is
  // initialized from its path.
  test::TempDir dir_;
  ProgramPaths paths_;
  SettingsFile settings_{dir_.File("pellanor.INI")};
  test::FakeHttpClient http_;
  test::ScriptedMessages messages_;
  std::vector<RetrievalSummary> summaries_;
};

// The account of a run names what each symbol got; --only-failed asks for
// those that got nothing, and the account keeps what the part run did not
// ask about.
TEST_F(WebRetrievalTest, TheAccountLetsARunAskAgainForWhatGotNothing) {
  http_.QueueBody(Url("IBM"), kBody);
  http_.QueueBody(Url("MSFT"), kBody);
  // An HTML page where CSV is expected makes XYZ the symbol that got nothing, while the run as a
  // whole still reaches kProcessed.
  http_.QueueBody(Url("XYZ"), "<html><body>Not found</body></html>\n");
  const WebRetrievalRun first = Run();
  EXPECT_EQ(first.stage, RunStage::kProcessed);
  ASSERT_EQ(summaries_.size(), 1u);
  ASSERT_EQ(summaries_[0].lines.size(), 3u);
  EXPECT_TRUE(summaries_[0].lines[2].got_nothing);
  // Two of the three symbols were answered, so the source did not fail throughout.
  EXPECT_FALSE(SourceFailedThroughout(first.result));
  // Each appended row is preceded by CRLF and puts the volume right after the date, followed by
  // the four prices. XYZ's file stays byte for byte as it was.
  EXPECT_EQ(test::ReadBytes(dir_.File("IBM.PRN")),
            std::string(kOldFile) +
                "\r\n03/06/24,3358512,185.70,186.02,183.52,184.36"
                "\r\n03/07/24,2000000,184.00,185.00,183.00,184.50");
  EXPECT_EQ(test::ReadBytes(dir_.File("XYZ.PRN")), kOldFile);
  const std::string account = Account();
  EXPECT_NE(account.find("updated\tIBM\t"), std::string::npos) << account;
  EXPECT_NE(account.find("failed\tXYZ\t"), std::string::npos) << account;
  // The raw key must not appear anywhere in the account.
  EXPECT_EQ(account.find("k+y"), std::string::npos);
  ASSERT_TRUE(ReadFailedSymbols(dir_.File(kDailyWebAccount)).ok());
  EXPECT_EQ(*ReadFailedSymbols(dir_.File(kDailyWebAccount)), std::vector<std::string>{"XYZ"});

  http_.QueueBody(Url("XYZ"), kBody);
  // Three requests so far, one per symbol; the only-failed run must add exactly one.
  const std::size_t asked = http_.requests().size();
  // With no names and the flag set, only the symbols the account lists as failed are asked, here
  // just XYZ.
  Run({{}, true});
  ASSERT_EQ(http_.requests().size(), asked + 1);
  EXPECT_EQ(http_.requests().back().url, Url("XYZ"));
  EXPECT_NE(test::ReadBytes(dir_.File("XYZ.PRN")), kOldFile);
  EXPECT_TRUE(ReadFailedSymbols(dir_.File(kDailyWebAccount))->empty());
  // IBM was not asked in this part run, yet the account still holds its earlier line.
  EXPECT_NE(Account().find("updated\tIBM\t"), std::string::npos) << Account();

  // Nothing is left to ask for again: refused, and nobody is asked.
  const WebRetrievalRun again = Run({{}, true});
  EXPECT_EQ(again.stage, RunStage::kNotStarted);
  ASSERT_TRUE(again.refusal);
  EXPECT_NE(again.refusal->text.find("nothing to ask for again"), std::string::npos);
  EXPECT_EQ(http_.requests().size(), asked + 1);
}

TEST_F(WebRetrievalTest, OnlyTheNamedSymbolsAreAskedAndAnUnlistedOneIsRefused) {
  http_.QueueBody(Url("MSFT"), kBody);
  // Lower-case "msft" matches the listed MSFT, and the request uses the listed spelling.
  Run({{"msft"}, false});
  ASSERT_EQ(http_.requests().size(), 1u);
  EXPECT_EQ(http_.requests()[0].url, Url("MSFT"));

  // One unlisted name refuses the whole run before any request, so IBM is not asked either.
  const WebRetrievalRun refused = Run({{"IBM", "NOPE"}, false});
  EXPECT_EQ(refused.stage, RunStage::kNotStarted);
  ASSERT_TRUE(refused.refusal);
  EXPECT_NE(refused.refusal->text.find("'NOPE' is not in the symbol list"), std::string::npos);
  EXPECT_EQ(http_.requests().size(), 1u);
}

TEST_F(WebRetrievalTest, AnUnusableSourceOrAnEmptyListAsksNobody) {
  // Loads the profile SetUp saved and saves it back with the URL emptied.
  WebProfile no_url = LoadWebProfile(settings_, AccessKind::kDaily);
  no_url.url.clear();
  ASSERT_TRUE(SaveWebProfile(settings_, AccessKind::kDaily, no_url).ok());
  WebRetrievalRun run = Run();
  EXPECT_EQ(run.stage, RunStage::kNotStarted);
  ASSERT_TRUE(run.refusal);
  EXPECT_NE(run.refusal->text.find("Data Access..."), std::string::npos) << run.refusal->text;

  // The URL is still empty here, yet the refusal names the missing symbols. The empty list is
  // therefore what the run reports when both are at fault.
  ASSERT_TRUE(WriteSymbolValues(settings_, settings::kDailySymbols, {}).ok());
  run = Run();
  ASSERT_TRUE(run.refusal);
  EXPECT_NE(run.refusal->text.find("No symbols have been specified"), std::string::npos);
  EXPECT_TRUE(http_.requests().empty());
}

// A run fails as a whole (as a session that never connected) only when the
// source answered none of the symbols it was asked for.
TEST(WebRetrievalOutcomeTest, TheSourceFailedThroughoutOnlyWhenNoSymbolWasAnswered) {
  using K = WebOutcome::Kind;
  // Each case lists outcome kinds in symbol order and whether the run counts as failed throughout.
  // An up-to-date symbol does not count as answered: kSourceFailed alongside kUpToDate and
  // kOutOfTime still fails throughout. A kRefused or kCannotOpen symbol beside a source failure
  // does not, and neither do the cases with no kSourceFailed at all or no outcomes.
  const struct {
    std::vector<K> kinds;
    bool failed;
  } cases[] = {
      {{K::kSourceFailed, K::kHostGivenUp, K::kHostGivenUp}, true},
      {{K::kUpToDate, K::kSourceFailed, K::kOutOfTime}, true},
      {{K::kSourceFailed, K::kUpdated}, false},
      {{K::kSourceFailed, K::kRefused}, false},
      {{K::kSourceFailed, K::kCannotOpen}, false},
      {{K::kUpToDate, K::kUpToDate}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    // Only the kind is set on each outcome; every other field keeps its default.
    WebRunResult result;
    for (K kind : c.kinds) {
      WebOutcome outcome;
      outcome.kind = kind;
      result.outcomes.push_back(outcome);
    }
    EXPECT_EQ(SourceFailedThroughout(result), c.failed) << c.kinds.size();
  }
}

}  // namespace
}  // namespace pellanor
