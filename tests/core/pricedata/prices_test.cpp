// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/prices.h"

#include <gtest/gtest.h>

#include <string>

namespace pellanor {
namespace {

// Checks ParsePrice and ParseFraction against tables of price texts and the doubles they must
// yield, in decimal, colon (99:16 reads as 99.5), whole-plus-fraction and bare-fraction notation.
// The cases fix that empty or unreadable text gives 0 rather than failing, that surrounding spaces
// are ignored, and that whole parts, numerators and denominators wrap as 16-bit values. A separate
// test feeds embedded NULs, over-long digit runs and high bytes, and expects a number each time.
struct PriceCase {
  const char* text;
  double value;
};

TEST(PricesTest, ReadsEveryNotation) {
  // A zero denominator drops only the fraction: '7 1/0' reads as 7, while '3/0' alone gives 0.
  const PriceCase cases[] = {
      {"12.375", 12.375},
      {"99:16", 99.5},
      {"12 3/8", 12.375},
      {"3/8", 0.375},
      {"3/0", 0},
      {"45", 45},
      {"", 0},
      {"  45.5  ", 45.5},
      {" 45 ", 45},
      {"-1.5", -1.5},
      {".5", 0.5},
      {"12.", 12},
      {"1.5e2", 150},
      {"abc", 0},
      {"x.5", 0},
      {"99:", 99},
      {":16", 0.5},
      {"12 ", 12},
      {"7 1/0", 7},
      {"45 1/2 ", 45.5},
      {"70000:0", 4464},  // whole parts are 16-bit: 70000 wraps to 4464
      {"1/65536", 0},     // so does a denominator, to 0
      {"65535/2", -0.5},  // and a numerator, to -1
      {"32768 1/2", -32767.5},
      {"nan.", 0},
      {"inf.0", 0},
      {"1e999.", 0},
      {"+2/4", 0.5},
      {"12 -1/4", 11.75},
  };
  for (const PriceCase& c : cases) {
    // The quoted text after the check names the failing case.
    EXPECT_DOUBLE_EQ(ParsePrice(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(PricesTest, FractionsAlone) {
  EXPECT_DOUBLE_EQ(ParseFraction("  3/8"), 0.375);
  EXPECT_DOUBLE_EQ(ParseFraction("3/-8"), -0.375);
  EXPECT_DOUBLE_EQ(ParseFraction("0.25"), 0.25);
  EXPECT_DOUBLE_EQ(ParseFraction(""), 0);
  EXPECT_DOUBLE_EQ(ParseFraction("/"), 0);
  EXPECT_DOUBLE_EQ(ParseFraction("5/"), 0);
}

TEST(PricesTest, BadBytesGiveNumbersNotCrashes) {
  // The string is four bytes with a NUL after the 4; the expected 4 shows that nothing after the
  // NUL counts.
  EXPECT_DOUBLE_EQ(ParsePrice(std::string("4\0.5", 4)), 4);
  EXPECT_DOUBLE_EQ(ParsePrice(std::string(400, '9') + "."), 0);  // beyond a double: 0
  EXPECT_DOUBLE_EQ(ParsePrice("\xff\x80:\x01"), 0);
  // A 100000-digit run is only compared with itself, so this checks that parsing finishes and is
  // repeatable, not what value it gives.
  EXPECT_DOUBLE_EQ(ParsePrice(std::string(100000, '1')), ParsePrice(std::string(100000, '1')));
}

}  // namespace
}  // namespace pellanor
