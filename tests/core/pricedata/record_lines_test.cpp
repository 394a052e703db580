// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/record_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/pricedata/price_file.h"
#include "core/pricedata/resequence_records.h"

namespace pellanor {
namespace {

using ::testing::ElementsAre;

// Copies each record by index into a plain vector so that ElementsAre can check the whole list in
// order.
std::vector<std::string> Rows(const RecordLines& records) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < records.size(); ++i) rows.emplace_back(records[i]);
  return rows;
}

// Traced: [b, dd], then [a, b, dd], then [a, b, dd, eee]; Replace(2) gives [a, b, cccc, eee] and
// Erase(1) gives [a, cccc, eee].
TEST(RecordLinesEditTest, InsertEraseReplaceKeepTheOthersAndTheByteCount) {
  RecordLines lines;
  lines.Add("b");
  lines.Add("dd");
  lines.Insert(0, "a");
  lines.Insert(99, "eee");  // past the end: appended
  lines.Replace(2, "cccc");
  lines.Erase(1);
  lines.Erase(99);  // nothing there: nothing happens
  EXPECT_THAT(Rows(lines), ElementsAre("a", "cccc", "eee"));
  // bytes() is 1 + 4 + 3 = 8, so it counts the characters of the kept lines only, with no line
  // ends.
  EXPECT_EQ(lines.bytes(), 8u);
}

TEST(RecordLinesEditTest, ReplaceCharReachesReadAndCopiedLinesOnly) {
  // The quoted line is copied by the reader; the others stay in the text.
  PriceFileContents file = ParsePriceFileText(
      "D0,VHLC\r\n1/2/95,1,2,1,1\r\n; a,b\r\n\"1/3/95\",1,2,1,1\r\n1/4/95,3,4\r\n");
  // The line starting with ';' is not a record, and the quoted date comes back with a blank where
  // its closing quote stood.
  file.records.ReplaceChar(',', '\t');
  EXPECT_THAT(Rows(file.records),
              ElementsAre("1/2/95\t1\t2\t1\t1", "1/3/95 \t1\t2\t1\t1", "1/4/95\t3\t4"));
  // The head's sequence keeps its comma, so ReplaceChar changes records only.
  EXPECT_EQ(file.head.sequence, "D0,VHLC");

  // Every line still in the text: one sweep from the first record on, also
  // past an empty line that was never copied.
  PriceFileContents plain = ParsePriceFileText("D0,VHLC\r\n1/2/95,1,2,1,1\r\n1/4/95,3,4\r\n");
  plain.records.Insert(0, "");
  plain.records.ReplaceChar(',', '\t');
  EXPECT_THAT(Rows(plain.records), ElementsAre("", "1/2/95\t1\t2\t1\t1", "1/4/95\t3\t4"));
  // With no records at all, the inserted empty line is the only one and stays empty.
  PriceFileContents none = ParsePriceFileText("D0,VHLC\r\n");
  none.records.Insert(0, "");
  none.records.ReplaceChar(',', '\t');
  EXPECT_THAT(Rows(none.records), ElementsAre(""));
}

TEST(ResequenceRecordsTest, EveryRecordFollowsTheNewSequence) {
  RecordLines records;
  records.Add("03/01/95\t1200\t45.5\t44.25\t45");
  records.Add("12/31/99,1,2,1,1.5");
  // The D0 date mm/dd/yy becomes D3's yymmdd, the open that D0VHLC lacks is written as 0, and the
  // comma-separated second record is read like the tab-separated first.
  Result<RecordLines> resequenced = ResequenceRecords(records, "D0VHLC", "D3VOHLC");
  ASSERT_TRUE(resequenced.ok()) << resequenced.status().text();
  EXPECT_THAT(Rows(*resequenced),
              ElementsAre("950301\t1200\t0\t45.5\t44.25\t45", "991231\t1\t0\t2\t1\t1.5"));
}

TEST(ResequenceRecordsTest, RefusesTheWholeListNamingTheRecord) {
  RecordLines records;
  records.Add("12/31/99\t1\t2\t1\t1.5");
  records.Add("01/03/00\t1\t2\t1\t1.5");
  records.Add("03/15/1993\t1\t2\t1\t1.5");
  // Record 2 (01/03/00, read as 2000) lies outside the Serialized range, so D9 is refused naming
  // it, while D1 holds every date; a sequence with no field letter is refused outright.
  const struct {
    const char* to;
    const char* refusal;  // nullptr: applied
  } cases[] = {
      {"D9VHLC",
       "Record 2: The date '01/03/00' (3 January 2000) cannot be written in the Serialized date "
       "format, which holds only 1 March 1900 to 31 December 1999. The mm/dd/yy, yy/mm/dd and "
       "dd/mm/yy date formats hold it with its year in full."},
      {"D1VHLC", nullptr},
      {"", "The data sequence is empty, so applying it would empty every record."},
      {"d0vhlc 123",
       "The data sequence 'd0vhlc 123' names no field, so applying it would empty every record."},
  };
  for (const auto& c : cases) {
    const Result<RecordLines> result = ResequenceRecords(records, "D0VHLC", c.to);
    // A result that applied has empty status text, so one comparison checks both outcomes.
    EXPECT_EQ(result.status().text(), c.refusal ? c.refusal : "") << c.to;
  }
  // D1C keeps only the date and close, and the four-digit 03/15/1993 comes back as 031593 with two
  // digits.
  EXPECT_THAT(Rows(*ResequenceRecords(records, "D0VHLC", "D1C")),
              ElementsAre("123199\t1.5", "010300\t1.5", "031593\t1.5"));
}

}  // namespace
}  // namespace pellanor
