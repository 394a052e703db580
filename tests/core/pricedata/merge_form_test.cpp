// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/merge_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pricedata/merge/sort_list.h"
#include "core/pricedata/price_file.h"
#include "pellanor_test/fixtures.h"

namespace pellanor {
namespace {

using ::testing::ElementsAre;

std::string Fixture(const std::string& name) {
  return test::FixturePath(std::string("price-files/") + name);
}

// A merge the way the editor and the historical update do it: both sets of
// records into the sort list in the common form, then back out under the
// target's sequence.
std::vector<std::string> Merge(const RecordLines& records, std::string_view sequence,
                               const std::vector<std::string>& others,
                               std::string_view others_sequence, std::string_view target) {
  SortList list;
  std::string common;
  for (std::size_t i = 0; i < records.size(); ++i) {
    ToCommonForm(records[i], sequence, common);
    list.Add(common);
  }
  for (const std::string& line : others) {
    ToCommonForm(line, others_sequence, common);
    list.Add(common);
  }
  std::vector<std::string> merged;
  std::string line;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    EXPECT_TRUE(FromCommonForm(list.At(i), target, ',', line).ok()) << list.At(i);
    merged.push_back(line);
  }
  return merged;
}

TEST(MergeFormTest, RoundTripKeepsEveryField) {
  std::string common;
  ToCommonForm("03/01/95\t1200\t45\t46\t44.5\t45.5\t310", "D0VOHLCI", common);
  EXPECT_EQ(common, "950301,1200,45,46,44.5,45.5,310");
  std::string back;
  EXPECT_TRUE(FromCommonForm(common, "D0VOHLCI", '\t', back).ok());
  EXPECT_EQ(back, "03/01/95\t1200\t45\t46\t44.5\t45.5\t310");
  // A source without open and open interest gives "0" for them.
  ToCommonForm("950301,1200,46,44.5,45.5", "D3VHLC", common);
  EXPECT_EQ(common, "950301,1200,0,46,44.5,45.5,0");
  // A year written in full survives the six-digit common form.
  ToCommonForm("03/01/1995,1,2", "D0VC", common);
  EXPECT_EQ(common, "19950301,1,0,0,0,2,0");
  EXPECT_TRUE(FromCommonForm(common, "D0VC", ',', back).ok());
  EXPECT_EQ(back, "03/01/1995,1,2");
  EXPECT_TRUE(FromCommonForm(common, "D9VC", ',', back).ok());
  EXPECT_EQ(back, "34759,1,2");
  EXPECT_TRUE(FromCommonForm(common, "D1VC", ',', back).ok());
  EXPECT_EQ(back, "030195,1,2");
}

// The common form holds every date, and going out of it refuses a date the
// target format cannot hold, as going straight there does.
TEST(MergeFormTest, DatesTheTargetCannotHoldAreRefused) {
  const struct {
    const char* line;
    const char* sequence;
    const char* common;
    const char* target;
    const char* out;  // nullptr: refused
  } cases[] = {
      {"000103,1,2", "D3VC", "000103,1,0,0,0,2,0", "D9VC", nullptr},
      {"000103,1,2", "D3VC", "000103,1,0,0,0,2,0", "D0VC", "01/03/00,1,2"},
      // A serial date before 1969 keeps its century in the common form.
      {"10000,1,2", "D9VC", "19270518,1,0,0,0,2,0", "D9VC", "10000,1,2"},
      {"10000,1,2", "D9VC", "19270518,1,0,0,0,2,0", "D3VC", nullptr},
      {"10000,1,2", "D9VC", "19270518,1,0,0,0,2,0", "D2VC", "1927/05/18,1,2"},
      {"34759,1,2", "D9VC", "950301,1,0,0,0,2,0", "D0VC", "03/01/95,1,2"},
      {"03/01/1850,1,2", "D0VC", "18500301,1,0,0,0,2,0", "D5VC", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + c.sequence + " -> " + c.target);
    std::string common;
    ToCommonForm(c.line, c.sequence, common);
    EXPECT_EQ(common, c.common);
    std::string out;
    EXPECT_EQ(FromCommonForm(common, c.target, ',', out).ok(), c.out != nullptr);
    if (c.out) {
      EXPECT_EQ(out, c.out);
    }
    const char target = c.target[1];
    const Status checked = ToCommonFormFor(target, c.line, c.sequence, common);
    EXPECT_EQ(checked.ok(), c.out != nullptr);
    // Refused before the sort, it names the record's own date text.
    const std::string date = std::string(c.line).substr(0, std::string(c.line).find(','));
    if (!checked.ok()) {
      EXPECT_NE(checked.text().find("'" + date + "'"), std::string::npos) << checked.text();
    }
  }
}

TEST(MergeFormTest, MergeAcrossTheCenturyKeepsOpenAndOpenInterest) {
  const Result<PriceFileContents> file =
      LoadPriceFile(Fixture("century.csv"), PriceFileAccess::kReadOnly);
  ASSERT_TRUE(file.ok());
  const std::vector<std::string> quotes = {"000105,2000,47.5,46.5,47.25", "991228,1400,44,43,43.5"};
  EXPECT_THAT(
      Merge(file->records, file->head.sequence, quotes, "D3VHLC", "D0VOHLCI"),
      ElementsAre("12/28/99,1400,0,44,43,43.5,0", "12/29/99,1500,44,45,43.5,44.5,210",
                  "12/30/99,1600,44.5,46,44,45.75,215", "12/31/99,1700,45.75,46.5,45,46,220",
                  "01/03/00,1800,46,47,45.5,46.5,225", "01/04/00,1900,46.5,47.25,46,47,230",
                  "01/05/00,2000,0,47.5,46.5,47.25,0"));
  // A record already there and a retrieved one for the same day both stay.
  const std::vector<std::string> same_day = {"01/03/00,1800,46,47,45.5,46.5,225"};
  const std::vector<std::string> merged =
      Merge(file->records, file->head.sequence, same_day, "D0VOHLCI", "D0VOHLCI");
  ASSERT_EQ(merged.size(), 6u);
  EXPECT_EQ(merged[3], merged[4]);
}

}  // namespace
}  // namespace pellanor
