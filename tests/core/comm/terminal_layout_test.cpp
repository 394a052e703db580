// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/terminal_layout.h"

#include <gtest/gtest.h>

namespace pellanor {
namespace {

TEST(TerminalLayoutTest, FontDescriptionKeepsAFaceNameWithBlanks) {
  const FontDescription builtin;
  EXPECT_EQ(ParseFontDescription(""), builtin);
  EXPECT_EQ(FormatFontDescription(builtin), "-17,0,0,0,400,0,0,0,0,1,2,1,49,Courier");
  const FontDescription f = ParseFontDescription("-13,0,0,0,700,1,0,0,0,3,2,1,49,Courier New");
  EXPECT_EQ(f.face_name, "Courier New");
  EXPECT_EQ(f.weight, 700);
  EXPECT_EQ(f.italic, 1);
  EXPECT_EQ(FormatFontDescription(f), "-13,0,0,0,700,1,0,0,0,3,2,1,49,Courier New");
}

TEST(TerminalLayoutTest, BadFontValuesReadSafely) {
  // Too short: the numbers read so far count, the rest and the face stay built in.
  FontDescription f = ParseFontDescription("-20,0");
  EXPECT_EQ(f.height, -20);
  EXPECT_EQ(f.weight, 400);
  EXPECT_EQ(f.face_name, "Courier");
  // Not numbers.
  EXPECT_EQ(ParseFontDescription("Courier"), FontDescription{});
  // 8-bit fields take their low byte; a long face name is cut, nothing else moves.
  f = ParseFontDescription("-13,0,0,0,400,257,0,0,0,1,2,1,305," + std::string(500, 'F'));
  EXPECT_EQ(f.italic, 1);
  EXPECT_EQ(f.pitch_and_family, 49);
  EXPECT_EQ(f.face_name, std::string(31, 'F'));
  EXPECT_EQ(ParseFontDescription("1,2,3,4,5,6,7,8,9,10,11,12,13").face_name, "Courier");
  EXPECT_EQ(ParseFontColor("255"), 255u);
  EXPECT_EQ(ParseFontColor("16711680"), 0xFF0000u);
  EXPECT_EQ(ParseFontColor("red"), 0u);
  EXPECT_EQ(ParseFontColor("99999999999999999999"), 0u);
}

TEST(TerminalLayoutTest, WindowPlacementFillsWhatIsMissing) {
  EXPECT_EQ(ParseWindowPlacement("0,0,575,300"), WindowPlacement{});
  EXPECT_EQ(ParseWindowPlacement("10,20"), (WindowPlacement{10, 20, 575, 300}));
  EXPECT_EQ(ParseWindowPlacement("x,1,2,3"), WindowPlacement{});
  EXPECT_EQ(ParseWindowPlacement("1,2,3,4,5,6"), (WindowPlacement{1, 2, 3, 4}));
  EXPECT_EQ(ParseWindowPlacement("-5,-7,99999999999,400").width, 2147483647);
  EXPECT_EQ(FormatWindowPlacement({-1, 2, 600, 320}), "-1,2,600,320");
}

}  // namespace
}  // namespace pellanor
