// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/terminal_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace pellanor {
namespace {

// The first flag wraps at the last column; the second makes a wrap move down one extra line, as
// NewLineWrapAdvancesTwoLines shows.
constexpr TerminalScreen::Options kWrap{true, false};
constexpr TerminalScreen::Options kNoWrap{false, false};
constexpr TerminalScreen::Options kWrapNewLine{true, true};

// Drops trailing blanks. An all-blank line gives npos, and so an empty string.
std::string Trimmed(std::string_view line) {
  const std::size_t end = line.find_last_not_of(' ');
  return std::string(line.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

TEST(TerminalScreenTest, StartsBlankWithTheCursorOnTheBottomLine) {
  TerminalScreen screen;
  EXPECT_EQ(screen.cursor_line(), 24);
  EXPECT_EQ(screen.cursor_column(), 0);
  for (int i = 0; i < TerminalScreen::kLines; ++i) EXPECT_EQ(screen.Line(i), std::string(80, ' '));
}

TEST(TerminalScreenTest, WrapsScrollsOrOverwritesAtTheLastColumn) {
  const std::string eighty(80, 'a');
  {
    TerminalScreen screen;
    screen.Write("top\r\n", kWrap);
    screen.Write(eighty, kWrap);  // wraps on line 24: scrolls
    EXPECT_EQ(screen.cursor_line(), 24);
    EXPECT_EQ(screen.cursor_column(), 0);
    EXPECT_EQ(screen.Line(23), eighty);
    EXPECT_EQ(Trimmed(screen.Line(22)), "top");
  }
  {
    TerminalScreen screen;
    // Without wrap, the cursor stays on column 79, so the 81st byte overwrites the 80th.
    screen.Write(eighty + "b", kNoWrap);
    EXPECT_EQ(screen.cursor_column(), 79);
    EXPECT_EQ(screen.Line(24), std::string(79, 'a') + "b");
  }
  {
    TerminalScreen screen;
    // Escape sequences are not interpreted; each byte is drawn as a glyph.
    screen.Write("\x1b[H", kWrap);  // shown as glyphs, one column each
    screen.Write("\r\n\r\n\r\n", kWrap);
    screen.Write("x", kWrap);
    EXPECT_EQ(Trimmed(screen.Line(21)), "\x1b[H");
  }
}

TEST(TerminalScreenTest, NewLineWrapAdvancesTwoLines) {
  TerminalScreen screen;
  // The wrap after the 80 w's moves down two lines, so a blank line is left between the w's and
  // the x.
  screen.Write(std::string(80, 'w') + "x", kWrapNewLine);
  EXPECT_EQ(screen.Line(22), std::string(80, 'w'));
  EXPECT_EQ(screen.Line(23), std::string(80, ' '));
  EXPECT_EQ(Trimmed(screen.Line(24)), "x");
}

TEST(TerminalScreenTest, CarriageReturnBackspaceAndBell) {
  TerminalScreen screen;
  screen.Write("hello\rJ", kWrap);
  EXPECT_EQ(Trimmed(screen.Line(24)), "Jello");
  // Backspace stops at column 0 instead of going onto the line above.
  screen.Write("\r\b\b", kWrap);
  EXPECT_EQ(screen.cursor_column(), 0);
  screen.Write("abc\b\bX", kWrap);
  EXPECT_EQ(Trimmed(screen.Line(24)), "aXclo");
  EXPECT_EQ(screen.TakeBells(), 0);
  screen.Write("\a\a", kWrap);
  EXPECT_EQ(screen.TakeBells(), 2);
  EXPECT_EQ(Trimmed(screen.Line(24)), "aXclo");
}

TEST(TerminalScreenTest, ScrollRotatesRowsAndBringsABlankLineIn) {
  TerminalScreen screen;
  for (int i = 0; i < 30; ++i) screen.Write("line " + std::to_string(i) + "\r\n", kWrap);
  EXPECT_EQ(Trimmed(screen.Line(0)), "line 6");
  EXPECT_EQ(Trimmed(screen.Line(23)), "line 29");
  EXPECT_EQ(Trimmed(screen.Line(24)), "");
}

TEST(TerminalScreenTest, ReportsOnlyTheCellsThatChanged) {
  TerminalScreen screen;
  EXPECT_TRUE(screen.TakeChanges().all);  // a reset repaints everything
  screen.Write("abc", kWrap);
  TerminalScreen::Changes changes = screen.TakeChanges();
  EXPECT_FALSE(changes.all);
  // first and end give a half-open range of columns for each line; here columns 0 to 2 changed.
  EXPECT_EQ(changes.first[24], 0);
  EXPECT_EQ(changes.end[24], 3);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(changes.end[i], changes.first[i]);
  screen.Write("\r", kWrap);
  // A carriage return only moves the cursor, so no cell is reported.
  EXPECT_FALSE(screen.TakeChanges().any());
  screen.Write("\n", kWrap);
  // A line feed on the bottom line scrolls, which reports the whole screen.
  EXPECT_TRUE(screen.TakeChanges().all);
}

TEST(TerminalScreenTest, ArbitraryBytesNeverOverrun) {
  TerminalScreen screen;
  std::string noise;
  // 7919 is odd, so any 256 consecutive values of i give every byte value once, control bytes
  // included.
  for (int i = 0; i < 200000; ++i) noise += static_cast<char>((i * 7919) & 0xFF);
  screen.Write(noise, kWrap);
  screen.Write(noise, kNoWrap);
  // No line end in a whole megabyte: the cursor must stay on column 79 without running past the
  // row.
  screen.Write(std::string(1 << 20, 'z'), kNoWrap);  // a megabyte without a line end
  EXPECT_EQ(screen.cursor_column(), 79);
  EXPECT_EQ(screen.Line(24).back(), 'z');
}

}  // namespace
}  // namespace pellanor
