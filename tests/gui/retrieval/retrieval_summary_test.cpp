// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The closing summary of a retrieval: the dialog on its own, and the Daily
// and Historical commands of the main window ending a run with it instead of
// a message box. The terminal is a stand-in that writes the capture; every
// other window is the real one, answered as a user would.
#include <unistd.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtTest>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>

#include "core/config/settings_keys.h"
#include "core/config/symbol_list.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/history_update.h"
#include "core/retrieval/retrieval_prompts.h"
#include "core/retrieval/run_lock.h"
#include "core/retrieval/web_profile.h"
#include "core/retrieval/web_update.h"
#include "gui/app/application.h"
#include "gui/app/main_window.h"
#include "gui/config/symbols_dlg.h"
#include "gui/retrieval/history_dlg.h"
#include "gui/retrieval/operative_date_dlg.h"
#include "gui/retrieval/retrieval_summary_dlg.h"
#include "gui/retrieval/web_run_dlg.h"
#include "gui/shell/commands.h"
#include "pellanor_test/fake_http_client.h"
#include "pellanor_test/named.h"
#include "pellanor_test/temp_dir.h"

using namespace pellanor;
using namespace pellanor::gui;

namespace {

QImage SignImage(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }
QImage StyleSign(QStyle::StandardPixmap sign) {
  return SignImage(QApplication::style()->standardIcon(sign));
}

// The terminal session: writes the capture the service would have sent.
class CapturingTerminal : public TerminalRunner {
 public:
  std::string capture_path;
  std::string capture;
  std::vector<SerialSelector> runs;
  bool RunTerminalScript(const std::string&, SerialSelector selector) override {
    runs.push_back(selector);
    std::ofstream(capture_path, std::ios::binary) << capture;
    return true;
  }
};

// Holds each request until the test lets it go, so that Cancel is pressed
// while a symbol is being asked.
class HeldHttpClient : public HttpClient {
 public:
  explicit HeldHttpClient(HttpClient& inner) : inner_(inner) {}
  HttpResponse Get(const HttpRequest& request) override {
    std::unique_lock lock(mutex_);
    asked_ = true;
    let_go_changed_.wait(lock, [this] { return let_go_; });
    lock.unlock();
    return inner_.Get(request);
  }
  bool asked() {
    const std::lock_guard lock(mutex_);
    return asked_;
  }
  void LetGo() {
    const std::lock_guard lock(mutex_);
    let_go_ = true;
    let_go_changed_.notify_all();
  }

 private:
  HttpClient& inner_;
  std::mutex mutex_;
  std::condition_variable let_go_changed_;
  bool asked_ = false;
  bool let_go_ = false;
};

// What the closing summary showed.
struct SeenSummary {
  int count = 0;
  QString title, text;
  bool sign = false;
  QString owner;       // the class of the window it came up over
  QStringList rows;    // "symbol | file | outcome"
  QList<bool> marked;  // per row: carries a sign
  QString messages;    // the run's messages below the rows; empty when hidden
};

// Answers each modal window the command opens, one at a time, as a user
// would: Yes or OK to message boxes, OK to the operative date, Cancel to the
// symbol list, Retrieve Quotes! once in the history dialog and then Cancel;
// Enter closes the summary. Any other window, or one still open after its
// answer, is noted and closed, so it fails the test instead of hanging it.
class ModalAnswerer : public QObject {
 public:
  QStringList boxes;  // the text of every message box
  QStringList strays;
  SeenSummary summary;
  // A web run's window is left to the run, which closes it. With `held`
  // set, the window is looked at while the first symbol is being asked, and
  // Cancel pressed then when `cancel` is.
  HeldHttpClient* held = nullptr;
  bool cancel = true;
  QString asking;
  QString owner_of_web_run;

  ModalAnswerer() {
    connect(&poll_, &QTimer::timeout, this, [this] { AnswerActive(); });
    poll_.start(5);
  }

 private:
  void AnswerActive() {
    QWidget* modal = QApplication::activeModalWidget();
    if (pending_ || modal == nullptr) return;
    // The symbol list opens on top of the history dialog first.
    if (qobject_cast<HistoryDlg*>(modal) && !symbol_lists_closed_) return;
    if (auto* run = qobject_cast<WebRunDlg*>(modal)) {
      owner_of_web_run = run->parentWidget()->metaObject()->className();

      if (held != nullptr && held->asked() && asking.isEmpty()) {
        QCoreApplication::sendPostedEvents(run);  // the run's word of its first symbol
        asking = test::Named<QLabel>(run, "askingLabel")->text();
        if (cancel) test::Named<QPushButton>(run, "cancelButton")->click();
        held->LetGo();
      }
      return;
    }
    repeats_ = modal == last_ ? repeats_ + 1 : 0;
    last_ = modal;
    if (repeats_ > 3) {  // the answer did not close it
      strays << QString("still open: ") + modal->metaObject()->className();
      modal->close();
      return;
    }
    std::function<void()> answer;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      boxes << box->text();
      QAbstractButton* yes = box->button(QMessageBox::Yes);
      answer = [button = yes ? yes : box->button(QMessageBox::Ok)] { button->click(); };
    } else if (auto* date = qobject_cast<OperativeDateDlg*>(modal)) {
      answer = [date] { date->accept(); };
    } else if (auto* symbols = qobject_cast<SymbolsDlg*>(modal)) {
      symbol_lists_closed_ = true;
      answer = [symbols] { symbols->reject(); };
    } else if (auto* history = qobject_cast<HistoryDlg*>(modal)) {
      if (retrieved_) {
        answer = [history] { history->reject(); };
      } else {
        retrieved_ = true;
        answer = [history] { test::Named<QPushButton>(history, "retrieveButton")->click(); };
      }
    } else if (auto* dlg = qobject_cast<RetrievalSummaryDlg*>(modal)) {
      Note(*dlg);
      answer = [dlg] { QTest::keyClick(dlg, Qt::Key_Return); };
    } else {
      strays << modal->metaObject()->className();
      answer = [modal] { modal->close(); };
    }
    // Each answer runs from the event loop, so the windows it opens in turn
    // are answered too.
    pending_ = true;
    QTimer::singleShot(0, this, [this, answer] {
      pending_ = false;
      answer();
    });
  }

  void Note(const RetrievalSummaryDlg& dlg) {
    ++summary.count;
    summary.title = dlg.windowTitle();
    summary.text = dlg.findChild<QLabel*>("messageLabel")->text();
    summary.sign = dlg.findChild<QLabel*>("iconLabel")->isVisibleTo(&dlg);
    summary.owner = dlg.parentWidget()->metaObject()->className();
    const QAbstractItemModel* model = dlg.outcomes();
    for (int row = 0; row < model->rowCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < model->columnCount(); ++column) {
        cells << model->index(row, column).data().toString();
      }
      summary.rows << cells.join(" | ");
      summary.marked << !model->index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull();
    }
    const auto* messages = dlg.findChild<QPlainTextEdit*>("messagesText");
    if (messages->isVisibleTo(&dlg)) summary.messages = messages->toPlainText();
  }

  QTimer poll_;
  QPointer<QWidget> last_;
  int repeats_ = 0;
  bool pending_ = false;
  bool symbol_lists_closed_ = false;
  bool retrieved_ = false;
};

}  // namespace

class RetrievalSummaryTest : public QObject {
  Q_OBJECT

  std::string Write(const std::string& name, const std::string& text) {
    return dir_->Write(name, text);
  }

  // The main window with every command, in a home of its own, running its
  // scripts in `terminal_`.
  void OpenMainWindow() {
    services_ = std::make_unique<AppServices>();
    services_->paths = DeriveProgramPaths(dir_->File("pellanor"), dir_->path().string());
    services_->settings = std::make_unique<SettingsFile>(services_->paths.settings_file);
    window_ = std::make_unique<MainWindow>();
    InstallCommands(*window_, *services_);
    auto terminal = std::make_unique<CapturingTerminal>();
    terminal_ = terminal.get();
    real_terminal_ = std::exchange(services_->terminal, std::move(terminal));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  void SetList(std::string_view section, const std::vector<std::string>& entries) {
    QVERIFY(WriteSymbolValues(*services_->settings, section, entries).ok());
  }

  // The web as the access method of `kind`, asking `url` for each symbol
  // through a fake of the web.
  void UseWebSource(AccessKind kind, const std::string& url) {
    WebProfile profile;
    profile.url = url;
    NameColumnsAsFields(profile, {CsvField::kDate, CsvField::kHigh, CsvField::kLow,
                                  CsvField::kClose, CsvField::kVolume});
    QVERIFY(SaveWebProfile(*services_->settings, kind, profile).ok());
    services_->access.Of(kind).method = std::int16_t(AccessMethod::kWeb);
    auto http = std::make_unique<test::FakeHttpClient>();
    web_ = http.get();
    services_->http = std::move(http);
  }

 private slots:
  void init() { dir_ = std::make_unique<test::TempDir>(); }
  void cleanup() {
    window_.reset();
    real_terminal_.reset();
    services_.reset();
    dir_.reset();
  }

  void ShowsTheLastWordUnderItsTitle_data() {
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sign");
    QTest::newRow("complete") << int(MessageIcon::kNone)
                              << QString("Retrieval and processing complete.") << false;
    QTest::newRow("with errors") << int(MessageIcon::kWarning) << QString(kRetrievalFailedText)
                                 << true;
  }
  void ShowsTheLastWordUnderItsTitle() {
    QFETCH(int, icon);
    QFETCH(QString, text);
    QFETCH(bool, sign);
    const RetrievalSummary summary{
        {{MessageIcon(icon), MessageButtons::kOk}, text.toStdString(), kDailyTitle}, {}};
    RetrievalSummaryDlg dlg(nullptr, summary);
    QCOMPARE(dlg.windowTitle(), QString(kDailyTitle));
    QCOMPARE(dlg.findChild<QLabel*>("messageLabel")->text(), text);
    auto* icon_label = dlg.findChild<QLabel*>("iconLabel");
    QCOMPARE(icon_label->isVisibleTo(&dlg), sign);
    if (sign) {
      const QImage shown = icon_label->pixmap().toImage();
      const int size = shown.width();
      QCOMPARE(shown, QApplication::style()
                          ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, &dlg)
                          .pixmap(size, size)
                          .toImage());
    }
  }

  // One row per symbol in the order of the run; a symbol that got nothing
  // carries the warning sign, one whose file failed the error sign.
  void ListsEverySymbolAndMarksTheFailedOnes() {
    const std::vector<SummaryLine> lines = {
        {"IBM", "ibm.csv", "appended 03/15/93,1234500,45.5,44.75,45", false, false},
        {"DEC", "/data/dec.csv", "skipped, the append failed (the file is as it was)", false, true},
        {"XTRA", "", "skipped, no quote in the capture", true, false},
        {"AAPL", "aapl.csv", "skipped, declined", false, false},
        {"BOTH", "both.csv", "both at once", true, true},
    };
    const QImage none;
    const QImage warning = StyleSign(QStyle::SP_MessageBoxWarning);
    const QImage error = StyleSign(QStyle::SP_MessageBoxCritical);
    const QImage signs[] = {none, error, warning, none, error};

    RetrievalSummaryDlg dlg(nullptr, {{kWarningBox, kRetrievalFailedText, kHistoryTitle}, lines});
    const QAbstractItemModel* model = dlg.outcomes();
    QCOMPARE(model->rowCount(), int(lines.size()));
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column) {
      headers << model->headerData(column, Qt::Horizontal).toString();
    }
    QCOMPARE(headers, QStringList({"Symbol", "File", "Outcome"}));
    for (int row = 0; row < model->rowCount(); ++row) {
      const SummaryLine& line = lines[std::size_t(row)];
      auto cell = [&](int column, int role = Qt::DisplayRole) {
        return model->index(row, column).data(role);
      };
      QCOMPARE(cell(RetrievalSummaryDlg::kSymbolColumn).toString().toStdString(), line.symbol);
      QCOMPARE(cell(RetrievalSummaryDlg::kFileColumn).toString().toStdString(), line.file_name);
      QCOMPARE(cell(RetrievalSummaryDlg::kOutcomeColumn).toString().toStdString(), line.what);
      // A cell cut short by its column still tells the whole line.
      QCOMPARE(cell(RetrievalSummaryDlg::kOutcomeColumn, Qt::ToolTipRole).toString().toStdString(),
               FormatSummaryLine(line));
      const QIcon sign =
          cell(RetrievalSummaryDlg::kSymbolColumn, Qt::DecorationRole).value<QIcon>();
      QVERIFY2((sign.isNull() ? QImage() : SignImage(sign)) == signs[row], line.symbol.c_str());
    }
  }

  // The daily update reads the capture, tells of the file it could not open
  // in its own box, and ends with the summary over the main window, not with
  // a box of its last word.
  void DailyCommandEndsWithTheSummary() {
    OpenMainWindow();
    Write("DAILY.TPL", "SEND BASICQUOTES\r\n");
    const std::string a = Write("a.csv", "DVHLC\r\n03/12/93,1,1,1,1");
    const std::string missing = dir_->File("missing.csv");
    const std::string z = Write("z.csv", "DVHLC\r\n03/12/93,1,1,1,1");
    SetList(settings::kDailySymbols, {"A,Alder," + a, "M,Marsh," + missing, "Z,Zinc," + z});
    terminal_->capture_path = dir_->File("CAPTURE.DAT");
    terminal_->capture =
        "DATE\r\n930315\r\n-----\r\nFIRST                      1 1 1 1\r\n"
        "SECOND                     2 2 2 2\r\n";
    QVERIFY(
        services_->settings->WriteSetting("DailyAccess", "Capture", terminal_->capture_path).ok());
    services_->access.daily.method = std::int16_t(AccessMethod::kService);
    services_->access.daily.confirm = false;

    ModalAnswerer user;
    pellanor::test::Trigger(window_.get(), "dailyAction");

    QCOMPARE(terminal_->runs, std::vector<SerialSelector>{SerialSelector::kDaily});
    QCOMPARE(user.strays, QStringList());
    QCOMPARE(user.boxes.size(), 2);
    QVERIFY(user.boxes[0].startsWith("Confirm you want to perform a 'Daily Update'"));
    QVERIFY(user.boxes[1].startsWith("Can't open the file '" + QString::fromStdString(missing)));
    QCOMPARE(user.summary.count, 1);
    QCOMPARE(user.summary.owner, QString("pellanor::gui::MainWindow"));
    QCOMPARE(user.summary.title, QString(kDailyTitle));
    QCOMPARE(user.summary.text, QString(kRetrievalFailedText));
    QVERIFY(user.summary.sign);
    QCOMPARE(
        user.summary.rows,
        QStringList({"A | " + QString::fromStdString(a) + " | appended 03/15/93,1,1,1,1",
                     "M | " + QString::fromStdString(missing) +
                         " | skipped, the price file could not be opened or read (it is as "
                         "it was)",
                     "Z | " + QString::fromStdString(z) + " | skipped, no quote in the capture"}));
    QCOMPARE(user.summary.marked, QList<bool>({false, true, true}));
    QCOMPARE(test::ReadBytes(a), std::string("DVHLC\r\n03/12/93,1,1,1,1\r\n03/15/93,1,1,1,1"));
  }

  // A historical retrieval runs from the history dialog, which stays open:
  // the summary comes up over it.
  void HistoryCommandShowsTheSummaryOverTheHistoryDialog() {
    OpenMainWindow();
    Write("HISTORY.TPL", "SEND MQINT\r\n");
    const std::string a = Write("a.csv", "D3VHLC\r\n930301,1,1,1,1");
    SetList(settings::kHistorySymbols, {"A,Alder," + a});
    QVERIFY(services_->settings->WriteSetting("HistoryParams", "Range", "1,50").ok());
    terminal_->capture_path = dir_->File("HISTORY.DAT");
    terminal_->capture = ":A\r\n930315 1 2 0 0\r\n930316 1 2 0 0\r\n";
    QVERIFY(services_->settings->WriteSetting("HistoryAccess", "Capture", terminal_->capture_path)
                .ok());
    services_->access.history.method = std::int16_t(AccessMethod::kService);
    services_->access.history.confirm = false;

    ModalAnswerer user;
    pellanor::test::Trigger(window_.get(), "historicalAction");

    QCOMPARE(user.strays, QStringList());
    QCOMPARE(user.boxes, QStringList());
    QCOMPARE(user.summary.count, 1);
    QCOMPARE(user.summary.owner, QString("pellanor::gui::HistoryDlg"));
    QCOMPARE(user.summary.title, QString(kHistoryTitle));
    QCOMPARE(user.summary.text, QString("Retrieval and processing complete."));
    QVERIFY(!user.summary.sign);
    QCOMPARE(user.summary.rows,
             QStringList({"A | " + QString::fromStdString(a) + " | merged 2 quotes"}));
    QCOMPARE(user.summary.marked, QList<bool>({false}));
  }

  // A daily web run appends what the source sent, and what went wrong for
  // a symbol is told in the summary, not in a box of its own while the run
  // goes on.
  void DailyWebRunAppendsAndEndsWithTheSummary() {
    OpenMainWindow();
    const std::string a = Write("a.csv", "DVHLC\r\n03/01/24,1,1,1,1");
    const std::string b = Write("b.csv", "DVHLC\r\n03/01/24,2,2,2,2");
    SetList(settings::kDailySymbols, {"A,Alder," + a, "B,Birch," + b});
    UseWebSource(AccessKind::kDaily, "http://quotes.test/{symbol}.csv");
    web_->QueueBody("http://quotes.test/A.csv",
                    "Date,High,Low,Close,Volume\n2024-03-04,1.75,1.25,1.625,1200\n"
                    "2024-03-05,2,1.5,1.875,900\n");
    web_->QueueBody("http://quotes.test/B.csv", "<html><body>Not here</body></html>\n");

    ModalAnswerer user;
    pellanor::test::Trigger(window_.get(), "dailyAction");

    QCOMPARE(user.strays, QStringList());
    QCOMPARE(user.boxes.size(), 1);
    QVERIFY(user.boxes[0].startsWith("Confirm you want to perform a 'Daily Update'"));
    QCOMPARE(user.summary.count, 1);
    QCOMPARE(user.summary.owner, QString("pellanor::gui::MainWindow"));
    QCOMPARE(user.summary.title, QString(kWebDailyTitle));
    QVERIFY2(user.summary.text.endsWith("The messages of the run, below, name the files and why."),
             qPrintable(user.summary.text));
    QCOMPARE(user.summary.rows.size(), 2);
    QCOMPARE(user.summary.rows[0], "A | " + QString::fromStdString(a) + " | added 2 days");
    QVERIFY2(user.summary.rows[1].startsWith("B | " + QString::fromStdString(b) + " | skipped, "),
             qPrintable(user.summary.rows[1]));
    QCOMPARE(user.summary.marked, QList<bool>({false, true}));
    QVERIFY2(user.summary.messages.startsWith("B") && user.summary.messages.contains("web page"),
             qPrintable(user.summary.messages));
    QCOMPARE(test::ReadBytes(a), std::string("DVHLC\r\n03/01/24,1,1,1,1\r\n"
                                             "03/04/24,1200,1.75,1.25,1.625\r\n"
                                             "03/05/24,900,2,1.5,1.875"));
    QCOMPARE(test::ReadBytes(b), std::string("DVHLC\r\n03/01/24,2,2,2,2"));
  }

  // A web run refused before it asks anything tells why in a box, as the
  // other runs do, and shows no summary.
  void WebRunRefusedBeforeAskingTellsWhyInABox() {
    OpenMainWindow();
    UseWebSource(AccessKind::kDaily, "http://quotes.test/{symbol}.csv");
    ModalAnswerer user;
    pellanor::test::Trigger(window_.get(), "dailyAction");
    QCOMPARE(user.strays, QStringList());
    QCOMPARE(user.boxes.size(), 2);
    QVERIFY2(user.boxes[1].startsWith("No symbols have been specified for retrieval."),
             qPrintable(user.boxes[1]));
    QCOMPARE(user.summary.count, 0);
    QCOMPARE(web_->requests().size(), std::size_t{0});
  }

  // Cancel while a symbol is being asked lets that symbol finish and asks
  // for none after it.
  void CancelStopsTheWebRunBeforeTheNextSymbol() {
    OpenMainWindow();
    const std::string a = Write("a.csv", "DVHLC\r\n03/01/24,1,1,1,1");
    const std::string b = Write("b.csv", "DVHLC\r\n03/01/24,2,2,2,2");
    SetList(settings::kDailySymbols, {"A,Alder," + a, "B,Birch," + b});
    UseWebSource(AccessKind::kDaily, "http://quotes.test/{symbol}.csv");
    const std::string answer = "Date,High,Low,Close,Volume\n2024-03-04,1.75,1.25,1.625,1200\n";
    web_->QueueBody("http://quotes.test/A.csv", answer);
    web_->QueueBody("http://quotes.test/B.csv", answer);
    const std::unique_ptr<HttpClient> fake = std::move(services_->http);
    auto held = std::make_unique<HeldHttpClient>(*web_);
    ModalAnswerer user;
    user.held = held.get();
    services_->http = std::move(held);
    pellanor::test::Trigger(window_.get(), "dailyAction");

    QCOMPARE(user.strays, QStringList());
    QCOMPARE(user.asking, QString("Asking for A (1 of 2)"));
    QCOMPARE(web_->requests().size(), std::size_t{1});
    QCOMPARE(user.summary.count, 1);
    QVERIFY2(user.summary.text.startsWith("Retrieval cancelled"), qPrintable(user.summary.text));
    QCOMPARE(user.summary.rows,
             QStringList({"A | " + QString::fromStdString(a) + " | added 1 days",
                          "B | " + QString::fromStdString(b) +
                              " | skipped, the run was cancelled before it (the file is as it "
                              "was)"}));
    QCOMPARE(test::ReadBytes(a), std::string("DVHLC\r\n03/01/24,1,1,1,1\r\n"
                                             "03/04/24,1200,1.75,1.25,1.625"));
    QCOMPARE(test::ReadBytes(b), std::string("DVHLC\r\n03/01/24,2,2,2,2"));
  }

  // Cancel while the run waits for a source that asked it to come back
  // later ends the wait, and the symbol is not asked again before the time
  // the source named.
  void CancelEndsAWaitTheSourceAskedFor() {
    OpenMainWindow();
    const std::string a = Write("a.csv", "DVHLC\r\n03/01/24,1,1,1,1");
    const std::string b = Write("b.csv", "DVHLC\r\n03/01/24,2,2,2,2");
    SetList(settings::kDailySymbols, {"A,Alder," + a, "B,Birch," + b});
    UseWebSource(AccessKind::kDaily, "http://quotes.test/{symbol}.csv");
    HttpResponse busy;
    busy.status = 429;
    busy.retry_after = "60";
    web_->Queue("http://quotes.test/A.csv", busy);
    web_->QueueBody("http://quotes.test/A.csv", "Date,Close\n2024-03-04,1.625\n");
    const std::unique_ptr<HttpClient> fake = std::move(services_->http);
    auto held = std::make_unique<HeldHttpClient>(*web_);
    held->LetGo();
    ModalAnswerer user;
    user.held = held.get();
    services_->http = std::move(held);
    pellanor::test::Trigger(window_.get(), "dailyAction");

    QCOMPARE(user.strays, QStringList());
    QCOMPARE(web_->requests().size(), std::size_t{1});
    QCOMPARE(user.summary.count, 1);
    QCOMPARE(user.summary.rows.size(), 2);
    QVERIFY2(user.summary.rows[0].contains("the run was cancelled while waiting to ask again"),
             qPrintable(user.summary.rows[0]));
    QVERIFY2(user.summary.rows[1].endsWith("skipped, the run was cancelled before it (the file is "
                                           "as it was)"),
             qPrintable(user.summary.rows[1]));
    QCOMPARE(test::ReadBytes(a), std::string("DVHLC\r\n03/01/24,1,1,1,1"));
  }

  // Retrieve Quotes! in the history dialog asks the web source for the
  // dialog's dates, and the run's window and its summary come up over it.
  void HistoryWebRunRunsFromTheHistoryDialog() {
    OpenMainWindow();
    const std::string a = Write("a.csv", "DVHLC\r\n03/01/24,1,1,1,1\r\n");
    SetList(settings::kHistorySymbols, {"A,Alder," + a});
    QVERIFY(services_->settings->WriteSetting("HistoryParams", "Range", "0,240301,240305").ok());
    UseWebSource(AccessKind::kHistory,
                 "http://quotes.test/{symbol}.csv?from={from:%Y%m%d}&to={to:%Y%m%d}");
    web_->QueueBody("http://quotes.test/A.csv?from=20240301&to=20240305",
                    "Date,High,Low,Close,Volume\n2024-03-04,1.75,1.25,1.625,1200\n");
    const std::unique_ptr<HttpClient> fake = std::move(services_->http);
    auto held = std::make_unique<HeldHttpClient>(*web_);
    ModalAnswerer user;
    user.held = held.get();
    user.cancel = false;
    services_->http = std::move(held);
    pellanor::test::Trigger(window_.get(), "historicalAction");

    QCOMPARE(user.strays, QStringList());
    QCOMPARE(user.boxes, QStringList());
    QCOMPARE(user.asking, QString("Asking for A (1 of 1)"));
    QCOMPARE(user.owner_of_web_run, QString("pellanor::gui::HistoryDlg"));
    QCOMPARE(user.summary.count, 1);
    QCOMPARE(user.summary.owner, QString("pellanor::gui::HistoryDlg"));
    QCOMPARE(user.summary.title, QString(kWebHistoryTitle));
    QCOMPARE(user.summary.messages, QString());
    QCOMPARE(test::ReadBytes(a), std::string("DVHLC\r\n03/01/24,1,1,1,1\r\n"
                                             "03/04/24,1200,1.75,1.25,1.625\r\n"));
  }

  // While another run (a cron job's fetch) holds the program directory,
  // neither update starts a session: each tells who holds it, and the
  // capture they would share is left alone.
  void WhileAnotherRunHoldsTheHomeNoUpdateStarts() {
    OpenMainWindow();
    Write("DAILY.TPL", "SEND BASICQUOTES\r\n");
    Write("HISTORY.TPL", "SEND MQINT\r\n");
    const std::string a = Write("a.csv", "D3VHLC\r\n930301,1,1,1,1");
    SetList(settings::kDailySymbols, {"A,Alder," + a});
    SetList(settings::kHistorySymbols, {"A,Alder," + a});
    QVERIFY(services_->settings->WriteSetting("HistoryParams", "Range", "1,50").ok());
    services_->access.daily.method = std::int16_t(AccessMethod::kService);
    services_->access.history.method = std::int16_t(AccessMethod::kService);
    Result<RunLock> fetch = RunLock::Take(services_->paths.directory);
    QVERIFY(fetch.ok());
    const QString refusal =
        QString::fromStdString("Another retrieval is running in '" + services_->paths.directory +
                               "' (process " + std::to_string(::getpid()) + ").");
    for (const char* action : {"dailyAction", "historicalAction"}) {
      ModalAnswerer user;
      pellanor::test::Trigger(window_.get(), action);
      QCOMPARE(user.strays, QStringList());
      QCOMPARE(user.boxes, QStringList({refusal}));
      QCOMPARE(user.summary.count, 0);
    }
    QCOMPARE(terminal_->runs, std::vector<SerialSelector>());
    QVERIFY(!QFile::exists(QString::fromStdString(dir_->File("DAILY.SCR"))));
  }

 private:
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<AppServices> services_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<TerminalRunner> real_terminal_;
  CapturingTerminal* terminal_ = nullptr;
  test::FakeHttpClient* web_ = nullptr;
};

QTEST_MAIN(RetrievalSummaryTest)
#include "retrieval_summary_test.moc"
