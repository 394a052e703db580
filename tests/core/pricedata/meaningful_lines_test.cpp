// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/meaningful_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/util/text.h"

namespace pellanor {
namespace {

std::vector<std::string> ThroughReadMeaningfulLine(const std::string& text) {
  LineReader in{std::string_view(text)};
  std::vector<std::string> lines;
  std::string line;
  while (ReadMeaningfulLine(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> ThroughScanner(const std::string& text) {
  MeaningfulLines scanner(text);
  std::vector<std::string> lines;
  std::string_view line;
  while (scanner.Next(line)) lines.emplace_back(line);
  return lines;
}

// The fast reader must give exactly what ReadMeaningfulLine gives.
TEST(MeaningfulLinesTest, AgreesWithTheLineReader) {
  const std::vector<std::string> texts = {
      "",
      "D0VHLC",
      "D0VHLC\r\n1,2\r\n\r\n; note\r\n ,\t; note\r\n,,\r\n\"3\",4\r\n",
      "a\rb\r\n\rc\r\n  x\r \r\n",
      "\n\n\r\n \n\t\n",
      std::string("\0\0,\xff\r\n\x1a\r\n", 8),
      std::string(600, 'y') + "\r\n" + std::string(254, 'z') + "\r\n" + std::string(255, 'q'),
      std::string(254, ' ') + "\r\n" + std::string(255, ',') + ";\r\n",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(ThroughScanner(text), ThroughReadMeaningfulLine(text)) << text.substr(0, 40);
  }
  std::mt19937 random(11);
  const char bytes[] = {'a', '1', ',', ';', ' ', '\t', '"', '\r', '\n', '\0', '\xff', '\v'};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 700);
    for (int i = 0; i < length; ++i) text.push_back(bytes[random() % sizeof bytes]);
    ASSERT_EQ(ThroughScanner(text), ThroughReadMeaningfulLine(text)) << round;
  }
}

// A text that arrives a little at a time: bytes not yet in place hold line
// feeds, quotes and carriage returns, so that a look at one shows. Should
// the text stop arriving early, it ends there.
class Trickle : public ArrivingText {
 public:
  Trickle(const std::string& text, std::size_t ends_at, std::mt19937& random)
      : text_(text), ends_at_(ends_at), random_(random), place_(text.size(), '\n') {
    for (std::size_t i = 0; i < place_.size(); i += 3) place_[i] = i % 2 ? '"' : '\r';
  }
  std::string& place() { return place_; }
  std::size_t WaitFor(std::size_t bytes) override {
    const std::size_t more = std::max(bytes, have_ + random_() % 40);
    const std::size_t upto = std::min(more, ends_at_);
    for (; have_ < upto; ++have_) place_[have_] = text_[have_];
    return have_;
  }

 private:
  const std::string& text_;
  std::size_t ends_at_;
  std::mt19937& random_;
  std::string place_;
  std::size_t have_ = 0;
};

TEST(MeaningfulLinesTest, ReadsATextAsItArrives) {
  std::mt19937 random(5);
  const char bytes[] = {'a', '1', ',', ';', ' ', '\t', '"', '\r', '\n', '\0'};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 2000);
    for (int i = 0; i < length; ++i) {
      text.push_back(random() % 5 ? bytes[random() % 2] : bytes[random() % sizeof bytes]);
    }
    // Every third text stops arriving part way.
    const std::size_t ends_at = round % 3 == 2 ? random() % (text.size() + 1) : text.size();
    Trickle arriving(text, ends_at, random);
    MeaningfulLines scanner(arriving.place(), arriving);
    std::vector<std::string> lines;
    std::string_view line;
    while (scanner.Next(line)) lines.emplace_back(line);
    ASSERT_EQ(lines, ThroughReadMeaningfulLine(text.substr(0, ends_at))) << round;
  }
}

// Long lines, cut into pieces of 255 bytes at every place relative to the
// reader's 64-byte steps, with quotes and carriage returns before, at and
// after the cuts; and the first pieces taken as plain pieces, the way the
// readers of a file's first lines do, before the meaningful lines.
TEST(MeaningfulLinesTest, AgreesWithTheLineReaderOnLongLinesAndLeadingPieces) {
  std::mt19937 random(29);
  const char bytes[] = {'a', '1', ',', ' ', '\t', ';', '"', '\r', '\xff', '\0'};
  const char* const ends[] = {"\r\n", "\n", "\r", ""};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int lines = static_cast<int>(random() % 8);
    for (int l = 0; l < lines; ++l) {
      const int length = static_cast<int>(random() % 600);
      for (int i = 0; i < length; ++i) {
        // Mostly plain bytes, so that the lines are long and a special byte
        // is rare enough to land anywhere.
        text.push_back(random() % 8 != 0 ? 'x' : bytes[random() % sizeof bytes]);
      }
      text += ends[random() % 4];
    }
    ASSERT_EQ(ThroughScanner(text), ThroughReadMeaningfulLine(text)) << round;

    const std::size_t plain = random() % 4;
    LineReader in{std::string_view(text)};
    MeaningfulLines scanner(text);
    std::string expected;
    std::string_view got;
    for (std::size_t i = 0; i < plain; ++i) {
      const bool more = in.ReadPiece(expected, kMeaningfulLinePiece);
      ASSERT_EQ(scanner.NextPiece(got), more) << round;
      ASSERT_EQ(got, expected) << round;
    }
    while (ReadMeaningfulLine(in, expected)) {
      ASSERT_TRUE(scanner.Next(got)) << round;
      ASSERT_EQ(got, expected) << round;
    }
    ASSERT_FALSE(scanner.Next(got)) << round;
  }
}

}  // namespace
}  // namespace pellanor
