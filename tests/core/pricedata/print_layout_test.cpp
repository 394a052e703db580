// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/print_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellanor {
namespace {

using ::testing::ElementsAre;

TEST(LinesPerPageTest, PagesBreakBeforeTheLineThatWouldPassTheBottom) {
  EXPECT_THAT(LinesPerPage(130, 10, 600), ElementsAre(60, 60, 10));
  EXPECT_THAT(LinesPerPage(120, 10, 605), ElementsAre(60, 60));
  EXPECT_THAT(LinesPerPage(0, 10, 600), ElementsAre(0));
  // A line higher than the page still gets printed, one to a page.
  EXPECT_THAT(LinesPerPage(2, 50, 40), ElementsAre(1, 1));
}

TEST(LayOutPrintedLineTest, TabsMoveToTheNextStopPastTheText) {
  const auto width = [](std::string_view text) { return static_cast<int>(text.size()) * 10; };
  const auto pieces = LayOutPrintedLine("03/01/95\t1200\t45.5\t\t45", 40, width);
  std::vector<std::pair<std::string, int>> got;
  for (const PrintedPiece& piece : pieces) got.emplace_back(std::string(piece.text), piece.x);
  // 80 wide ends at 80: the next stop is 120; an empty field still tabs.
  EXPECT_THAT(got, ElementsAre(std::pair<std::string, int>("03/01/95", 0),
                               std::pair<std::string, int>("1200", 120),
                               std::pair<std::string, int>("45.5", 200),
                               std::pair<std::string, int>("45", 320)));
  EXPECT_EQ(LayOutPrintedLine(std::string(300, 'x'), 40, width).front().text.size(),
            kLongestPrintedLine);
}

}  // namespace
}  // namespace pellanor
