// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/config/serial_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/util/string_table.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

TEST(SerialSettingsTest, DefaultsReadAndWriteAsTheStandardText) {
  // Ten comma-separated numbers. The empty string and the standard text both read as the defaults.
  EXPECT_EQ(FormatSerialSettings(SerialSettings{}), "1,0,0,0,1,7,4,2,0,-236");
  EXPECT_EQ(ParseSerialSettings(""), SerialSettings{});
  EXPECT_EQ(ParseSerialSettings("1,0,0,0,1,7,4,2,0,-236"), SerialSettings{});
}

TEST(SerialSettingsTest, ReadsEveryFieldAndWritesItBackIdentically) {
  // Field order, from the checks below: port, an unchecked field, local echo, new line, autowrap,
  // data bits, flow, parity, stop bits, baud code.
  const SerialSettings s = ParseSerialSettings("2,0,1,1,0,8,3,0,2,-234");
  EXPECT_EQ(s.port, 2);
  EXPECT_EQ(s.local_echo, 1);
  EXPECT_EQ(s.new_line, 1);
  EXPECT_EQ(s.autowrap, 0);
  EXPECT_EQ(s.data_bits, 8);
  EXPECT_EQ(s.flow, kFlowDtrDsr | kFlowRtsCts);
  EXPECT_EQ(s.parity, kParityNone);
  EXPECT_EQ(s.stop_bits, kStopBits2);
  EXPECT_EQ(s.baud, kBaud9600);
  EXPECT_EQ(FormatSerialSettings(s), "2,0,1,1,0,8,3,0,2,-234");
}

// Once a field cannot be read, it and every field after it become 0 rather than their defaults.
TEST(SerialSettingsTest, ReadingStopsAtTheFirstUnreadableNumber) {
  struct Case {
    const char* text;
    const char* written;
  };
  // Worked examples of low bits: 257 gives 1, 70000 gives 4464 (70000 − 65536), 263 gives 7, and
  // 65300 gives −236 as a 16-bit value. A number too large to read gives −1, and "9.5" stops at
  // the dot after the 9.
  const Case cases[] = {
      {"1,0,0", "1,0,0,0,0,0,0,0,0,0"},
      {"3,x,1,1,1,8,0,0,0,-236", "3,0,0,0,0,0,0,0,0,0"},
      {"abc", "0,0,0,0,0,0,0,0,0,0"},
      {"1,,0,0,1,7,4,2,0,-236", "1,0,0,0,0,0,0,0,0,0"},
      {"1 ,0,0,0,1,7,4,2,0,-236", "1,0,0,0,0,0,0,0,0,0"},         // the comma must follow at once
      {" 1, 0,0,0,1,7,4,2,0,-236", "1,0,0,0,1,7,4,2,0,-236"},     // blanks before a number are fine
      {"1,0,0,0,1,7,4,2,0,-236,99,1", "1,0,0,0,1,7,4,2,0,-236"},  // extra fields are ignored
      {"257,70000,0,0,1,263,4,2,0,65300", "1,4464,0,0,1,7,4,2,0,-236"},  // low bits kept
      {"1,0,0,0,1,7,4,2,0,99999999999999999999999", "1,0,0,0,1,7,4,2,0,-1"},
      {"9.5,1", "9,0,0,0,0,0,0,0,0,0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSerialSettings(ParseSerialSettings(c.text)), c.written) << c.text;
  }
}

TEST(SerialSettingsTest, ListsCarryTheirCodesInTheirOrder) {
  ASSERT_EQ(BaudItems().size(), 13u);
  EXPECT_EQ(StringTableText(BaudItems()[7].text), "14.4k");
  // Codes are kept unsigned; casting to int16 shows the negative value that the text form uses.
  EXPECT_EQ(static_cast<std::int16_t>(BaudItems()[7].code), -233);
  EXPECT_EQ(static_cast<std::int16_t>(BaudItems()[12].code), -217);
  EXPECT_EQ(BaudRate(0xFF1B), 38400);
  // A code that is not in the baud list has no rate.
  EXPECT_EQ(BaudRate(0x1234), std::nullopt);
  // Even is listed before Odd but stores the higher code.
  EXPECT_EQ(StringTableText(ParityItems()[1].text), "Even");
  EXPECT_EQ(ParityItems()[1].code, kParityEven);
  EXPECT_EQ(ParityItems()[2].code, kParityOdd);
  EXPECT_EQ(StringTableText(StopBitsItems()[1].text), "1.5");
  EXPECT_EQ(PortName(3), "COM3");
}

TEST(SerialSettingsTest, MissingOrEmptyKeyGivesTheDefaults) {
  test::TempDir dir;
  SettingsFile file(dir.File("p.INI"));
  // The file does not exist yet, which gives the defaults.
  EXPECT_EQ(LoadSerialSettings(file, settings::kTerminalSerial), SerialSettings{});
  // The section exists but its key is empty, which must also give the defaults.
  std::ofstream(file.path()) << "[Communications]\nStandard=\n";
  EXPECT_EQ(LoadSerialSettings(file, settings::kTerminalSerial), SerialSettings{});
  SerialSettings changed;
  changed.baud = kBaud14400;
  ASSERT_TRUE(SaveSerialSettings(file, settings::kTerminalSerial, changed).ok());
  // Saving writes the same text that FormatSerialSettings gives, and loading it back gives an
  // equal value.
  EXPECT_EQ(file.ReadSetting(settings::kTerminalSerial), "1,0,0,0,1,7,4,2,0,-233");
  EXPECT_EQ(LoadSerialSettings(file, settings::kTerminalSerial), changed);
}

}  // namespace
}  // namespace pellanor
