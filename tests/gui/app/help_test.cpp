// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The help beside the dialogs, offscreen: F1 in a dialog shows that dialog's
// topic, the help window takes input while dialogs are open over the main
// window, and the dialog stays open. Keys go in through the window system,
// as a user's do, so a window that a modal dialog blocks does not get them.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <functional>

#include "gui/app/application.h"
#include "gui/app/help_window.h"
#include "gui/app/main_window.h"
#include "gui/pricedata/file_dialogs.h"
#include "pellanor_test/modal.h"
#include "pellanor_test/named.h"

using namespace pellanor::gui;
namespace test = pellanor::test;

namespace {

HelpWindow* TheHelp() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* help = qobject_cast<HelpWindow*>(window)) return help;
  }
  return nullptr;
}

// Presses a key in `window` as the window system delivers it.
void Press(QWidget* window, Qt::Key key) { QTest::keyClick(window->windowHandle(), key); }

// Whether the help page on show scrolls to its end and back by End and Home
// typed into the help window: not while a modal dialog blocks the window.
bool HelpTakesKeys(HelpWindow* help) {
  if (!help->isVisible() || !QTest::qWaitForWindowExposed(help)) return false;
  QScrollBar* bar = test::Named<QTextBrowser>(help, "helpBrowser")->verticalScrollBar();
  if (bar->maximum() <= 0) return false;
  Press(help, Qt::Key_End);
  const bool went_down = bar->value() == bar->maximum();
  Press(help, Qt::Key_Home);
  return went_down && bar->value() == 0;
}

// Counts the key presses that reach the widgets of one window.
class KeysReaching : public QObject {
 public:
  explicit KeysReaching(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_) {
      ++count;
    }
    return false;
  }

 private:
  QWidget* window_;
};

// What became of one dialog while F1 was pressed in it.
struct F1Outcome {
  QString dialog;
  QString page;  // the help page that F1 brought up; empty when none came
  bool help_takes_keys = false;
  bool dialog_still_open = false;  // open and still the modal dialog
  bool dialog_takes_keys = false;
};

// Presses F1 in the modal dialog, tries the help window and the dialog, and
// reports what it saw.
F1Outcome PressF1In(QWidget* dialog) {
  F1Outcome outcome;
  outcome.dialog = dialog->objectName();
  HelpWindow* help = TheHelp();
  if (help == nullptr) return outcome;
  help->hide();
  Press(dialog, Qt::Key_F1);
  if (!help->isVisible()) return outcome;
  outcome.page = help->CurrentPage();
  outcome.help_takes_keys = HelpTakesKeys(help);
  outcome.dialog_still_open = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
  KeysReaching keys(dialog);
  Press(dialog, Qt::Key_Shift);
  outcome.dialog_takes_keys = keys.count > 0;
  return outcome;
}

QString Page(const QString& topic) { return "qrc:/help/" + topic; }

}  // namespace

class HelpTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    services_ = std::make_unique<AppServices>();
    services_->settings =
        std::make_unique<pellanor::SettingsFile>(dir_.filePath("p.INI").toStdString());
    services_->paths.directory = dir_.path().toStdString() + "/";
    window_ = std::make_unique<MainWindow>();
    InstallCommands(*window_, *services_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  void cleanup() {
    window_.reset();
    services_.reset();
  }

  void F1InADialogShowsItsTopicBesideIt() {
    struct Case {
      const char* command;
      const char* topic;
    };
    const Case cases[] = {
        {"dailySymbolsAction", "commands.html#symbols"},
        {"dataAccessAction", "commands.html#access"},
        {"modemAction", "commands.html#modem"},
        {"portsAction", "commands.html#ports"},
        {"terminalAction", "commands.html#terminal"},
        {"fileMaintenanceAction", "filemaint.html"},
        {"aboutAction", "index.html"},
    };
    for (const Case& c : cases) {
      F1Outcome outcome;
      test::WhenModal([&outcome](QWidget* dialog) {
        outcome = PressF1In(dialog);
        dialog->close();
      });
      test::Trigger(window_.get(), c.command);
      QCOMPARE(QApplication::activeModalWidget(), nullptr);
      QCOMPARE(outcome.page, Page(c.topic));
      QVERIFY2(outcome.help_takes_keys, c.command);
      QVERIFY2(outcome.dialog_still_open, c.command);
      QVERIFY2(outcome.dialog_takes_keys, c.command);
    }
  }

  void DialogsOverTheFileMaintenanceWindowShowTheirOwnTopic() {
    // File Maintenance, then Adjust over it, then a box over that: each
    // level waits on the next, and the help takes input beside all three.
    F1Outcome adjust, box;
    QString help_button_page;
    bool both_open_after_help = false;
    test::WhenModal([&](QWidget* datamgr) {
      test::WhenModal([&](QWidget* split) {
        adjust = PressF1In(split);
        TheHelp()->ShowIndex();
        test::Named<QPushButton>(split, "helpButton")->click();
        help_button_page = TheHelp()->CurrentPage();
        both_open_after_help = split->isVisible() && datamgr->isVisible() &&
                               QApplication::activeModalWidget() == split;
        // Adjust Data! without dates is refused in a box over the dialog.
        test::WhenModal([&](QWidget* message) {
          TheHelp()->ShowIndex();
          box = PressF1In(message);
          if (auto* answer = qobject_cast<QMessageBox*>(message)) {
            answer->button(QMessageBox::Ok)->click();
          } else {
            message->close();
          }
        });
        test::Named<QPushButton>(split, "adjustButton")->click();
        split->close();
      });
      test::Trigger(datamgr, "adjustAction");
      datamgr->close();
    });
    test::Trigger(window_.get(), "fileMaintenanceAction");
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    QCOMPARE(adjust.dialog, QString("SplitDivDlg"));
    QCOMPARE(adjust.page, Page("adjusting.html"));
    QVERIFY(adjust.help_takes_keys);
    QVERIFY(adjust.dialog_still_open && adjust.dialog_takes_keys);
    QCOMPARE(help_button_page, Page("adjusting.html"));
    QVERIFY(both_open_after_help);
    // A box has no topic of its own: it shows that of the dialog under it.
    QCOMPARE(box.page, Page("adjusting.html"));
    QVERIFY(box.help_takes_keys);
    QVERIFY(box.dialog_still_open && box.dialog_takes_keys);
  }

  void TheHelpGoesWithTheMainWindow() {
    QPointer<HelpWindow> help = TheHelp();
    QVERIFY(help != nullptr);
    services_->show_help("Adjusting data");
    window_.reset();
    QVERIFY(help.isNull());
    // What still holds the services finds no help to show, and does not fail.
    services_->show_help("Adjusting data");
  }

  void WindowsMadeInCodeFindTheirTopic() {
    QDialog maintenance;
    maintenance.setObjectName("DataMgr");
    QDialog adjusting;
    adjusting.setObjectName("SplitDivDlg");
    QWidget nameless;
    struct Case {
      std::function<std::unique_ptr<QWidget>()> make;
      const char* topic;
    };
    const QString folder = QDir::tempPath();
    const Case cases[] = {
        {[&] { return MakeOpenDialog(&maintenance, OpenPurpose::kOpen, folder); },
         "filemaint.html"},
        {[&] { return MakeOpenDialog(&maintenance, OpenPurpose::kMerge, folder); }, "merge.html"},
        {[&] { return MakeOpenDialog(&maintenance, OpenPurpose::kConvert, folder); },
         "convert.html"},
        {[&] { return MakeSaveDialog(&maintenance, {}); }, "filemaint.html"},
        {[&] { return MakeExchangeDialog(&maintenance, ExchangePurpose::kImportCsv, {}); },
         "csv.html"},
        {[&] { return MakeExchangeDialog(&maintenance, ExchangePurpose::kExportCsv, {}); },
         "csv.html"},
        {[&] { return MakeExchangeDialog(&maintenance, ExchangePurpose::kSaveChart, {}); },
         "chart.html"},
        {[&] { return std::make_unique<QMessageBox>(&adjusting); }, "adjusting.html"},
        {[&] { return std::make_unique<QMessageBox>(&nameless); }, "index.html"},
        {[&] { return std::make_unique<QMessageBox>(); }, "index.html"},
    };
    for (const Case& c : cases) {
      const std::unique_ptr<QWidget> window = c.make();
      auto* inside = new QWidget(window.get());
      QCOMPARE(HelpWindow::TopicAt(inside), QString(c.topic));
    }
  }

  void TheHelpComesUpBesideTheWindowAndOnTheScreen() {
    const QRect screen(0, 0, 1280, 1000);
    const QSize help(580, 505);
    struct Case {
      const char* what;
      QRect beside, area;
      QSize size;
      QPoint at;
    };
    const Case cases[] = {
        {"room on the right", {100, 200, 400, 300}, screen, help, {500, 200}},
        {"room on the left only", {700, 100, 400, 300}, screen, help, {120, 100}},
        {"no room: over the window from the right", {329, 270, 620, 380}, screen, help, {700, 270}},
        {"no room, more on the left; kept above the bottom",
         {340, 600, 620, 380},
         screen,
         help,
         {0, 495}},
        {"a second screen", {1300, 50, 300, 200}, {1280, 0, 1024, 768}, help, {1600, 50}},
        {"larger than the screen: its corner",
         {1300, 50, 300, 200},
         {1280, 0, 1024, 768},
         {1200, 900},
         {1280, 0}},
    };
    for (const Case& c : cases) {
      const QRect placed = HelpWindow::PlaceBeside(c.beside, c.size, c.area);
      QVERIFY2(placed.topLeft() == c.at && placed.size() == c.size, c.what);
    }
  }

  void EveryDialogTemplateHasATopic() {
    const QDir templates(PELLANOR_UI_DIR);
    const QRegularExpression root(R"re(<widget class="(\w+)" name="(\w+)")re");
    int dialogs = 0;
    for (const QString& name : templates.entryList({"*.ui"})) {
      QFile file(templates.filePath(name));
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QRegularExpressionMatch match = root.match(QString::fromUtf8(file.readAll()));
      QVERIFY2(match.hasMatch(), qPrintable(name));
      if (match.captured(1) != "QDialog") continue;
      ++dialogs;
      QVERIFY2(!HelpWindow::TopicFor(match.captured(2)).isEmpty(), qPrintable(name));
    }
    QVERIFY(dialogs >= 14);
  }

  void EveryTopicIsInTheGuide() {
    QStringList topics;
    for (const HelpWindow::WindowTopic& entry : HelpWindow::WindowTopics()) topics << entry.topic;
    for (const char* keyword : {"commands", "procedures", "Adjusting data", "unknown"}) {
      topics << HelpWindow::PageForKeyword(keyword).mid(QString("qrc:/help/").size());
    }
    for (const QString& topic : topics) {
      QFile page(":/help/" + topic.section('#', 0, 0));
      QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(topic));
      const QString anchor = topic.section('#', 1);
      if (anchor.isEmpty()) continue;
      QVERIFY2(page.readAll().contains(QString("name=\"%1\"").arg(anchor).toUtf8()),
               qPrintable(topic));
    }
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<AppServices> services_;
  std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
