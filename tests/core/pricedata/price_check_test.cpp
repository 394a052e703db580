#include "core/pricedata/price_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellanor_test/record_lines.h"

namespace pellanor {
namespace {

using test::Lines;

struct CheckCase {
  const char* name;
  const char* sequence;
  std::vector<std::string> records;
  CheckOptions options;
  // Each finding as "INDEX: what".
  std::vector<std::string> findings;
};

class PriceCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PriceCheckTest, FindsWhatVerifyLetsPass) {
  const CheckCase& c = GetParam();
  // Lines here are the record's index plus 2 (a sequence line before them).
  const std::vector<Finding> findings =
      CheckPrices(Lines(c.records), c.sequence, c.options,
                  [](std::size_t index) { return "line " + std::to_string(index + 2); });
  std::vector<std::string> got;
  for (const Finding& finding : findings) {
    got.push_back(std::to_string(finding.index) + ": " + finding.what);
  }
  EXPECT_EQ(got, c.findings) << c.name;
}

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
        CheckCase{"a date that is no day",
                  "D0C",
                  {"02/29/95,1"},
                  {},
                  {"0: the date '02/29/95' is not a day in the mm/dd/yy date format"}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) {
      return test::CaseName(info.param.name);
    });

}  // namespace
}  // namespace pellanor
