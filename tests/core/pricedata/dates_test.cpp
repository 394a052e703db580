// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace pellanor {
namespace {

DateRecord Date(int year, int month, int day) {
  return DateRecord{static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month),
                    static_cast<std::uint8_t>(day)};
}

// Turns ParseDate's out-parameter into a return value. The cases below expect fields that parsing
// does not reach to read as 0.
DateRecord Parsed(std::string_view text, char code) {
  DateRecord date;
  ParseDate(text, code, date);
  return date;
}

struct FormatCase {
  char code;
  const char* text;
};

// 1 March 95 in every layout, written and read back.
TEST(DatesTest, EveryFormatWritesAndReadsTheSameDate) {
  // The codes are 0 mm/dd/yy, 1 mmddyy, 2 yy/mm/dd, 3 yymmdd, 4 dd/mm/yy, 5 ddmmyy and 9 a day
  // count. The unpadded "3/1/95" is written back with two-digit parts.
  const FormatCase cases[] = {{'0', "03/01/95"}, {'1', "030195"},   {'2', "95/03/01"},
                              {'3', "950301"},   {'4', "01/03/95"}, {'5', "010395"},
                              {'9', "34759"}};
  const DateRecord date = Parsed("3/1/95", '0');
  EXPECT_EQ(date, Date(95, 3, 1));
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(FormatDate(date, c.code), c.text);
    EXPECT_EQ(Parsed(c.text, c.code), Date(95, 3, 1));
  }
}

TEST(DatesTest, CodesOutsideTheTableMeanMonthDayYear) {
  // Digits 6 to 8, letters and NUL all fall back to the mm/dd/yy layout, both when writing and
  // when reading.
  for (const char code : {'6', '7', '8', 'V', 'x', '\0'}) {
    SCOPED_TRACE(static_cast<int>(code));
    EXPECT_EQ(FormatDate(Date(95, 3, 1), code), "03/01/95");
    EXPECT_EQ(Parsed("03/01/95", code), Date(95, 3, 1));
  }
}

struct ParseCase {
  const char* text;
  char code;
  DateRecord expected;
};

TEST(DatesTest, ScansLikeFormattedInput) {
  const ParseCase cases[] = {
      {"03-01-95", '0', Date(95, 3, 1)},
      {"03.01.95", '0', Date(95, 3, 1)},
      {"3/1", '0', Date(0, 3, 1)},          // year not reached stays 0
      {"abc", '0', Date(0, 0, 0)},          // first number fails
      {"19950301", '3', Date(19, 95, 3)},   // two digits per number
      {"3/1/1995", '0', Date(1995, 3, 1)},  // four-digit year kept
      {" 3/ 1/ 95", '0', Date(95, 3, 1)},   // "%d" skips white space
      {"3 /1/95", '0', Date(0, 3, 0)},      // '/' must match at once
      {"+3/+1/+95", '0', Date(95, 3, 1)},   // a sign is allowed
      {"-3/1/95", '0', Date(0, 0, 0)},      // '-' reads as '/', a mismatch
      {"9503", '3', Date(95, 3, 0)},        // day not reached
      {"950301xyz", '3', Date(95, 3, 1)},   // the rest is ignored
      {"1/2/3/4", '2', Date(1, 2, 3)},
      {"0", '9', Date(179, 6, 5)},  // serial below 60 wraps
      {"99999", '9', Date(0, 0, 0) /*set below*/},
      {"3/1/70000", '0', Date(70000 & 0xFFFF, 3, 1)},  // low 16 bits of the year
      {"300/1/95", '0', Date(95, 300 & 0xFF, 1)},      // low 8 bits of the month
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    DateRecord expected = c.expected;
    // The expected date depends on SerialToDate, so it is filled in here: 99999 keeps only its low
    // 16 bits, as 65536 does in the serial tests.
    if (std::string(c.text) == "99999") expected = SerialToDate(99999 & 0xFFFF);
    EXPECT_EQ(Parsed(c.text, c.code), expected);
  }
  EXPECT_FALSE(IsValidDate(Parsed("abc", '0')));
  // "19950301" under '3' is read two digits at a time, giving month 95, which is not a valid date.
  EXPECT_FALSE(IsValidDate(Parsed("19950301", '3')));
}

TEST(DatesTest, EmptyTextLeavesTheDateAlone) {
  DateRecord date = Date(95, 3, 1);
  // Empty text changes nothing, so a caller's earlier value survives.
  ParseDate("", '0', date);
  EXPECT_EQ(date, Date(95, 3, 1));
}

TEST(DatesTest, LongTextsAreReadToFifteenCharacters) {
  // Characters past the fifteenth never reach the scanner.
  EXPECT_EQ(Parsed("03/01/95        ,99", '0'), Date(95, 3, 1));
  // The first fifteen characters end at "12", so only a month is read.
  EXPECT_EQ(Parsed("000000000000012/01/95", '0'), Date(0, 12, 0));  // "/01/95" cut off
  // The fifteen characters kept are all zeros, so the serial is 0.
  EXPECT_EQ(Parsed("00000000000000000000000034759", '9'), SerialToDate(0));
  EXPECT_EQ(Parsed(std::string(10000, '9'), '0'), Parsed(std::string(15, '9'), '0'));
  // The bytes include an embedded NUL; the length argument keeps all five, and none of them starts
  // a number.
  const std::string binary("\x01\xff\0/\x80", 5);
  EXPECT_EQ(Parsed(binary, '0'), Date(0, 0, 0));
}

TEST(DatesTest, WritesWideYearsInFull) {
  // Years outside 0..99 are written in full, in the slashed and the unslashed layouts alike, while
  // small years are zero-padded.
  EXPECT_EQ(FormatDate(Date(1995, 3, 1), '0'), "03/01/1995");
  EXPECT_EQ(FormatDate(Date(1995, 3, 1), '3'), "19950301");
  EXPECT_EQ(FormatDate(Date(100, 1, 1), '2'), "100/01/01");
  EXPECT_EQ(FormatDate(Date(5, 1, 2), '5'), "020105");
  EXPECT_EQ(FormatDate(Date(-1, 1, 2), '0'), "01/02/-1");
  EXPECT_EQ(FormatDate(Date(1995, 3, 1), '9'), "34759");
}

TEST(DatesTest, SerialDatesOfTheDocumentedDays) {
  // Four-digit 1995 and two-digit 95 give the same serial. 1 March 1900 is 61 and 31 Dec 1999 is
  // 36525.
  EXPECT_EQ(DateToSerial(95, 3, 1), 34759);
  EXPECT_EQ(DateToSerial(95, 1, 1), 34700);
  EXPECT_EQ(DateToSerial(92, 2, 29), 33663);
  EXPECT_EQ(DateToSerial(27, 5, 18), 10000);
  EXPECT_EQ(DateToSerial(1995, 3, 1), 34759);
  EXPECT_EQ(DateToSerial(0, 3, 1), 61);
  EXPECT_EQ(DateToSerial(99, 12, 31), 36525);
  // January and February of 00 count from year -1, truncating.
  EXPECT_EQ(DateToSerial(0, 1, 1), 2);
  EXPECT_EQ(DateToSerial(0, 2, 29), 61);
  // Serial 60 reads back as day 0 of March.
  EXPECT_EQ(SerialToDate(60), Date(0, 3, 0));
  EXPECT_EQ(SerialToDate(36526), Date(100, 1, 1));
  // A serial of 65536 or more wraps modulo 65536.
  EXPECT_EQ(Parsed("65536", '9'), SerialToDate(0));
  EXPECT_EQ(Parsed("100294", '9'), SerialToDate(100294 - 65536));
}

TEST(DatesTest, SerialDatesRoundTripEveryDayOfTheCentury) {
  const int days_in_month[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Counting starts at 1 March 1900 (serial 61). Year 0's January and February are skipped, so the
  // year % 4 leap rule never has to decide 1900.
  int expected = 61;
  for (int year = 0; year <= 99; ++year) {
    for (int month = 1; month <= 12; ++month) {
      if (year == 0 && month < 3) continue;
      const int days = month == 2 && year % 4 == 0 ? 29 : days_in_month[month - 1];
      for (int day = 1; day <= days; ++day) {
        const std::uint16_t serial = DateToSerial(year, month, day);
        ASSERT_EQ(serial, expected) << year << "-" << month << "-" << day;
        // Each day is checked three ways: its serial, the date read back from the serial, and its
        // '9' text parsed back.
        ASSERT_EQ(SerialToDate(serial), Date(year, month, day)) << serial;
        const std::string text = FormatDate(Date(year, month, day), '9');
        ASSERT_EQ(Parsed(text, '9'), Date(year, month, day)) << text;
        ++expected;
      }
    }
  }
  // 36526 is one past 31 Dec 1999, so every day of the century was visited.
  EXPECT_EQ(expected, 36526);
}

TEST(DatesTest, ValidityChecksMonthAndDayOnly) {
  // Only the ranges 1..12 and 1..31 are checked, so 31 February and any year pass.
  EXPECT_TRUE(IsValidDate(Date(95, 2, 31)));
  EXPECT_TRUE(IsValidDate(Date(1234, 12, 31)));
  EXPECT_FALSE(IsValidDate(Date(95, 0, 1)));
  EXPECT_FALSE(IsValidDate(Date(95, 13, 1)));
  EXPECT_FALSE(IsValidDate(Date(95, 1, 0)));
  EXPECT_FALSE(IsValidDate(Date(95, 1, 32)));
  const SplitDateParts parts = SplitDate(Date(95, 3, 1));
  EXPECT_EQ(parts.month, 3);
  EXPECT_EQ(parts.day, 1);
  EXPECT_EQ(parts.year, 95);
}

TEST(DatesTest, DateFormatCharacters) {
  // Indices 6 to 8, 10 and any out-of-range index map to '0'.
  const char expected[] = {'0', '1', '2', '3', '4', '5', '0', '0', '0', '9', '0'};
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(DateFormatChar(i), expected[i]) << i;
  EXPECT_EQ(DateFormatChar(-1), '0');
  EXPECT_EQ(DateFormatChar(57), '0');
}

// A date rewritten in another format: the text it becomes, or nullptr when
// that format cannot hold the day.
struct RewriteCase {
  const char* text;
  char from;
  char to;
  const char* written;
};

TEST(DatesTest, RewritingKeepsTheDayOrRefusesIt) {
  const RewriteCase cases[] = {
      {"03/01/95", '0', '9', "34759"},
      {"34759", '9', '4', "01/03/95"},
      {"03/15/1993", '0', '1', "031593"},  // within the two-digit years
      {"03/15/1993", '0', '2', "1993/03/15"},
      {"03/15/1850", '0', '2', "1850/03/15"},
      {"10000", '9', '0', "05/18/1927"},  // two digits would say 2027
      {"10000", '9', '9', "10000"},
      {"12/31/99", '0', '9', "36525"},
      {"03/01/00", '0', '3', "000301"},
      {"abc", '0', '9', "65506"},  // no date, no day to keep: as before
      // Days the format cannot hold.
      {"01/03/00", '0', '9', nullptr},  // 2000
      {"12/31/68", '0', '9', nullptr},  // 2068
      {"03/01/1850", '0', '9', nullptr},
      {"4", '9', '9', nullptr},  // a serial that wrapped: 2079
      {"03/15/1850", '0', '1', nullptr},
      {"2069/01/01", '2', '3', nullptr},
      {"10000", '9', '5', nullptr},  // 1927
  };
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.from + " -> " + c.to);
    // out starts as "x", so the checks can see that text is appended and that a refusal appends
    // nothing.
    std::string out = "x";
    const Status status = AppendDateIn(Parsed(c.text, c.from), c.text, c.from, c.to, out);
    EXPECT_EQ(status.ok(), c.written != nullptr) << status.text();
    EXPECT_EQ(out, c.written ? std::string("x") + c.written : "x");
  }
  std::string out;
  // Formats 0, 2 and 4 can hold any year by writing it in full, so the message points to them.
  EXPECT_EQ(AppendDateIn(Parsed("01/03/00", '0'), "01/03/00", '0', '9', out).text(),
            "The date '01/03/00' (3 January 2000) cannot be written in the Serialized date "
            "format, which holds only 1 March 1900 to 31 December 1999. The mm/dd/yy, yy/mm/dd and "
            "dd/mm/yy date formats hold it with its year in full.");
  EXPECT_EQ(AppendDateIn(Parsed("3/15/1850", '0'), "3/15/1850", '0', '5', out).text(),
            "The date '3/15/1850' (15 March 1850) cannot be written in the ddmmyy date format, "
            "whose two-digit years stand for 1969 to 2068 only.");
  // A day number would move 30 February into March.
  EXPECT_EQ(AppendDateIn(Parsed("023095", '1'), "023095", '1', '9', out).text(),
            "The date '023095' (30 February 1995) cannot be written in the Serialized date "
            "format, which counts days: the month has no such day.");
}

// Whatever is written reads back under its format as the day it was, by the
// program's century rule; the rest is refused, and exactly the rest.
TEST(DatesTest, EveryWrittenDateReadsBackAsTheSameDay) {
  // The serial's year counts from 1900. Two-digit years 0..68 and 69..99 map to 2000..2068 and
  // 1969..1999, and any other year stands as written.
  auto full_year = [](const DateRecord& date, char code) {
    if (code == '9') return 1900 + date.year;
    return date.year >= 0 && date.year <= 68    ? 2000 + date.year
           : date.year >= 69 && date.year <= 99 ? 1900 + date.year
                                                : int{date.year};
  };
  const char codes[] = {'0', '1', '2', '3', '4', '5', '9'};
  const struct {
    int year, month, day;
  } days[] = {{1850, 6, 1}, {1900, 2, 28},  {1900, 3, 1}, {1927, 5, 18},  {1968, 12, 31},
              {1969, 1, 1}, {1999, 12, 31}, {2000, 1, 3}, {2068, 12, 31}, {2069, 1, 1}};
  for (const auto& d : days) {
    for (const char from : codes) {
      // The day written the way `from` holds it, where it can.
      std::string text;
      if (from == '9') {
        // A day count covers only 1 March 1900 to 31 December 1999.
        if (d.year < 1900 || d.year > 1999 || (d.year == 1900 && d.month < 3)) continue;
        text = FormatDate(Date(d.year, d.month, d.day), '9');
      } else {
        const bool two_digits = d.year >= 1969 && d.year <= 2068;
        // The unslashed formats read two digits per part, so a year outside 1969..2068 cannot be
        // written in them and read back.
        if (!two_digits && (from == '1' || from == '3' || from == '5')) continue;
        text = FormatDate(Date(two_digits ? d.year % 100 : d.year, d.month, d.day), from);
      }
      for (const char to : codes) {
        SCOPED_TRACE(text + " " + from + " -> " + to);
        const DateRecord read = Parsed(text, from);
        ASSERT_EQ(full_year(read, from), d.year);
        std::string out;
        const Status status = AppendDateIn(read, text, from, to, out);
        // held restates the refusal rule: the serial range for '9', 1969..2068 for formats 1, 3
        // and 5, and anything for the slashed formats.
        const bool held = to == '9'
                              ? d.year >= 1900 && d.year <= 1999 && !(d.year == 1900 && d.month < 3)
                          : (to == '1' || to == '3' || to == '5') ? d.year >= 1969 && d.year <= 2068
                                                                  : true;
        ASSERT_EQ(status.ok(), held) << status.text();
        if (!held) continue;
        const DateRecord back = Parsed(out, to);
        EXPECT_EQ(full_year(back, to), d.year) << out;
        EXPECT_EQ(back.month, d.month) << out;
        EXPECT_EQ(back.day, d.day) << out;
      }
    }
  }
}

TEST(DatesTest, TypedDatesMustReadBackAsTyped) {
  const struct {
    const char* text;
    char code;
    bool held;
  } cases[] = {
      {"031593", '1', true},     {"03151993", '1', false},  // the year's last digits dropped
      {"9303151", '3', false},   {"15031993", '5', false}, {" 3 1593", '1', true},
      {"3/15/93", '1', true},     // reads as no date: verification's to refuse
      {"03/15/1993", '0', true},  // a year in full reads back whole
      {"61", '9', true},         {"36525", '9', true},     {"34759 ", '9', true},
      {"60", '9', false},        {"36526", '9', false},    {"99999", '9', false},
      {"100294", '9', false},    {"abc", '9', false},      {"01/03/00", '9', false},
  };
  for (const auto& c : cases) {
    const Status status = CheckTypedDate(c.text, c.code);
    EXPECT_EQ(status.ok(), c.held) << c.text << " " << c.code << ": " << status.text();
  }
  EXPECT_EQ(CheckTypedDate("03151993", '1').text(),
            "The date '03151993' does not fit the mmddyy date format, which has two digits "
            "each for month, day and year.");
}

TEST(DatesTest, TimeStampIsLocalTime) {
  const char* old_tz = std::getenv("TZ");
  const std::string saved = old_tz ? old_tz : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  std::tm moment{};
  moment.tm_year = 95;
  moment.tm_mon = 2;
  moment.tm_mday = 1;
  moment.tm_hour = 14;
  moment.tm_min = 5;
  // timegm treats the fields as UTC, so the moment is 14:05 UTC on 1 March 1995, and the stamp is
  // yymmddhhmm.
  const std::time_t when = ::timegm(&moment);
  EXPECT_EQ(MakeTimeStamp(when), "9503011405");
  ::setenv("TZ", "EST5", 1);
  ::tzset();
  // EST5 is five hours behind UTC, so the same moment stamps as 09:05 local time.
  EXPECT_EQ(MakeTimeStamp(when), "9503010905");
  // The earlier TZ, or its absence, is restored so that later tests see the zone they started
  // with.
  if (old_tz) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  // With no argument, the current time is stamped, still in ten characters.
  EXPECT_EQ(MakeTimeStamp().size(), 10u);
}

}  // namespace
}  // namespace pellanor
