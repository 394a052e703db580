// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Where each price file of a list stands: the latest day it holds, the
// weekdays missing after it up to the day that should be there by now, or
// why there is no such day. The clock is fixed by each case.
#include "core/retrieval/file_status.h"

#include <gtest/gtest.h>

#include <string>

#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/price_file.h"
#include "pellanor_test/fault_file_system.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

using std::chrono::year_month_day;

// Builds a std::chrono date without checking that it is a real calendar day, so the cases must
// name valid days themselves.
year_month_day Day(int year, unsigned month, unsigned day) {
  return year_month_day{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
}

// Dates are compared as ISO strings, so a failing expectation prints a readable day. Month and day
// go through unsigned first because std::chrono::month and day convert explicitly only to
// unsigned.
std::string Iso(year_month_day day) {
  return IsoDate(static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
                 static_cast<int>(static_cast<unsigned>(day.day())));
}

// Cut-offs and LocalMoment times are minutes after midnight, so 18:00 is 1080.
constexpr int k18 = 18 * 60;

// The expected day is today only once the minute reaches the cut-off; otherwise it is the weekday
// before. For example, Monday 11 March at 09:00 is before 1080, so the answer steps back past
// Sunday and Saturday to Friday 8 March.
TEST(ExpectedDayTest, TodayOnlyOnceTheCutOffHasPassedAndNeverAWeekendDay) {
  const struct {
    LocalMoment now;  // 8 March 2024 is a Friday
    int cut_off;
    year_month_day expected;
  } cases[] = {
      {{2024, 3, 8, 12 * 60}, k18, Day(2024, 3, 7)},        // Friday before the cut-off
      {{2024, 3, 8, k18 - 1}, k18, Day(2024, 3, 7)},        // a minute before it
      {{2024, 3, 8, k18}, k18, Day(2024, 3, 8)},            // at the cut-off
      {{2024, 3, 9, 10 * 60}, k18, Day(2024, 3, 8)},        // Saturday
      {{2024, 3, 10, 23 * 60 + 59}, k18, Day(2024, 3, 8)},  // Sunday, late
      {{2024, 3, 11, 9 * 60}, k18, Day(2024, 3, 8)},        // Monday morning: Friday
      {{2024, 3, 11, 19 * 60}, k18, Day(2024, 3, 11)},      // Monday evening
      {{2024, 3, 12, 0}, 0, Day(2024, 3, 12)},              // a cut-off at midnight
      {{2024, 3, 1, 60}, k18, Day(2024, 2, 29)},            // into a leap day
      {{2025, 1, 1, 60}, k18, Day(2024, 12, 31)},           // into the year before
  };
  // The streamed fields name the failing moment, because the expected day alone does not tell the
  // cases apart.
  for (const auto& c : cases) {
    EXPECT_EQ(Iso(ExpectedDay(c.now, c.cut_off)), Iso(c.expected))
        << c.now.year << "-" << c.now.month << "-" << c.now.day << " minute " << c.now.minute;
  }
}

// With no WebCutOff written, the settings file gives an 18:00 cut-off. So 17:00 on a Friday still
// expects Thursday, while a written 16:30 makes that Friday itself expected.
TEST(ExpectedDayTest, TheCutOffComesFromTheDailyWebSourceAndAnUnreadableOneIsRefused) {
  test::TempDir dir;
  SettingsFile settings(dir.File("p.INI"));
  const LocalMoment friday_five_pm{2024, 3, 8, 17 * 60};
  // Default 18:00: not yet today's.
  Result<year_month_day> by_default = ExpectedDayFor(settings, friday_five_pm);
  ASSERT_TRUE(by_default.ok()) << by_default.status().ToString();
  EXPECT_EQ(Iso(*by_default), "2024-03-07");

  ASSERT_TRUE(settings.WriteSetting(settings::kDailyWeb.cut_off, "16:30").ok());
  Result<year_month_day> earlier = ExpectedDayFor(settings, friday_five_pm);
  ASSERT_TRUE(earlier.ok());
  EXPECT_EQ(Iso(*earlier), "2024-03-08");

  // Each value overwrites the one before it. Values are refused for an hour out of range, no clock
  // form, one-digit minutes, an empty value and a trailing space. Only the mention of WebCutOff in
  // the error text is checked, not its full wording.
  for (const char* unreadable : {"25:00", "6pm", "18:0", "", "18:00 "}) {
    ASSERT_TRUE(settings.WriteSetting(settings::kDailyWeb.cut_off, unreadable).ok());
    Result<year_month_day> refused = ExpectedDayFor(settings, friday_five_pm);
    ASSERT_FALSE(refused.ok()) << unreadable;
    EXPECT_NE(refused.status().text().find("WebCutOff"), std::string::npos)
        << refused.status().text();
  }
}

// Weekdays strictly after the last day, up to and including the expected one, are counted. A last
// day ahead of the clock gives 0, never a negative count. For example, Wednesday 6 March to
// Tuesday 19 March counts 7, 8, 11–15, 18 and 19, which is 9.
TEST(WeekdaysAfterTest, CountsMondayToFridayAfterTheLastDayUpToTheExpectedOne) {
  const struct {
    year_month_day last, until;
    long behind;
  } cases[] = {
      {Day(2024, 3, 8), Day(2024, 3, 8), 0},    // the same day
      {Day(2024, 3, 11), Day(2024, 3, 8), 0},   // a file ahead of the clock
      {Day(2024, 3, 7), Day(2024, 3, 8), 1},    // Thursday to Friday
      {Day(2024, 3, 8), Day(2024, 3, 11), 1},   // over a weekend
      {Day(2024, 3, 9), Day(2024, 3, 11), 1},   // from a Saturday
      {Day(2024, 3, 8), Day(2024, 3, 15), 5},   // a whole week
      {Day(2024, 3, 6), Day(2024, 3, 19), 9},   // a week and some days
      {Day(2024, 1, 5), Day(2024, 3, 8), 45},   // nine weeks
      {Day(1999, 12, 31), Day(2000, 1, 3), 1},  // into a new century
      {Day(2024, 2, 28), Day(2024, 3, 1), 2},   // over a leap day
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WeekdaysAfter(c.last, c.until), c.behind) << Iso(c.last) << " to " << Iso(c.until);
  }
}

// Each case writes its bytes over IBM.DAT in this test's own temporary directory. It then reads
// the file against a fixed expected day, so no case depends on the real clock.
class ReadFileStatusTest : public ::testing::Test {
 protected:
  FileStatus Read(const std::string& bytes) {
    return ReadFileStatus({"IBM", "Intl Business Machines", dir_.Write("IBM.DAT", bytes)}, kMonday);
  }
  // Monday 11 March 2024 is the day that should be there.
  const year_month_day kMonday = Day(2024, 3, 11);
  test::TempDir dir_;
};

// The expectations show a D3 sequence taking dates as six digits with the year first, and D0
// taking month/day/year. An optional count line may come before the sequence line.
TEST_F(ReadFileStatusTest, TheLatestDayOfTheRecordsAndTheWeekdaysMissingAfterIt) {
  const struct {
    const char* what;
    std::string bytes;
    const char* last;
    long behind;
  } cases[] = {
      {"up to date", "D3VHLC\r\n240308,100,2,1,1.5\r\n240311,100,2,1,1.5\r\n", "2024-03-11", 0},
      {"behind over a weekend", "D3VHLC\r\n240307,100,2,1,1.5\r\n240308,100,2,1,1.5\r\n",
       "2024-03-08", 1},
      {"a week behind", "D3VHLC\r\n240301,100,2,1,1.5\r\n240304,100,2,1,1.5\r\n", "2024-03-04", 5},
      // The latest day, not the last record's: the update goes by it too.
      {"out of date order", "D3VHLC\r\n240311,100,2,1,1.5\r\n240301,100,2,1,1.5\r\n", "2024-03-11",
       0},
      {"a count line first", "2\r\nD0VHLC\r\n03/07/24,100,2,1,1.5\r\n03/08/24,100,2,1,1.5\r\n",
       "2024-03-08", 1},
      {"a two-digit year of the last century", "D0VHLC\r\n12/31/99,100,2,1,1.5\r\n", "1999-12-31",
       6311},
      {"a year in full, tabs, comments and no last line end",
       "D0VHLC\r\n; the close is last\r\n03/08/2024\t100\t2\t1\t1.5", "2024-03-08", 1},
      {"records without a date among them", "D3VHLC\r\n240308,100,2,1,1.5\r\nnot a record\r\n\r\n",
       "2024-03-08", 1},
      {"line feeds alone", "D3VHLC\n240311,100,2,1,1.5\n", "2024-03-11", 0},
  };
  for (const auto& c : cases) {
    const FileStatus status = Read(c.bytes);
    // ASSERT ends the loop at the first undated case and prints its reason, since the later checks
    // would mean nothing without a date.
    ASSERT_EQ(status.kind, FileStatus::kDated) << c.what << ": " << status.reason;
    EXPECT_EQ(Iso(status.last), c.last) << c.what;
    EXPECT_EQ(status.behind, c.behind) << c.what;
    // A dated file is stale exactly when at least one weekday is missing.
    EXPECT_EQ(IsStale(status), c.behind > 0) << c.what;
    EXPECT_EQ(status.symbol, "IBM");
    EXPECT_EQ(status.file_name, dir_.File("IBM.DAT"));
  }
}

TEST_F(ReadFileStatusTest, AFileWithoutADayToGoBySaysWhy) {
  // The length is given explicitly so that the embedded NUL and the bytes after it stay in the
  // string.
  std::string junk("D\0\x01\xff\xfe\x89PNG\r\x1a", 11);
  // This appends 300 bytes stepping by 37 modulo 256, which covers many byte values, high ones
  // included.
  for (int i = 0; i < 300; ++i) junk += static_cast<char>((i * 37) % 256);
  junk += "\n\x80\x81,,\t;\0\0\n";
  // "991399" is skipped as unreadable, so no record dates. "240230" is still taken as the latest
  // date, because it sorts after 240229, and is then reported as no calendar day.
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;  // empty: any reason will do
  } cases[] = {
      {"an empty file", "", "the file is empty"},
      {"a blank first line", "\r\n240308,100,2,1,1.5\r\n", "it has no data sequence line"},
      {"a count line and nothing else", "5\r\n", "it has no data sequence line"},
      {"a comment for the sequence", "; prices\r\nD3VHLC\r\n240308,100,2,1,1.5\r\n",
       kCommentForSequence},
      {"a sequence without a date", "VHLC\r\n100,2,1,1.5\r\n",
       "its data sequence 'VHLC' names no date"},
      {"no records", "D3VHLC\r\n", "it holds no records"},
      {"no dated record", "D3VHLC\r\nabc,1,2,3\r\n991399,1,2,3\r\n",
       "none of its records has a date that reads"},
      {"a latest date that is no calendar day", "D3VHLC\r\n240229,1,2,3\r\n240230,1,2,3\r\n",
       "its latest date '240230' is no calendar day"},
      {"binary junk", junk, ""},
  };
  for (const auto& c : cases) {
    const FileStatus status = Read(c.bytes);
    EXPECT_EQ(status.kind, FileStatus::kNoDate) << c.what << ": " << status.reason;
    EXPECT_FALSE(IsStale(status)) << c.what;
    // An empty expected reason checks only that some reason is given, shown by the check after
    // this block.
    if (*c.reason != '\0') {
      EXPECT_EQ(status.reason, c.reason) << c.what;
    }
    EXPECT_FALSE(status.reason.empty()) << c.what;
  }
}

TEST_F(ReadFileStatusTest, AFileThatCannotBeOpenedOrReadSaysWhy) {
  const std::string good = dir_.Write("GOOD.DAT", "D3VHLC\r\n240311,100,2,1,1.5\r\n");
  // For a missing file, the reason is the operating system's error text.
  EXPECT_EQ(ReadFileStatus({"X", "", dir_.File("MISSING.DAT")}, kMonday).reason,
            "No such file or directory");
  // A directory in place of a file is reported as unreadable, not as undated.
  EXPECT_EQ(ReadFileStatus({"X", "", dir_.path().string()}, kMonday).kind, FileStatus::kCannotRead);
  {
    // An update appending to it holds it; its half-written day is not read.
    Result<PriceFile> held = PriceFile::Open(good, PriceFileAccess::kUpdate);
    // The update handle stays open until the block closes, so the read inside it finds the file
    // held.
    ASSERT_TRUE(held.ok());
    const FileStatus in_use = ReadFileStatus({"X", "", good}, kMonday);
    EXPECT_EQ(in_use.kind, FileStatus::kCannotRead);
    EXPECT_EQ(in_use.reason, "another program or window is using it");
  }
  // The fault file system stays in place through ScopedFileSystem until the test ends. Every later
  // read of GOOD.DAT then fails with an I/O error.
  test::FaultFileSystem faults;
  ScopedFileSystem scoped(faults);
  faults.FailEveryReadOf(good);
  const FileStatus unreadable = ReadFileStatus({"X", "", good}, kMonday);
  EXPECT_EQ(unreadable.kind, FileStatus::kCannotRead);
  EXPECT_EQ(unreadable.reason, "Input/output error");
  // A file that cannot be read is never counted as stale, because it has no day to measure from.
  EXPECT_FALSE(IsStale(unreadable));
}

// B.DAT is never written, so only its own entry fails. C's last day, Wednesday 6 March, is three
// weekdays short of Monday: Thursday, Friday and Monday.
TEST_F(ReadFileStatusTest, AListIsReadInItsOrderAndAFailureStopsOnlyItsOwnEntry) {
  const std::vector<SymbolEntry> entries = {
      {"A", "", dir_.Write("A.DAT", "D3VHLC\r\n240311,1,2,1,1\r\n")},
      {"B", "", dir_.File("B.DAT")},
      {"C", "", dir_.Write("C.DAT", "D3VHLC\r\n240306,1,2,1,1\r\n")},
  };
  const std::vector<FileStatus> statuses = ReadFileStatuses(entries, kMonday);
  ASSERT_EQ(statuses.size(), 3u);
  EXPECT_EQ(statuses[0].kind, FileStatus::kDated);
  EXPECT_EQ(statuses[1].kind, FileStatus::kCannotRead);
  EXPECT_EQ(statuses[2].symbol, "C");
  EXPECT_EQ(statuses[2].behind, 3);
}

}  // namespace
}  // namespace pellanor
