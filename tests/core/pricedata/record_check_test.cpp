// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/record_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/pricedata/data_sequence.h"

namespace pellanor {
namespace {

using ::testing::HasSubstr;

// Tests the checks a record must pass before it is stored or kept: CheckSequenceNamesDate wants an
// upper-case date letter somewhere in the sequence, CheckFieldText bounds each field's length and
// refuses the characters a record line would split on, CheckStoredDate takes only dates a date
// code writes and reads back as they stand, and CheckRecordReads runs a whole line under a
// sequence. Each returns a Status whose text names the field and quotes its text. Control bytes
// appear in caret form and other bytes as hex escapes, as the expected texts show, so a refusal
// stays printable.
TEST(CheckSequenceNamesDate, WantsAnUpperCaseDateLetter) {
  for (const char* sequence : {"D0VHLC", "VOHLCW", "M9C", "Q", "Y3VC", "xxD"}) {
    EXPECT_TRUE(CheckSequenceNamesDate(sequence).ok()) << sequence;
  }
  for (const char* sequence : {"", "VOHLC", "d0vhlc", "0VHLC", "wmqy"}) {
    EXPECT_FALSE(CheckSequenceNamesDate(sequence).ok()) << sequence;
  }
  // A carriage return and an escape come back as ^M and ^[ inside the quotes.
  const Status status = CheckSequenceNamesDate("VHLC\r\x1b");
  EXPECT_THAT(status.text(), HasSubstr("'VHLC^M^['"));
}

TEST(CheckFieldText, RefusesWhatIsLongerThanTheFieldHolds) {
  const struct {
    int field;
    std::string text;
    bool ok;
  } cases[] = {
      {kDateField, "03/01/1995", true},    {kDateField, "03/01/19951", false},
      {kVolumeField, "12345678901", true}, {kVolumeField, "123456789012", false},
      {kOpenField, "12345 15/16", true},   {kHighField, "123456789012", false},
      {kLowField, "1438.359985", true},    {kCloseField, "12345678:31", true},
      {kOpenInterestField, "", true},      {kOpenInterestField, "999999999999", false},
      {kNoField, "anything at all", true},
  };
  for (const auto& c : cases) {
    // A date holds 10 characters and every other field 11, so 12 digits fail anywhere; kNoField
    // takes any length.
    EXPECT_EQ(CheckFieldText(c.field, c.text).ok(), c.ok) << c.field << " " << c.text;
  }
  EXPECT_EQ(CheckFieldText(kHighField, "123456789012").text(),
            "High '123456789012' is longer than the 11 characters a high can hold");
  // The byte 0x7f shows as ^? and 0x80 as a hex escape, and both still count towards the length.
  EXPECT_EQ(CheckFieldText(kOpenInterestField, "1234567890\x7f\x80").text(),
            "OpenInt '1234567890^?\\x80' is longer than the 11 characters an open interest can "
            "hold");
  EXPECT_THAT(CheckFieldText(kDateField, "12/31/19995").text(),
              HasSubstr("the 10 characters a date can hold"));
}

// A typed close of 45,5 was stored, and read back from the saved file as a
// close of 45 and a field 5 after it.
TEST(CheckFieldText, RefusesWhatARecordLineCannotKeepInAField) {
  for (const char* text : {"45,5", "4\t5", "\"45\"", "45\r", "4\n5"}) {
    // Commas, tabs, double quotes and line ends would split or end the field when the record is
    // read back, so each must be refused with the field named.
    const Status status = CheckFieldText(kCloseField, text);
    EXPECT_FALSE(status.ok()) << text;
    EXPECT_THAT(status.text(), HasSubstr("Close '")) << text;
  }
  // Spaces and slashes in a whole-plus-fraction price, and dashes in a date, are not separators
  // and pass.
  EXPECT_TRUE(CheckFieldText(kCloseField, "12345 15/16").ok());
  EXPECT_TRUE(CheckFieldText(kDateField, "01-02-95").ok());
}

TEST(CheckStoredDate, TakesOnlyDatesTheLayoutHoldsAsWritten) {
  // Under '0' a year has two digits or four between 1900 and 2099; '2' and '4' reorder the parts,
  // '1', '3' and '5' take six digits with no marks, and under '9' only the numbers 61 through
  // 36525 pass, with no padding or trailing text.
  const struct {
    const char* text;
    char code;
    bool ok;
  } cases[] = {
      {"12/30/99", '0', true},     {"1/2/99", '0', true},      {"01.02.99", '0', true},
      {"01-02-2069", '0', true},   {"12/31/1900", '0', true},  {"12/31/2099", '0', true},
      {"12/31/19995", '0', false},                             // five-digit year
      {"12/31/99999", '0', false}, {"123/01/99", '0', false},  // three-digit month
      {"12/31/999", '0', false},                               // three-digit year
      {"12/31/1899", '0', false},  {"12/31/2100", '0', false}, {"13/01/99", '0', false},
      {"12/32/99", '0', false},    {"00/10/99", '0', false},   {"12/30/99x", '0', false},
      {" 12/30/99", '0', false},   {"12/30", '0', false},      {"", '0', false},
      {"99/12/30", '2', true},     {"2069/01/02", '2', true},  {"99/13/30", '2', false},
      {"30/12/99", '4', true},     {"12/30/99", '4', false},   {"123099", '1', true},
      {"1230999", '1', false},  // a year typed in full would be dropped on reading
      {"12309", '1', false},       {"12a099", '1', false},     {"991230", '3', true},
      {"991330", '3', false},      {"301299", '5', true},      {"61", '9', true},
      {"36525", '9', true},        {"60", '9', false},         {"36526", '9', false},
      {"36525x", '9', false},      {"0000061", '9', false},
  };
  for (const auto& c : cases) {
    // Only ok() is compared per case; the one wording check follows.
    EXPECT_EQ(CheckStoredDate(c.text, c.code).ok(), c.ok) << c.text << " under " << c.code;
  }
  EXPECT_THAT(CheckStoredDate("12/31/19995", '0').text(),
              HasSubstr("Date '12/31/19995' does not read as a date in the mm/dd/yy date format"));
}

TEST(CheckRecordReads, RefusesRecordsThatWouldLoseOrShiftAField) {
  // A trailing comma or tabs in place of commas read the same as plain commas; a record one field
  // short names the missing field, and one field over says the extra text would be lost.
  const struct {
    const char* line;
    const char* sequence;
    const char* fault;  // nullptr: reads whole
  } cases[] = {
      {"12/30/99,100,2,3,1,2,5", "D0VOHLCI", nullptr},
      {"12/30/99\t100\t2\t3\t1\t2\t5", "D0VOHLCI", nullptr},
      {"12/30/99,100,2,3,1,2,5,", "D0VOHLCI", nullptr},  // a trailing comma loses nothing
      {"991230,1200,45.5,44.25,45", "D3VHLC", nullptr},
      {"36525,12345678901,12345 15/16,99:31,1438.359985", "D9VHLC", nullptr},
      {"12/31/19995,100,2,3,1,2,5", "D0VOHLCI", "Date '12/31/19995'"},
      {"123/01/99,100,2,3,1,2,5", "D0VOHLCI", "Date '123/01/99'"},
      {"12/30/99,100,,3,1,2,5", "D0VOHLCI", "The Open field is empty"},
      {",12/30/99,100,2,3,1,2", "D0VOHLCI", "The Date field is empty"},
      {"12/30/99,100,2,3,1,2", "D0VOHLCI", "no OpenInt field"},
      {"12/30/99,100,2,3,1,2,5,6", "D0VOHLCI", "'6' after OpenInt would be lost"},
      {"12/30/99,100,2,3,1,2,5,6,7", "D0VOHLCIXYZ", "more fields than the 7"},
      {"12/30/99,123456789012,2,3,1,2,5", "D0VOHLCI", "Volume '123456789012' is longer"},
      {"12/30/99,100,2,3,1438.3599851,2,5", "D0VOHLCI", "Low '1438.3599851' is longer"},
      {"", "D0VHLC", "The Date field is empty"},
  };
  for (const auto& c : cases) {
    const Status status = CheckRecordReads(c.line, c.sequence);
    // A null fault means the line must read whole; otherwise only the refusal text is matched.
    if (c.fault == nullptr) {
      EXPECT_TRUE(status.ok()) << c.line << ": " << status.text();
    } else {
      EXPECT_THAT(status.text(), HasSubstr(c.fault)) << c.line;
    }
  }
}

}  // namespace
}  // namespace pellanor
