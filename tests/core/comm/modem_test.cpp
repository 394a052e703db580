// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/modem.h"

#include <gtest/gtest.h>

#include <fstream>

#include "comm_fakes.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

class Display : public TextSink {
 public:
  void DisplayText(std::string_view) override {}
};

class ModemTest : public ::testing::Test {
 protected:
  void SetUp() override { device_.Open(1, 8192, 8192); }
  void Settings(const std::string& text) { std::ofstream(settings_.path()) << text; }
  // Sends the string to its end, passing each pause it asks for on the clock.
  void SendAll(ModemString text) {
    for (std::int64_t pause; (pause = text.SendOn(port_)) > 0;) clock_.Wait(pause);
    EXPECT_TRUE(text.done());
    EXPECT_EQ(text.SendOn(port_), 0);  // a string through sends nothing more
  }

  test::TempDir dir_;
  SettingsFile settings_{dir_.File("p.INI")};
  std::string transcript_;
  test::FakeSerialDevice device_{&transcript_};
  test::FakeClock clock_{&transcript_};
  Display display_;
  SerialPort port_{device_, clock_, display_};
  test::ScriptedMessages messages_;
};

TEST_F(ModemTest, StringsGoOutWithCarriageReturnAndTheirPause) {
  struct Case {
    const char* settings;
    ModemString (*string)(const SettingsFile&);
    std::string transcript;
  };
  const Case cases[] = {
      {"", ModemInitString, "\r<1025>"},
      {"[Modem]\nInit=ATZ^M~AT&F\n", ModemInitString, "ATZ\r<1025>AT&F\r<1025>"},
      {"[Modem]\nDisconnect=ATH0\n", ModemDisconnectString, "ATH0\r<2050>"},
      {"", ModemHangUpString, "+++<1025><1025>ATH\r<1025>"},
      {"[Modem]\nHangUp=\n", ModemHangUpString, "\r<1025>"},
      {"[Modem]\nHangUp=ATH1\n", ModemHangUpString, "ATH1\r<1025>"},
      {"[Modem]\nHangUp=~~\n", ModemHangUpString, "<1025><1025>\r<1025>"},
  };
  for (const Case& c : cases) {
    Settings(c.settings);
    transcript_.clear();
    SendAll(c.string(settings_));
    EXPECT_EQ(transcript_, c.transcript) << c.settings;
  }
}

// A string returns at each pause: what it sent so far is out, the rest waits.
TEST_F(ModemTest, StringStopsAtEachPause) {
  ModemString text("+++~~ATH", 1);
  EXPECT_EQ(text.SendOn(port_), 1025);
  EXPECT_EQ(device_.sent, "+++");
  EXPECT_EQ(text.SendOn(port_), 1025);
  EXPECT_EQ(device_.sent, "+++");
  EXPECT_EQ(text.SendOn(port_), 1025);  // the closing pause
  EXPECT_EQ(device_.sent, "+++ATH\r");
  EXPECT_FALSE(text.done());
  EXPECT_EQ(text.SendOn(port_), 0);
  EXPECT_TRUE(text.done());
  EXPECT_EQ(clock_.elapsed(), 0);  // nothing waited on the clock
  EXPECT_TRUE(ModemString().done());
}

TEST_F(ModemTest, LongModemStringsAreCutToTheirReaders) {
  Settings("[Modem]\nInit=" + std::string(200, 'I') + "\nDisconnect=" + std::string(200, 'D') +
           "\n");
  SendAll(ModemInitString(settings_));
  EXPECT_EQ(device_.sent, std::string(127, 'I') + "\r");
  device_.sent.clear();
  SendAll(ModemDisconnectString(settings_));
  EXPECT_EQ(device_.sent, std::string(95, 'D') + "\r");
}

TEST_F(ModemTest, PresenceCheckHonoursOverrideAndRetries) {
  Settings("[Communications]\nOverride=1\n");
  EXPECT_TRUE(CheckModemPresent(device_, settings_, messages_));
  EXPECT_TRUE(messages_.shown().empty());

  // An override that is not a number does not count; Cancel gives up.
  Settings("[Communications]\nOverride=yes\n");
  messages_.Answer(MessageAnswer::kCancel);
  EXPECT_FALSE(CheckModemPresent(device_, settings_, messages_));
  ASSERT_EQ(messages_.shown().size(), 1u);
  EXPECT_EQ(messages_.shown()[0].text, kNoModemText);
  EXPECT_EQ(messages_.shown()[0].title, "Pellanor");
  EXPECT_EQ(messages_.shown()[0].box.buttons, MessageButtons::kRetryCancel);

  // Retry succeeds as soon as any status bit shows up, even a change bit.
  test::ScriptedMessages retry;
  retry.Answer(MessageAnswer::kRetry);
  retry.Answer(MessageAnswer::kRetry);
  int asked = 0;
  class Counting : public MessageService {
   public:
    Counting(test::FakeSerialDevice& d, int& n) : d_(d), n_(n) {}
    MessageAnswer Show(BoxType, std::string_view, std::string_view) override {
      if (++n_ == 2) d_.modem_status = 0x02;
      return MessageAnswer::kRetry;
    }
    test::FakeSerialDevice& d_;
    int& n_;
  } counting(device_, asked);
  EXPECT_TRUE(CheckModemPresent(device_, settings_, counting));
  EXPECT_EQ(asked, 2);

  device_.modem_status = kStatusCarrier;
  EXPECT_TRUE(CheckModemPresent(device_, settings_, messages_));
}

}  // namespace
}  // namespace pellanor
