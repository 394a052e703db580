// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/util/text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

TEST(TrimBlanks, TrimsEveryBlankKindButNotHighBytes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"  \tABC \r\n", "ABC"},
      {"   ", ""},
      {"", ""},
      {"\v\fA B\f\v", "A B"},
      {"\xA0X\xA0", "\xA0X\xA0"},  // a non-breaking space byte is not a blank
      {"X", "X"},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    TrimBlanks(text);
    EXPECT_EQ(text, c.out) << "input: " << c.in;
  }
}

std::vector<std::string> MeaningfulLines(std::string_view text) {
  LineReader in(text);
  std::vector<std::string> lines;
  std::string line;
  while (ReadMeaningfulLine(in, line)) lines.push_back(line);
  return lines;
}

TEST(ReadMeaningfulLine, SkipsCommentsAndBlankLinesAndCleansTheRest) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"; comment\r\n ,;also a comment\r\n\r\n  IBM,\"Intl\",\r\n", {"IBM, Intl ,"}},
      {"\r\n \t,,\r\nA\r\n", {"A"}},
      // A line feed alone has no carriage return: it is returned, empty.
      {"\nB\n", {"", "B"}},
      // The last line may lack its line end.
      {"C\r\nD", {"C", "D"}},
      {"", {}},
      // Blanks, quotes and line ends inside the line become spaces.
      {"\"X\"\"Y\"\r\n", {"X  Y"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MeaningfulLines(c.text), c.lines) << "text: " << c.text;
  }
}

TEST(ReadMeaningfulLine, DeliversLongLinesInPiecesOf255) {
  const std::string text = std::string(300, 'x') + "\r\n";
  const auto lines = MeaningfulLines(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], std::string(45, 'x'));
}

TEST(LineReader, ReadsAFileByteForByteAcrossItsBlocks) {
  test::TempDir dir;
  // Lines that straddle the reader's 64 KiB blocks, binary bytes included.
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    text += "line " + std::to_string(i) +
            std::string(1, static_cast<char>(i % 256 == 10 ? 0 : i % 256)) + "\r\n";
  }
  text += "tail without end";
  const std::string path = dir.File("big.txt");
  std::ofstream(path, std::ios::binary) << text;

  auto in = LineReader::Open(path);
  ASSERT_TRUE(in.ok());
  std::string joined;
  std::string piece;
  while (in->ReadPiece(piece, 255)) {
    EXPECT_TRUE(piece.size() == 255 || piece.back() == '\n' ||
                joined.size() + piece.size() == text.size());
    joined += piece;
  }
  EXPECT_EQ(joined, text);
  EXPECT_FALSE(in->failed());
  EXPECT_FALSE(LineReader::Open(dir.File("missing.txt")).ok());
}

TEST(EqualsNoCase, ComparesAsciiWithoutCase) {
  EXPECT_TRUE(EqualsNoCase("Ok", "OK"));
  EXPECT_TRUE(EqualsNoCase("daily symbols", "Daily Symbols"));
  EXPECT_FALSE(EqualsNoCase("Ok", "Oki"));
  EXPECT_FALSE(EqualsNoCase("\xE9", "\xC9"));  // only ASCII letters fold
}

TEST(VisibleText, ShowsControlAndHighBytesAndLeavesTheRest) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"D0VHLC", "D0VHLC"},
      {"", ""},
      {std::string("A\0B", 3), "A^@B"},
      {"12/30/99\r\n", "12/30/99^M^J"},
      {"\x1b[2J", "^[[2J"},
      {"\x1f\x7f", "^_^?"},
      {"\x80\xff\xa0", "\\x80\\xFF\\xA0"},
      // Printable marks that look like the notation stay as they are.
      {"^M \\x41 ~", "^M \\x41 ~"},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleText(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace pellanor
