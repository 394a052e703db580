// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/merge/price_merge.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/merge/sort_list.h"
#include "core/pricedata/merge_form.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_check.h"
#include "core/pricedata/record_codec.h"
#include "core/pricedata/verification.h"
#include "core/pricedata/year_width.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

using ::testing::ElementsAre;

RecordLines Lines(const std::vector<std::string>& lines) {
  RecordLines records;
  for (const std::string& line : lines) records.Add(line);
  return records;
}

std::vector<std::string> Rows(const RecordLines& records) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < records.size(); ++i) rows.emplace_back(records[i]);
  return rows;
}

void Write(const std::string& path, std::string_view text) {
  ASSERT_TRUE(test::WriteFileWithMode(path, text, 0644));
}

TEST(MergePriceFileTest, RecordsComeOutInDateOrderInTheWindowsForm) {
  test::TempDir dir;
  // A count line, a comment, and another date format and field order.
  Write(dir.File("other.csv"),
        "2\r\nD3CVHL\r\n; note\r\n950306,45,700,46,44\r\n950302,44,800,45,43\r\n");
  const RecordLines window =
      Lines({"03/01/95\t1200\t45.5\t44.25\t45", "03/03/95\t900\t45.75\t45\t45.5"});
  auto merged = MergePriceFile(dir.File("other.csv"), window, "D0VHLC");
  ASSERT_TRUE(merged.ok()) << merged.status().ToString();
  EXPECT_THAT(Rows(*merged),
              ElementsAre("03/01/95\t1200\t45.5\t44.25\t45", "03/02/95\t800\t45\t43\t44",
                          "03/03/95\t900\t45.75\t45\t45.5", "03/06/95\t700\t46\t44\t45"));
}

// A file to merge in that begins with a comment would have the comment read
// as its sequence and its records merged in empty: it is refused.
TEST(MergePriceFileTest, AFileThatBeginsWithACommentIsRefused) {
  test::TempDir dir;
  Write(dir.File("other.csv"), "; from the broker\r\nD3CVHL\r\n950306,45,700,46,44\r\n");
  const auto merged =
      MergePriceFile(dir.File("other.csv"), Lines({"03/01/95\t1200\t45.5\t44.25\t45"}), "D0VHLC");
  ASSERT_FALSE(merged.ok());
  EXPECT_NE(merged.status().ToString().find(kCommentForSequence), std::string::npos);
}

TEST(MergePriceFileTest, OpenAndOpenInterestSurviveAndCenturiesOrder) {
  test::TempDir dir;
  Write(dir.File("o.csv"), "D0VOHLCI\r\n01/03/00,5,10,11,9,10.5,321\r\n");
  const RecordLines window = Lines({"12/31/99\t7\t20\t21\t19\t20.5\t123"});
  auto merged = MergePriceFile(dir.File("o.csv"), window, "D0VOHLCI");
  ASSERT_TRUE(merged.ok()) << merged.status().ToString();
  EXPECT_THAT(Rows(*merged), ElementsAre("12/31/99\t7\t20\t21\t19\t20.5\t123",
                                         "01/03/00\t5\t10\t11\t9\t10.5\t321"));
}

TEST(MergePriceFileTest, MergingAFileIntoItselfDoublesEveryRecordSideBySide) {
  test::TempDir dir;
  Write(dir.File("self.csv"), "D0VHLC\r\n03/02/95,1,2,1,1.5\r\n03/01/95,3,4,3,3.5\r\n");
  Result<PriceFileContents> self = LoadPriceFile(dir.File("self.csv"));
  ASSERT_TRUE(self.ok());
  auto merged = MergePriceFile(dir.File("self.csv"), self->records, "D0VHLC");
  ASSERT_TRUE(merged.ok()) << merged.status().ToString();
  EXPECT_THAT(Rows(*merged), ElementsAre("03/01/95\t3\t4\t3\t3.5", "03/01/95\t3\t4\t3\t3.5",
                                         "03/02/95\t1\t2\t1\t1.5", "03/02/95\t1\t2\t1\t1.5"));
}

TEST(MergePriceFileTest, ADateTheWindowsFormatCannotHoldIsRefusedByItsLine) {
  test::TempDir dir;
  // The comment and the count line count as lines of the file.
  Write(dir.File("o.csv"), "1\r\nD3VHLC\r\n; y2k\r\n991231,1,2,1,1.5\r\n000103,1,2,1,1.5\r\n");
  const struct {
    const char* sequence;
    const char* window_record;
    std::string refusal;  // empty: merged
  } cases[] = {
      {"D9VHLC", "36524\t7\t20\t19\t20.5",
       dir.File("o.csv") +
           ", line 5: The date '000103' (3 January 2000) cannot be written in the Serialized "
           "date format, which holds only 1 March 1900 to 31 December 1999. The mm/dd/yy, "
           "yy/mm/dd and dd/mm/yy date formats hold it with its year in full."},
      {"D0VHLC", "12/30/99\t7\t20\t19\t20.5", ""},
      // The window's records must read under its own sequence.
      {"D0VHLC", "36524\t7\t20\t19\t20.5",
       "Record 1: Date '36524' does not read as a date in the mm/dd/yy date format"},
  };
  for (const auto& c : cases) {
    const RecordLines window = Lines({c.window_record});
    EXPECT_EQ(MergePriceFile(dir.File("o.csv"), window, c.sequence).status().text(), c.refusal);
  }
  // The window's own records are checked as well, and named by their place.
  const RecordLines wrapped = Lines({"36524\t7\t20\t19\t20.5", "4\t1\t2\t1\t1.5"});
  Write(dir.File("p.csv"), "D9VHLC\r\n36525,1,2,1,1.5\r\n");
  EXPECT_EQ(MergePriceFile(dir.File("p.csv"), wrapped, "D9VHLC").status().text(),
            "Record 2: Date '4' does not read as a date in the Serialized date format, which "
            "holds the day numbers 61 (1 March 1900) to 36525 (31 December 1999)");
}

// A record of either side that does not read whole under its own sequence
// refuses the merge, by file, line and field, instead of coming out as
// another date (12/31/19995 used to come out as 99/51/19).
TEST(MergePriceFileTest, ARecordThatDoesNotReadWholeRefusesTheMerge) {
  test::TempDir dir;
  const struct {
    const char* other_record;
    const char* refusal;  // nullptr: merged
  } cases[] = {
      {"01/03/00,100,2,3,1,2,5", nullptr},
      {"12/31/19995,100,2,3,1,2,5",
       ", line 2: Date '12/31/19995' is longer than the 10 characters a date can hold"},
      {"12/31/99999,100,2,3,1,2,5",
       ", line 2: Date '12/31/99999' is longer than the 10 characters a date can hold"},
      {"123/01/99,100,2,3,1,2,5",
       ", line 2: Date '123/01/99' does not read as a date in the mm/dd/yy date format"},
      {"12/31/999,100,2,3,1,2,5",
       ", line 2: Date '12/31/999' does not read as a date in the mm/dd/yy date format: a year "
       "has two digits, or four from 1900 to 2099"},
      {"01/03/00,100,,3,1,2,5",
       ", line 2: The Open field is empty, which would move the fields after it"},
      {"01/03/00,123456789012,2,3,1,2,5",
       ", line 2: Volume '123456789012' is longer than the 11 characters a volume can hold"},
      {"01/03/00,100,2,3,1,2",
       ", line 2: The record has no OpenInt field: it has 6 of the 7 fields "
       "the data sequence 'D0VOHLCI' names"},
  };
  const RecordLines window = Lines({"12/30/99\t100\t2\t3\t1\t2\t5"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other_record);
    Write(dir.File("b.csv"), std::string("D0VOHLCI\r\n") + c.other_record + "\r\n");
    const Result<RecordLines> merged = MergePriceFile(dir.File("b.csv"), window, "D0VOHLCI");
    if (c.refusal == nullptr) {
      ASSERT_TRUE(merged.ok()) << merged.status().text();
      EXPECT_THAT(Rows(*merged),
                  ElementsAre("12/30/99\t100\t2\t3\t1\t2\t5", "01/03/00\t100\t2\t3\t1\t2\t5"));
    } else {
      EXPECT_EQ(merged.status().text(), dir.File("b.csv") + c.refusal);
    }
  }
  // The window's own records are held to the same, by their number.
  Write(dir.File("b.csv"), "D0VOHLCI\r\n01/03/00,100,2,3,1,2,5\r\n");
  EXPECT_EQ(
      MergePriceFile(dir.File("b.csv"),
                     Lines({"12/30/99\t100\t2\t3\t1\t2\t5", "12/31/19995\t100\t2\t3\t1\t2\t5"}),
                     "D0VOHLCI")
          .status()
          .text(),
      "Record 2: Date '12/31/19995' is longer than the 10 characters a date can hold");
}

// A merged file reaching past 1969-2068 writes every year in full; the
// streamed text and the list agree.
TEST(MergePriceFileTest, AMergedFileHasOneYearWidth) {
  test::TempDir dir;
  Write(dir.File("b.csv"), "D0VHLC\r\n01/02/2069,1,2,1,1.5\r\n");
  const RecordLines window = Lines({"12/31/99\t1\t2\t1\t1.5", "01/03/00\t1\t2\t1\t1.5"});
  const Result<RecordLines> merged = MergePriceFile(dir.File("b.csv"), window, "D0VHLC");
  ASSERT_TRUE(merged.ok()) << merged.status().text();
  EXPECT_THAT(Rows(*merged), ElementsAre("12/31/1999\t1\t2\t1\t1.5", "01/03/2000\t1\t2\t1\t1.5",
                                         "01/02/2069\t1\t2\t1\t1.5"));
  const Result<MergeSource> source = ReadMergeSource(dir.File("b.csv"));
  ASSERT_TRUE(source.ok());
  const Result<MergedPriceFile> text = MergePriceFileText(*source, window, "D0VHLC", false);
  ASSERT_TRUE(text.ok()) << text.status().text();
  EXPECT_EQ(text->text, PriceFileText(*merged, "D0VHLC", false));
  EXPECT_EQ(VerifyAll(*merged, "D0VHLC").index, -1);
}

// A day number notes no year width of its own: a serialized file of 1950
// and 1990 merged into a file of 2069 left 1990 with two digits.
TEST(MergePriceFileTest, DayNumbersMergedIntoYearsInFullGetYearsInFull) {
  test::TempDir dir;
  Write(dir.File("s.csv"), "D9VHLC\r\n18264,1,2,1,1.5\r\n32874,1,2,1,1.5\r\n");
  const RecordLines window = Lines({"01/02/2069\t1\t2\t1\t1.5"});
  const Result<RecordLines> merged = MergePriceFile(dir.File("s.csv"), window, "D0VHLC");
  ASSERT_TRUE(merged.ok()) << merged.status().text();
  EXPECT_THAT(Rows(*merged), ElementsAre("01/01/1950\t1\t2\t1\t1.5", "01/01/1990\t1\t2\t1\t1.5",
                                         "01/02/2069\t1\t2\t1\t1.5"));
  EXPECT_EQ(VerifyAll(*merged, "D0VHLC").index, -1);
}

// The merge the long way: every record of both in the common form through
// the sort list, and out again under the window's sequence.
Result<RecordLines> ThroughTheSortList(const RecordLines& records, std::string_view sequence,
                                       const RecordLines& other, std::string_view other_sequence) {
  // Each record must first read whole under its own sequence.
  for (std::size_t i = 0; i < other.size(); ++i) {
    if (Status reads = CheckRecordReads(other[i], other_sequence); !reads.ok()) {
      return Status::Failure("Record " + std::to_string(i + 1) +
                             " of the merged records: " + reads.text());
    }
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (Status reads = CheckRecordReads(records[i], sequence); !reads.ok()) {
      return ForRecord(reads, i);
    }
  }
  SortList list;
  const char target = DateFormatChar(ParseSequenceShape(sequence).date_format);
  std::string common;
  for (std::size_t i = 0; i < other.size(); ++i) {
    if (Status fits = ToCommonFormFor(target, other[i], other_sequence, common); !fits.ok()) {
      return Status::Failure("Record " + std::to_string(i + 1) +
                             " of the merged records: " + fits.text());
    }
    list.Add(common);
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (Status fits = ToCommonFormFor(target, records[i], sequence, common); !fits.ok()) {
      return ForRecord(fits, i);
    }
    list.Add(common);
  }
  RecordLines merged;
  std::string line;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    PELLANOR_RETURN_IF_ERROR(FromCommonForm(list.At(i), sequence, '\t', line));
    merged.Add(line);
  }
  // A merged file has its years of one width.
  PELLANOR_RETURN_IF_ERROR(UnifyYearWidths(merged, sequence));
  return merged;
}

std::vector<std::string> Shown(const Result<RecordLines>& merged) {
  if (!merged.ok()) return {"refused: " + merged.status().text()};
  return Rows(*merged);
}

// Both inputs in order are merged in one pass, otherwise sorted; either
// way the records must be those of the sort list, refusals included.
void ExpectTheSortListsMerge(const RecordLines& records, std::string_view sequence,
                             const RecordLines& other, std::string_view other_sequence) {
  const std::vector<std::string> expected =
      Shown(ThroughTheSortList(records, sequence, other, other_sequence));
  EXPECT_EQ(Shown(MergeRecords(records, sequence, other, other_sequence)), expected);
  EXPECT_EQ(
      Shown(MergeRecords(records, sequence, other, other_sequence, MergeOrdering::kSortAlways)),
      expected);
}

TEST(MergeRecordsTest, InOrderOrNotTheRecordsAreThoseOfTheSortList) {
  const struct {
    const char* name;
    std::vector<std::string> records;
    const char* sequence;
    std::vector<std::string> other;
    const char* other_sequence;
  } cases[] = {
      {"both in order, days apart",
       {"03/01/95\t1\t2\t1\t1", "03/03/95\t1\t2\t1\t1"},
       "D0VHLC",
       {"950302,5,6,5,5", "950304,5,6,5,5"},
       "D3VHLC"},
      {"both in order, the same days, told apart by the rest of the record",
       {"03/01/95,1,2,1,1", "03/01/95,7,2,1,1", "03/02/95,a,2,1,1"},
       "D0VHLC",
       {"950301,5,6,5,5", "950302,A,6,5,5", "950302,b,6,5,5"},
       "D3VHLC"},
      {"records equal but for case: the other file's comes first",
       {"03/01/95,a,2,1,1", "03/02/95,1,2,1,1"},
       "D0VHLC",
       {"03/01/95,A,2,1,1", "03/02/95,1,2,1,1"},
       "D0VHLC"},
      {"a day with its year in full on one side only",
       {"03/01/95,a,2,1,1", "03/02/1995,a,2,1,1"},
       "D0VHLC",
       {"03/01/1995,z,2,1,1", "03/02/95,z,2,1,1"},
       "D0VHLC"},
      {"out of order on one side",
       {"03/03/95,1,2,1,1", "03/01/95,1,2,1,1"},
       "D0VHLC",
       {"950302,5,6,5,5"},
       "D3VHLC"},
      {"a day twice against the order of its text",
       {"03/01/95,9,2,1,1", "03/01/95,1,2,1,1"},
       "D0VHLC",
       {"950301,5,6,5,5"},
       "D3VHLC"},
      {"across the century and years in full",
       {"12/31/99,1,2,1,1", "01/03/00,1,2,1,1", "03/01/2095,1,2,1,1"},
       "D0VHLC",
       {"991230,5,6,5,5", "000101,5,6,5,5"},
       "D3VHLC"},
      {"records the common form writes otherwise",
       {"3/1/95\t\t1\t2", ",03/02/95,1,2,3,4,5,6,7", "03.03.95,123456789012,2,1,1"},
       "D0VHLC",
       {"950301", "950302,1", "9503,1,2"},
       "D3VHLC"},
      {"serial days",
       {"34759\t1\t2\t1\t1", "34760\t1\t2\t1\t1"},
       "D9VHLC",
       {"950301,5,6,5,5", "950302,5,6,5,5"},
       "D3VHLC"},
      {"a date the window's layout cannot hold",
       {"34759\t1\t2\t1\t1"},
       "D9VHLC",
       {"950301,5,6,5,5", "000103,5,6,5,5"},
       "D3VHLC"},
      {"a window's record its own layout cannot hold",
       {"950301,1,2,1,1", "03/01/2095,1,2,1,1"},
       "D0VHLC",
       {},
       "D0VHLC"},
      {"and the same record going out to a layout that cannot hold it",
       {"950301,1,2,1,1"},
       "D3VHLC",
       {"03/01/2095,1,2,1,1"},
       "D0VHLC"},
      {"the last day a layout without separators holds, and the first past it",
       {"681231,1,2,1,1"},
       "D3VHLC",
       {"12/31/2068,1,2,1,1", "01/01/2069,1,2,1,1"},
       "D0VHLC"},
      {"the first day it holds, and the last before it, out of order",
       {"690101,1,2,1,1"},
       "D3VHLC",
       {"01/01/1969,1,2,1,1", "12/31/1968,1,2,1,1"},
       "D0VHLC"},
      {"no dates to order by", {"1,2,1,1", "5,6,5,5"}, "VHLC", {"3,4,3,3"}, "VHLC"},
      {"nothing on one side", {}, "D0VHLC", {"950302,5,6,5,5"}, "D3VHLC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectTheSortListsMerge(Lines(c.records), c.sequence, Lines(c.other), c.other_sequence);
  }
}

// Many records of few days, so that most share their day with others,
// mixing records the usual way takes with records it leaves to the
// common form itself; each input once in the sort list's order, once not.
TEST(MergeRecordsTest, ManyRecordsOfFewDaysMergeAsTheSortListMergesThem) {
  std::mt19937 random(2000);
  auto number = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  auto make = [&](std::size_t count, bool two_digit_years) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
      const int year = two_digit_years || number(0, 3) > 0 ? number(94, 96) : number(1994, 1996);
      std::string line = std::to_string(number(1, 2)) + "/0" + std::to_string(number(1, 3)) + "/" +
                         std::to_string(year);
      for (int k = 0; k < 4; ++k) {
        line += number(0, 20) == 0 ? ",\t" : ",";
        line += std::to_string(number(0, 3)) + (number(0, 1) ? "x" : "X");
      }
      lines.push_back(line);
    }
    return lines;
  };
  auto in_sort_list_order = [](std::vector<std::string> lines, std::string_view sequence) {
    std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
      std::string common_a;
      std::string common_b;
      ToCommonForm(a, sequence, common_a);
      ToCommonForm(b, sequence, common_b);
      return SortList::Compare(common_a, common_b) < 0;
    });
    return lines;
  };
  for (const bool two_digit_years : {true, false}) {
    const std::vector<std::string> records = make(1500, two_digit_years);
    const std::vector<std::string> other = make(1200, two_digit_years);
    for (const bool records_sorted : {true, false}) {
      for (const bool other_sorted : {true, false}) {
        SCOPED_TRACE(std::string(two_digit_years ? "two-digit years" : "some years in full") +
                     (records_sorted ? ", records in order" : "") +
                     (other_sorted ? ", other in order" : ""));
        ExpectTheSortListsMerge(
            Lines(records_sorted ? in_sort_list_order(records, "D0VHLC") : records), "D0VHLC",
            Lines(other_sorted ? in_sort_list_order(other, "D0VHLC") : other), "D0VHLC");
      }
    }
  }
}

TEST(MergePriceFileTest, TheMergedTextIsWhatSavingTheMergedRecordsWrites) {
  test::TempDir dir;
  Write(dir.File("o.csv"),
        "2\r\nD3CVHL\r\n; note\r\n950306,45,700,46,44\r\n950302,44,800,45,43\r\n");
  Write(dir.File("empty.csv"), "D3CVHL\r\n");
  // Enough records out of order, of days both inputs have, that the merged
  // text is written in several pieces by two threads.
  std::string many = "D3CVHL\r\n";
  std::vector<std::string> window_lines = {"03/01/95\t1200\t45.5\t44.25\t45",
                                           "03/03/95,900,45.75,45,45.5"};
  for (int i = 0; i < 9000; ++i) {
    const std::string day = std::to_string(10 + i * 7 % 19);
    many += "9503" + day + "," + std::to_string(i % 97) + ",7,8,6\r\n";
    // Some dates written otherwise than the layout writes them, which the
    // merge writes anew and leaves the rest of the record as it stands.
    const std::string month = i % 6 == 0 ? "3/" : "03/";
    if (i % 3 == 0) window_lines.push_back(month + day + "/95," + std::to_string(i) + ",1,2,1");
  }
  Write(dir.File("many.csv"), many);
  const RecordLines window = Lines(window_lines);
  for (const char* other : {"o.csv", "empty.csv", "many.csv"}) {
    for (const RecordLines* records : {&window, static_cast<const RecordLines*>(nullptr)}) {
      for (const bool with_count : {false, true}) {
        SCOPED_TRACE(std::string(other) + (records ? "" : " into nothing") +
                     (with_count ? " with a count line" : ""));
        const RecordLines none;
        const RecordLines& into = records ? *records : none;
        Result<RecordLines> merged = MergePriceFile(dir.File(other), into, "D0VHLC");
        ASSERT_TRUE(merged.ok()) << merged.status().ToString();
        Result<MergeSource> source = ReadMergeSource(dir.File(other));
        ASSERT_TRUE(source.ok()) << source.status().ToString();
        Result<MergedPriceFile> text = MergePriceFileText(*source, into, "D0VHLC", with_count);
        ASSERT_TRUE(text.ok()) << text.status().ToString();
        EXPECT_EQ(text->text, PriceFileText(*merged, "D0VHLC", with_count));
        EXPECT_EQ(text->records, merged->size());
      }
    }
  }
  // A refusal names the other file's line, as the list's merge does.
  Write(dir.File("y2k.csv"), "D3VHLC\r\n991231,1,2,1,1.5\r\n000103,1,2,1,1.5\r\n");
  Result<MergeSource> y2k = ReadMergeSource(dir.File("y2k.csv"));
  ASSERT_TRUE(y2k.ok());
  EXPECT_EQ(MergePriceFileText(*y2k, window, "D9VHLC", false).status().text(),
            MergePriceFile(dir.File("y2k.csv"), window, "D9VHLC").status().text());
}

// Files large enough that a merge of two in order is cut into stretches
// merged side by side: cut among many records of one day, with a day the
// other file lacks, into or from a small file; and, not in order after all,
// deep inside a stretch, just at a cut, or with a record refused far on.
// Each gives the text the sorted merge gives, or the same refusal.
TEST(MergePriceFileTest, LargeFilesInOrderMergeAsTheSortedMergeDoes) {
  test::TempDir dir;
  // Day d from 1 January 1970, in months of 28 days, across 2000: as
  // MM/DD/YY, or as YYMMDD.
  auto day = [](int d, bool yymmdd) {
    const int year = (70 + d / 336) % 100;
    const int month = 1 + d / 28 % 12;
    char text[16];
    if (yymmdd) {
      std::snprintf(text, sizeof text, "%02d%02d%02d", year, month, 1 + d % 28);
    } else {
      std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, 1 + d % 28, year);
    }
    return std::string(text);
  };
  auto make = [&](int records, int per_day, int first_day, char tag, bool yymmdd = false) {
    std::vector<std::string> lines;
    for (int i = 0; i < records; ++i) {
      lines.push_back(day(first_day + i / per_day, yymmdd) + "," + tag +
                      std::to_string(i % per_day) + ",2,1,1");
    }
    return lines;
  };
  auto file_text = [](const std::vector<std::string>& lines) {
    std::string text = "D0VHLC\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  };
  const std::vector<std::string> big = make(40000, 3, 0, 'a');
  const std::vector<std::string> busy = make(36000, 40, 200, 'b');
  std::vector<std::string> swapped = big;
  std::swap(swapped[30001], swapped[30002]);
  std::vector<std::string> at_cut = big;
  std::swap(at_cut[19995], at_cut[20004]);
  // A year the window's layout cannot hold, far on in the other file.
  std::vector<std::string> refused = big;
  refused[35000] = "03/05/1895,1,2,1,1";
  const struct {
    const char* name;
    std::vector<std::string> other;
    std::vector<std::string> records;
    const char* sequence;
  } cases[] = {
      {"both in order, the same records on the same days", make(36000, 3, 0, 'a'), big, "D0VHLC"},
      {"many records a day on both sides", busy, make(40000, 44, 200, 'c'), "D0VHLC"},
      {"a small file into a large one", {"03/05/71,1,2,1,1", "01/01/80,x,2,1,1"}, big, "D0VHLC"},
      {"a large file into a small one", big, {"03/05/71,1,2,1,1"}, "D0VHLC"},
      {"into a window of another layout", big, make(36000, 40, 200, 'b', true), "D3VHLC"},
      {"two records out of order inside a stretch", busy, swapped, "D0VHLC"},
      {"two records out of order at a cut", at_cut, busy, "D0VHLC"},
      {"a record refused far on", refused, make(36000, 40, 200, 'b', true), "D3VHLC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(dir.File("other.csv"), file_text(c.other));
    Result<MergeSource> source = ReadMergeSource(dir.File("other.csv"));
    ASSERT_TRUE(source.ok());
    const RecordLines records = Lines(c.records);
    const Result<MergedPriceFile> merged = MergePriceFileText(*source, records, c.sequence, true);
    const Result<MergedPriceFile> sorted =
        MergePriceFileText(*source, records, c.sequence, true, MergeOrdering::kSortAlways);
    ASSERT_EQ(merged.ok(), sorted.ok());
    EXPECT_EQ(merged.ok(), c.other != refused);
    if (!merged.ok()) {
      EXPECT_EQ(merged.status().text(), sorted.status().text());
      continue;
    }
    EXPECT_EQ(merged->records, c.other.size() + c.records.size());
    EXPECT_TRUE(merged->text == sorted->text);
  }
}

TEST(MergePriceFileTest, AFileThatWillNotOpenGivesMessageOne) {
  test::TempDir dir;
  const RecordLines window = Lines({"03/01/95\t1\t2\t1\t1.5"});
  auto missing = MergePriceFile(dir.File("missing.csv"), window, "D0VHLC");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().ToMessage(), CannotOpenMessage(dir.File("missing.csv")));
  EXPECT_EQ(missing.status().system_error(), ENOENT);

  // Held for update by another opener: refused, not read half-written.
  Write(dir.File("held.csv"), "D0VHLC\r\n03/02/95,1,2,1,1.5\r\n");
  Result<PriceFile> holder = PriceFile::Open(dir.File("held.csv"), PriceFileAccess::kUpdate);
  ASSERT_TRUE(holder.ok());
  EXPECT_FALSE(MergePriceFile(dir.File("held.csv"), window, "D0VHLC").ok());
}

}  // namespace
}  // namespace pellanor
