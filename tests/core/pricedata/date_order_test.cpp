// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/date_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pellanor {
namespace {

// Narrows the parts into a DateRecord's fields: a 16-bit signed year and 8-bit unsigned month and
// day.
DateRecord Date(int year, int month, int day) {
  return DateRecord{static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month),
                    static_cast<std::uint8_t>(day)};
}

// Only 0..68 and 69..99 are moved into a century. Four-digit years, 100 and negative years are
// returned unchanged.
TEST(DateOrderTest, TwoDigitYearsTakeThePosixCentury) {
  EXPECT_EQ(FullYear(0), 2000);
  EXPECT_EQ(FullYear(68), 2068);
  EXPECT_EQ(FullYear(69), 1969);
  EXPECT_EQ(FullYear(99), 1999);
  EXPECT_EQ(FullYear(1995), 1995);
  EXPECT_EQ(FullYear(100), 100);
  EXPECT_EQ(FullYear(-1), -1);
}

TEST(DateOrderTest, OrdersAcrossTheCentury) {
  // In the order they happened, whatever their texts say.
  const std::vector<DateRecord> dates = {Date(69, 1, 1),  Date(1995, 3, 1), Date(99, 12, 31),
                                         Date(0, 1, 3),   Date(2000, 1, 4), Date(0, 2, 1),
                                         Date(68, 12, 31)};
  for (std::size_t i = 0; i + 1 < dates.size(); ++i) {
    EXPECT_LT(DateOrderKey(dates[i]), DateOrderKey(dates[i + 1])) << i;
    EXPECT_LT(CompareDates(dates[i], dates[i + 1]), 0);
    EXPECT_GT(CompareDates(dates[i + 1], dates[i]), 0);
  }
  // A two-digit year and its four-digit form compare equal.
  EXPECT_EQ(CompareDates(Date(95, 3, 1), Date(1995, 3, 1)), 0);
  // Invalid month and day bytes never reach into the next year.
  EXPECT_LT(DateOrderKey(Date(95, 255, 255)), DateOrderKey(Date(96, 0, 0)));
}

// Six, seven or eight leading digits are taken, with the last four as month and day. So "1000101"
// gives year 100, and a trailing field after a separator is ignored.
TEST(DateOrderTest, LeadingYymmddKeys) {
  EXPECT_EQ(LeadingYymmddOrderKey("991231,5"), DateOrderKey(Date(99, 12, 31)));
  EXPECT_EQ(LeadingYymmddOrderKey("000103"), DateOrderKey(Date(0, 1, 3)));
  EXPECT_EQ(LeadingYymmddOrderKey("19950301,1"), DateOrderKey(Date(1995, 3, 1)));
  EXPECT_EQ(LeadingYymmddOrderKey("1000101\t1"), DateOrderKey(Date(100, 1, 1)));
  // 31 Dec 1999 keys before 3 Jan 2000 although its text is larger.
  EXPECT_LT(*LeadingYymmddOrderKey("991231"), *LeadingYymmddOrderKey("000103"));
  for (const char* text :
       {"", "12345", "12345,678901", "123456789", "-50301", "abc", " 950301", "95/03/01"}) {
    EXPECT_FALSE(LeadingYymmddOrderKey(text).has_value()) << text;
  }
  EXPECT_EQ(ReadLeadingYymmdd("19950301"), Date(1995, 3, 1));
  // ReadLeadingYymmdd stops at the first non-digit, so trailing text is ignored.
  EXPECT_EQ(ReadLeadingYymmdd("950301x"), Date(95, 3, 1));
}

}  // namespace
}  // namespace pellanor
