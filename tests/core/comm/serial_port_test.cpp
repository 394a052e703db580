// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/serial_port.h"

#include <gtest/gtest.h>

#include "comm_fakes.h"
#include "core/util/text.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

// Gathers every byte the port displays into one string, so tests can compare the whole display at
// once.
class Display : public TextSink {
 public:
  void DisplayText(std::string_view bytes) override { shown.append(bytes); }
  std::string shown;
};

// Members are built in declaration order, so transcript_ precedes the fakes that take its address,
// port_ follows the device, clock and display it is given, and capture_ follows dir_ whose path it
// uses.
class SerialPortTest : public ::testing::Test {
 protected:
  std::string transcript_;
  test::FakeSerialDevice device_{&transcript_};
  test::FakeClock clock_{&transcript_};
  Display display_;
  SerialPort port_{device_, clock_, display_};
  test::TempDir dir_;
  Capture capture_{dir_.path().string()};
};

TEST(CaretTest, ExpandsCaretNotation) {
  struct Case {
    std::string text, expanded;
  };
  const Case cases[] = {
      {"ATZ^M", std::string("ATZ\r")},
      {"^J^[x", std::string("\n\x1bx")},
      {"^^", std::string(1, '\x1e')},
      {"^m", "-"},
      {"a^", "a^"},  // a caret at the very end is kept
      {"^^^", std::string("\x1e^")},
      {"no carets", "no carets"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandCarets(c.text), c.expanded) << c.text;
}

// Each tilde is a pause and sends nothing, but a tilde right after a caret is taken by that caret
// as its letter.
TEST(CaretTest, BytesSentDropThePausesAfterTheCarets) {
  struct Case {
    std::string text, sent;
  };
  const Case cases[] = {
      {"Ab~cd12", "Abcd12"}, {"Ab^cd12", "Ab#d12"}, {"~~", ""},
      {"^~x", ">x"},  // the caret takes the tilde: no pause
      {"a~^Mb", "a\rb"},     {"plain", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(BytesSentFor(c.text), c.sent) << c.text;
}

TEST(LeadingIntegerTest, ReadsLikeAtoi) {
  EXPECT_EQ(LeadingInteger("5"), 5);
  EXPECT_EQ(LeadingInteger("  -12abc"), -12);
  EXPECT_EQ(LeadingInteger("+7"), 7);
  EXPECT_EQ(LeadingInteger("x1"), 0);
  EXPECT_EQ(LeadingInteger(""), 0);
  // The digits overflow any integer, yet the result stays positive instead of wrapping.
  EXPECT_GT(LeadingInteger("999999999999999999999999"), 0);  // saturates, no overflow
}

// Tab and 0x7f stay, while bell, NUL, escape and bytes above 0x7f are dropped; each line feed is
// written as CR LF, and an input CR LF still gives just one.
TEST(CaptureFilterTest, KeepsPrintableTabAndLineFeedAsCrLf) {
  EXPECT_EQ(CaptureFilter(std::string("AB\r\nC\aD", 7)), "AB\r\nCD");
  EXPECT_EQ(CaptureFilter(std::string("\t\x7f\xe9\xff\x00\x1b[0m", 9)), "\t\x7f[0m");
  EXPECT_EQ(CaptureFilter(std::string(3, '\n')), "\r\n\r\n\r\n");
}

TEST_F(SerialPortTest, RefusedByteShowsTheTransmitFlags) {
  // The port only displays the transmit-flag tag; the device records no bytes.
  device_.Open(1, 8192, 8192);
  device_.accept_writes = false;
  EXPECT_EQ(port_.WriteByte('A'), kErrorTransmitFull);
  EXPECT_EQ(display_.shown, "[TX0100]");
  EXPECT_EQ(device_.sent, "");
}

TEST_F(SerialPortTest, ReadChunkCapturesFilteredBytesInOneGoAndShowsReceiveErrors) {
  device_.Open(1, 8192, 8192);
  ASSERT_TRUE(capture_.OnWithPath(dir_.File("cap.txt"), false).ok());
  // 108 bytes arrive: the first read returns 80, the next returns the other 28, and a third
  // returns 0 once the device is empty.
  device_.Arrive(std::string("AB\r\nC\aD\xe9", 8));
  device_.Arrive(std::string(100, 'x'));
  char buffer[kChunkSize];
  EXPECT_EQ(port_.ReadChunk(buffer, kChunkSize, capture_), 80);
  EXPECT_EQ(std::string(buffer, 8), std::string("AB\r\nC\aD\xe9", 8));
  // Each read with error flags adds one bracketed receive tag, in the order the flags are listed.
  device_.error_flags = {kErrorOverrun | kErrorFraming, kErrorParity};
  EXPECT_EQ(port_.ReadChunk(buffer, kChunkSize, capture_), 28);
  EXPECT_EQ(port_.ReadChunk(buffer, kChunkSize, capture_), 0);
  EXPECT_EQ(display_.shown, "[RX000A][RX0004]");
  ASSERT_TRUE(capture_.Off().ok());
  std::string captured;
  ASSERT_TRUE(test::ReadFileInto(dir_.File("cap.txt"), captured));
  // The buffer keeps the raw bytes, but the capture file gets them filtered.
  EXPECT_EQ(captured, "AB\r\nCD" + std::string(100, 'x'));
}

TEST_F(SerialPortTest, OpenFailureNamesItsReason) {
  struct Case {
    int code;
    std::string text;
  };
  const Case cases[] = {
      {kOpenInvalidPort,
       "Unable to open COM port!\n\nSelected COM port is invalid or not supported!"},
      {kOpenInUse, "Unable to open COM port!\n\nSelected COM port is in use by another device!"},
      {kOpenNoPermission,
       "Unable to open COM port!\n\nYou have no permission to use the selected COM port!"},
      {-12, "Unable to open COM port!\n\nUnsupported baud rate!"},
      {-3, "Unable to open COM port!\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenFailureText(c.code, ""), c.text);
  EXPECT_EQ(OpenFailureText(-3, "/dev/ttyS9: no such device"),
            "Unable to open COM port!\n\n/dev/ttyS9: no such device");

  test::ScriptedMessages messages;
  device_.open_result = {kOpenInUse, "/dev/ttyS0 is locked"};
  EXPECT_FALSE(port_.Open(SerialSettings{}, messages));
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_EQ(messages.shown()[0].title, "Pellanor");
  EXPECT_EQ(messages.shown()[0].box, kErrorBox);
  // A known reason and the device's own detail are both shown, separated by a blank line.
  EXPECT_EQ(messages.shown()[0].text,
            "Unable to open COM port!\n\nSelected COM port is in use by another device!\n\n"
            "/dev/ttyS0 is locked");
  EXPECT_FALSE(device_.IsOpen());
  // Default settings open port 1 with 8192-byte buffers.
  EXPECT_EQ(device_.calls.front(), "Open 1 8192 8192");
}

TEST_F(SerialPortTest, DelayCountsSecondsOf1025Milliseconds) {
  // Each second waits 1025 ms, so 3 seconds is 3075 ms and 40 is 41000 ms.
  Delay(clock_, 3);
  EXPECT_EQ(clock_.elapsed(), 3075);
  Delay(clock_, 40);
  EXPECT_EQ(clock_.elapsed(), 3075 + 41000);
  Delay(clock_, 0);
  // Zero and negative counts wait nothing.
  Delay(clock_, -5);
  EXPECT_EQ(clock_.elapsed(), 44075);
  test::FakeClock big;
  Delay(big, 3000000);  // no 32-bit wrap into a negative wait
  // 3000000 seconds is 3075000000 ms, which exceeds the 32-bit signed range.
  EXPECT_EQ(big.elapsed(), 3075000000LL);
}

}  // namespace
}  // namespace pellanor
