// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The terminal window offscreen against pellanor-sim on a pseudo-terminal:
// dial, log in, capture a daily table and quit; a device that is missing or
// in use; the simulator killed in the middle of a session. The clock is the
// instant one of the tests, so no step waits real seconds.
#include <QApplication>
#include <QProcess>
#include <QSerialPort>
#include <QTimer>
#include <QtTest>
#include <fstream>

#include "../core/comm/comm_fakes.h"
#include "../gui/comm/instant_modem_pauses.h"
#include "core/comm/capture_file.h"
#include "gui/comm/tty_terminal.h"
#include "gui/platform/qt_serial_device.h"
#include "gui/shell/run_dialog.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"
#include "sim/quote_service.h"

using namespace pellanor;
using namespace pellanor::gui;

class TerminalEndToEndTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<SettingsFile> settings_;
  std::unique_ptr<test::ScriptedMessages> messages_;
  std::unique_ptr<MappedSerialDevice> device_;
  std::unique_ptr<test::FakeClock> clock_;
  std::unique_ptr<test::InstantModemPauses> modem_pauses_;
  std::unique_ptr<QProcess> sim_;
  SerialSettings terminal_settings_;
  TerminalContext context_;
  QString link_;

  std::string Script(const std::string& text) {
    const std::string path = dir_->File("run.scr");
    std::ofstream(path) << text;
    return path;
  }
  std::string FileText(const std::string& path) {
    std::string text;
    test::ReadFileInto(path, text);
    return text;
  }
  bool Run(const std::string& script) {
    return RunDialog<TTYTerminal>(nullptr, SerialSelector::kTerminal, context_, script) ==
           QDialog::Accepted;
  }
  static std::string Login() {
    return "SEND ATZ^M\nWAIT OK\nSEND ATDT5551234^M\nWAIT CONNECT\nWAIT User ID:\n"
           "SEND 70000,100^M\nWAIT Password:\nSEND SECRET^M\nWAIT Enter command:\n";
  }

 private slots:
  void init() {
    dir_ = std::make_unique<test::TempDir>();
    link_ = QString::fromStdString(dir_->File("modem"));
    sim_ = std::make_unique<QProcess>();
    sim_->start(PELLANOR_SIM, {"--link", link_, "--guard-ms", "0", "--dial-ms", "5"});
    QVERIFY(sim_->waitForStarted());
    QVERIFY(sim_->waitForReadyRead(5000));
    QVERIFY(sim_->readLine().startsWith("pty /dev/"));
    settings_ = std::make_unique<SettingsFile>(dir_->File("p.INI"));
    // The simulator's line is a pseudo-terminal: 8N1, no modem lines.
    std::ofstream(settings_->path())
        << "[Ports]\nCOM1=" << link_.toStdString() << "\nCOM2=" << dir_->File("absent")
        << "\n[Communications]\nOverride=1\n[Modem]\nInit=ATZ\n";
    terminal_settings_ = ParseSerialSettings("1,0,0,0,1,8,0,0,0,-234");
    messages_ = std::make_unique<test::ScriptedMessages>();
    device_ = std::make_unique<MappedSerialDevice>(*settings_);
    clock_ = std::make_unique<test::FakeClock>();
    modem_pauses_ = std::make_unique<test::InstantModemPauses>(*clock_);
    context_ = TerminalContext{settings_.get(),
                               messages_.get(),
                               dir_->path().string() + "/",
                               &terminal_settings_,
                               device_.get(),
                               clock_.get(),
                               nullptr,
                               {}};
  }
  void cleanup() {
    sim_->kill();
    sim_->waitForFinished();
  }

  void DialsLogsInAndCapturesADailyTable() {
    const std::string cap = dir_->File("daily.cap");
    QVERIFY(Run(Script(Login() + "CAPTURE " + cap +
                       "\nSEND BASICQUOTES IBM,XYZ^M\n"
                       "WAIT Enter command:\nCAPTURE N\nSEND BYE^M\nWAIT NO CARRIER\nQUIT\n")));
    QVERIFY(messages_->shown().empty());
    const sim::Config config;
    const std::string expected = CaptureFilter(
        "BASICQUOTES IBM,XYZ\r\n" + sim::DailyTable(config, {"IBM", "XYZ"}) + "\r\nEnter command:");
    const std::string captured = FileText(cap);
    // The blank after the prompt comes in the same chunk or in the next.
    QVERIFY2(captured == expected || captured == expected + " ", captured.c_str());
    QVERIFY(captured.find("\r\nDATE\r\n930315\r\n") != std::string::npos);
  }

  void MissingOrBusyDeviceSaysWhyAndReturnsFalse() {
    terminal_settings_.port = 2;
    QVERIFY(!Run(Script("ECHO never\n")));
    QCOMPARE(messages_->shown().size(), std::size_t(1));
    QVERIFY(messages_->shown()[0].text.find("invalid or not supported") != std::string::npos);

    terminal_settings_.port = 1;
    QSerialPort holder(link_);
    QVERIFY(holder.open(QIODevice::ReadWrite));
    QVERIFY(!Run(Script("ECHO never\n")));
    QCOMPARE(messages_->shown().size(), std::size_t(2));
    QVERIFY2(messages_->shown()[1].text.find("in use by another device") != std::string::npos,
             messages_->shown()[1].text.c_str());
  }

  void KilledSimulatorEndsTheSessionWithWhatWasCaptured() {
    const std::string cap = dir_->File("flood.cap");
    QTimer killer;
    connect(&killer, &QTimer::timeout, [&] {
      if (FileText(cap).size() > 20000) {
        sim_->kill();
        killer.stop();
      }
    });
    killer.start(5);
    // The run was cut off, so it fails: an update must not read the capture as whole.
    QVERIFY(!Run(Script(Login() + "CAPTURE " + cap + "\nSEND FLOOD 100000000^M\nWAIT never\n")));
    QVERIFY(!device_->IsOpen());
    const std::string captured = FileText(cap);
    QVERIFY(captured.size() > 20000);
    // Whole lines of quotes, as the service sent them, up to where it died.
    QVERIFY(captured.find("SYM0                      1000       12.500") != std::string::npos);
  }
};

QTEST_MAIN(TerminalEndToEndTest)
#include "terminal_e2e_test.moc"
