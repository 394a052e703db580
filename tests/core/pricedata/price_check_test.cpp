// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/price_check.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "pellanor_test/record_lines.h"

namespace pellanor {
namespace {

using test::Lines;

// One parameterized case: name feeds the generated test name, sequence is the file's sequence
// line, records are in file order, and findings must match CheckPrices's output exactly, in order
// and in count.
struct CheckCase {
  const char* name;
  const char* sequence;
  std::vector<std::string> records;
  // Most cases leave this at its defaults with {}; the gap case passes {4, 50}, under which a
  // 5-weekday gap is reported and a 4-weekday one is not.
  CheckOptions options;
  // Each finding as "INDEX: what".
  std::vector<std::string> findings;
};

// Holds no state of its own; it exists only so TEST_P can take a CheckCase through GetParam.
class PriceCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PriceCheckTest, FindsWhatVerifyLetsPass) {
  const CheckCase& c = GetParam();
  // Lines here are the record's index plus 2 (a sequence line before them).
  const std::vector<Finding> findings =
      CheckPrices(Lines(c.records), c.sequence, c.options,
                  [](std::size_t index) { return "line " + std::to_string(index + 2); });
  std::vector<std::string> got;
  for (const Finding& finding : findings) {
    // Built in the same "INDEX: what" shape as CheckCase::findings, so that a mismatch prints both
    // lists side by side.
    got.push_back(std::to_string(finding.index) + ": " + finding.what);
  }
  // The case name is streamed so that a failure says which entry of the Values list broke.
  EXPECT_EQ(got, c.findings) << c.name;
}

// Each CheckCase below becomes its own test. An empty expected list asserts that the check reports
// nothing for those records.
INSTANTIATE_TEST_SUITE_P(
    Findings, PriceCheckTest,
    ::testing::Values(
        CheckCase{"a clean file, across a weekend, a holiday and 2000",
                  "D0HLC",
                  {"12/30/99,2,1,1.5", "12/31/99,2,1,1.5", "01/03/00,2,1,1.6", "01/05/00,2,1,1.6"},
                  {},
                  {}},
        CheckCase{"duplicate date, also out of order",
                  "D3C",
                  {"950301,1", "950302,1", "950301,1", "950228,1"},
                  {},
                  {"2: duplicate date 1995-03-01 (also line 2)",
                   "3: date 1995-02-28 is out of order: it comes after 1995-03-02 (line 3)"}},
        CheckCase{"a gap longer than the limit, weekdays only",
                  "D3C",
                  // Mon 6 Mar to Mon 13 Mar: 4 weekdays between; to Tue 21 Mar: 5.
                  {"950306,1", "950313,1", "950321,1", "950329,1"},
                  {4, 50},
                  {"2: gap of 5 weekdays since 1995-03-13 (line 3)",
                   "3: gap of 5 weekdays since 1995-03-21 (line 4)"}},
        CheckCase{"weekly data has no gaps", "W3C", {"950301,1", "950601,1"}, {}, {}},
        CheckCase{
            "zero and negative prices, high below low",
            "D0OHLC",
            {"03/01/95,0,2,1,1.5", "03/02/95,1,2,-1,1.5", "03/03/95,1,1,2,1.5"},
            {},
            {"0: Open is zero ('0')", "1: Low is negative ('-1')", "2: High 1 is below Low 2"}},
        CheckCase{"a jump in the close beyond the threshold, both ways",
                  "D0C",
                  {"03/01/95,100", "03/02/95,49", "03/03/95,50", "03/06/95,101"},
                  {},
                  {"1: Close moves -51% from 100 (line 2) to 49: a missed split?",
                   "3: Close moves +102% from 50 (line 4) to 101: a missed split?"}},
        // A price a hundred times too large for one day read as two
        // splits, one each way, until the check looked at the day after.
        CheckCase{"one day times a hundred and back is one bad tick",
                  "D0C",
                  {"03/01/95,45", "03/02/95,4500", "03/03/95,45.5", "03/06/95,46"},
                  {},
                  {"1: Close 4500 moves +9900% from 45 (line 2) and -99% back to 45.5 (line 4): "
                   "a bad tick?"}},
        CheckCase{"a jump that stays is a split even when a second one follows",
                  "D0C",
                  {"03/01/95,45", "03/02/95,4500", "03/03/95,1500", "03/06/95,1510"},
                  {},
                  {"1: Close moves +9900% from 45 (line 2) to 4500: a missed split?",
                   "2: Close moves -67% from 4500 (line 3) to 1500: a missed split?"}},
        CheckCase{"a bad tick's findings stay in record order",
                  "D0HLC",
                  {"03/01/95,46,44,45", "03/02/95,1,2,4500", "03/03/95,46,45,45.5"},
                  {},
                  {"1: High 1 is below Low 2",
                   "1: Close 4500 moves +9900% from 45 (line 2) and -99% back to 45.5 (line 4): "
                   "a bad tick?"}},
        CheckCase{"a date that is no day",
                  "D0C",
                  {"02/29/95,1"},
                  {},
                  {"0: the date '02/29/95' is not a day in the mm/dd/yy date format"}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) {
      // gtest requires every generated name to be unique within the suite and to use only letters,
      // digits and underscores. Two case names that map to the same result would make the
      // instantiation fail.
      return test::CaseName(info.param.name);
    });

// What the adjustment journal tells: the prices are those of a file
// whose split fell between 03/03/95 and 03/06/95; each case adjusts it once
// and checks the adjusted file against its journal.
TEST(CheckAdjustmentsTest, AnAdjustmentWhereThePricesShowNoJumpIsAWrongDate) {
  // Close goes 100, 101, 102, then 51 on 03/06/95, so the split's edge falls between record
  // indexes 2 and 3. Finding "1:" points at 03/02/95 and "2:" at 03/03/95.
  const std::string kFile =
      "D0C\n03/01/95,100\n03/02/95,101\n03/03/95,102\n03/06/95,51\n03/07/95,52\n";
  // from and to are yymmdd texts and factor is text, all given to CheckAdjustment as typed. Factor
  // also goes into the journal entry's description as written.
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    const char* factor;
    std::vector<std::string> findings;
  } cases[] = {
      {"the split's own days", "950101", "950303", "2", {}},
      {"a day early",
       "950101",
       "950302",
       "2",
       {"1: adjusted on 03/02/95 (factor 2 over 03/01/95 to 03/02/95, made "
        "2024-08-30T14:05:09Z) but the prices show no jump there \u2014 a wrong date?"}},
      {"the wrong way round",
       "950101",
       "950303",
       "0.5",
       {"2: adjusted on 03/03/95 (factor 0.5 over 03/01/95 to 03/03/95, made "
        "2024-08-30T14:05:09Z) but the prices show no jump there \u2014 a wrong date?"}},
      // The later days divided instead: the edge is at the range's start.
      {"the days after the split, multiplied", "950306", "951231", "0.5", {}},
      {"the whole file has no edge to look at", "950101", "951231", "2", {}},
      {"a dividend is too small to look for", "950101", "950302", "1.02", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // std::get throws std::bad_variant_access if CheckAdjustment returns its other alternative. A
    // refused case therefore fails by exception, not by assertion.
    const auto checked = CheckAdjustment(c.from, c.to, c.factor);
    const Adjustment adjustment = std::get<Adjustment>(checked);
    const Result<AdjustedText> adjusted = AdjustPriceFileText(kFile, adjustment);
    ASSERT_TRUE(adjusted.ok());
    // The entry records both the text before and the text after the adjustment. Its fixed time
    // stamp reappears verbatim inside the expected findings.
    const std::vector<JournalEntry> entries{MakeJournalEntry(
        kFile, adjusted->text,
        AdjustmentDescription{"2024-08-30T14:05:09Z", adjusted->first_date, adjusted->last_date,
                              AdjustmentType::kFactorEntry, c.factor, adjustment.factor, "D0C"})};
    // The state is read against the mark of the adjusted text, the same text the entry was made
    // from, so here the journal still fits the file.
    const JournalState state = ReadJournalState(entries, MarkOf(adjusted->text));
    std::vector<std::string> got;
    for (const Finding& finding : CheckAdjustments(adjusted->text, entries, state, {})) {
      got.push_back(std::to_string(finding.index) + ": " + finding.what);
    }
    // For "the split's own days", the 03/03/95 end of the range sits right at the price edge, so
    // nothing is expected.
    EXPECT_EQ(got, c.findings);
  }
}

// A jump with no adjustment at it is still a missed split, and a file
// changed since its last adjustment is not read against its journal.
TEST(CheckAdjustmentsTest, AJournalThatNoLongerFitsIsNotRead) {
  // Close falls from 101 to 50 at 03/03/95. The adjustment covers 950101 to 950301, so only the
  // first record is doubled, to 200.
  const std::string before = "D0C\n03/01/95,100\n03/02/95,101\n03/03/95,50\n";
  const Adjustment adjustment = std::get<Adjustment>(CheckAdjustment("950101", "950301", "2"));
  const Result<AdjustedText> adjusted = AdjustPriceFileText(before, adjustment);
  ASSERT_TRUE(adjusted.ok());
  const std::vector<JournalEntry> entries{MakeJournalEntry(
      before, adjusted->text,
      AdjustmentDescription{"2024-08-30T14:05:09Z", adjusted->first_date, adjusted->last_date,
                            AdjustmentType::kSplit, "1:2", 2, "D0C"})};
  // Appending a record makes the text differ from the adjusted text the entry was built from.
  // CheckAdjustments is then expected to report nothing at all.
  const std::string changed = adjusted->text + "03/06/95,50\n";
  EXPECT_TRUE(
      CheckAdjustments(changed, entries, ReadJournalState(entries, MarkOf(changed)), {}).empty());
  const std::vector<Finding> jumps =
      CheckPrices(test::Lines({"03/01/95,50", "03/02/95,101", "03/03/95,102"}), "D0C", {},
                  [](std::size_t index) { return "line " + std::to_string(index + 2); });
  // Exactly one finding, because 101 to 102 stays under the jump threshold.
  ASSERT_EQ(jumps.size(), 1u);
  EXPECT_EQ(jumps[0].what, "Close moves +102% from 50 (line 2) to 101: a missed split?");
}

}  // namespace
}  // namespace pellanor
