// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/quote_merge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pricedata/price_file.h"

namespace pellanor {
namespace {

// Tests QuoteMerge, which takes a price file's text in a LargeBuffer, accepts quote lines through
// Add and writes the merged file through Text, and CheckUpdatableText, which decides beforehand
// whether a file's records would survive the merge. Read copies the test text into a buffer and
// builds the merge with 31, the number of sequence-line characters read; Shown turns a refusal
// into text, so one string comparison covers both outcomes. The cases fix that records keep their
// field texts and only move into date order, that quotes take the file's date layout and field
// set, that a day already present refuses a quote, and what a refusal says.
QuoteMerge Read(const std::string& text) {
  LargeBuffer buffer(text.size());
  // The copy runs only when there is text, so an empty file gives a zero-size buffer with nothing
  // written into it.
  if (!text.empty()) std::memcpy(buffer.data(), text.data(), text.size());
  return QuoteMerge(std::move(buffer), 31);
}

std::string Shown(const Result<std::string>& text) {
  return text.ok() ? *text : "refused: " + text.status().text();
}

// Quotes in the common form, as the historical update makes them.
std::string Quote(const std::string& date) { return date + ",15000,0,46.125,45.250,45.875,0"; }

// A file's records are the user's: the merge writes each with its own field
// texts, only joined by single commas, and moves it only to put the file in
// date order. Quotes go in between, in the file's own layout.
TEST(QuoteMergeTest, RecordsKeepTheirFieldTextsAndOnlyTheirPlaceMayChange) {
  const struct {
    std::string name, file;
    std::vector<std::string> quotes;
    std::string merged;
  } cases[] = {
      {"dates as written, not in the common form",
       "D0VHLC\r\n3/1/95,1,1,1,1\r\n03/02/1995,2,2,2,2\r\n3-6-95,3,3,3,3\r\n",
       {Quote("950303")},
       "D0VHLC\r\n3/1/95,1,1,1,1\r\n03/02/1995,2,2,2,2\r\n"
       "03/03/95,15000,46.125,45.250,45.875\r\n3-6-95,3,3,3,3\r\n"},
      {"numbers as written",
       "D3VOHLCI\r\n950301,00120,045,45 1/2,44:16,.5,7\r\n",
       {Quote("950302")},
       "D3VOHLCI\r\n950301,00120,045,45 1/2,44:16,.5,7\r\n"
       "950302,15000,0,46.125,45.250,45.875,0\r\n"},
      {"tabs and separators at the end become single commas",
       "D3VHLC\r\n950301\t1\t2\t3\t4,,\r\n950303,1,2,3,4\t\r\n",
       {Quote("950302")},
       "D3VHLC\r\n950301,1,2,3,4\r\n950302,15000,46.125,45.250,45.875\r\n950303,1,2,3,4\r\n"},
      {"count line, comments and blank lines go; the sequence line stays whole",
       "2\r\n  D0VHLC daily, as typed  \r\n; a note\r\n03/12/93,1,1,1,1\r\n\r\n\n"
       "03/16/93,2,2,2,2",
       {Quote("930315")},
       "D0VHLC daily, as typed\r\n03/12/93,1,1,1,1\r\n03/15/93,15000,46.125,45.250,45.875\r\n"
       "03/16/93,2,2,2,2\r\n"},
      {"out of order: by day, records of one day in the file's order",
       "D3VHLC\r\n930316,2,2,2,2\r\n930312,b,1,1,1\r\n930312,A,1,1,1\r\n",
       {Quote("930314")},
       "D3VHLC\r\n930312,b,1,1,1\r\n930312,A,1,1,1\r\n930314,15000,46.125,45.250,45.875\r\n"
       "930316,2,2,2,2\r\n"},
      {"across the century",
       "D0VHLC\r\n12/30/99,1,1,1,1\r\n01/04/00,2,2,2,2\r\n",
       {Quote("000103"), Quote("991231")},
       "D0VHLC\r\n12/30/99,1,1,1,1\r\n12/31/99,15000,46.125,45.250,45.875\r\n"
       "01/03/00,15000,46.125,45.250,45.875\r\n01/04/00,2,2,2,2\r\n"},
      {"fields at their limits",
       "D0VOHLCI\r\n03/01/1995,12345678901,1234567.125,12345 15/16,12345678:31,99999999999,"
       "12345678901\r\n",
       {},
       "D0VOHLCI\r\n03/01/1995,12345678901,1234567.125,12345 15/16,12345678:31,99999999999,"
       "12345678901\r\n"},
      {"a file that writes its years in full gets its quotes so",
       "D0VHLC\r\n03/12/1993,1,1,1,1\r\n",
       {Quote("930315")},
       "D0VHLC\r\n03/12/1993,1,1,1,1\r\n03/15/1993,15000,46.125,45.250,45.875\r\n"},
      {"a day the serial layout cannot hold",
       "D9VHLC\r\n34043,1,1,1,1\r\n",
       {Quote("000103")},
       "refused: The date '000103' (3 January 2000) cannot be written in the Serialized date "
       "format, which holds only 1 March 1900 to 31 December 1999. The mm/dd/yy, yy/mm/dd and "
       "dd/mm/yy date formats hold it with its year in full."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every file here must first pass CheckUpdatableText, so these cases only cover files the
    // check accepts; its text is shown when it does not.
    ASSERT_TRUE(CheckUpdatableText(c.file, 31).ok()) << CheckUpdatableText(c.file, 31).text();
    QuoteMerge merge = Read(c.file);
    // Add must accept every quote, even in the serial-layout case, where the refusal comes only
    // from Text.
    for (const std::string& quote : c.quotes) EXPECT_TRUE(merge.Add(quote));
    EXPECT_EQ(Shown(merge.Text()), c.merged);
  }
}

// What CheckUpdatableText refuses: files whose first line is no data
// sequence the records can be read back under, and records that would not
// come back as they stand. The reason names the line of the file.
TEST(QuoteMergeTest, AFileWhoseRecordsCouldNotBeKeptIsRefused) {
  const struct {
    std::string name, file;
    std::string reason;  // a part of the refusal's text
  } cases[] = {
      {"an empty file", "", "it has no data sequence line"},
      {"a count line alone", "5\r\n", "it has no data sequence line"},
      {"a comment for the sequence", "; prices\r\nD0VHLC\r\n", kCommentForSequence},
      {"a system file",
       "root:x:0:0:root:/root:/bin/bash\r\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\r\n",
       "names no date field"},
      // The first record reads as a count line, the second as the sequence.
      {"records without a sequence line", "03/12/93,1,1,1,1\r\n03/13/93,2,2,2,2\r\n",
       "names no date field"},
      {"a sequence in lower case", "d0vhlc\r\n03/12/93,1,1,1,1\r\n", "names no date field"},
      {"a CSV export", "Date,Open,High,Low,Close,Volume\r\n1992-06-01,44.5,45.5,44.25,45,1200\r\n",
       "line 2: Date '1992-06-01'"},
      {"a field past what the update reads of the sequence",
       "D0VHLC" + std::string(30, ' ') + "I\r\n03/12/93,1,1,1,1\r\n", "past the 31 characters"},
      {"a field too long, after a comment and a blank line",
       "D0VHLC\r\n; a note\r\n\r\n03/12/93,1,123456789012,1,1\r\n",
       "line 4: High '123456789012' is longer"},
      {"a field too many", "D0VHLC\r\n03/12/93,1,1,1,1\r\n03/13/93,1,1,1,1,7\r\n",
       "line 3: The record has more fields"},
      {"a field too few", "D0VHLC\r\n03/12/93,1,1,1\r\n", "line 2: The record has no Close"},
      {"an empty field moves the rest", "D0VHLC\r\n03/12/93,,1,1,1,1\r\n",
       "line 2: The Volume field is empty"},
      {"a date the layout does not hold", "D3VHLC\r\n3/12/93,1,1,1,1\r\n", "line 2: Date"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Status status = CheckUpdatableText(c.file, 31);
    ASSERT_FALSE(status.ok());
    // Only the named part must appear, so the rest of a refusal's wording may change without
    // failing here.
    EXPECT_NE(status.text().find(c.reason), std::string::npos) << status.text();
  }
}

TEST(QuoteMergeTest, RecordsInOrderStandAsTheyAreAndQuotesGoBetween) {
  // The count line and the '; kept out' comment are not records, so records() is 2 and neither
  // line comes back from Text.
  QuoteMerge merge = Read(
      "2\r\nD0VOHLCI\r\n; kept "
      "out\r\n03/12/93,100,44,46,43,45,7\r\n03/16/93,100,45,47,44,46,8\r\n");
  EXPECT_EQ(merge.sequence(), "D0VOHLCI");
  EXPECT_EQ(merge.records(), 2u);
  // 03/15/93 falls between the two records, so it is written between them.
  EXPECT_TRUE(merge.Add(Quote("930315")));
  EXPECT_FALSE(merge.Add(Quote("930312")));  // the file holds the day
  EXPECT_FALSE(merge.Add(Quote("930315")));  // an earlier quote brought it
  EXPECT_TRUE(merge.Add(Quote("930401")));
  // Only accepted quotes are counted: two of the four given.
  EXPECT_EQ(merge.quotes(), 2u);
  // Under D0VOHLCI the quotes keep all seven fields, including the zeros for open and open
  // interest.
  EXPECT_EQ(Shown(merge.Text()),
            "D0VOHLCI\r\n03/12/93,100,44,46,43,45,7\r\n03/15/93,15000,0,46.125,45.250,45.875,0\r\n"
            "03/16/93,100,45,47,44,46,8\r\n04/01/93,15000,0,46.125,45.250,45.875,0\r\n");
}

TEST(QuoteMergeTest, AFileWithoutASequenceLineHasNone) {
  // With no text, or only a count line, there is no sequence; spaces around the sequence are
  // dropped.
  EXPECT_EQ(Read("").sequence(), "");
  EXPECT_EQ(Read("5\r\n").sequence(), "");
  EXPECT_EQ(Read("  D0VHLC  \r\n").sequence(), "D0VHLC");
  // Forty extra characters are cut, leaving the 31 that are read.
  EXPECT_EQ(Read("D0VHLC" + std::string(40, 'X') + "\r\n").sequence().size(), 31u);
}

}  // namespace
}  // namespace pellanor
