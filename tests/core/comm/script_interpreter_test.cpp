// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The script language and the terminal's logic, against a fake line, a fake
// clock and a recording window.
#include "core/comm/script_interpreter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "comm_fakes.h"
#include "core/comm/capture_file.h"
#include "core/comm/terminal_session.h"
#include "pellanor_test/fault_file_system.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(settings_.path()) << "[Communications]\nOverride=1\n"; }

  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = dir_.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string FileText(const std::string& path) {
    std::string text;
    test::ReadFileInto(path, text);
    return text;
  }
  // Connects and runs `text` as the automatic script, through its pauses.
  void Run(const std::string& text) {
    session_.Open(SerialSettings{}, Script("run.scr", text));
    ASSERT_TRUE(session_.Connect());
    SleepThroughPauses();
  }
  // The other side sends `bytes`, each string a chunk of its own; the script
  // goes through the pauses they lead to.
  void Receive(std::initializer_list<std::string_view> chunks) {
    for (std::string_view chunk : chunks) {
      device_.Arrive(chunk);
      session_.Receive([] { return false; });
      SleepThroughPauses();
    }
  }
  // The host's part in a pause, as the runner without a window plays it: the
  // time the script or the modem string asked for passes on the clock, then
  // it is resumed.
  void SleepThroughPauses() {
    SleepThroughModemString();
    while (session_.script_paused()) {
      ASSERT_FALSE(host_.resume_requests.empty());
      const std::int64_t asked = host_.resume_requests.back();
      ASSERT_GE(asked, session_.PauseLeft());
      clock_.Wait(asked);
      session_.ResumeScript([] { return false; });
      SleepThroughModemString();
    }
  }
  void SleepThroughModemString() {
    while (session_.modem_busy()) {
      ASSERT_FALSE(host_.modem_requests.empty());
      const std::int64_t asked = host_.modem_requests.back();
      ASSERT_EQ(asked, session_.ModemWaitLeft());
      clock_.Wait(asked);
      session_.ResumeModem([] { return false; });
    }
  }
  std::string SentSinceConnect() const { return device_.sent.substr(1); }  // after Init's CR

  test::TempDir dir_;
  SettingsFile settings_{dir_.File("p.INI")};
  std::string transcript_;
  test::FakeSerialDevice device_{&transcript_};
  test::FakeClock clock_{&transcript_};
  test::FakeTerminalHost host_;
  test::ScriptedMessages messages_;
  SerialSettings terminal_settings_;
  TerminalSession session_{
      device_, clock_, settings_, messages_, host_, dir_.path().string(), terminal_settings_};
  ScriptInterpreter& interpreter_ = session_.interpreter();
};

TEST(ScriptLineTest, SplitsCommandWordAndArgument) {
  struct Case {
    const char* line;
    char command;
    std::string argument;
  };
  const Case cases[] = {
      {"send ATZ^M", 'S', "ATZ\r"},
      {"S ATZ^M", 'S', "ATZ\r"},
      {"  WAIT   Ready:  \r\n", 'W', "Ready:"},
      {"capture n", 'C', "n"},
      {"e", 'E', ""},
      {"SEND\tX", 0, ""},  // a tab does not separate
      {"; SEND X", 0, ""},
      {"   ", 0, ""},
      {"SENDX hi", 0, ""},
      {"X hi", 0, ""},
      {"quit now", 'Q', "now"},
      {"Port 2400,N,8,1", 'R', "2400,N,8,1"},
      {"U ~", 'U', "~"},
  };
  for (const Case& c : cases) {
    const ScriptLine parsed = ParseScriptLine(c.line);
    EXPECT_EQ(parsed.command, c.command) << c.line;
    EXPECT_EQ(parsed.argument, c.argument) << c.line;
  }
}

TEST(ScriptLineTest, PortArgumentTable) {
  struct Case {
    const char* argument;
    std::optional<PortRequest> request;
  };
  const Case cases[] = {
      {"2400,e,7,1", PortRequest{kBaud2400, kParityEven, 7, kStopBits1}},
      {"96,N,8,2", PortRequest{kBaud9600, kParityNone, 8, kStopBits2}},
      {"14,s,5,1", PortRequest{kBaud14400, kParitySpace, 5, kStopBits1}},
      {"2400,N,8,1.5", PortRequest{kBaud2400, kParityNone, 8, kStopBits1}},
      {"19200,M,6,1", PortRequest{kBaud19200, kParityMark, 6, kStopBits1}},
      {"38400,N,8,1", std::nullopt},
      {"2400,N,8,3", std::nullopt},
      {"2400,X,8,1", std::nullopt},
      {"2400,N,9,1", std::nullopt},
      {"2400,N,8", std::nullopt},
      {"2400, N,8,1", std::nullopt},  // %c takes the blank
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePortArgument(c.argument), c.request) << c.argument;
}

TEST_F(ScriptTest, ConnectAndDisconnectStepsRunInOrder) {
  std::ofstream(settings_.path())
      << "[Communications]\nOverride=1\n[Modem]\nInit=ATZ\nDisconnect=ATH\n";
  session_.Open(SerialSettings{}, "");
  EXPECT_EQ(host_.status, "[DISCONNECTED]");
  ASSERT_TRUE(session_.Connect());
  SleepThroughModemString();
  EXPECT_EQ(device_.calls, (std::vector<std::string>{"Open 1 8192 8192", "Configure", "Flush 0",
                                                     "Flush 1", "Notify 1", "Dtr 1"}));
  EXPECT_EQ(transcript_, "ATZ\r<1025>");
  EXPECT_TRUE(host_.connected);
  EXPECT_EQ(host_.status, "[CONNECTED]");
  EXPECT_EQ(host_.busy_depth, 0);
  device_.calls.clear();
  session_.DisconnectAndCloseCapture();
  SleepThroughModemString();
  EXPECT_EQ(device_.calls,
            (std::vector<std::string>{"Notify 0", "Dtr 0", "Flush 0", "Flush 1", "Close"}));
  EXPECT_EQ(transcript_, "ATZ\r<1025>ATH\r<2050>");
  EXPECT_FALSE(host_.connected);
  EXPECT_EQ(host_.status, "[DISCONNECTED]");
}

// A modem string never waits inside the session: the step returns at each
// pause, nothing is read and no script goes on until the string is through,
// and a timer that runs out early is asked again for what is left.
TEST_F(ScriptTest, ModemStringsReturnAtEachPause) {
  std::ofstream(settings_.path()) << "[Communications]\nOverride=1\n[Modem]\nInit=AT~Z\n";
  session_.Open(SerialSettings{}, Script("run.scr", "WAIT OK\nECHO got it\n"));
  ASSERT_TRUE(session_.Connect());
  EXPECT_EQ(transcript_, "AT");
  EXPECT_TRUE(session_.modem_busy());
  EXPECT_EQ(host_.modem_requests, (std::vector<std::int64_t>{1025}));
  EXPECT_EQ(host_.busy_depth, 1);
  EXPECT_EQ(host_.status, "[DISCONNECTED]");
  EXPECT_FALSE(interpreter_.has_script());
  device_.Arrive("OK\r\n");  // the modem answers before the script has started
  EXPECT_FALSE(session_.Receive([] { return false; }));
  EXPECT_EQ(device_.waiting(), 4u);
  clock_.Wait(1000);
  session_.ResumeModem([] { return false; });  // early: nothing goes out
  EXPECT_EQ(host_.modem_requests.back(), 25);
  EXPECT_EQ(transcript_, "AT<1000>");
  clock_.Wait(25);
  session_.ResumeModem([] { return false; });
  EXPECT_EQ(transcript_, "AT<1000><25>Z\r");
  EXPECT_EQ(host_.status, "[DISCONNECTED]");
  SleepThroughModemString();
  // Then, in order: connected, the script started, what waited read and matched.
  EXPECT_EQ(transcript_, "AT<1000><25>Z\r<1025>");
  EXPECT_EQ(host_.busy_depth, 0);
  EXPECT_NE(host_.shown.find("OK\r\ngot it"), std::string::npos);
  const auto connected = std::find(host_.statuses.begin(), host_.statuses.end(), "[CONNECTED]");
  ASSERT_NE(connected, host_.statuses.end());
  EXPECT_EQ(std::vector<std::string>(connected, host_.statuses.end()),
            (std::vector<std::string>{"[CONNECTED]", "[WAIT] OK", ""}));
}

// Cancel cuts a modem string short and its step goes on at once; closing
// cuts it too, except the disconnect string, which it lets finish. Nothing
// of a cut string goes out afterwards, and the timer that runs out later
// finds nothing to do.
TEST_F(ScriptTest, CancelAndCloseDuringAModemString) {
  struct Case {
    std::string name;
    std::function<void(TerminalSession&)> start;  // from a connected terminal
    std::function<void(TerminalSession&)> command;
    std::string sent;  // from the start of the step
    bool connected;
  };
  const Case cases[] = {
      {"Cancel during Hang Up", [](TerminalSession& s) { s.HangUp(); },
       [](TerminalSession& s) { s.CancelScript(); }, "+++", true},
      {"Cancel during Disconnect", [](TerminalSession& s) { s.DisconnectAndCloseCapture(); },
       [](TerminalSession& s) { s.CancelScript(); }, "+++", false},
      {"Close during Hang Up", [](TerminalSession& s) { s.HangUp(); },
       [](TerminalSession& s) { s.StartClose(); }, "++++++ATH\r", false},
      {"Close during Disconnect", [](TerminalSession& s) { s.DisconnectAndCloseCapture(); },
       [](TerminalSession& s) { s.StartClose(); }, "+++ATH\r", false},
      {"Closing at once", [](TerminalSession& s) { s.HangUp(); },
       [](TerminalSession& s) { s.Close(); }, "+++", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(settings_.path())
        << "[Communications]\nOverride=1\n[Modem]\nDisconnect=+++~~ATH\n";
    session_.Open(SerialSettings{}, "");
    ASSERT_TRUE(session_.Connect());
    SleepThroughModemString();
    ASSERT_TRUE(session_.LoadScript(Script("a.scr", "WAIT never\n")));
    session_.Execute();
    ASSERT_TRUE(session_.capture().OnWithPath(dir_.File("c.cap"), false).ok());
    device_.sent.clear();
    c.start(session_);
    ASSERT_TRUE(session_.modem_busy());
    EXPECT_EQ(device_.sent, "+++");
    c.command(session_);
    SleepThroughModemString();
    clock_.Wait(10 * kMillisecondsPerDelaySecond);
    session_.ResumeModem([] { return false; });
    EXPECT_EQ(device_.sent, c.sent);
    EXPECT_FALSE(session_.modem_busy());
    EXPECT_EQ(session_.connected(), c.connected);
    EXPECT_EQ(device_.IsOpen(), c.connected);
    EXPECT_EQ(host_.status, c.connected ? "[CONNECTED]" : "[DISCONNECTED]");
    EXPECT_FALSE(interpreter_.has_script());
    EXPECT_FALSE(session_.capture().on());
    EXPECT_EQ(host_.busy_depth, 0);
    session_.Close();
  }
}

TEST_F(ScriptTest, FailedConnectLeavesNothingOpenAndKeepsThePendingScript) {
  device_.configure_ok = false;
  session_.Open(SerialSettings{}, Script("a.scr", "ECHO x\n"));
  EXPECT_FALSE(session_.Connect());
  EXPECT_FALSE(device_.IsOpen());
  EXPECT_TRUE(messages_.shown().empty());  // a rejected configuration says nothing
  EXPECT_FALSE(session_.pending_script().empty());
  EXPECT_EQ(host_.status, "[DISCONNECTED]");

  device_.configure_ok = true;
  std::ofstream(settings_.path()) << "";  // no override, no modem: the user cancels
  messages_.Answer(MessageAnswer::kCancel);
  EXPECT_FALSE(session_.Connect());
  EXPECT_FALSE(device_.IsOpen());
  EXPECT_EQ(device_.calls.back(), "Close");
}

TEST_F(ScriptTest, SendWaitsForItsEchoWithoutTrailingControls) {
  Run("send ATZ^M\nS AT&F^M\nSEND ^M\nOUT ATDT~5^M\nECHO done\n");
  EXPECT_EQ(SentSinceConnect(), "ATZ\r");
  EXPECT_EQ(host_.status, "[WAIT] ATZ");
  Receive({"AT", "Z\r\n"});
  EXPECT_EQ(SentSinceConnect(), "ATZ\rAT&F\r");
  Receive({"AT&F\r\nOK\r\n"});
  // "SEND ^M" waits for nothing; OUT never waits; the tilde pauses.
  EXPECT_EQ(SentSinceConnect(), "ATZ\rAT&F\r\rATDT5\r");
  EXPECT_NE(transcript_.find("ATDT<1025>5\r"), std::string::npos);
  EXPECT_NE(host_.shown.find("done\r\n"), std::string::npos);
}

// The transcript hides a password by the bytes BytesSentFor says go out:
// they must be the bytes the script really sends.
TEST_F(ScriptTest, OutSendsWhatBytesSentForSays) {
  const std::string texts[] = {"Ab~cd12", "Ab^cd12", "^~x~", "a~^Mb", "pass word"};
  std::string script;
  std::string expected;
  for (const std::string& text : texts) {
    script += "OUT " + text + "^M\n";
    expected += BytesSentFor(text) + "\r";
  }
  Run(script);
  EXPECT_EQ(SentSinceConnect(), expected);
}

TEST_F(ScriptTest, TildeStaysInTheSendPattern) {
  Run("SEND ATDT~1234^M\nECHO dialled\n");
  EXPECT_EQ(interpreter_.pattern(), "ATDT~1234");
  Receive({"ATDT1234\r"});
  EXPECT_TRUE(interpreter_.waiting());
  Receive({"ATDT~1234"});
  EXPECT_FALSE(interpreter_.waiting());
}

TEST_F(ScriptTest, MatchingRestartsWithoutLookingBack) {
  Run("WAIT aab\nECHO found\n");
  Receive({"aaab"});
  EXPECT_TRUE(interpreter_.waiting());  // aab is not found in aaab
  Receive({"xa", "ab"});                // split across chunks it is
  EXPECT_FALSE(interpreter_.waiting());
  EXPECT_NE(host_.shown.find("found"), std::string::npos);
}

TEST_F(ScriptTest, RestOfTheChunkFeedsTheNextPattern) {
  Run("WAIT CONNECT\nWAIT 2400\nECHO at speed\nWAIT never\n");
  Receive({"NO CARRIER\r\nCONNECT 2400\r\n"});
  EXPECT_EQ(interpreter_.pattern(), "never");
  EXPECT_NE(host_.shown.find("at speed"), std::string::npos);
}

TEST_F(ScriptTest, CaptureStartsAndStopsWithTheNextChunk) {
  const std::string cap = dir_.File("cap.txt");
  Run("WAIT Ready:\nCAPTURE " + cap + "\nWAIT END\nCAPTURE N\nWAIT more\nCAPTURE Y\nWAIT x\n");
  Receive({"Hello Ready: same chunk\r\n", "first\r\n", "line END tail\r\n", "not kept\r\n", "more",
           "again\r\n"});
  EXPECT_TRUE(host_.capturing);
  EXPECT_EQ(FileText(cap), "first\r\nline END tail\r\nagain\r\n");
}

TEST_F(ScriptTest, CaptureYesWithoutAPathUsesCaptureDatInTheProgramDirectory) {
  const std::string previous = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_.path());
  Run("CAPTURE n\nCAPTURE Y\nWAIT z\n");
  Receive({"to n\n"});
  Run("CAPTURE Y\nWAIT z\n");
  Receive({"to dat\n"});
  std::filesystem::current_path(previous);
  EXPECT_EQ(FileText(dir_.File("n")), "to n\r\n");
  EXPECT_EQ(FileText(dir_.File("CAPTURE.DAT")), "to dat\r\n");
}

TEST_F(ScriptTest, ScriptCaptureEndsWithTheScriptButtonCaptureDoesNot) {
  const std::string cap = dir_.File("s.cap");
  Run("CAPTURE " + cap + "\n");
  EXPECT_FALSE(session_.capture().on());
  EXPECT_FALSE(host_.capturing);
  EXPECT_EQ(session_.capture().remembered_path(), "");

  session_.ToggleCapture();
  EXPECT_TRUE(host_.capturing);
  ASSERT_TRUE(session_.LoadScript(Script("b.scr", "ECHO hi\n")));
  session_.Execute();
  EXPECT_TRUE(session_.capture().on());
  Receive({"kept\n"});
  session_.ToggleCapture();
  EXPECT_FALSE(host_.capturing);
  Receive({"dropped\n"});
  session_.ToggleCapture();
  Receive({"again\n"});
  session_.ToggleCapture();
  EXPECT_EQ(FileText(dir_.File("CAPTURE.DAT")), "kept\r\nagain\r\n");
}

TEST_F(ScriptTest, EndOfScriptWithAndWithoutQuit) {
  Run("ECHO one\n");
  EXPECT_EQ(host_.status, "");
  EXPECT_EQ(host_.script_name, "");
  EXPECT_FALSE(host_.execute_enabled);
  EXPECT_FALSE(host_.cancel_enabled);
  // The automatic run ends with Disconnect and Exit posted, in that order.
  EXPECT_EQ(host_.posted,
            (std::vector<TerminalCommand>{TerminalCommand::kDisconnect, TerminalCommand::kExit}));

  host_.posted.clear();
  ASSERT_TRUE(session_.LoadScript(Script("q.scr", "ECHO two\nQUIT\nECHO never\n")));
  EXPECT_TRUE(host_.execute_enabled);
  session_.Execute();
  EXPECT_EQ(host_.status, "[CONNECTED]");
  EXPECT_EQ(host_.shown.find("never"), std::string::npos);
  EXPECT_TRUE(host_.posted.empty());  // loaded by hand: nothing closes
}

TEST_F(ScriptTest, FileCallsNestEightDeep) {
  const std::string inner = Script("inner.scr", "ECHO inner\nQUIT\nECHO not after quit\n");
  Run("FILE " + inner + "\nECHO back\n");
  EXPECT_NE(host_.shown.find("inner\r\nback\r\n"), std::string::npos);
  EXPECT_EQ(host_.shown.find("not after"), std::string::npos);
  EXPECT_TRUE(messages_.shown().empty());

  // A script that calls itself: the ninth FILE fails; OK goes on each time.
  const std::string self = dir_.File("self.scr");
  Script("self.scr", "ECHO in\nFILE " + self + "\nECHO out\n");
  host_.shown.clear();
  Run("FILE " + self + "\n");
  ASSERT_EQ(messages_.shown().size(), 1u);
  EXPECT_EQ(messages_.shown()[0].title, "Process Script File");
  EXPECT_EQ(messages_.shown()[0].box.buttons, MessageButtons::kOkCancel);
  EXPECT_EQ(messages_.shown()[0].text.rfind("Unable to open script file " + self + "!", 0), 0u);
  std::size_t ins = 0, outs = 0;
  for (std::size_t p = 0; (p = host_.shown.find("in\r\n", p)) != std::string::npos; ++p) ++ins;
  for (std::size_t p = 0; (p = host_.shown.find("out\r\n", p)) != std::string::npos; ++p) ++outs;
  EXPECT_EQ(ins, 7u);  // the run script is the first of the eight
  EXPECT_EQ(outs, 7u);

  // Cancel ends every script at once.
  host_.shown.clear();
  messages_.Answer(MessageAnswer::kCancel);
  Run("FILE " + dir_.File("missing.scr") + "\nECHO after\n");
  EXPECT_EQ(host_.shown.find("after"), std::string::npos);
  EXPECT_FALSE(interpreter_.has_script());
}

TEST_F(ScriptTest, PortChangesBothRecordsAndResetsThePort) {
  Run("PORT 38400,N,8,1\nPORT 2400,N,8,3\nECHO -\nPORT 2400,e,7,1\n");
  EXPECT_EQ(host_.shown.find("[Port Reset]"), host_.shown.rfind("[Port Reset]"));
  EXPECT_NE(host_.shown.find("-\r\n\r\n[Port Reset]\r\n"), std::string::npos);
  EXPECT_EQ(session_.active().baud, kBaud2400);
  EXPECT_EQ(session_.active().parity, kParityEven);
  EXPECT_EQ(session_.active().data_bits, 7);
  EXPECT_EQ(terminal_settings_.parity, kParityEven);
  EXPECT_EQ(device_.configured.parity, kParityEven);

  // A rejected reconfiguration keeps the settings and shows nothing.
  host_.shown.clear();
  device_.configure_ok = false;
  ASSERT_TRUE(session_.LoadScript(Script("p.scr", "PORT 96,N,8,2\n")));
  session_.Execute();
  EXPECT_EQ(host_.shown.find("[Port Reset]"), std::string::npos);
  EXPECT_EQ(terminal_settings_.baud, kBaud9600);
}

// A pause is a state the script returns in. What arrives meanwhile stays in
// the port: it is shown, captured and matched only once the pause is over
// and the script has gone on to its next wait. The rest of a chunk whose
// match led into the pause was shown at once and meets the next wait after it.
TEST_F(ScriptTest, ReceivedDuringAPauseIsReadAfterIt) {
  const std::string cap = dir_.File("cap.txt");
  struct Case {
    std::string name;
    std::string script;  // after "WAIT go"
    std::string go;      // the chunk that ends the first wait
    std::string during;  // arrives during the pause ("" for none)
    std::int64_t pause;
    std::string sent_during;  // sent since "go" while the script is paused
    std::string shown;        // shown from "go" to the end
    std::string captured;
  };
  const Case cases[] = {
      {"pause", "PAUSE 5\nCAPTURE " + cap + "\nWAIT x\nECHO seen\n", "go", "queued x", 5125, "",
       "goqueued xseen\r\n", "queued x"},
      {"rest of the chunk", "PAUSE 2\nWAIT x\nECHO seen\n", "go x", "", 2050, "", "go xseen\r\n",
       ""},
      {"tilde", "OUT a~b\nWAIT x\nECHO seen\n", "go", "x", 1025, "a", "goxseen\r\n", ""},
      {"tilde in SEND", "SEND a~b\nECHO seen\n", "go", "a~b", 1025, "a", "goa~bseen\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run("WAIT go\n" + c.script);
    host_.shown.clear();
    host_.resume_requests.clear();
    device_.sent.clear();
    device_.Arrive(c.go);
    EXPECT_FALSE(session_.Receive([] { return false; }));
    ASSERT_TRUE(session_.script_paused());
    EXPECT_EQ(host_.resume_requests, std::vector<std::int64_t>{c.pause});
    device_.Arrive(c.during);
    EXPECT_FALSE(session_.Receive([] { return false; }));  // the bytes stay in the port
    EXPECT_EQ(device_.waiting(), c.during.size());
    EXPECT_EQ(host_.shown, c.go);
    EXPECT_EQ(device_.sent, c.sent_during);

    // A timer that fires early changes nothing but asks again for the rest.
    clock_.Wait(c.pause - 25);
    EXPECT_FALSE(session_.ResumeScript([] { return false; }));
    EXPECT_TRUE(session_.script_paused());
    EXPECT_EQ(host_.resume_requests.back(), 25);
    EXPECT_EQ(host_.shown, c.go);

    clock_.Wait(25);
    session_.ResumeScript([] { return false; });
    EXPECT_FALSE(session_.script_paused());
    EXPECT_EQ(device_.waiting(), 0u);
    EXPECT_EQ(host_.shown, c.shown);
    EXPECT_FALSE(interpreter_.has_script());
    if (!c.captured.empty()) {
      EXPECT_EQ(FileText(cap), c.captured);
    }
  }
  EXPECT_NE(std::find(host_.statuses.begin(), host_.statuses.end(), "[PAUSE] 5 seconds"),
            host_.statuses.end());
}

// Whatever ends a script during its pause ends the pause with it: the timer
// that runs out later finds nothing to resume. Execute goes on with the next
// line, as it does from a wait; the rest of a text being sent is dropped.
TEST_F(ScriptTest, CommandsDuringAPauseEndIt) {
  struct Case {
    std::string name;
    std::function<void(TerminalSession&)> command;
    bool goes_on;
  };
  const Case cases[] = {
      {"Cancel", [](TerminalSession& s) { s.CancelScript(); }, false},
      {"Hang Up", [](TerminalSession& s) { s.HangUp(); }, false},
      {"Disconnect", [](TerminalSession& s) { s.DisconnectAndCloseCapture(); }, false},
      {"Close", [](TerminalSession& s) { s.Close(); }, false},
      {"Execute", [](TerminalSession& s) { s.Execute(); }, true},
  };
  for (const Case& c : cases) {
    for (const std::string pausing : {"PAUSE 3\n", "OUT now~late\n"}) {
      SCOPED_TRACE(c.name + " during " + pausing);
      session_.Open(SerialSettings{}, Script("run.scr", pausing + "ECHO next\nWAIT x\n"));
      ASSERT_TRUE(session_.Connect());
      SleepThroughModemString();
      ASSERT_TRUE(session_.script_paused());
      host_.shown.clear();
      device_.sent.clear();
      c.command(session_);
      SleepThroughModemString();
      EXPECT_FALSE(session_.script_paused());
      clock_.Wait(10 * kMillisecondsPerDelaySecond);
      session_.ResumeScript([] { return false; });
      EXPECT_EQ(device_.sent.find("late"), std::string::npos);
      EXPECT_EQ(host_.shown.find("next") != std::string::npos, c.goes_on);
      EXPECT_EQ(interpreter_.has_script(), c.goes_on);
      if (c.goes_on) {
        EXPECT_EQ(interpreter_.pattern(), "x");
      }
    }
  }
}

// The overall limit of an automatic run holds during a pause as well.
TEST_F(ScriptTest, TheRunLimitEndsALongPause) {
  std::ofstream(settings_.path()) << "[Communications]\nOverride=1\nRunLimit=1\n";
  session_.Open(SerialSettings{}, Script("run.scr", "PAUSE 1000\nECHO never\n"));
  ASSERT_TRUE(session_.Connect());
  SleepThroughModemString();
  ASSERT_TRUE(session_.script_paused());
  clock_.Wait(60001);
  session_.Tick();
  SleepThroughModemString();
  EXPECT_FALSE(session_.script_paused());
  EXPECT_EQ(host_.status, "[TIME LIMIT] the run took longer than 1 minute");
  EXPECT_TRUE(session_.run_failed());
  EXPECT_EQ(host_.shown.find("never"), std::string::npos);
}

// 1025 ms a second, in 64 bits; a count whose product does not fit waits
// the longest time there is rather than wrapping into a short or negative one.
TEST(DelayTest, WaitsSecondsOf1025MillisecondsAndSaturates) {
  constexpr std::int64_t kLongest = std::numeric_limits<std::int64_t>::max();
  constexpr long long kLastExact = kLongest / 1025;
  const struct {
    long long seconds;
    std::string waits;
  } cases[] = {
      {-5, ""},
      {0, ""},
      {5, "<5125>"},
      {kLastExact, "<" + std::to_string(kLastExact * 1025) + ">"},
      {kLastExact + 1, "<" + std::to_string(kLongest) + ">"},
      {9000000000000000, "<" + std::to_string(kLongest) + ">"},
      {std::numeric_limits<long long>::max(), "<" + std::to_string(kLongest) + ">"},
  };
  for (const auto& c : cases) {
    std::string transcript;
    test::FakeClock clock(&transcript);
    Delay(clock, c.seconds);
    EXPECT_EQ(transcript, c.waits) << c.seconds;
  }
}

TEST_F(ScriptTest, PauseOfAHugeCountWaitsTheLongestTime) {
  Run("WAIT go\nPAUSE 9000000000000000\nECHO after\n");
  transcript_.clear();
  Receive({"go"});
  EXPECT_NE(transcript_.find("<" + std::to_string(std::numeric_limits<std::int64_t>::max()) + ">"),
            std::string::npos)
      << transcript_;
  EXPECT_NE(host_.shown.find("after"), std::string::npos);
}

TEST_F(ScriptTest, InputPausesUntilF7AndIgnoresReceivedText) {
  Run("INPUT\nECHO continued\n");
  EXPECT_EQ(host_.status, "[INPUT] Press F7 to continue");
  EXPECT_EQ(host_.exclamation_beeps, 1);
  Receive({"anything"});
  EXPECT_EQ(host_.shown.find("continued"), std::string::npos);
  session_.ContinueScript();
  EXPECT_NE(host_.shown.find("continued"), std::string::npos);
  session_.ContinueScript();  // no pause: nothing happens
}

TEST_F(ScriptTest, KillEchoAndLinesThatDoNothing) {
  const std::string victim = Script("victim.txt", "x");
  Run("KILL " + victim + "\nKILL " + dir_.File("absent") +
      "\n   \n; comment\nSEND\tX\nBOGUS x\n"
      "ECHO Hello\n");
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_NE(host_.shown.find("Hello\r\n"), std::string::npos);
  EXPECT_EQ(SentSinceConnect(), "");
}

TEST_F(ScriptTest, ExecuteCancelAndHangUpEndWaits) {
  session_.Open(SerialSettings{}, "");
  ASSERT_TRUE(session_.LoadScript(Script("a.scr", "WAIT never\nECHO next\nWAIT never\n")));
  session_.Execute();
  EXPECT_EQ(messages_.shown().back().text, "Establish connection before executing script!");
  ASSERT_TRUE(session_.Connect());
  SleepThroughModemString();
  session_.Execute();
  EXPECT_EQ(host_.status, "[WAIT] never");
  session_.Execute();  // abandons the wait, runs the next line
  EXPECT_NE(host_.shown.find("next"), std::string::npos);
  session_.CancelScript();
  EXPECT_FALSE(interpreter_.has_script());

  const std::string inner = Script("i.scr", "WAIT forever\n");
  ASSERT_TRUE(session_.LoadScript(Script("o.scr", "FILE " + inner + "\nECHO outer\nWAIT z\n")));
  session_.Execute();
  session_.CancelScript();  // leaves the inner script; the outer goes on
  EXPECT_NE(host_.shown.find("outer"), std::string::npos);
  EXPECT_EQ(interpreter_.pattern(), "z");

  transcript_.clear();
  session_.HangUp();
  SleepThroughModemString();
  EXPECT_EQ(transcript_, "+++<1025><1025>ATH\r<1025>");
  EXPECT_FALSE(interpreter_.has_script());
  EXPECT_EQ(host_.status, "[CONNECTED]");
  EXPECT_TRUE(session_.connected());
}

TEST_F(ScriptTest, TimeoutEndsAWaitThatRunsPastItsLimit) {
  constexpr std::int64_t kSecond = kMillisecondsPerDelaySecond;
  constexpr std::int64_t kForever = 1000000000;
  const std::string sets_limit = Script("limit.scr", "TIMEOUT 2\n");
  // Without the overall limit of an automatic run, which ends long waits too.
  std::ofstream(settings_.path()) << "[Communications]\nOverride=1\nRunLimit=0\n";
  struct Case {
    std::string script;
    std::int64_t waited;  // on the clock, before the terminal's tick
    std::string arrives;  // after the tick
    std::string status;
  };
  const Case cases[] = {
      {"TIMEOUT 30\nWAIT Password:\nECHO after\n", 30 * kSecond + 1, "",
       "[TIMEOUT] waited 30 seconds for 'Password:'"},
      {"TIMEOUT 30\nWAIT Password:\nECHO after\nWAIT more\n", 30 * kSecond,
       "Password:", "[WAIT] more"},
      {"WAIT Password:\n", kForever, "", "[WAIT] Password:"},
      {"TIMEOUT 5\nTIMEOUT 0\nWAIT Password:\n", kForever, "", "[WAIT] Password:"},
      {"FILE " + sets_limit + "\nWAIT Password:\n", 2 * kSecond + 1, "",
       "[TIMEOUT] waited 2 seconds for 'Password:'"},
      {"TIMEOUT 1\nSEND ATDT5551234^M\n", kSecond + 1, "",
       "[TIMEOUT] waited 1 second for 'ATDT5551234'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Run(c.script);
    transcript_.clear();
    host_.shown.clear();
    host_.posted.clear();
    clock_.Wait(c.waited);
    session_.Tick();
    SleepThroughModemString();
    if (!c.arrives.empty()) Receive({c.arrives});
    const bool expired = c.status.starts_with("[TIMEOUT]");
    EXPECT_EQ(host_.status, c.status);
    EXPECT_EQ(interpreter_.timed_out(), expired);
    EXPECT_EQ(interpreter_.has_script(), !expired);
    EXPECT_EQ(transcript_.find("ATH\r") != std::string::npos, expired);  // hung up
    const std::vector<TerminalCommand> closes = {TerminalCommand::kDisconnect,
                                                 TerminalCommand::kExit};
    EXPECT_EQ(host_.posted, expired ? closes : std::vector<TerminalCommand>());
    EXPECT_EQ(host_.shown.find("after") != std::string::npos, !c.arrives.empty());
  }

  // The next run starts without a limit and without the timeout of the last.
  ASSERT_TRUE(session_.LoadScript(Script("next.scr", "WAIT x\n")));
  session_.Execute();
  EXPECT_FALSE(interpreter_.timed_out());
  clock_.Wait(kForever);
  session_.Tick();
  EXPECT_EQ(host_.status, "[WAIT] x");
}

// A wait that runs out says what the line said instead, when that was a
// modem's answer or the service's refusal: only what came during the wait
// counts, and the latest answer wins.
TEST_F(ScriptTest, AWaitThatRunsOutNamesTheAnswerTheLineGave) {
  constexpr std::int64_t kSecond = kMillisecondsPerDelaySecond;
  std::ofstream(settings_.path()) << "[Communications]\nOverride=1\nRunLimit=0\n";
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> chunks;  // received during the run, each a chunk
    std::string status;
  };
  const Case cases[] = {
      {"busy",
       "TIMEOUT 2\nWAIT CONNECT\n",
       {"ATDT555\r\r\nBU", "SY\r\n"},
       "The modem answered BUSY. [TIMEOUT] waited 2 seconds for 'CONNECT'"},
      {"no dial tone, no line end",
       "TIMEOUT 2\nWAIT CONNECT\n",
       {"\r\nNO DIALTONE"},
       "The modem answered NO DIALTONE. [TIMEOUT] waited 2 seconds for 'CONNECT'"},
      {"refused log-in, then the prompt again",
       "TIMEOUT 2\nWAIT Password:\nWAIT Enter command:\n",
       {"Password: ", "******\r\nInvalid user ID or password.\r\n\r\nUser ID: "},
       "The service answered 'Invalid user ID or password.'. [TIMEOUT] waited 2 seconds for "
       "'Enter command:'"},
      {"the latest answer wins",
       "TIMEOUT 2\nWAIT Enter command:\n",
       {"\r\nToo many tries.\r\n\r\nNO CARRIER\r\n"},
       "The modem answered NO CARRIER. [TIMEOUT] waited 2 seconds for 'Enter command:'"},
      // Before the wait began: the answer to another question.
      {"an answer before the wait",
       "TIMEOUT 2\nWAIT OK\nWAIT CONNECT\n",
       {"ERROR\r\nOK\r\n"},
       "[TIMEOUT] waited 2 seconds for 'CONNECT'"},
      {"words that only look like one",
       "TIMEOUT 2\nWAIT Enter command:\n",
       {"BUSYBODY CORP 100 1.5\r\nERRORS 5\r\n"},
       "[TIMEOUT] waited 2 seconds for 'Enter command:'"},
      {"a line too long to be an answer",
       "TIMEOUT 2\nWAIT Enter command:\n",
       {std::string(100, 'x') + " invalid\r\n"},
       "[TIMEOUT] waited 2 seconds for 'Enter command:'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c.script);
    for (const std::string& chunk : c.chunks) Receive({chunk});
    clock_.Wait(2 * kSecond + 1);
    session_.Tick();
    SleepThroughModemString();
    EXPECT_EQ(host_.status, c.status);
    EXPECT_TRUE(interpreter_.timed_out());
  }
}

// TIMEOUT ... CONTINUE: a wait that runs out is no failure, the script goes
// on with its next line, as it does at the end of a session whose service
// stays on the line after saying goodbye.
TEST_F(ScriptTest, ATimeoutThatContinuesGoesOnWithTheNextLine) {
  constexpr std::int64_t kSecond = kMillisecondsPerDelaySecond;
  std::ofstream(settings_.path()) << "[Communications]\nOverride=1\nRunLimit=0\n";
  Run("TIMEOUT 20 continue\nWAIT NO CARRIER\nECHO after the first\nWAIT again\n"
      "TIMEOUT 3\nWAIT never\n");
  clock_.Wait(20 * kSecond + 1);
  session_.Tick();
  EXPECT_EQ(host_.statuses.at(host_.statuses.size() - 2),
            "[TIMEOUT] waited 20 seconds for 'NO CARRIER'; going on");
  EXPECT_NE(host_.shown.find("after the first"), std::string::npos);
  EXPECT_EQ(host_.status, "[WAIT] again");
  EXPECT_FALSE(interpreter_.timed_out());
  EXPECT_EQ(transcript_.find("ATH"), std::string::npos);  // not hung up

  // A later TIMEOUT without the word fails again.
  clock_.Wait(20 * kSecond + 1);
  session_.Tick();
  EXPECT_EQ(host_.status, "[WAIT] never");
  clock_.Wait(3 * kSecond + 1);
  session_.Tick();
  SleepThroughModemString();
  EXPECT_TRUE(interpreter_.timed_out());
  EXPECT_EQ(host_.status, "[TIMEOUT] waited 3 seconds for 'never'");
  EXPECT_TRUE(session_.run_failed());

  // The word holds for the run that says it, not for the next one.
  Run("TIMEOUT 2\nWAIT x\n");
  clock_.Wait(2 * kSecond + 1);
  session_.Tick();
  SleepThroughModemString();
  EXPECT_TRUE(interpreter_.timed_out());
}

TEST_F(ScriptTest, AnAutomaticRunEndsAtTheRunLimit) {
  constexpr std::int64_t kMinute = 60000;
  struct Case {
    std::string limit;  // the RunLimit setting; empty: not set
    std::int64_t waited;
    bool ends;
  };
  const Case cases[] = {
      {"", 15 * kMinute, false},    {"", 15 * kMinute + 1, true},  {"2", 2 * kMinute + 1, true},
      {"0", 1000 * kMinute, false}, {"x", 15 * kMinute + 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("RunLimit=" + c.limit);
    std::ofstream(settings_.path()) << "[Communications]\nOverride=1\n"
                                    << (c.limit.empty() ? "" : "RunLimit=" + c.limit + "\n");
    // The wait itself has no TIMEOUT: only the run's limit can end it.
    Run("WAIT a\n");
    host_.posted.clear();
    clock_.Wait(c.waited);
    session_.Tick();
    SleepThroughModemString();
    if (c.ends) {
      const std::string minutes = c.limit.empty() || c.limit == "x" ? "15" : c.limit;
      EXPECT_EQ(host_.status, "[TIME LIMIT] the run took longer than " + minutes + " minutes");
      EXPECT_NE(transcript_.find("ATH\r"), std::string::npos);
      EXPECT_EQ(host_.posted, (std::vector<TerminalCommand>{TerminalCommand::kDisconnect,
                                                            TerminalCommand::kExit}));
    } else {
      EXPECT_TRUE(interpreter_.has_script());
    }
    EXPECT_EQ(interpreter_.timed_out(), c.ends);
  }

  // A script the user runs by hand is never cut short.
  std::ofstream(settings_.path()) << "[Communications]\nOverride=1\nRunLimit=1\n";
  session_.Open(SerialSettings{}, "");
  ASSERT_TRUE(session_.Connect());
  SleepThroughModemString();
  ASSERT_TRUE(session_.LoadScript(Script("manual.scr", "WAIT x\n")));
  session_.Execute();
  clock_.Wait(10 * kMinute);
  session_.Tick();
  EXPECT_EQ(host_.status, "[WAIT] x");
}

TEST_F(ScriptTest, VanishedDeviceEndsTheRunWithWhatWasCaptured) {
  const std::string cap = dir_.File("cap.txt");
  Run("CAPTURE " + cap + "\nWAIT never\n");
  Receive({"some quotes\n"});
  device_.Vanish();
  session_.DeviceLost();
  EXPECT_FALSE(session_.connected());
  EXPECT_EQ(host_.status, "[DISCONNECTED]");
  EXPECT_FALSE(session_.capture().on());
  EXPECT_EQ(host_.posted,
            (std::vector<TerminalCommand>{TerminalCommand::kDisconnect, TerminalCommand::kExit}));
  EXPECT_EQ(FileText(cap), "some quotes\r\n");
  EXPECT_EQ(clock_.elapsed(), 1025);  // no modem string to a device that is gone
  // The run was cut off: an update must not read its capture as whole. The
  // status line said why before it read [DISCONNECTED].
  EXPECT_TRUE(session_.run_failed());
  EXPECT_NE(std::find(host_.statuses.begin(), host_.statuses.end(),
                      "[LINE LOST] the line went down while waiting for 'never'"),
            host_.statuses.end());
  EXPECT_TRUE(messages_.shown().empty());  // the run tells of its own end

  // A line that goes away after the script has ended fails nothing; the
  // user at the keyboard is told.
  Run("ECHO done\n");
  EXPECT_FALSE(interpreter_.has_script());
  device_.Vanish();
  session_.DeviceLost();
  EXPECT_FALSE(session_.run_failed());
  ASSERT_EQ(messages_.shown().size(), 1u);
  EXPECT_EQ(messages_.shown()[0].text,
            "The connection was lost: the modem hung up or the line went down.");
  EXPECT_EQ(messages_.shown()[0].box, kWarningBox);
}

// A capture that lost a write, or would pass its limit, is no record of the
// session: the run ends at the next tick, hung up, and fails, so that the
// retrieval never reads it; what was written before stays as it was.
TEST_F(ScriptTest, ARunWhoseCaptureCannotBeWrittenEndsAndFails) {
  struct Case {
    std::string name;
    test::Fault fault;  // of the first such operation; kOpen with error 0: none
    int error;
    std::string limit;  // CaptureLimit; empty: not set
    std::vector<std::string> chunks;
    std::string reason;
    std::string kept;  // the capture file afterwards
  };
  const Case cases[] = {
      {"a write that fails part-way",
       test::Fault::kShortWrite,
       ENOSPC,
       "",
       {"ABCDEFGH\n"},
       "No space left on device",
       "ABCDE"},
      {"a full disk", test::Fault::kWrite, ENOSPC, "", {"quotes\n"}, "No space left on device", ""},
      {"the file size limit", test::Fault::kWrite, EFBIG, "", {"quotes\n"}, "File too large", ""},
      {"an I/O error", test::Fault::kWrite, EIO, "", {"quotes\n"}, "Input/output error", ""},
      {"a flood past CaptureLimit",
       test::Fault::kOpen,
       0,
       "20",
       {"0123456789\n", "this line passes the limit\n", "and so does all that follows\n"},
       "it would grow past the capture limit of 20 bytes (CaptureLimit)",
       "0123456789\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(settings_.path()) << "[Communications]\nOverride=1\n"
                                    << (c.limit.empty() ? "" : "CaptureLimit=" + c.limit + "\n");
    const std::string cap = dir_.File("cap.txt");
    std::filesystem::remove(cap);
    test::FaultFileSystem faults;
    ScopedFileSystem scoped(faults);
    if (c.error != 0) faults.FailAt(c.fault, 1, c.error);
    Run("CAPTURE " + cap + "\nWAIT never\n");
    const std::size_t told = messages_.shown().size();
    transcript_.clear();
    host_.posted.clear();
    for (const std::string& chunk : c.chunks) Receive({chunk});
    EXPECT_FALSE(session_.capture().on());
    session_.Tick();
    SleepThroughModemString();
    EXPECT_EQ(host_.status, "[CAPTURE] the capture could not be written: " + c.reason);
    EXPECT_NE(transcript_.find("ATH\r"), std::string::npos);  // hung up
    EXPECT_EQ(host_.posted,
              (std::vector<TerminalCommand>{TerminalCommand::kDisconnect, TerminalCommand::kExit}));
    EXPECT_TRUE(session_.run_failed());
    EXPECT_EQ(session_.capture_failure().reason(), c.reason);
    EXPECT_FALSE(interpreter_.timed_out());
    // Told once, with the file, however much more arrived.
    ASSERT_EQ(messages_.shown().size(), told + 1);
    EXPECT_NE(messages_.shown()[told].text.find("Can't create the file '" + cap + "'"),
              std::string::npos);
    EXPECT_EQ(FileText(cap), c.kept);
  }

  // The next run starts with a whole capture.
  std::ofstream(settings_.path()) << "[Communications]\nOverride=1\n";
  Run("CAPTURE " + dir_.File("next.txt") + "\nWAIT END\n");
  Receive({"all END\n"});
  EXPECT_FALSE(session_.run_failed());
  EXPECT_EQ(FileText(dir_.File("next.txt")), "all END\r\n");
}

// A capture that cannot be made at all, or whose last write fails when the
// script closes it, fails the run just the same.
TEST_F(ScriptTest, ACaptureThatCannotBeOpenedOrClosedFailsTheRun) {
  Run("CAPTURE " + dir_.File("no-such-folder/cap.txt") + "\nWAIT never\n");
  EXPECT_TRUE(session_.run_failed());
  session_.Tick();
  SleepThroughModemString();
  EXPECT_EQ(host_.status, "[CAPTURE] the capture could not be written: No such file or directory");
  EXPECT_FALSE(interpreter_.has_script());

  test::FaultFileSystem faults;
  ScopedFileSystem scoped(faults);
  faults.FailAt(test::Fault::kSync, 1, EIO);
  Run("CAPTURE " + dir_.File("cap.txt") + "\nWAIT END\n");
  Receive({"quotes END\n"});
  EXPECT_TRUE(faults.fired());
  EXPECT_FALSE(interpreter_.has_script());
  EXPECT_TRUE(session_.run_failed());
  EXPECT_EQ(session_.capture_failure().reason(), "Input/output error");
}

// A capture may reach its limit exactly; the text of an earlier session
// that it goes on from counts too, and a chunk that would pass the limit
// leaves the file as it was.
TEST(CaptureFileTest, TheLimitCountsWhatTheFileHolds) {
  struct Case {
    std::string before;
    std::vector<std::string> chunks;
    bool whole;
    std::string after;
  };
  const Case cases[] = {
      {"", {"12345678\n"}, true, "12345678\r\n"},          // 10 bytes: the limit
      {"", {"123456789\n"}, false, ""},                    // 11
      {"1234567", {"1\n"}, true, "12345671\r\n"},          // 10
      {"12345678", {"1", "2", "3"}, false, "1234567812"},  // the third would be 11
      {"", {std::string(30, '\x01') + "ab"}, true, "ab"},  // what the filter keeps
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + "+" + std::to_string(c.chunks.size()));
    const std::string path = dir.File("limit.cap");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
    CaptureFile capture;
    ASSERT_TRUE(capture.Open(path, 10).ok());
    for (const std::string& chunk : c.chunks) capture.Append(chunk);
    const Status closed = capture.Close();
    EXPECT_EQ(closed.ok(), c.whole) << closed.ToString();
    if (!c.whole) {
      EXPECT_EQ(closed.system_error(), EFBIG);
    }
    std::string text;
    test::ReadFileInto(path, text);
    EXPECT_EQ(text, c.after);
  }
}

TEST(CaptureLimitTest, BytesOrACountOfKMOrG) {
  const struct {
    std::string value;  // empty: not set
    std::uint64_t bytes;
  } cases[] = {
      {"", kDefaultCaptureLimit},
      {"64M", std::uint64_t{64} << 20},
      {"4096", 4096},
      {" 512k ", 512 * 1024},
      {"2G", std::uint64_t{2} << 30},
      {"0", kNoCaptureLimit},
      {"0M", kNoCaptureLimit},
      {"-5", kDefaultCaptureLimit},
      {"1.5M", kDefaultCaptureLimit},
      {"M", kDefaultCaptureLimit},
      {"10T", kDefaultCaptureLimit},
      {"9999999999G", std::uint64_t{9999999999} << 30},
      {"10000000000", kDefaultCaptureLimit},  // more digits than 64 bits hold shifted
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    SettingsFile settings(dir.File("p.INI"));
    std::ofstream(settings.path()) << "[Communications]\n"
                                   << (c.value.empty() ? "" : "CaptureLimit=" + c.value + "\n");
    EXPECT_EQ(CaptureLimitBytes(settings), c.bytes);
  }
}

TEST_F(ScriptTest, ReceiveYieldsAndReportsWhatIsLeft) {
  Run("WAIT never\n");
  device_.Arrive(std::string(200, 'q'));
  EXPECT_TRUE(session_.Receive([] { return true; }));
  EXPECT_EQ(device_.waiting(), 120u);
  EXPECT_FALSE(session_.Receive([] { return false; }));
}

TEST_F(ScriptTest, TypingSendsOnlyWhileConnectedAndEchoesWhenAsked) {
  SerialSettings echo;
  echo.local_echo = 1;
  session_.Open(echo, "");
  session_.TypeCharacter('a');
  EXPECT_EQ(device_.sent, "");
  EXPECT_EQ(host_.shown, "");
  ASSERT_TRUE(session_.Connect());
  SleepThroughModemString();
  session_.TypeCharacter('b');
  EXPECT_EQ(device_.sent, "\rb");
  EXPECT_EQ(host_.shown, "b");

  device_.configure_ok = false;
  session_.ApplySettings(SerialSettings{});
  EXPECT_EQ(messages_.shown().back().text, "Communication settings failed!");
  EXPECT_EQ(session_.active().local_echo, 0);
}

TEST_F(ScriptTest, BinaryBytesAndLongLinesNeverBreakTheInterpreter) {
  std::string text = "ECHO " + std::string(10000, 'L') + "\n";
  text += std::string("SEND \x01\x02\xff\x00zz^", 12) + "\n";
  text += std::string(5000, '\0') + "\nECHO end\n";
  Run(text);
  EXPECT_TRUE(interpreter_.waiting());
  session_.Execute();
  EXPECT_NE(host_.shown.find("end\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pellanor
