// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/util/messages.h"

#include <gtest/gtest.h>

#include "core/util/string_table.h"
#include "pellanor_test/scripted_messages.h"

namespace pellanor {
namespace {

// Each case pairs a format and its arguments with the expected text. Placeholders with no argument
// become an empty string for %s and 0 for %d, which is why two spaces appear in "missing  and 0".
// An unknown conversion such as %q is copied as it stands and its argument goes unused, and a lone
// trailing % is kept.
TEST(ComposeMessage, FillsPlaceholdersInOrder) {
  const struct {
    std::string format;
    std::vector<MessageArg> args;
    std::string out;
  } cases[] = {
      {"Can't open the file '%s'",
       {std::string("C:\\DATA\\IBM.CSV")},
       "Can't open the file 'C:\\DATA\\IBM.CSV'"},
      {"%d of %d Records", {3LL, 10LL}, "3 of 10 Records"},
      {"%s and %d", {std::string("a"), 7LL}, "a and 7"},
      {"[TX%04X]", {0x1fLL}, "[TX001F]"},
      {"%5d|%-3s|", {42LL, std::string("x")}, "   42|x  |"},
      {"%lu", {4294967295LL}, "4294967295"},
      {"100%%", {}, "100%"},
      {"missing %s and %d", {}, "missing  and 0"},
      {"odd %q stays", {std::string("unused")}, "odd %q stays"},
      {"trailing %", {}, "trailing %"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComposeMessage(c.format, c.args), c.out) << "format: " << c.format;
  }
}

TEST(ComposeMessage, CutsAt159AndNeverOverruns) {
  const std::string long_name(400, 'N');
  const std::string text = ComposeMessage("Can't open the file '%s'", {long_name});
  // The 400-character name overflows the limit, so the text is cut to exactly kLongestMessage
  // bytes while the 21 characters of the fixed prefix come through whole.
  EXPECT_EQ(text.size(), kLongestMessage);
  EXPECT_EQ(text.substr(0, 21), "Can't open the file '");

  // A huge width cannot blow the text up either.
  EXPECT_LE(ComposeMessage("%99999999999d", {1LL}).size(), kLongestMessage);

  // The cut backs off rather than split a UTF-8 character.
  const std::string accented = ComposeMessage("%s", {std::string(158, 'a') + "\xC3\xA9"});
  // 158 ASCII bytes plus the two-byte é make 160 bytes. The cut would fall inside the é, so the
  // whole character is dropped and the text ends after the 158 'a's.
  EXPECT_EQ(accented, std::string(158, 'a'));

  // The format itself is taken up to 127 characters.
  const std::string format(200, 'F');
  // The 200-character format has no placeholders, so the output is the format itself, cut at
  // kLongestMessageFormat rather than at the longer message limit.
  EXPECT_EQ(ComposeMessage(format, {}).size(), kLongestMessageFormat);
}

// ScriptedMessages records every box it is asked to show and returns the answer scripted
// beforehand. ShowMessage fills the id's string-table text with the arguments, titles the box with
// the program's name and passes the answer back.
TEST(ShowMessage, ShowsTheStringTableTextUnderTheProgramTitle) {
  test::ScriptedMessages messages;
  messages.Answer(MessageAnswer::kYes);
  EXPECT_EQ(ShowMessage(messages, kYesNoBox, MessageId::kCannotOpenFile,
                        {std::string("C:\\DATA\\IBM.CSV")}),
            MessageAnswer::kYes);
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_EQ(messages.shown()[0].text, "Can't open the file 'C:\\DATA\\IBM.CSV'");
  EXPECT_EQ(messages.shown()[0].title, "Pellanor");
  EXPECT_EQ(messages.shown()[0].box, kYesNoBox);
}

TEST(StringTable, HoldsTheNumberedTextsWithinTheirLimit) {
  EXPECT_EQ(StringTableText(MessageId::kCannotCreateFile), "Can't create the file '%s'");
  EXPECT_EQ(StringTableText(MessageId::kVerifyComplete), "Data verification procedure complete.");
  EXPECT_EQ(StringTableText(TextId::kBaud2400), "2400");
  // Numbers that have no text, and negative ones, give an empty string rather than failing.
  EXPECT_TRUE(StringTableText(2).empty());
  EXPECT_TRUE(StringTableText(-1).empty());
  // No entry in the first 5000 numbers is longer than a format may be, so ComposeMessage never has
  // to cut a table text.
  for (int number = 0; number < 5000; ++number) {
    EXPECT_LE(StringTableText(number).size(), kLongestMessageFormat) << number;
  }
  // These raw numbers must have texts even though no MessageId names them here.
  for (int number : {20, 41, 48, 61, 65, 69, 70, 72}) {
    EXPECT_FALSE(StringTableText(number).empty()) << number;
  }
  for (MessageId id : {MessageId::kCannotOpenFile,
                       MessageId::kCannotCreateFile,
                       MessageId::kSaveChangedFile,
                       MessageId::kSaveNewData,
                       MessageId::kSymbolAlreadyListed,
                       MessageId::kSymbolNameNeeded,
                       MessageId::kSymbolFileNameNeeded,
                       MessageId::kFieldsIncomplete,
                       MessageId::kSaveEnteredData,
                       MessageId::kVerifyConverted,
                       MessageId::kCannotPrint,
                       MessageId::kVerifyComplete,
                       MessageId::kEmptyField,
                       MessageId::kNoDateOrClose,
                       MessageId::kBadDate,
                       MessageId::kDateOutOfOrder,
                       MessageId::kOpenOutsideHighLow,
                       MessageId::kHighTooLow,
                       MessageId::kLowTooHighOrZero,
                       MessageId::kZeroClose,
                       MessageId::kMissingHighLow}) {
    EXPECT_FALSE(StringTableText(id).empty()) << static_cast<int>(id);
  }
}

}  // namespace
}  // namespace pellanor
