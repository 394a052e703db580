#include "core/pricedata/report_convert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/util/atomic_file.h"

namespace pellanor {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Rows(const ConvertedReport& report) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < report.records.size(); ++i) rows.emplace_back(report.records[i]);
  return rows;
}

std::string Fixture(const std::string& name) {
  const char* root = std::getenv("PELLANOR_FIXTURES");
  std::string text;
  EXPECT_TRUE(
      ReadWholeFile(std::string(root ? root : "tests/fixtures") + "/reports/" + name, text));
  return text;
}

TEST(ConvertReportTest, WeeklyReportGivesItsSequenceAndRows) {
  const ConvertedReport report = ConvertReport(Fixture("weekly.txt"));
  ASSERT_TRUE(report.heading_seen);
  EXPECT_EQ(report.sequence, "WVHLC");
  // The ruler, the blank line, the NA line and the footnote are skipped.
  EXPECT_THAT(Rows(report),
              ElementsAre("03/01/95\t1200\t45 1/2\t44 1/4\t45", "03/08/95\t950\t46\t45 1/8\t45.5"));
}

TEST(ConvertReportTest, HeadingWordsGiveFieldLetters) {
  struct Case {
    const char* text;
    const char* sequence;
  } cases[] = {
      {"DATE OPEN HIGH LOW CLOSE\n", "DOHLC"},
      {"Date  Open  High  Low  Close  Open Int\n", "DOHLCO"},
      {"DATE\tVOLUME\tCLOSING\n", "DVC"},
      {"MONTHLY DATA\nPERIOD ENDING  HIGH  LOW  CLOSE\n", "MHLC"},
      // A heading that names the month is taken as the frequency line.
      {"MONTH ENDING  HIGH  CLOSE\n", ""},
      {"DATE  NOTE  HIGH\n", "DH"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertReport(c.text).sequence, c.sequence) << c.text;
  }
}

TEST(ConvertReportTest, FieldsAreTokenizedAndCleaned) {
  EXPECT_THAT(TokenizeReportLine("03/01/95   1,200   45 1/2\t44 1/4  45"),
              ElementsAre("03/01/95", "1,200", "45 1/2", "44 1/4", "45"));
  // A second single blank ends the field; so does a tab after a blank.
  EXPECT_THAT(TokenizeReportLine("1 2 3  4 \t5"), ElementsAre("1 2", "3", "4", "5"));
  EXPECT_THAT(TokenizeReportLine("   "), ElementsAre());
  EXPECT_EQ(CleanReportField("45.5*"), "45.5");
  EXPECT_EQ(CleanReportField("$45"), "");
  EXPECT_EQ(CleanReportField("1,234,567"), "1234567");
  EXPECT_EQ(CleanReportField("99:16"), "99:16");
}

TEST(ConvertReportTest, BadReportsGiveNoRowsAndNeverFail) {
  // No heading: every line is skipped.
  const ConvertedReport none = ConvertReport("03/01/95  1200  45\n03/02/95  900  46\n");
  EXPECT_FALSE(none.heading_seen);
  EXPECT_EQ(none.records.size(), 0u);
  // A 10 kB data line and binary bytes.
  std::string text = "DATE  CLOSE\r\n" + std::string(10000, '7') + "\r\n";
  text += std::string("\x01\x02\xff\x00\x80 9", 8) + "\r\n";
  const ConvertedReport odd = ConvertReport(text);
  ASSERT_EQ(odd.records.size(), 2u);
  EXPECT_EQ(odd.records[0].size(), 10000u);
  EXPECT_EQ(odd.records[1], "");
}

}  // namespace
}  // namespace pellanor
