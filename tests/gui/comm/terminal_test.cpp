// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The terminal window offscreen over a fake line and an instant clock: its
// controls and menu, the connect and disconnect states, received data,
// scripts run by hand and automatically, capture, fonts, settings and the
// saved placement.
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <fstream>

#include "../../core/comm/comm_fakes.h"
#include "core/comm/terminal_layout.h"
#include "core/config/settings_keys.h"
#include "gui/comm/tty_display.h"
#include "gui/comm/tty_terminal.h"
#include "gui/shell/run_dialog.h"
#include "instant_modem_pauses.h"
#include "pellanor_test/named.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/settings_faults.h"
#include "pellanor_test/temp_dir.h"

using namespace pellanor;
using namespace pellanor::gui;

namespace {

// A message box as the desktop shows it: a loop of its own runs while it is
// open (here for `open_ms`), so the terminal's timers and the line's signals
// can fire during it. `during` runs inside that loop; the reads and writes
// the line saw while the box was open are counted.
class ModalMessages : public MessageService {
 public:
  ModalMessages(test::FakeSerialDevice& device, int open_ms) : device_(device), open_ms_(open_ms) {}
  MessageAnswer Show(BoxType, std::string_view, std::string_view) override {
    ++shown;
    const int reads = device_.read_calls;
    const std::size_t sent = device_.sent.size();
    QEventLoop loop;
    QTimer::singleShot(0, [this] {
      if (during) during();
    });
    QTimer::singleShot(open_ms_, &loop, &QEventLoop::quit);
    loop.exec();
    reads_while_open += device_.read_calls - reads;
    sent_while_open += device_.sent.size() - sent;
    return MessageAnswer::kOk;
  }
  std::function<void()> during;
  int shown = 0;
  int reads_while_open = 0;
  std::size_t sent_while_open = 0;

 private:
  test::FakeSerialDevice& device_;
  int open_ms_;
};

}  // namespace

class TerminalTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<SettingsFile> settings_;
  std::unique_ptr<test::ScriptedMessages> messages_;
  std::unique_ptr<test::FakeSerialDevice> device_;
  std::unique_ptr<test::FakeClock> clock_;
  SerialSettings terminal_settings_;
  TerminalContext context_;

  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = dir_->File(name);
    std::ofstream(path) << text;
    return path;
  }
  std::string FileText(const std::string& path) {
    std::string text;
    test::ReadFileInto(path, text);
    return text;
  }
  // The text of the button or field called `name`.
  static QString Text(QWidget* window, const char* name) {
    return test::Named(window, name)->property("text").toString();
  }
  static bool Enabled(QWidget* window, const char* name) {
    return test::Named(window, name)->isEnabled();
  }
  // Lets the clock run to the end of the script's pause and the pause timer
  // fire now, as it would once that time had passed.
  void EndPause(TTYTerminal& terminal) {
    auto* timer = terminal.findChild<QTimer*>("scriptPauseTimer");
    QVERIFY(timer != nullptr && timer->isActive());
    QVERIFY(terminal.session().script_paused());
    QCOMPARE(std::int64_t(timer->interval()), terminal.session().PauseLeft());
    clock_->Wait(timer->interval());
    timer->start(0);
    // Done once the timer has fired: it stays off, or the next pause set it.
    QTRY_VERIFY(!timer->isActive() || timer->interval() > 0);
  }
  // Lets the clock run through the modem string on its way, pause by pause,
  // each timer firing as it would once its time had passed.
  void FinishModemString(TTYTerminal& terminal) {
    auto* timer = terminal.findChild<QTimer*>("modemWaitTimer");
    QVERIFY(timer != nullptr);
    while (terminal.session().modem_busy()) {
      QVERIFY(timer->isActive());
      QCOMPARE(std::int64_t(timer->interval()), terminal.session().ModemWaitLeft());
      clock_->Wait(timer->interval());
      timer->start(0);
      QTRY_VERIFY(!timer->isActive() || timer->interval() > 0);
    }
  }
  static std::string ScreenLine(TTYTerminal& terminal, int line) {
    std::string text(terminal.display()->screen().Line(line));
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Runs `step` on the modal widget that is open next.
  template <class W>
  static void OnModal(std::function<void(W*)> step) {
    QTimer::singleShot(0, [step] {
      auto* widget = qobject_cast<W*>(QApplication::activeModalWidget());
      QVERIFY(widget != nullptr);
      step(widget);
    });
  }
  // Answers the font dialog with its font made bold (and `pixel_size` high when
  // given), and the colour dialog that follows with blue.
  static void ChooseBoldBlueFont(int pixel_size = 0) {
    OnModal<QFontDialog>([pixel_size](QFontDialog* dialog) {
      QFont font = dialog->currentFont();
      if (pixel_size > 0) font.setPixelSize(pixel_size);
      font.setStyleName(QString());  // as picking "Bold" in the style list does
      font.setBold(true);
      dialog->setCurrentFont(font);
      dialog->accept();
      OnModal<QColorDialog>([](QColorDialog* colors) {
        colors->setCurrentColor(QColor(0, 0, 255));
        colors->accept();
      });
    });
  }

 private slots:
  void init() {
    dir_ = std::make_unique<test::TempDir>();
    settings_ = std::make_unique<SettingsFile>(dir_->File("p.INI"));
    std::ofstream(settings_->path()) << "[Communications]\nOverride=1\n";
    messages_ = std::make_unique<test::ScriptedMessages>();
    device_ = std::make_unique<test::FakeSerialDevice>();
    clock_ = std::make_unique<test::FakeClock>();
    terminal_settings_ = SerialSettings{};
    context_ = TerminalContext{settings_.get(),
                               messages_.get(),
                               dir_->path().string() + "/",
                               &terminal_settings_,
                               device_.get(),
                               clock_.get(),
                               [](SerialSelector) {
                                 SerialSettings daily;
                                 daily.local_echo = 1;
                                 return daily;
                               },
                               {}};
  }

  void OpensDisconnectedWithEveryControlAndMenuItem() {
    TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
    terminal.show();
    QCOMPARE(terminal.windowTitle(), QString("Pellanor - Terminal"));
    QCOMPARE(Text(&terminal, "statusLine"), QString("[DISCONNECTED]"));
    QCOMPARE(Text(&terminal, "connectButton"), QString("Connect"));
    QCOMPARE(Text(&terminal, "captureButton"), QString("Capture OFF"));
    QCOMPARE(Text(&terminal, "loadButton"), QString("Load..."));
    QCOMPARE(Text(&terminal, "executeButton"), QString("Execute!"));
    QCOMPARE(Text(&terminal, "hangUpButton"), QString("Hang Up"));
    QVERIFY(Enabled(&terminal, "connectButton") && Enabled(&terminal, "loadButton"));
    QVERIFY(!Enabled(&terminal, "executeButton") && !Enabled(&terminal, "cancelButton") &&
            !Enabled(&terminal, "captureButton"));
    QCOMPARE(test::Named<TTYDisplay>(&terminal, "display"), terminal.display());
    struct Item {
      const char* name;
      const char* text;
      bool enabled;
    };
    const Item items[] = {
        {"connectAction", "&Connect", true},
        {"disconnectAction", "&Disconnect", false},
        {"captureAction", "Capture", false},
        {"hangUpAction", "Hang Up", true},
        {"exitAction", "E&xit", true},
        {"loadAction", "&Load...", true},
        {"executeAction", "&Execute", false},
        {"cancelAction", "&Cancel", false},
        {"editScriptAction", "Edit Script...", true},
        {"communicationsAction", "&Communications...", true},
        {"fontAction", "&Font...", true},
        {"scriptEditorAction", "&Script Editor...", true},
    };
    for (const Item& item : items) {
      const QAction* action = test::Named<QAction>(&terminal, item.name);
      QCOMPARE(action->text(), QString(item.text));
      QCOMPARE(action->isEnabled(), item.enabled);
    }
    QCOMPARE(terminal.findChild<QMenuBar*>("terminalMenu")->actions().size(), 3);
    // A missing "Window" key: top-left, 575 by 300, or wider where the
    // controls need more in the font the window has.
    QCOMPARE(terminal.pos(), QPoint(0, 0));
    QCOMPARE(terminal.size(), QSize(std::max(575, terminal.MinimumWindowSize().width()), 300));
  }

  void ConnectTypeReceiveAndDisconnect() {
    TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
    terminal.show();
    test::Named<QPushButton>(&terminal, "connectButton")->click();
    FinishModemString(terminal);
    QVERIFY(terminal.session().connected());
    QCOMPARE(Text(&terminal, "connectButton"), QString("Disconnect"));
    QCOMPARE(Text(&terminal, "statusLine"), QString("[CONNECTED]"));
    // The Connect button now disconnects: it stays enabled, its menu item not.
    QVERIFY(Enabled(&terminal, "captureButton") && Enabled(&terminal, "connectButton"));
    QVERIFY(!test::Named<QAction>(&terminal, "connectAction")->isEnabled());
    QVERIFY(test::Named<QAction>(&terminal, "disconnectAction")->isEnabled());

    QTest::keyClicks(terminal.display(), "at");
    QTest::keyClick(terminal.display(), Qt::Key_Return);
    QTest::keyClick(terminal.display(), Qt::Key_Tab);  // a character, not a focus move
    QCOMPARE(device_->sent, std::string("\rat\r\t"));
    QCOMPARE(terminal.focusWidget(), static_cast<QWidget*>(terminal.display()));

    device_->Arrive("OK\r\n");
    device_->listener()->DataArrived();
    QTRY_COMPARE(ScreenLine(terminal, 23), std::string("OK"));

    test::Trigger(&terminal, "disconnectAction");
    FinishModemString(terminal);
    QVERIFY(!terminal.session().connected());
    QCOMPARE(Text(&terminal, "statusLine"), QString("[DISCONNECTED]"));
    QCOMPARE(device_->calls.back(), std::string("Close"));
    QTest::keyClicks(terminal.display(), "x");  // typing while disconnected does nothing
    QCOMPARE(device_->sent, std::string("\rat\r\t\r"));
  }

  void ExecuteNeedsAConnectionAndF7ContinuesInput() {
    TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
    terminal.show();
    terminal.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&terminal));
    QVERIFY(terminal.session().LoadScript(Script("a.scr", "INPUT\nECHO after F7\n")));
    QCOMPARE(Text(&terminal, "scriptName"), QString::fromStdString(dir_->File("a.scr")));
    QVERIFY(Enabled(&terminal, "executeButton") && Enabled(&terminal, "cancelButton"));
    test::Named<QPushButton>(&terminal, "executeButton")->click();
    QCOMPARE(messages_->shown().back().text,
             std::string("Establish connection before executing script!"));
    test::Trigger(&terminal, "connectAction");
    FinishModemString(terminal);
    test::Named<QPushButton>(&terminal, "executeButton")->click();
    QCOMPARE(Text(&terminal, "statusLine"), QString("[INPUT] Press F7 to continue"));
    QTest::keyClick(terminal.display(), Qt::Key_F7);
    QCOMPARE(ScreenLine(terminal, 23), std::string("after F7"));
  }

  // A pause is a state of the window, not a handler that waits: the command
  // that ran into it returns, the clock is never waited on, what arrives
  // meanwhile waits in the port, and the pause timer takes the script on.
  void PauseAndTildeReturnToTheEventLoop() {
    TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
    terminal.show();
    test::Trigger(&terminal, "connectAction");
    FinishModemString(terminal);
    const std::int64_t after_connect = clock_->elapsed();  // the modem string's own pause
    QVERIFY(terminal.session().LoadScript(
        Script("p.scr", "OUT a~b\nPAUSE 2\nECHO paused\nWAIT x\nECHO end\n")));
    device_->sent.clear();
    test::Trigger(&terminal, "executeAction");
    QCOMPARE(device_->sent, std::string("a"));
    EndPause(terminal);
    QCOMPARE(device_->sent, std::string("ab"));
    QCOMPARE(Text(&terminal, "statusLine"), QString("[PAUSE] 2 seconds"));

    device_->Arrive("x");
    device_->listener()->DataArrived();
    QTest::qWait(20);
    QCOMPARE(device_->waiting(), std::size_t(1));
    QCOMPARE(ScreenLine(terminal, 23), std::string(""));
    // The user is not locked out meanwhile.
    QTest::keyClicks(terminal.display(), "k");
    QCOMPARE(device_->sent, std::string("abk"));

    EndPause(terminal);
    // The received "x" comes after what the script showed before its wait.
    QTRY_COMPARE(ScreenLine(terminal, 23), std::string("xend"));
    QCOMPARE(ScreenLine(terminal, 22), std::string("paused"));
    QCOMPARE(clock_->elapsed() - after_connect, 3 * kMillisecondsPerDelaySecond);
    QVERIFY(!terminal.session().interpreter().has_script());
  }

  // Cancel or closing the window during a pause ends it; the window gone,
  // nothing of it runs any more.
  void CancelOrCloseDuringAPauseEndsCleanly() {
    {
      TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
      terminal.show();
      test::Trigger(&terminal, "connectAction");
      FinishModemString(terminal);
      QVERIFY(terminal.session().LoadScript(Script("c.scr", "PAUSE 1\nOUT late\n")));
      test::Trigger(&terminal, "executeAction");
      QVERIFY(terminal.session().script_paused());
      test::Named<QPushButton>(&terminal, "cancelButton")->click();
      QVERIFY(!terminal.session().script_paused());
      clock_->Wait(kMillisecondsPerDelaySecond);
      terminal.findChild<QTimer*>("scriptPauseTimer")->start(0);
      QTest::qWait(20);
      QCOMPARE(device_->sent.find("late"), std::string::npos);
    }
    auto* terminal =
        new TTYTerminal(nullptr, SerialSelector::kDaily, context_, Script("x.scr", "OUT a~late\n"));
    terminal->show();
    QTRY_VERIFY(terminal->session().modem_busy());
    FinishModemString(*terminal);
    QVERIFY(terminal->session().script_paused());
    QPointer<QTimer> timer = terminal->findChild<QTimer*>("scriptPauseTimer");
    QVERIFY(timer->isActive());
    test::Trigger(terminal, "exitAction");
    FinishModemString(*terminal);  // the disconnect string
    QVERIFY(!device_->IsOpen());
    delete terminal;
    QVERIFY(timer.isNull());
    QTest::qWait(20);
    QCOMPARE(device_->sent.find("late"), std::string::npos);
  }

  // The modem strings of connect, hang-up and disconnect are states of the
  // window too: each pause returns to the event loop, the window's own
  // dialogs open meanwhile, and what would use the line (a key, a posted
  // command) runs once the string is through, in the order it came. The
  // bytes and the pauses are as they always were.
  void ModemStringsReturnToTheEventLoop() {
    std::string transcript;
    device_ = std::make_unique<test::FakeSerialDevice>(&transcript);
    clock_ = std::make_unique<test::FakeClock>(&transcript);
    context_.device = device_.get();
    context_.clock = clock_.get();
    std::ofstream(settings_->path())
        << "[Communications]\nOverride=1\n[Modem]\nInit=AT~Z\nDisconnect=ATH~0\n";
    TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
    terminal.show();
    test::Trigger(&terminal, "connectAction");
    QCOMPARE(transcript, std::string("AT"));
    QVERIFY(terminal.session().modem_busy());
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(Text(&terminal, "statusLine"), QString("[DISCONNECTED]"));

    bool opened_during_string = false;
    OnModal<QFontDialog>([&](QFontDialog* dialog) {
      opened_during_string = terminal.session().modem_busy() && transcript == "AT";
      dialog->reject();
    });
    test::Trigger(&terminal, "fontAction");
    QVERIFY(opened_during_string);
    terminal.PostCommand(TerminalCommand::kCapture);
    QTest::keyClicks(terminal.display(), "k");
    QTest::qWait(20);
    QCOMPARE(transcript, std::string("AT"));
    QCOMPARE(Text(&terminal, "captureButton"), QString("Capture OFF"));

    FinishModemString(terminal);
    QTRY_COMPARE(Text(&terminal, "captureButton"), QString("Capturing"));
    QTRY_COMPARE(transcript, std::string("AT<1025>Z\r<1025>k"));
    QCOMPARE(Text(&terminal, "statusLine"), QString("[CONNECTED]"));
    QVERIFY(QApplication::overrideCursor() == nullptr);

    test::Trigger(&terminal, "hangUpAction");
    QCOMPARE(transcript, std::string("AT<1025>Z\r<1025>k+++"));
    FinishModemString(terminal);
    QCOMPARE(Text(&terminal, "statusLine"), QString("[CONNECTED]"));
    QCOMPARE(Text(&terminal, "captureButton"), QString("Capture OFF"));
    test::Trigger(&terminal, "disconnectAction");
    QVERIFY(terminal.session().connected());
    FinishModemString(terminal);
    QCOMPARE(transcript,
             std::string("AT<1025>Z\r<1025>k+++<1025><1025>ATH\r<1025>ATH<1025>0\r<2050>"));
    QCOMPARE(Text(&terminal, "statusLine"), QString("[DISCONNECTED]"));
    QVERIFY(!device_->IsOpen());
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  // Cancel cuts a modem string short; closing the window cuts it and sends
  // the disconnect string before the window goes; a window destroyed during
  // a string drops the line at once. Nothing of a cut string goes out
  // afterwards, and nothing runs once the window is gone.
  void CancelOrCloseDuringAModemStringEndsCleanly() {
    std::ofstream(settings_->path())
        << "[Communications]\nOverride=1\n[Modem]\nInit=AT~Z\nDisconnect=ATH~0\n";
    {
      TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
      terminal.show();
      test::Trigger(&terminal, "connectAction");
      FinishModemString(terminal);
      QVERIFY(terminal.session().LoadScript(Script("w.scr", "WAIT never\n")));
      test::Trigger(&terminal, "executeAction");
      device_->sent.clear();
      test::Trigger(&terminal, "hangUpAction");
      QCOMPARE(device_->sent, std::string("+++"));
      test::Named<QPushButton>(&terminal, "cancelButton")->click();
      QVERIFY(!terminal.session().modem_busy());
      QVERIFY(!terminal.session().interpreter().has_script());
      QCOMPARE(Text(&terminal, "statusLine"), QString("[CONNECTED]"));
      QVERIFY(QApplication::overrideCursor() == nullptr);
      clock_->Wait(10 * kMillisecondsPerDelaySecond);
      terminal.findChild<QTimer*>("modemWaitTimer")->start(0);
      QTest::qWait(20);
      QCOMPARE(device_->sent, std::string("+++"));
      QVERIFY(device_->IsOpen());
    }

    device_->sent.clear();
    auto* terminal =
        new TTYTerminal(nullptr, SerialSelector::kDaily, context_, Script("x.scr", "OUT never\n"));
    terminal->show();
    QTRY_COMPARE(device_->sent, std::string("AT"));
    terminal->close();
    QCOMPARE(device_->sent, std::string("ATATH"));
    QVERIFY(terminal->isVisible());
    FinishModemString(*terminal);
    QVERIFY(!terminal->isVisible());
    QVERIFY(!device_->IsOpen());
    QCOMPARE(device_->sent, std::string("ATATH0\r"));
    delete terminal;

    device_->sent.clear();
    terminal = new TTYTerminal(nullptr, SerialSelector::kTerminal, context_);
    terminal->show();
    test::Trigger(terminal, "connectAction");
    QPointer<QTimer> timer = terminal->findChild<QTimer*>("modemWaitTimer");
    QVERIFY(timer->isActive());
    delete terminal;
    QVERIFY(timer.isNull());
    QVERIFY(!device_->IsOpen());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    clock_->Wait(10 * kMillisecondsPerDelaySecond);
    QTest::qWait(20);
    QCOMPARE(device_->sent, std::string("AT"));
  }

  // While a script's box is open (its own loop runs), no other handler of
  // the terminal runs: received data, the pause timer and posted commands
  // wait until the box is closed, then run in turn.
  void NoHandlerRunsWhileABoxIsOpen() {
    ModalMessages boxes(*device_, 50);
    context_.messages = &boxes;
    TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
    terminal.show();
    test::Trigger(&terminal, "connectAction");
    FinishModemString(terminal);
    QVERIFY(terminal.session().LoadScript(
        Script("b.scr", "FILE " + dir_->File("missing.scr") + "\nWAIT x\nECHO got it\n")));
    boxes.during = [&] {
      device_->Arrive("x");
      device_->listener()->DataArrived();
      terminal.PostCommand(TerminalCommand::kCapture);
      QTest::keyClicks(terminal.display(), "k");
    };
    const std::size_t sent = device_->sent.size();
    test::Trigger(&terminal, "executeAction");
    QCOMPARE(boxes.shown, 1);
    QCOMPARE(boxes.reads_while_open, 0);
    QCOMPARE(boxes.sent_while_open, std::size_t(0));
    QCOMPARE(Text(&terminal, "captureButton"), QString("Capture OFF"));
    QTRY_COMPARE(ScreenLine(terminal, 23), std::string("xgot it"));
    QTRY_COMPARE(Text(&terminal, "captureButton"), QString("Capturing"));
    QCOMPARE(device_->sent.size(), sent);  // a key pressed during the box is not kept
  }

  void AutomaticRunClosesWithTrueAfterItsScript() {
    const std::string cap = dir_->File("cap.txt");
    const std::string script =
        Script("run.scr", "CAPTURE " + cap + "\nSEND HELLO^M\nWAIT Ready\nQUIT\n");
    QTimer feeder;
    QSize shown;
    connect(&feeder, &QTimer::timeout, [this, &shown] {
      if (auto* terminal = qobject_cast<TTYTerminal*>(QApplication::activeModalWidget())) {
        shown = terminal->size();
      }
      if (device_->sent.find("HELLO\r") != std::string::npos && device_->IsOpen() && !done_) {
        done_ = true;
        device_->Arrive("HELLO\r\nquote line\r\nReady\r\n");
        device_->listener()->DataArrived();
      }
    });
    feeder.start(1);
    done_ = false;
    test::InstantModemPauses modem_pauses(*clock_);
    const int result = RunDialog<TTYTerminal>(nullptr, SerialSelector::kDaily, context_, script);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(!device_->IsOpen());
    QCOMPARE(FileText(cap), std::string("HELLO\r\nquote line\r\nReady\r\n"));
    // Closing writes where the window was and the size it had.
    QCOMPARE(shown.height(), 300);
    QCOMPARE(settings_->ReadSetting(settings::kTerminalWindow),
             "0,0," + std::to_string(shown.width()) + ",300");
  }

  void AutomaticRunThatCannotConnectReturnsFalse() {
    device_->open_result = {kOpenInvalidPort, "/dev/ttyS0: there is no such device."};
    const int result = RunDialog<TTYTerminal>(nullptr, SerialSelector::kHistory, context_,
                                              Script("x.scr", "ECHO x\n"));
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(messages_->shown().size(), std::size_t(1));
    QVERIFY(messages_->shown()[0].text.rfind("Unable to open COM port!", 0) == 0);
  }

  void AutomaticRunWhoseWaitTimesOutHangsUpAndReturnsFalse() {
    const std::string script = Script("run.scr", "TIMEOUT 2\nWAIT CONNECT\nECHO never\n");
    // The line stays silent while time passes; the window's tick must notice.
    // Should it never, the window is closed after a while (and the run passes
    // for a good one) rather than left open for ever.
    QTimer time_passes;
    int passed = 0;
    connect(&time_passes, &QTimer::timeout, [this, &passed] {
      if (device_->IsOpen()) clock_->Wait(kMillisecondsPerDelaySecond);
      if (++passed == 5000 && QApplication::activeModalWidget()) {
        QApplication::activeModalWidget()->close();
      }
    });
    time_passes.start(1);
    test::InstantModemPauses modem_pauses(*clock_);
    const int result = RunDialog<TTYTerminal>(nullptr, SerialSelector::kDaily, context_, script);
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!device_->IsOpen());
    QVERIFY(device_->sent.find("ATH\r") != std::string::npos);
    QVERIFY(messages_->shown().empty());
  }

  void CaptureHangUpAndTheVanishedDevice() {
    TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
    terminal.show();
    test::Trigger(&terminal, "connectAction");
    FinishModemString(terminal);
    test::Named<QPushButton>(&terminal, "captureButton")->click();
    QCOMPARE(Text(&terminal, "captureButton"), QString("Capturing"));
    QVERIFY(test::Named<QAction>(&terminal, "captureAction")->isChecked());
    device_->Arrive("captured\n");
    device_->listener()->DataArrived();
    QTRY_COMPARE(FileText(dir_->File("CAPTURE.DAT")), std::string("captured\r\n"));

    test::Trigger(&terminal, "hangUpAction");
    FinishModemString(terminal);
    QCOMPARE(Text(&terminal, "statusLine"), QString("[CONNECTED]"));
    QCOMPARE(Text(&terminal, "connectButton"), QString("Disconnect"));
    QCOMPARE(Text(&terminal, "captureButton"), QString("Capture OFF"));
    QVERIFY(device_->sent.find("+++ATH\r") != std::string::npos);

    device_->Vanish();
    device_->listener()->DeviceLost();
    QTRY_COMPARE(Text(&terminal, "statusLine"), QString("[DISCONNECTED]"));
    QVERIFY(!terminal.session().connected());
  }

  void CommunicationsFontAndPlacementAreSaved() {
    TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
    terminal.show();
    test::Trigger(&terminal, "connectAction");
    FinishModemString(terminal);
    OnModal<QDialog>([](QDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("Terminal Communication Settings"));
      auto* baud = test::Named<QComboBox>(dialog, "baudList");
      baud->setCurrentIndex(baud->findText("9600"));
      test::Named<QPushButton>(dialog, "okButton")->click();
    });
    test::Trigger(&terminal, "communicationsAction");
    QCOMPARE(terminal_settings_.baud, kBaud9600);
    QCOMPARE(terminal.session().active().baud, kBaud9600);
    QCOMPARE(device_->configured.baud, kBaud9600);
    QCOMPARE(settings_->ReadSetting(settings::kTerminalSerial),
             std::string("1,0,0,0,1,7,4,2,0,-234"));

    ChooseBoldBlueFont(20);
    test::Trigger(&terminal, "fontAction");
    const FontDescription font =
        ParseFontDescription(settings_->ReadSetting(settings::kTerminalFont));
    QCOMPARE(int(font.weight), 700);
    QCOMPARE(int(font.height), -20);
    QCOMPARE(settings_->ReadSetting(settings::kTerminalFontColor), std::string("16711680"));

    terminal.move(-40, -20);
    terminal.resize(600, 400);
    test::Trigger(&terminal, "exitAction");
    QVERIFY(terminal.isVisible());  // until the disconnect string is through
    FinishModemString(terminal);
    QVERIFY(!terminal.isVisible());
    QVERIFY(!device_->IsOpen());
    QCOMPARE(settings_->ReadSetting(settings::kTerminalWindow), std::string("0,0,600,400"));
  }

  void LoadChoosesAScriptAndRemembersItsFolder() {
    const std::string script = Script("load.scr", "ECHO loaded\n");
    TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
    terminal.show();
    OnModal<QFileDialog>([script](QFileDialog* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("Load Script"));
      dialog->selectFile(QString::fromStdString(script));
      QMetaObject::invokeMethod(dialog, "accept");
    });
    test::Trigger(&terminal, "loadAction");
    QCOMPARE(Text(&terminal, "scriptName"), QString::fromStdString(script));
    QCOMPARE(settings_->ReadSetting(settings::kScriptDir), dir_->path().string() + "/");
  }

  // The font dialog lists fixed-pitch faces only and starts on the face the
  // terminal shows. A described face that is proportional on this system is
  // not used: the terminal shows a fixed-pitch face, and the dialog starts
  // on that one.
  void FontDialogOffersFixedPitchFacesStartingOnTheTerminalsFace_data() {
    QTest::addColumn<QString>("described");
    QString fixed, proportional;
    for (const QString& family : QFontDatabase::families()) {
      if (QFontDatabase::isPrivateFamily(family)) continue;
      QString& slot = QFontDatabase::isFixedPitch(family) ? fixed : proportional;
      if (slot.isEmpty() && !family.contains('[')) slot = family;
    }
    if (fixed.isEmpty() || proportional.isEmpty()) QSKIP("needs a fixed and a proportional face");
    QTest::newRow("fixed-pitch face") << fixed;
    QTest::newRow("proportional face") << proportional;
    QTest::newRow("face this system lacks") << QString("No Such Face");
  }
  void FontDialogOffersFixedPitchFacesStartingOnTheTerminalsFace() {
    QFETCH(QString, described);
    FontDescription description;
    description.face_name = described.toStdString();
    QVERIFY(
        settings_->WriteSetting(settings::kTerminalFont, FormatFontDescription(description)).ok());
    TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
    terminal.show();
    const QFontInfo shown(terminal.display()->text_font());
    QVERIFY2(shown.fixedPitch(), qPrintable(shown.family()));
    if (QFontDatabase::isFixedPitch(described)) QVERIFY(shown.family().startsWith(described));

    QStringList offered;
    QString started_on;
    bool started_slanted = true;
    OnModal<QFontDialog>([&](QFontDialog* dialog) {
      started_on = dialog->currentFont().family();
      started_slanted = dialog->currentFont().italic();
      for (auto* list : dialog->findChildren<QListView*>()) {
        if (list->model()->rowCount() == 0) continue;
        const QString first = list->model()->index(0, 0).data().toString();
        if (!QFontDatabase::families().contains(first)) continue;  // styles or sizes
        for (int row = 0; row < list->model()->rowCount(); ++row)
          offered << list->model()->index(row, 0).data().toString();
      }
      dialog->accept();
      OnModal<QColorDialog>([](QColorDialog* colors) { colors->reject(); });
    });
    test::Trigger(&terminal, "fontAction");
    // OK on the unchanged dialog keeps the font as it was.
    const FontDescription chosen = terminal.display()->font_description();
    QCOMPARE(chosen.height, description.height);
    QCOMPARE(chosen.weight, description.weight);
    QCOMPARE(chosen.italic, description.italic);
    QCOMPARE(QFontInfo(terminal.display()->text_font()).family(), shown.family());
    QVERIFY(!offered.isEmpty());
    for (const QString& family : offered)
      QVERIFY2(QFontDatabase::isFixedPitch(family), qPrintable(family));
    QCOMPARE(started_on, shown.family());
    QVERIFY(!started_slanted);
  }

  // A settings file that cannot be written does not stop the terminal: the
  // Communications dialog stays open with its choice, a new font is used,
  // and the window closes. Each failure is told once, and the file is as it
  // was. Each step gets its fault afresh, as a full disk fails only once.
  void SettingsThatCannotBeStoredAreToldAndTheTerminalCarriesOn_data() {
    test::AddSettingsFaultRows();
  }
  void SettingsThatCannotBeStoredAreToldAndTheTerminalCarriesOn() {
    QFETCH(int, fault);
    const std::string before = FileText(settings_->path());
    TTYTerminal terminal(nullptr, SerialSelector::kTerminal, context_);
    terminal.show();
    auto expect_told = [&](std::size_t count, const std::string& reason) {
      QCOMPARE(FileText(settings_->path()), before);
      QCOMPARE(messages_->shown().size(), count);
      const std::vector<test::ShownMessage> last(messages_->shown().end() - 1,
                                                 messages_->shown().end());
      const std::string problem = test::CheckFailureShown(last, settings_->path(), reason);
      QVERIFY2(problem.empty(), problem.c_str());
    };

    {
      test::SettingsFaults faults(fault, settings_->path());
      bool stayed_open = false;
      OnModal<QDialog>([&stayed_open](QDialog* dialog) {
        auto* baud = test::Named<QComboBox>(dialog, "baudList");
        baud->setCurrentIndex(baud->findText("9600"));
        test::Named<QPushButton>(dialog, "okButton")->click();
        stayed_open = dialog->isVisible() && baud->currentText() == "9600";
        test::Named<QPushButton>(dialog, "cancelButton")->click();
      });
      test::Trigger(&terminal, "communicationsAction");
      QVERIFY(stayed_open);
      QCOMPARE(terminal_settings_.baud, SerialSettings{}.baud);
      expect_told(1, faults.reason());
    }
    {
      test::SettingsFaults faults(fault, settings_->path());
      ChooseBoldBlueFont();
      test::Trigger(&terminal, "fontAction");
      QCOMPARE(int(terminal.display()->font_description().weight), 700);
      QCOMPARE(terminal.display()->color(), std::uint32_t{0xFF0000});
      expect_told(2, faults.reason());
    }
    {
      test::SettingsFaults faults(fault, settings_->path());
      test::Trigger(&terminal, "exitAction");
      QVERIFY(!terminal.isVisible());
      QVERIFY(!device_->IsOpen());
      expect_told(3, faults.reason());
    }
  }

 private:
  bool done_ = false;
};

QTEST_MAIN(TerminalTest)
#include "terminal_test.moc"
