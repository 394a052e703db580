#include "core/pricedata/quote_merge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pellanor {
namespace {

QuoteMerge Read(const std::string& text) {
  LargeBuffer buffer(text.size());
  if (!text.empty()) std::memcpy(buffer.data(), text.data(), text.size());
  return QuoteMerge(std::move(buffer), 31);
}

std::string Shown(const Result<std::string>& text) {
  return text.ok() ? *text : "refused: " + text.status().text();
}

// Quotes in the common form, as the historical update makes them.
std::string Quote(const std::string& date) { return date + ",15000,0,46.125,45.250,45.875,0"; }

// Every file merged both ways, with quotes before, between and after its
// records, on days it holds and days it does not: the single pass must
// give what the sort list gives, byte for byte, refusals included.
TEST(QuoteMergeTest, TheSinglePassGivesWhatTheSortListGives) {
  const std::vector<std::string> files = {
      // In order, with and without a count line.
      "D0VHLC\r\n03/12/93,1,1,1,1\r\n03/16/93,2,2,2,2\r\n03/20/93,3,3,3,3\r\n",
      "3\r\nD0VOHLCI\r\n03/12/93,100,44,46,43,45,7\r\n03/16/93,100,45,47,44,46,8\r\n"
      "03/20/93,1,1,1,1,1,1",
      // Line ends other than CR LF, and blanks after a record.
      "D0VHLC\n03/12/93,1,1,1,1\n03/16/93,2,2,2,2\n03/20/93,3,3,3,3",
      "D0VHLC\r\n03/12/93,1,1,1,1  \r\n03/16/93,2,2,2,2\r\n03/20/93,3,3,3,3\t\r\n",
      // Comments, blank lines and a line of only a line feed (an empty record).
      "D3VHLC\r\n; a note\r\n930312,1,1,1,1\r\n\r\n   \r\n930316,2,2,2,2\r\n",
      "D3VHLC\r\n930312,1,1,1,1\r\n\n930316,2,2,2,2\r\n",
      // Out of order, and days twice: in the sort list's order (by the
      // common form's text, case aside) and against it.
      "D3VHLC\r\n930316,2,2,2,2\r\n930312,1,1,1,1\r\n",
      "D3VHLC\r\n930312,1,1,1,1\r\n930312,2,2,2,2\r\n930316,A,1,1,1\r\n930316,a,1,1,1\r\n",
      "D3VHLC\r\n930312,2,2,2,2\r\n930312,1,1,1,1\r\n930316,1,1,1,1\r\n",
      // Records the common form writes otherwise: tabs, short numbers,
      // fields missing or too many or too long, separators in runs,
      // quotes and a stray carriage return.
      "D0VHLC\r\n3/12/93\t1\t1\t1\t1\r\n03/13/93,1\r\n03.14.93,1,2,3,4,5,6\r\n"
      ",03/16/93,,1,1,1,1,\r\n03/17/93,123456789012,1,1,1\r\n\"03/18/93\",1,1,1,1\r\n"
      "03/19/93,1\r2,1,1\r\n",
      // Across the century, years in full, a year no two digits hold.
      "D0VHLC\r\n12/30/99,1,1,1,1\r\n01/04/00,2,2,2,2\r\n",
      "D0VHLC\r\n03/12/1993,1,1,1,1\r\n03/20/2093,1,1,1,1\r\n",
      "D2VHLC\r\n93/03/12,1,1,1,1\r\n1850/03/16,1,1,1,1\r\n",
      "D3VHLC\r\n19930312,1,1,1,1\r\n",
      // Days no calendar has.
      "D0VHLC\r\n13/45/93,1,1,1,1\r\n00/00/00,1,1,1,1\r\n",
      // Serial days, one of them past what the layout writes back.
      "D9VHLC\r\n34043,1,1,1,1\r\n34047,1,1,1,1\r\n",
      "D9VHLC\r\n34043,1,1,1,1\r\n40000,1,1,1,1\r\n",
      // Sequences without a date, with a field twice, in lower case.
      "VHLC\r\n1,2,3,4\r\n5,6,7,8\r\n",
      "D0VVHLC\r\n03/12/93,1,2,3,4,5\r\n",
      "d0vhlc\r\n03/12/93,1,1,1,1\r\n",
      // No records at all.
      "D0VHLC",
      "D0VHLC\r\n",
  };
  const std::vector<std::vector<std::string>> quote_sets = {
      {},
      {Quote("930301")},
      {Quote("930314"), Quote("930318")},
      {Quote("930325"), Quote("930301"), Quote("930313")},
      {Quote("930312"), Quote("930316")},
      {Quote("930315"), Quote("930315")},
      {Quote("991231"), Quote("000103")},
  };
  for (const std::string& file : files) {
    for (const auto& quotes : quote_sets) {
      SCOPED_TRACE(file + " + " + std::to_string(quotes.size()) + " quotes from " +
                   (quotes.empty() ? "" : quotes.front()));
      QuoteMerge merge = Read(file);
      for (const std::string& quote : quotes) merge.Add(quote);
      EXPECT_EQ(Shown(merge.Text()), Shown(merge.Text(QuoteMerge::Way::kSortList)));
    }
  }
}

TEST(QuoteMergeTest, RecordsInOrderStandAsTheyAreAndQuotesGoBetween) {
  QuoteMerge merge = Read(
      "2\r\nD0VOHLCI\r\n; kept "
      "out\r\n03/12/93,100,44,46,43,45,7\r\n03/16/93,100,45,47,44,46,8\r\n");
  EXPECT_EQ(merge.sequence(), "D0VOHLCI");
  EXPECT_EQ(merge.records(), 2u);
  EXPECT_TRUE(merge.Add(Quote("930315")));
  EXPECT_FALSE(merge.Add(Quote("930312")));  // the file holds the day
  EXPECT_FALSE(merge.Add(Quote("930315")));  // an earlier quote brought it
  EXPECT_TRUE(merge.Add(Quote("930401")));
  EXPECT_EQ(merge.quotes(), 2u);
  EXPECT_EQ(Shown(merge.Text()),
            "D0VOHLCI\r\n03/12/93,100,44,46,43,45,7\r\n03/15/93,15000,0,46.125,45.250,45.875,0\r\n"
            "03/16/93,100,45,47,44,46,8\r\n04/01/93,15000,0,46.125,45.250,45.875,0\r\n");
}

TEST(QuoteMergeTest, AFileWithoutASequenceLineHasNone) {
  EXPECT_EQ(Read("").sequence(), "");
  EXPECT_EQ(Read("5\r\n").sequence(), "");
  EXPECT_EQ(Read("  D0VHLC  \r\n").sequence(), "D0VHLC");
  EXPECT_EQ(Read("D0VHLC" + std::string(40, 'X') + "\r\n").sequence().size(), 31u);
}

}  // namespace
}  // namespace pellanor
