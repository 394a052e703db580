// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/report_convert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pricedata/price_file.h"
#include "pellanor_test/fixtures.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Rows(const ConvertedReport& report) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < report.records.size(); ++i) rows.emplace_back(report.records[i]);
  return rows;
}

std::string Fixture(const std::string& name) {
  std::string text;
  EXPECT_TRUE(test::ReadFileInto(test::FixturePath("reports/" + name), text));
  return text;
}

TEST(ConvertReportTest, WeeklyReportGivesItsSequenceAndRows) {
  const Result<ConvertedReport> converted = ConvertReport(Fixture("weekly.txt"));
  ASSERT_TRUE(converted.ok()) << converted.status().text();
  const ConvertedReport& report = *converted;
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
    EXPECT_EQ(ConvertReport(c.text)->sequence, c.sequence) << c.text;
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
  const ConvertedReport none = ConvertReport("03/01/95  1200  45\n03/02/95  900  46\n").value();
  EXPECT_FALSE(none.heading_seen);
  EXPECT_EQ(none.records.size(), 0u);
  // A 10 kB data line is refused by its line; binary bytes are a record.
  const std::string heading = "DATE  CLOSE\r\n";
  EXPECT_EQ(ConvertReport(heading + std::string(10000, '7') + "\r\n").status().text(),
            "Line 2 of the report makes a record of 10000 characters, more than the 253 a line "
            "of a price file holds.");
  const Result<ConvertedReport> odd =
      ConvertReport(heading + std::string("\x01\x02\xff\x00\x80 9", 8) + "\r\n");
  ASSERT_TRUE(odd.ok());
  ASSERT_EQ(odd->records.size(), 1u);
  EXPECT_EQ(odd->records[0], "");
}

// A value longer than its field holds would read back cut.
TEST(ConvertReportTest, RefusesAValueLongerThanItsField) {
  const std::string head = "DATE  VOLUME  CLOSE\n\n";
  const struct {
    std::string row;
    std::string refusal;  // empty: converted
  } cases[] = {
      {"03/01/95  12345678901  1234567.125\n", ""},
      {"03/01/95  123456789012  45\n",
       "Line 3 of the report: Volume '123456789012' is longer than the 11 characters a volume "
       "can hold"},
      {"03/01/95  1200  12345678.125\n",
       "Line 3 of the report: Close '12345678.125' is longer than the 11 characters a close can "
       "hold"},
      {"03/01/1995  1200  45\n", ""},
      {"03/01/19951  1200  45\n",
       "Line 3 of the report: Date '03/01/19951' is longer than the 10 characters a date can "
       "hold"},
  };
  for (const auto& c : cases) {
    const Result<ConvertedReport> report = ConvertReport(head + c.row);
    EXPECT_EQ(report.status().text(), c.refusal) << c.row;
    if (report.ok()) {
      ASSERT_EQ(report->records.size(), 1u);
      // Every character kept: two blanks became a tab, twice, and the line end went.
      EXPECT_EQ(report->records[0].size() + 3, c.row.size()) << c.row;
    }
  }
}

// A record longer than a line of a price file would read back as two.
TEST(ConvertReportTest, RecordsMustFitALineOfAPriceFile) {
  const std::string head = "DATE  VOLUME  CLOSE\n\n";
  // The length comes from a column past the heading's, which no field
  // limit holds to.
  auto line = [](std::size_t record_size) {
    return "03/01/95  1  45  " + std::string(record_size - 14, '7') + "\n";
  };
  const struct {
    std::size_t record_size;
    std::string refusal;  // empty: converted
  } cases[] = {
      {252, ""},
      {253, ""},
      {254,
       "Line 4 of the report makes a record of 254 characters, more than the 253 a line of "
       "a price file holds."},
      {300,
       "Line 4 of the report makes a record of 300 characters, more than the 253 a line of "
       "a price file holds."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record_size);
    const Result<ConvertedReport> report = ConvertReport(head + line(15) + line(c.record_size));
    EXPECT_EQ(report.status().text(), c.refusal);
    if (!report.ok()) continue;
    const std::string file = PriceFileText(report->records, report->sequence, false);
    const PriceFileContents back = ParsePriceFileText(file);
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(back.records[1].size(), c.record_size);
  }
}

}  // namespace
}  // namespace pellanor
