// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/chart_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellanor_test/record_lines.h"

namespace pellanor {
namespace {

using test::Lines;

// The letters "D0VOHLC" give the field order (date in format 0, volume, open, high, low, close):
// the expected volume 500 is the second field of record 0, and the expected open 11 is the third
// field of record 3. The tab-separated record 3 reads like the comma-separated ones.
TEST(ChartDataTest, PutsTheRecordsInDateOrderAcrossCenturies) {
  // 2002 before 1998 in the file; a day that is no day is left out.
  const ChartData data =
      ChartData::FromRecords(Lines({"01/02/02,500,12,13,11,12.5", "12/31/98,400,10,11,9,10.5",
                                    "02/30/99,1,1,1,1,1", "01/04/99\t300\t11\t12\t10\t11.5"}),
                             "D0VOHLC");
  // 30 February is dropped, so three of the four records remain. Sorting them by date gives point
  // 0 = record 1 (1998), point 1 = record 3 (1999) and point 2 = record 0 (2002).
  ASSERT_EQ(data.size(), 3u);
  EXPECT_TRUE(data.has_bars());
  EXPECT_TRUE(data.has_volume());
  EXPECT_TRUE(data.has_open());
  EXPECT_EQ(data.record(0), 1u);
  EXPECT_EQ(data.record(1), 3u);
  EXPECT_EQ(data.record(2), 0u);
  EXPECT_LT(data.day(0), data.day(1));
  // 4 Jan 1999 to 4 Jan 2000 is 365 days, to 4 Jan 2001 is 366 more (2000 is a leap year), and to
  // 2 Jan 2002 is 363 more, for 1094 in all. This only holds if "02" is read as 2002 and "98" as
  // 1998.
  EXPECT_EQ(data.day(2) - data.day(1), 1094);  // 4 January 1999 to 2 January 2002
  EXPECT_FLOAT_EQ(data.open(1), 11);
  EXPECT_FLOAT_EQ(data.high(1), 12);
  EXPECT_FLOAT_EQ(data.low(1), 10);
  EXPECT_FLOAT_EQ(data.close(1), 11.5);
  EXPECT_FLOAT_EQ(data.volume(2), 500);
  // PointOfRecord maps a line of the file to its place after sorting. A dropped line and an index
  // past the end both give size().
  EXPECT_EQ(data.PointOfRecord(0), 2u);
  EXPECT_EQ(data.PointOfRecord(2), data.size());  // left out
  EXPECT_EQ(data.PointOfRecord(99), data.size());
}

TEST(ChartDataTest, ALargeFileTakenInTwoHalvesKeepsItsOrder) {
  // 60,000 days: the second half of the file holds the earlier dates, so
  // the halves, taken apart side by side, must be put in order together.
  std::vector<std::string> lines;
  constexpr int kDays = 60000;
  for (int i = 0; i < kDays; ++i) {
    const int day = i < kDays / 2 ? i + kDays / 2 : i - kDays / 2;
    // Format '9' reads the first field as a day number, here 1000..60999, and the close cycles
    // through 1..97.
    lines.push_back(std::to_string(day + 1000) + "," + std::to_string(day % 97 + 1));
  }
  const ChartData data = ChartData::FromRecords(Lines(lines), "D9C");
  ASSERT_EQ(data.size(), static_cast<std::size_t>(kDays));
  // The comparison is strict, so the check fails if any day falls out of order or appears twice
  // after the two halves are joined.
  for (std::size_t p = 1; p < data.size(); ++p) ASSERT_LT(data.day(p - 1), data.day(p)) << p;
  EXPECT_EQ(data.record(0), static_cast<std::size_t>(kDays / 2));
  EXPECT_EQ(data.PointOfRecord(0), static_cast<std::size_t>(kDays / 2));
  // A sample of every 997th point checks that PointOfRecord undoes record.
  for (std::size_t p = 0; p < data.size(); p += 997) {
    EXPECT_EQ(data.PointOfRecord(data.record(p)), p);
  }
}

TEST(ChartDataTest, ACloseOnlyFileDrawsALine) {
  // With "D3C" the date is yymmdd, and the close "45 3/8" reads as the fraction 45.375.
  const ChartData data = ChartData::FromRecords(Lines({"950301,45 3/8", "950302,46"}), "D3C");
  ASSERT_EQ(data.size(), 2u);
  EXPECT_FALSE(data.has_bars());
  EXPECT_FALSE(data.has_volume());
  EXPECT_FALSE(data.has_open());
  EXPECT_FLOAT_EQ(data.close(0), 45.375f);
  // Without high or volume columns, high takes the close and volume reads as 0.
  EXPECT_FLOAT_EQ(data.high(0), 45.375f);
  EXPECT_FLOAT_EQ(data.volume(1), 0);
  // Without a date or a close there is nothing to draw.
  EXPECT_TRUE(ChartData::FromRecords(Lines({"1200,45"}), "VC").empty());
  EXPECT_TRUE(ChartData::FromRecords(Lines({"950301,1200"}), "D3V").empty());
}

TEST(ChartDataTest, ColumnsCoverEveryPointOnceAndKeepItsExtremes) {
  std::vector<std::string> lines;
  for (int i = 0; i < 1000; ++i) {
    // Prices cycle through 100..106, so highs reach at most 107 and lows at least 99, except for
    // the two bad ticks. The volume is the line number, so it rises with each point.
    const int price = 100 + i % 7;
    lines.push_back("01/01/1900," + std::to_string(price) + "," + std::to_string(price + 1) + "," +
                    std::to_string(price - 1) + "," + std::to_string(price) + "," +
                    std::to_string(i));
  }
  // One bad tick far out in each direction.
  lines[333] = "01/01/1900,100,900,99,100,5";
  lines[777] = "01/01/1900,100,101,1,100,5";
  const ChartData data = ChartData::FromRecords(Lines(lines), "D0OHLCV");
  ASSERT_EQ(data.size(), 1000u);
  for (const auto& [from, to, columns] : std::vector<std::tuple<std::size_t, std::size_t, int>>{
           {0, 1000, 7}, {0, 1000, 333}, {100, 900, 640}, {0, 1000, 999}}) {
    const std::vector<ChartColumn> out = ReduceToColumns(data, from, to, columns);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(columns));
    // next must equal each column's first, so the columns tile [from, to) without gaps or overlap.
    std::size_t next = from;
    float high = 0, low = 1e9f;
    for (const ChartColumn& column : out) {
      EXPECT_EQ(column.first, next);
      EXPECT_LE(column.first, column.last);
      next = column.last + 1;
      EXPECT_FLOAT_EQ(column.open, data.open(column.first));
      EXPECT_FLOAT_EQ(column.close, data.close(column.last));
      EXPECT_FLOAT_EQ(column.volume, data.volume(column.last)) << "volumes rise here";
      high = std::max(high, column.high);
      low = std::min(low, column.low);
    }
    EXPECT_EQ(next, to);
    // Every range tested contains both 333 and 777, so the overall high is 900 and the overall low
    // is 1.
    EXPECT_FLOAT_EQ(high, from <= 333 && to > 333 ? 900 : 107);
    EXPECT_FLOAT_EQ(low, from <= 777 && to > 777 ? 1 : 99);
  }
  // Fewer points than columns: one column each.
  const std::vector<ChartColumn> few = ReduceToColumns(data, 10, 15, 100);
  ASSERT_EQ(few.size(), 5u);
  EXPECT_EQ(few[4].first, 14u);
  // An empty range or zero columns gives no columns.
  EXPECT_TRUE(ReduceToColumns(data, 5, 5, 100).empty());
  EXPECT_TRUE(ReduceToColumns(data, 0, 10, 0).empty());
}

}  // namespace
}  // namespace pellanor
