// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The daily update and historical retrieval end to end, offscreen: the demo
// home (settings, price files, and the templates installed beside the
// program), the script generator, the real terminal window over pellanor-sim
// on a pseudo-terminal (and once on its TCP port speaking telnet), and the
// quote readers writing the price files.
// Message boxes and the operative date are answered by script, and the clock
// is the instant one of the tests, so no step waits real seconds.
#include <sys/stat.h>

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../core/comm/comm_fakes.h"
#include "../gui/comm/instant_modem_pauses.h"
#include "core/config/access_settings.h"
#include "core/config/settings_keys.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/fresh_capture.h"
#include "core/retrieval/history_update.h"
#include "demo/demo_home.h"
#include "gui/app/application.h"
#include "gui/comm/comm_commands.h"
#include "gui/comm/tty_terminal.h"
#include "pellanor_test/named.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"
#include "sim/quote_service.h"

using namespace pellanor;
using namespace pellanor::gui;

namespace {

constexpr char kTimeStamp[] = "9303151407";  // 14:07 on 15 March 1993
constexpr char kSessionCopy[] = "93031514.07D";

class ScriptedDatePrompt : public OperativeDatePrompt {
 public:
  bool cancel = false;
  std::vector<std::string> offered;
  std::optional<std::string> AskOperativeDate(const std::string& default_date) override {
    offered.push_back(default_date);
    if (cancel) return std::nullopt;
    return default_date;
  }
};

std::string FileText(const std::string& path) {
  std::string text;
  test::ReadFileInto(path, text);
  return text;
}

// The low and close as the historical reader makes them: the high less the
// distances the service printed, to three decimals.
sim::Quote AsListed(sim::Quote quote) {
  auto price = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return std::string(text);
  };
  const double high = std::stod(price(quote.high));
  const double low = high - std::stod(price(quote.high - quote.low));
  const double close = high - std::stod(price(quote.high - quote.close));
  quote.low = low;
  quote.close = close;
  return quote;
}

long DateKey(const std::string& yymmdd) {
  const int yy = std::stoi(yymmdd.substr(0, 2));
  return (yy < 69 ? 2000 + yy : 1900 + yy) * 10000L + std::stol(yymmdd.substr(2, 4));
}

std::size_t FieldLetters(const std::string& sequence) {
  std::size_t count = 0;
  for (const char c : sequence)
    count += std::string_view("DVHLC").find(c) != std::string_view::npos;
  return count;
}

}  // namespace

class RetrievalEndToEndTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TempDir> dir_;
  std::string home_;
  std::unique_ptr<QProcess> sim_;
  std::unique_ptr<AppServices> services_;
  std::unique_ptr<TerminalWindowRunner> runner_;
  test::FakeClock clock_;
  std::unique_ptr<test::InstantModemPauses> modem_pauses_;
  std::unique_ptr<test::ScriptedMessages> terminal_messages_;
  std::unique_ptr<test::ScriptedMessages> messages_;
  std::unique_ptr<ScriptedDatePrompt> date_;
  AllAccessSettings access_;
  const sim::Config quotes_{};  // what the simulator serves: its defaults

  std::string Price(const std::string& symbol) { return demo::PriceFilePath(home_, symbol); }

  void StartSim(const QStringList& extra = {}) {
    sim_ = std::make_unique<QProcess>();
    sim_->start(
        PELLANOR_SIM,
        QStringList{"--link", QString::fromStdString(home_ + "/" + demo::kModemLinkName),
                    "--password-file", QString::fromStdString(home_ + "/" + demo::kPasswordName),
                    "--guard-ms", "0", "--dial-ms", "5"} +
            extra);
    QVERIFY(sim_->waitForStarted());
    QVERIFY(sim_->waitForReadyRead(5000));
    QVERIFY(sim_->readLine().startsWith("pty /dev/"));
  }

  // The simulator with its TCP port speaking telnet, mapped as COM1 in place
  // of the pseudo-terminal.
  void StartTelnetSim() {
    StartSim({"--tcp", "0", "--telnet"});
    while (!sim_->canReadLine()) QVERIFY(sim_->waitForReadyRead(5000));
    const QByteArray line = sim_->readLine().trimmed();
    QVERIFY2(line.startsWith("tcp 127.0.0.1:"), line.constData());
    QVERIFY(services_->settings
                ->WriteSetting(settings::kPorts, "COM1", "telnet:" + line.mid(4).toStdString())
                .ok());
  }

  std::map<std::string, std::string> Files(const std::vector<demo::DemoSymbol>& symbols) {
    std::map<std::string, std::string> files;
    for (const demo::DemoSymbol& s : symbols) files[s.symbol] = FileText(Price(s.symbol));
    return files;
  }

  DailyUpdateContext DailyContext() {
    return DailyUpdateContext{
        services_->paths, *services_->settings, access_, *runner_,
        *date_,           *messages_,           nullptr, [] { return std::string(kTimeStamp); },
        nullptr};
  }

  // The record the daily update should add to `symbol`'s file.
  std::string DailyRecord(const demo::DemoSymbol& s) {
    return demo::DemoRecord(s.sequence, sim::QuotesFor(quotes_, s.symbol, 1).front());
  }

 private slots:
  void init() {
    dir_ = std::make_unique<test::TempDir>();
    home_ = dir_->path().string();
    demo::DemoHomeOptions options;
    options.directory = home_;
    // The copies the build put beside the program, as the program finds them.
    options.templates_directory = PELLANOR_PROGRAM_DIR;
    std::string error;
    QVERIFY2(demo::BuildDemoHome(options, error), error.c_str());

    services_ = std::make_unique<AppServices>();
    services_->paths = DeriveProgramPaths(PELLANOR_PROGRAM_DIR "/pellanor", home_);
    QCOMPARE(services_->paths.settings_file, home_ + "/" + demo::kSettingsName);
    services_->settings = std::make_unique<SettingsFile>(services_->paths.settings_file);
    services_->terminal_serial =
        LoadSerialSettings(*services_->settings, settings::kTerminalSerial);
    access_ = LoadAccessSettings(*services_->settings);

    runner_ = std::make_unique<TerminalWindowRunner>(nullptr, *services_);
    terminal_messages_ = std::make_unique<test::ScriptedMessages>();
    messages_ = std::make_unique<test::ScriptedMessages>();
    date_ = std::make_unique<ScriptedDatePrompt>();
    runner_->context().clock = &clock_;
    modem_pauses_ = std::make_unique<test::InstantModemPauses>(clock_);
    runner_->context().messages = terminal_messages_.get();
  }

  void cleanup() {
    if (sim_) {
      sim_->kill();
      sim_->waitForFinished();
    }
    runner_.reset();
  }

  void DailyUpdateAppendsEachQuoteAndKeepsASessionCopy_data() {
    QTest::addColumn<bool>("telnet");
    QTest::newRow("pseudo-terminal") << false;
    QTest::newRow("telnet") << true;
  }

  void DailyUpdateAppendsEachQuoteAndKeepsASessionCopy() {
    QFETCH(bool, telnet);
    if (telnet) {
      StartTelnetSim();
    } else {
      StartSim();
    }
    const auto before = Files(demo::DailySymbols());
    for (int i = 0; i < 1 + 5; ++i)
      messages_->Answer(MessageAnswer::kYes);  // the command, then each file

    auto context = DailyContext();
    QCOMPARE(RunDailyUpdate(context).stage, RunStage::kProcessed);

    QVERIFY(terminal_messages_->shown().empty());
    QCOMPARE(date_->offered, std::vector<std::string>{quotes_.date});
    const auto& shown = messages_->shown();
    QCOMPARE(shown.size(), std::size_t(7));
    QCOMPARE(shown[1].text, "Update ALDR with data from 'ALDR'?\n\nData: [" +
                                DailyRecord(demo::DailySymbols()[0]) + "]");
    QCOMPARE(shown.back().text, std::string("Retrieval and processing complete."));
    for (const demo::DemoSymbol& s : demo::DailySymbols()) {
      QCOMPARE(FileText(Price(s.symbol)), before.at(s.symbol) + "\r\n" + DailyRecord(s));
    }

    // The script came from the template, with the whole list in one request,
    // and holds the password: it is the owner's alone.
    const std::string script = FileText(home_ + "/DAILY.SCR");
    QVERIFY(script.find("\r\nSEND BASICQUOTES ALDR,BRKN,CRSW,DNMR,ELMW^M\r\n") !=
            std::string::npos);
    struct stat info {};
    QCOMPARE(::stat((home_ + "/DAILY.SCR").c_str(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));

    const std::string capture = FileText(home_ + "/" + demo::kDailyCaptureName);
    QVERIFY(capture.find("\r\nDATE\r\n930315\r\n") != std::string::npos);
    QVERIFY2(capture.find("User ID") == std::string::npos, "the capture starts after the log-in");
    QCOMPARE(FileText(home_ + "/" + kSessionCopy), capture);
  }

  void HistoricalRetrievalMergesInDateOrderAndTellsOfTheSplit() {
    StartSim({"--split", "GLEN,930104,2.000"});
    access_.history.confirm = false;
    HistoryContext context{services_->paths,
                           *services_->settings,
                           access_,
                           *runner_,
                           *messages_,
                           nullptr,
                           [] { return std::string(kTimeStamp); },
                           nullptr};

    const HistoryRun run = RetrieveHistory(context);

    QCOMPARE(run.stage, RunStage::kProcessed);
    QVERIFY(terminal_messages_->shown().empty());
    const auto& shown = messages_->shown();
    QCOMPARE(shown.size(), std::size_t(2));
    QCOMPARE(shown[0].title, std::string("MQINT Historical Update"));
    QCOMPARE(shown[0].text,
             std::string("A split/div adjustment for 'GLEN' has occurred in the data.\n\nExisting "
                         "historical data prior to '930104' may need to be adjusted by the factor "
                         "'2.000'.  Please make a note of this."));
    QCOMPARE(shown[1].text, std::string("Retrieval and processing complete."));
    QVERIFY(FileText(home_ + "/HISTORY.SCR").find("\r\nSEND MQINT FARN D,921201,930315^M\r\n") !=
            std::string::npos);

    for (const demo::DemoSymbol& s : demo::HistorySymbols()) {
      // The file's months, then the retrieved ones in date order, every line
      // ended (the whole file was written anew).
      std::string expected = s.sequence + "\r\n";
      for (const sim::Quote& q : demo::HistoryFileQuotes(quotes_, s.symbol)) {
        expected += demo::DemoRecord(s.sequence, q) + "\r\n";
      }
      const std::vector<sim::Quote> served = sim::QuotesFor(quotes_, s.symbol, 120);
      for (auto q = served.rbegin(); q != served.rend(); ++q) {
        if (DateKey(q->date) >= DateKey("921201"))
          expected += demo::DemoRecord(s.sequence, AsListed(*q)) + "\r\n";
      }
      QCOMPARE(FileText(Price(s.symbol)), expected);
    }
  }

  void CancelledOperativeDateAppendsNothing() {
    StartSim();
    const auto before = Files(demo::DailySymbols());
    messages_->Answer(MessageAnswer::kYes);
    date_->cancel = true;

    auto context = DailyContext();
    RunDailyUpdate(context);

    QCOMPARE(date_->offered.size(), std::size_t(1));
    QCOMPARE(messages_->shown().size(), std::size_t(1));  // the confirmation, nothing after
    QCOMPARE(Files(demo::DailySymbols()), before);
    QVERIFY(FileText(home_ + "/" + demo::kDailyCaptureName).find("DATE") != std::string::npos);
    QVERIFY(!std::filesystem::exists(home_ + "/" + kSessionCopy));
  }

  // A session that captures nothing must not read the last session's
  // capture again: that would append its day to every file a second time.
  void AFailedDialNeverProcessesTheOldCapture() {
    StartSim({"--dial-result", "BUSY"});
    const std::string capture = home_ + "/" + demo::kDailyCaptureName;
    {
      std::ofstream old(capture, std::ios::binary);
      old << "DATE\r\n930312\r\n\r\nNAME  VOLUME  HIGH  LOW  CLOSE\r\n-----\r\n"
          << "ALDR                       100         2        1        1.5\r\n";
    }
    const auto before = Files(demo::DailySymbols());
    messages_->Answer(MessageAnswer::kYes);
    access_.daily.confirm = false;

    // The script waits for a CONNECT that never comes; the user cancels it.
    QTimer watcher;
    int polls = 0;
    connect(&watcher, &QTimer::timeout, [&] {
      auto* terminal = qobject_cast<TTYTerminal*>(QApplication::activeModalWidget());
      if (terminal == nullptr || ++polls < 100) return;
      watcher.stop();
      test::Trigger(terminal, "disconnectAction");
    });
    watcher.start(5);
    auto context = DailyContext();
    RunDailyUpdate(context);

    QVERIFY(date_->offered.empty());
    QCOMPARE(messages_->shown().back().text, std::string(kNoNewCaptureText));
    QCOMPARE(Files(demo::DailySymbols()), before);
  }

  // A capture that passes CaptureLimit is cut short: the window ends the
  // session as failed, reads nothing and keeps no copy of it.
  void ACaptureThatCannotBeWrittenWholeFailsTheUpdate() {
    QVERIFY(services_->settings->WriteSetting(settings::kCaptureLimit, "300").ok());
    StartSim();
    const auto before = Files(demo::DailySymbols());
    messages_->Answer(MessageAnswer::kYes);
    access_.daily.confirm = false;

    auto context = DailyContext();
    QCOMPARE(RunDailyUpdate(context).stage, RunStage::kSessionFailed);

    QVERIFY(date_->offered.empty());
    // The terminal has closed: the failure says why it ended.
    QCOMPARE(messages_->shown().back().text,
             std::string("Could not perform daily update processing.\n\n[CAPTURE] the capture "
                         "could not be written: it would grow past the capture limit of 300 "
                         "bytes (CaptureLimit)"));
    const auto& told = terminal_messages_->shown();
    QCOMPARE(told.size(), std::size_t(1));
    QVERIFY2(told[0].text.find("Can't create the file '" + home_ + "/" + demo::kDailyCaptureName +
                               "'") != std::string::npos,
             told[0].text.c_str());
    QVERIFY2(told[0].text.find("capture limit of 300 bytes") != std::string::npos,
             told[0].text.c_str());
    QCOMPARE(Files(demo::DailySymbols()), before);
    QVERIFY(!std::filesystem::exists(home_ + "/" + kSessionCopy));
  }

  void CarrierDroppedInTheTableLeavesWholeRecordsOnly_data() {
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("whole_lines");  // quote lines the terminal received whole
    const std::vector<std::string> symbols = {"ALDR", "BRKN", "CRSW", "DNMR", "ELMW"};
    const std::string table = sim::DailyTable(quotes_, symbols);
    const std::size_t first = table.find("\r\n", table.find("-----")) + 2;
    std::vector<std::size_t> starts{first};
    for (std::size_t i = 1; i < symbols.size(); ++i)
      starts.push_back(table.find("\r\n", starts.back()) + 2);
    const std::size_t third_end = table.find("\r\n", starts[2]);
    const std::size_t third_close = table.rfind(' ', third_end) + 1;
    QTest::newRow("before the first line") << int(first) << 0;
    QTest::newRow("after the second line") << int(starts[2]) << 2;
    QTest::newRow("in the third line's name") << int(starts[2] + 2) << 2;
    QTest::newRow("in the third line's volume") << int(starts[2] + 28) << 2;
    QTest::newRow("in the third line's close") << int(third_close + 3) << 2;
  }

  void CarrierDroppedInTheTableLeavesWholeRecordsOnly() {
    QFETCH(int, cut);
    QFETCH(int, whole_lines);
    StartSim({"--drop-in-table", QString::number(cut)});
    const auto before = Files(demo::DailySymbols());
    messages_->Answer(MessageAnswer::kYes);
    access_.daily.confirm = false;

    // The script now waits for a prompt that never comes; the user sees NO
    // CARRIER and presses Disconnect.
    const std::string capture = home_ + "/" + demo::kDailyCaptureName;
    bool saw_drop = false;
    int polls = 0;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, [&] {
      auto* terminal = qobject_cast<TTYTerminal*>(QApplication::activeModalWidget());
      if (terminal == nullptr) return;
      saw_drop = FileText(capture).find("NO CARRIER") != std::string::npos;
      if (saw_drop || ++polls > 2000) {  // a lost drop ends the test instead of hanging it
        watcher.stop();
        test::Trigger(terminal, "disconnectAction");
      }
    });
    watcher.start(5);
    auto context = DailyContext();
    RunDailyUpdate(context);
    QVERIFY(saw_drop);

    QCOMPARE(messages_->shown().back().text, std::string("Retrieval and processing complete."));
    for (std::size_t i = 0; i < demo::DailySymbols().size(); ++i) {
      const demo::DemoSymbol& s = demo::DailySymbols()[i];
      const std::string after = FileText(Price(s.symbol));
      const std::string& old = before.at(s.symbol);
      if (static_cast<int>(i) < whole_lines) {
        QCOMPARE(after, old + "\r\n" + DailyRecord(s));
        continue;
      }
      if (after == old) continue;
      // Otherwise one whole record: every field of the sequence, on one line.
      // (A line cut inside its last number gives that number as far as it
      // came: the table's layout cannot tell it from a whole line.)
      QVERIFY2(after.compare(0, old.size() + 2, old + "\r\n") == 0, s.symbol.c_str());
      const std::string record = after.substr(old.size() + 2);
      QVERIFY2(record.find_first_of("\r\n") == std::string::npos, record.c_str());
      const QStringList fields = QString::fromStdString(record).split(',');
      QCOMPARE(std::size_t(fields.size()), FieldLetters(s.sequence));
      for (const QString& field : fields) QVERIFY2(!field.isEmpty(), record.c_str());
    }
  }
};

QTEST_MAIN(RetrievalEndToEndTest)
#include "retrieval_e2e_test.moc"
