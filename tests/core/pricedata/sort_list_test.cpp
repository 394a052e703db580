// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/merge/sort_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace pellanor {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::vector<std::string> Everything(SortList& list) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    EXPECT_TRUE(list.Get(i, line));
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Sorted(const std::vector<std::string>& lines) {
  SortList list;
  for (const std::string& line : lines) list.Add(line);
  return Everything(list);
}

TEST(SortListTest, OrdersByDateThenText) {
  EXPECT_THAT(Sorted({"950302,1", "941230,2", "950301,3"}),
              ElementsAre("941230,2", "950301,3", "950302,1"));
  // Across the century, by the ordering key rather than the text.
  EXPECT_THAT(Sorted({"000103,5", "991231,4", "000104,6", "690101,1", "680101,9"}),
              ElementsAre("690101,1", "991231,4", "000103,5", "000104,6", "680101,9"));
  // The same date: the rest of the line decides, without regard to case.
  EXPECT_THAT(Sorted({"950301,b", "950301,A", "950301,C", "19950301,z"}),
              ElementsAre("19950301,z", "950301,A", "950301,b", "950301,C"));
  // Lines that do not start with a date come first, in text order.
  EXPECT_THAT(Sorted({"950301,1", "zeta", "Alpha", "", "12,3"}),
              ElementsAre("", "12,3", "Alpha", "zeta", "950301,1"));
}

TEST(SortListTest, KeepsEqualLinesSideBySideInArrivalOrder) {
  EXPECT_THAT(Sorted({"950301,x", "940101,1", "950301,X", "950301,x", "940101,1"}),
              ElementsAre("940101,1", "940101,1", "950301,x", "950301,X", "950301,x"));
}

TEST(SortListTest, AddsAfterReadingKeepTheOrder) {
  SortList list;
  list.Add("950302");
  list.Add("950301");
  EXPECT_EQ(list.At(0), "950301");
  list.Add("950300");
  list.Add("950303");
  list.Add("950301");
  EXPECT_THAT(Everything(list), ElementsAre("950300", "950301", "950301", "950302", "950303"));
  std::string line = "stale";
  EXPECT_FALSE(list.Get(5, line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(list.At(99), "");
}

TEST(SortListTest, MatchesAReferenceSortOnRandomLines) {
  std::mt19937 random(7);
  std::vector<std::string> lines;
  const char alphabet[] = "0123456789,aAbB";
  for (int i = 0; i < 3000; ++i) {
    std::string line;
    if (i % 3 != 0) line = std::to_string(100000 + random() % 900000).substr(0, 6) + ",";
    // Some long enough for the text to be compared a word at a time.
    const int length = static_cast<int>(random() % 6) + (i % 5 == 0 ? 12 : 0);
    for (int j = 0; j < length; ++j) line.push_back(alphabet[random() % 15]);
    lines.push_back(line);
  }
  std::vector<std::string> expected = lines;
  std::stable_sort(
      expected.begin(), expected.end(),
      [](const std::string& a, const std::string& b) { return SortList::Compare(a, b) < 0; });
  EXPECT_EQ(Sorted(lines), expected);
  // Compare itself: key first (two-digit years by century), then folded text.
  EXPECT_LT(SortList::Compare("991231,9", "000101,1"), 0);
  EXPECT_EQ(SortList::Compare("950301,ABC", "950301,abc"), 0);
  EXPECT_LT(SortList::Compare("950301,[", "950301,A"), 0);  // 'A' folds to 'a'
}

TEST(SortListTest, LongAndBinaryLinesComeBackWhole) {
  const std::string binary("950301,\0\xff", 9);
  const std::string long_line = "950301," + std::string(3 << 20, 'x');
  EXPECT_THAT(Sorted({long_line, binary}), ElementsAre(binary, long_line));
}

TEST(SortListTest, TheProgramWideList) {
  DestroySortList();
  EXPECT_EQ(SortListCount(), 0u);
  std::string line;
  EXPECT_FALSE(GetFromSortList(0, line));
  EXPECT_TRUE(ResetSortList());

  SortList& list = CreateSortList();
  EXPECT_EQ(&CreateSortList(), &list);  // created once
  EXPECT_TRUE(AddToSortList("950302"));
  EXPECT_TRUE(AddToSortList("950301"));
  EXPECT_EQ(SortListCount(), 2u);
  EXPECT_TRUE(GetFromSortList(0, line));
  EXPECT_EQ(line, "950301");
  EXPECT_TRUE(ResetSortList());
  EXPECT_EQ(SortListCount(), 0u);
  EXPECT_FALSE(GetFromSortList(0, line));

  EXPECT_TRUE(DestroySortList());
  EXPECT_TRUE(AddToSortList("950303"));  // a missing list is made, not a line lost
  EXPECT_EQ(SortListCount(), 1u);
  EXPECT_TRUE(DestroySortList());
  EXPECT_TRUE(DestroySortList());
}

}  // namespace
}  // namespace pellanor
