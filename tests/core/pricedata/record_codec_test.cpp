// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/record_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/pricedata/dates.h"

namespace pellanor {
namespace {

using ::testing::ElementsAreArray;

// Tests the record codec: ParseRecord splits a record line into a SequenceLayout whose slots pair
// a field code with that field's text, JoinRecord writes the slots back with one separator,
// GetFieldText, SetFieldText and FieldTextOf reach the first slot of a code, and ResequenceRecord
// rewrites a layout under another sequence, converting its date. Slot and Slots copy the used
// slots out, stopping at the first zero code, so that gmock can compare and print them. Beside the
// tables, a plain re-implementation of the split is run against random lines, and FormatDate
// output is checked against the date field's width limit.
struct Slot {
  int code;
  std::string text;
  friend bool operator==(const Slot&, const Slot&) = default;
};

std::vector<Slot> Slots(const SequenceLayout& layout) {
  std::vector<Slot> slots;
  // ParseRecord leaves the codes after the used slots zero, as the random test asserts, so the
  // first zero marks the end.
  for (std::size_t k = 0; k < kMaxFields && layout.field_codes[k] != 0; ++k) {
    slots.push_back({layout.field_codes[k], std::string(layout.field_texts[k].view())});
  }
  return slots;
}

void PrintTo(const Slot& slot, std::ostream* os) { *os << slot.code << ":" << slot.text; }

SequenceLayout Parse(std::string_view line, std::string_view sequence) {
  SequenceLayout layout;
  // Parse and Join fail the test if the codec reports failure, so the table cases need not check
  // that.
  EXPECT_TRUE(ParseRecord(layout, line, sequence));
  return layout;
}

std::string Join(const SequenceLayout& layout, char separator = ',') {
  // out starts as 'stale' so a Join that appended instead of replacing would show in the result.
  std::string out = "stale";
  EXPECT_TRUE(JoinRecord(layout, out, separator));
  return out;
}

struct ParseCase {
  const char* line;
  const char* sequence;
  std::vector<Slot> slots;
  int date_format;
};

TEST(RecordCodecTest, ParsesRecordsUnderTheirSequence) {
  // Runs of commas and tabs count as one separator and leading ones are dropped, so
  // ',,\t950301\t\t44,' gives two tokens; a field text is cut to 11 characters, as
  // '123456789012345' shows; 'W9VC' shows a date letter other than D taking code 1.
  const ParseCase cases[] = {
      {"03/01/95,1200,45.5,44.25,45",
       "D0VHLC",
       {{1, "03/01/95"}, {2, "1200"}, {4, "45.5"}, {5, "44.25"}, {6, "45"}},
       0},
      {"950301,1,2,3,4,5,6,7",
       "D3VOHLCI",
       {{1, "950301"}, {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"}, {6, "5"}, {7, "6"}},
       3},
      {"1,2", "DVHLC", {{1, "1"}, {2, "2"}}, 0},
      {"34759,10,11", "W9VC", {{1, "34759"}, {2, "10"}, {6, "11"}}, 9},
      {"950301,,44,45", "D3VHLC", {{1, "950301"}, {2, "44"}, {4, "45"}}, 3},
      {",,\t950301\t\t44,", "D3VC", {{1, "950301"}, {2, "44"}}, 3},
      {"1,2,3", "d3 v-c", {}, 0},                            // lower case names no field
      {"1,2,3", "D7VC", {{1, "1"}, {2, "2"}, {6, "3"}}, 0},  // 7 is skipped, format 0
      {"1,2,3,4,5,6,7,8,9",
       "DVVVVVVVV",
       {{1, "1"}, {2, "2"}, {2, "3"}, {2, "4"}, {2, "5"}, {2, "6"}, {2, "7"}},
       0},
      {"123456789012345,x", "DV", {{1, "12345678901"}, {2, "x"}}, 0},
      {"", "D3VHLC", {}, 0},  // no token: the date letter takes no slot
      {"1,2", "", {}, 0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.sequence);
    const SequenceLayout layout = Parse(c.line, c.sequence);
    EXPECT_THAT(Slots(layout), ElementsAreArray(c.slots));
    EXPECT_EQ(layout.date_format, c.date_format);
  }
}

// ParseRecord's rule written the plain way: the first 255 bytes split on
// runs of commas and tabs, the tokens given to the sequence's field letters
// in order.
std::vector<Slot> SplitOnSeparators(std::string_view line, std::string_view sequence,
                                    int& date_format) {
  // Cutting before splitting means a token that straddles the limit is shortened too.
  line = line.substr(0, kLongestRecordLine);
  // Starting with one empty token and opening another only after a non-empty one collapses
  // separator runs and skips leading separators.
  std::vector<std::string> tokens(1);
  for (const char c : line) {
    if (c != ',' && c != '\t') {
      tokens.back().push_back(c);
    } else if (!tokens.back().empty()) {
      tokens.emplace_back();
    }
  }
  // A trailing separator leaves an empty last token, which is not a field; an empty line leaves no
  // tokens at all.
  if (tokens.back().empty()) tokens.pop_back();
  std::vector<Slot> slots;
  date_format = 0;
  for (std::size_t i = 0;
       i < sequence.size() && slots.size() < tokens.size() && slots.size() < kMaxFields; ++i) {
    const FieldCode code = FieldCodeOf(sequence[i]);
    if (code == kNoField) continue;
    if (code == kDateField) {
      // The character after the date letter picks the format, and '\0' past the end picks the
      // default; a digit that picks a nonzero format is consumed, while '0' or '7' stays and is
      // skipped as naming no field.
      date_format = DateFormatAfterDateLetter(i + 1 < sequence.size() ? sequence[i + 1] : '\0');
      if (date_format != 0) ++i;
    }
    // The date letter takes a slot like any field; each slot takes the next token, cut to
    // kLongestFieldText.
    slots.push_back({code, tokens[slots.size()].substr(0, kLongestFieldText)});
  }
  return slots;
}

// Lines of every length up to past the 255 that are read, fields and runs
// of separators falling anywhere, one layout reused throughout and the
// sequence changing now and then.
TEST(RecordCodecTest, AgreesWithSplittingOnRunsOfSeparators) {
  // The list includes lower case, an empty sequence, a lone date letter, and 40 C's that pass
  // kMaxFields.
  const std::string sequences[] = {"D0VOHLCI", "D3VHLC", "W9VC", "VVVVVVVVVV",
                                   "d3 v-c",   "",       "Y",    "D1" + std::string(40, 'C')};
  // NUL and 0xff are among the filler bytes so that any byte other than a comma or tab splitting a
  // field would show.
  const char others[] = {'x', '1', ' ', '\0', '\xff'};
  std::mt19937 random(7);
  // One layout serves every round, so a parse that kept slots from a longer earlier line would
  // fail the tail check.
  SequenceLayout layout;
  std::string_view sequence = sequences[0];
  for (int round = 0; round < 3000; ++round) {
    if (random() % 8 == 0) sequence = sequences[random() % std::size(sequences)];
    std::string line;
    const std::size_t length = random() % 300;
    const unsigned thickness = 2 + random() % 60;  // one separator in so many bytes
    while (line.size() < length) {
      line.push_back(random() % thickness == 0 ? (random() % 2 ? ',' : '\t')
                                               : others[random() % sizeof others]);
    }
    ASSERT_TRUE(ParseRecord(layout, line, sequence));
    int date_format = 0;
    ASSERT_EQ(Slots(layout), SplitOnSeparators(line, sequence, date_format))
        << round << " " << sequence;
    ASSERT_EQ(layout.date_format, date_format) << round;
    // Every slot past the used ones must have a zero code and empty text.
    for (std::size_t k = Slots(layout).size(); k < kMaxFields; ++k) {
      ASSERT_EQ(layout.field_codes[k], 0) << round;
      ASSERT_TRUE(layout.field_texts[k].empty()) << round;
    }
  }
}

TEST(RecordCodecTest, JoinsSlotsWithTheSeparator) {
  const SequenceLayout layout = Parse("03/01/95,1200,45.5,44.25,45", "D0VHLC");
  EXPECT_EQ(Join(layout, '\t'), "03/01/95\t1200\t45.5\t44.25\t45");
  EXPECT_EQ(Join(layout), "03/01/95,1200,45.5,44.25,45");
  // An empty layout joins to an empty string, replacing 'stale'.
  EXPECT_EQ(Join(Parse("", "D0VHLC")), "");
}

TEST(RecordCodecTest, GetsAndSetsTheFirstSlotOfACode) {
  SequenceLayout layout = Parse("03/01/95,1200,45.5,44.25,45", "D0VHLC");
  std::string text;
  EXPECT_TRUE(GetFieldText(layout, kHighField, text));
  EXPECT_EQ(text, "45.5");
  // A code the layout lacks gives false and leaves "0" in text.
  EXPECT_FALSE(GetFieldText(layout, kOpenInterestField, text));
  EXPECT_EQ(text, "0");
  EXPECT_FALSE(GetFieldText(layout, kNoField, text));
  // A text longer than a field holds is refused, never cut.
  std::string before = Join(layout);
  EXPECT_FALSE(SetFieldText(layout, kCloseField, "45 1/2 and a long tail"));
  EXPECT_EQ(Join(layout), before);
  EXPECT_TRUE(SetFieldText(layout, kCloseField, "12345 15/16"));
  EXPECT_EQ(FieldTextOf(layout, kCloseField), "12345 15/16");
  before = Join(layout);
  // Open is not in D0VHLC, so setting it is refused rather than adding a slot, and the line stays
  // as it was.
  EXPECT_FALSE(SetFieldText(layout, kOpenField, "1"));
  EXPECT_EQ(Join(layout), before);

  SequenceLayout twice = Parse("1,2,3", "DVV");
  // With two V slots only the first changes: '1,9,3'.
  EXPECT_TRUE(SetFieldText(twice, kVolumeField, "9"));
  EXPECT_EQ(Join(twice), "1,9,3");
}

struct ResequenceCase {
  const char* line;
  const char* from;
  const char* to;
  const char* expected;
};

TEST(RecordCodecTest, ResequencesFieldsAndDates) {
  // Fields the target names but the source lacks are written as 0, as the O in D3VOHLC shows, and
  // fields it omits are dropped; the date is rewritten in the target's format, 03/01/95 becoming
  // 950301 under 3, 34759 under 9 and 010395 under W5.
  const ResequenceCase cases[] = {
      {"03/01/95,1200,45.5,44.25,45", "D0VHLC", "D3VOHLC", "950301,1200,0,45.5,44.25,45"},
      {"03/01/95,1200,45.5,44.25,45", "D0VHLC", "D9VHLC", "34759,1200,45.5,44.25,45"},
      {"03/01/95,1200,45.5,44.25,45", "D0VHLC", "W5C", "010395,45"},
      {"950301,1,2,3,4,5,6", "D3VOHLCI", "D0VOHLCI", "03/01/95,1,2,3,4,5,6"},
      {"950301,1,2,3,4,5,6", "D3VOHLCI", "ICLHOVD2", "6,5,4,3,2,1,95/03/01"},
      {"34759,1,2", "D9VC", "D4VC", "01/03/95,1,2"},
      {"1200,45", "VC", "D3VC", "000000,1200,45"},  // no date: "0" read under '0'
      {"03/01/95,1", "D0V", "", ""},
  };
  for (const ResequenceCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + c.from + " -> " + c.to);
    SequenceLayout layout = Parse(c.line, c.from);
    EXPECT_TRUE(ResequenceRecord(layout, c.to).ok());
    EXPECT_EQ(Join(layout), c.expected);
  }
}

TEST(RecordCodecTest, ADateTheNewFormatCannotHoldLeavesTheLayoutAlone) {
  const ResequenceCase cases[] = {
      {"01/03/00,1200,45", "D0VC", "D9VOC", nullptr},
      {"03/15/1850,1200,45", "D0VC", "D1VC", nullptr},
      {"03/15/1993,1200,45", "D0VC", "D1VC", "031593,1200,45"},
      {"10000,1200,45", "D9VC", "D0VC", "05/18/1927,1200,45"},
  };
  for (const ResequenceCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " " + c.from + " -> " + c.to);
    SequenceLayout layout = Parse(c.line, c.from);
    const Status status = ResequenceRecord(layout, c.to);
    EXPECT_EQ(status.ok(), c.expected != nullptr) << status.text();
    EXPECT_EQ(Join(layout), c.expected ? c.expected : c.line);
  }
}

TEST(RecordCodecTest, BadInputStaysInsideTheLayout) {
  // NULs and binary bytes are ordinary characters to the codec.
  const std::string binary("\0\xff\x80,\x01\x02\0,abc", 11);
  SequenceLayout layout = Parse(binary, "DVC");
  // The date slot keeps its NUL, so it is compared as a sized string_view.
  EXPECT_EQ(FieldTextOf(layout, kDateField), std::string_view("\0\xff\x80", 3));
  EXPECT_EQ(FieldTextOf(layout, kCloseField), "abc");
  // Past 255 characters nothing is read: the tokens there are gone.
  const std::string long_line = std::string(254, 'x') + ",1,2";
  // 254 x's and a comma fill the 255 bytes read, so only the date token remains, cut to 11
  // characters.
  layout = Parse(long_line, "DVC");
  EXPECT_EQ(Slots(layout).size(), 1u);
  EXPECT_EQ(FieldTextOf(layout, kDateField), "xxxxxxxxxxx");
  const std::string edge = std::string(253, 'x') + ",1,2";
  // With 253 x's the ',1' still fits within 255 bytes, and only the ',2' is lost.
  EXPECT_EQ(Join(Parse(edge, "DVC")), "xxxxxxxxxxx,1");
  SequenceLayout resequenced = Parse(binary, "DVC");
  // A twelve-letter target with a binary date still resequences, and its slots stop at seven.
  EXPECT_TRUE(ResequenceRecord(resequenced, "D9VOHLCIVVVV").ok());
  EXPECT_EQ(Slots(resequenced).size(), 7u);
}

TEST(RecordCodecTest, TheDateLimitHoldsEveryWrittenDate) {
  // Windows size date columns by this limit: a written date longer than it,
  // or with a character it does not name, would run into the next column.
  const FieldValueLimit limit = FieldValueLimitOf(kDateField);
  std::size_t longest = 0;
  // Each date code is tried on days at both ends of the range and on a two-digit year.
  for (const char code : {'0', '1', '2', '3', '4', '5', '9'}) {
    for (const DateRecord day : {DateRecord{1995, 3, 1}, DateRecord{2068, 12, 31},
                                 DateRecord{95, 12, 31}, DateRecord{1999, 12, 31}}) {
      const std::string text = FormatDate(day, code);
      SCOPED_TRACE(text);
      EXPECT_LE(text.size(), limit.longest);
      for (const char c : text) {
        EXPECT_TRUE((c >= '0' && c <= '9') || limit.marks.find(c) != std::string_view::npos);
      }
      longest = std::max(longest, text.size());
    }
  }
  // At least one written date must reach the limit exactly, so the limit is no wider than a date
  // needs.
  EXPECT_EQ(longest, limit.longest);
}

}  // namespace
}  // namespace pellanor
