// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The main window offscreen: its size, buttons, menu and command table.
#include "gui/app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "gui/app/about_dlg.h"
#include "gui/app/application.h"
#include "gui/app/help_window.h"
#include "gui/app/picture_button.h"
#include "gui/shell/commands.h"
#include "pellanor_test/named.h"

using namespace pellanor::gui;
using pellanor::test::Named;

// Each test gets a fresh window whose commands come from fresh services, shown and exposed first
// so that sizes and grabbed pictures are those of a real window.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    services_ = std::make_unique<AppServices>();
    // The settings file sits in the temporary folder, which lives as long as the test object, so
    // every test reuses the same path.
    services_->settings =
        std::make_unique<pellanor::SettingsFile>(dir_.filePath("p.INI").toStdString());
    window_ = std::make_unique<MainWindow>();
    InstallCommands(*window_, *services_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // The window goes first, so it is gone before the services its commands were installed from.
  void cleanup() {
    window_.reset();
    services_.reset();
  }

  void HasAFixedClientAreaWithFiveButtons() {
    QWidget* client = window_->centralWidget();
    QCOMPARE(client->width(), 490);
    QCOMPARE(client->height(), 70 + 131);
    // Equal minimum and maximum sizes, with no maximize button, keep the window at one size.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));

    const char* buttons[] = {"fileMaintenanceButton", "terminalButton", "dailyButton",
                             "manualButton", "historicalButton"};
    // Buttons are 89 wide on a 90-pixel step, one pixel apart; the last ends at 380 + 89 = 469,
    // leaving 21 of the 490 on the right as the first leaves 20 on the left.
    const int xs[] = {20, 110, 200, 290, 380};
    for (int i = 0; i < 5; ++i) {
      QCOMPARE(Named<PictureButton>(window_.get(), buttons[i])->geometry(),
               QRect(xs[i], 1, 89, 66));
    }
  }

  void MenuCarriesEveryCommandUnderItsName() {
    struct Item {
      QString menu, text;
      MainCommand command;
      const char* name;
    };
    // Each row gives a command's menu title, its item text with access key, and its action's
    // object name; an empty menu marks an action sitting on the menu bar itself.
    const Item items[] = {
        {"&File", "&File Maintenance...", MainCommand::kFileMaintenance, "fileMaintenanceAction"},
        {"&File", "E&xit", MainCommand::kExit, "exitAction"},
        {"&Update", "&Daily...", MainCommand::kDaily, "dailyAction"},
        {"&Update", "&Historical...", MainCommand::kHistorical, "historicalAction"},
        {"&Update", "&Manual...", MainCommand::kManual, "manualAction"},
        {"&Configure", "&Daily Symbols...", MainCommand::kDailySymbols, "dailySymbolsAction"},
        {"&Configure", "Data &Access...", MainCommand::kDataAccess, "dataAccessAction"},
        {"&Configure", "&Modem...", MainCommand::kModem, "modemAction"},
        {"&Configure", "&Ports...", MainCommand::kPorts, "portsAction"},
        {"&Configure", "&Script Editor...", MainCommand::kScriptEditor, "scriptEditorAction"},
        {"", "&Terminal!", MainCommand::kTerminal, "terminalAction"},
        {"&Help", "&Index", MainCommand::kHelpIndex, "helpIndexAction"},
        {"&Help", "&Commands", MainCommand::kHelpCommands, "helpCommandsAction"},
        {"&Help", "&Procedures", MainCommand::kHelpProcedures, "helpProceduresAction"},
        {"&Help", "&About Pellanor...", MainCommand::kAbout, "aboutAction"},
    };
    QStringList top;
    for (QAction* action : window_->menuBar()->actions()) top << action->text();
    // Terminal is an action of the menu bar, not a menu, so it shows among the top-level titles.
    QCOMPARE(top, QStringList({"&File", "&Update", "&Configure", "&Terminal!", "&Help"}));
    for (const Item& item : items) {
      QAction* action = window_->CommandAction(item.command);
      QVERIFY2(action != nullptr, qPrintable(item.text));
      QCOMPARE(action->text(), item.text);
      // The action the window hands out for a command is the same object found under its name
      // among the window's children.
      QCOMPARE(Named<QAction>(window_.get(), item.name), action);
      // A command without a handler cannot be chosen.
      QCOMPARE(action->isEnabled(), window_->HasHandler(item.command));
    }
    // Exit and About must have handlers once the commands are installed, so at least these two
    // items are enabled.
    QVERIFY(window_->HasHandler(MainCommand::kExit) && window_->HasHandler(MainCommand::kAbout));
  }

  void F1OpensTheHelpIndexAndTopicsOpenByKeyword() {
    QTest::keyClick(window_.get(), Qt::Key_F1);
    HelpWindow* help = nullptr;
    // If several help windows exist, the last one listed is kept.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<HelpWindow*>(window)) help = found;
    }
    QVERIFY(help != nullptr && help->isVisible());
    QCOMPARE(help->CurrentPage(), QString("qrc:/help/index.html"));
    pellanor::test::Trigger(window_.get(), "helpCommandsAction");
    QCOMPARE(help->CurrentPage(), QString("qrc:/help/commands.html"));
    // The windows that open help by keyword reach the same help window.
    services_->show_help("Adjusting data");
    QCOMPARE(help->CurrentPage(), QString("qrc:/help/adjusting.html"));
    QCOMPARE(HelpWindow::PageForKeyword("adjusting DATA"), QString("qrc:/help/adjusting.html"));
    // Every help page is really there.
    for (const char* page : {"index", "commands", "procedures", "adjusting"}) {
      // Pages are opened as qrc: URLs but checked here as resource paths with the ':' prefix.
      QVERIFY(QFile::exists(QString(":/help/%1.html").arg(page)));
    }
  }

  void PortsCommandOpensThePortsDialog() {
    QString title;
    // The timer fires from the event loop that runs while the dialog is modal; clicking Cancel
    // closes it, so the title can be compared once the trigger comes back.
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      QVERIFY(dialog != nullptr);
      title = dialog->windowTitle();
      Named<QPushButton>(dialog, "cancelButton")->click();
    });
    pellanor::test::Trigger(window_.get(), "portsAction");
    QCOMPARE(title, QString("Ports"));
  }

  void AboutBoxShowsNameVersionAndCentredPicture() {
    QString version;
    int picture_left = -1;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      QVERIFY(box != nullptr);
      QCOMPARE(box->windowTitle(), QString("About Pellanor"));
      for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text().startsWith("Version")) version = label->text();
      }
      picture_left = Named<QLabel>(box, "picture")->x();
      Named<QPushButton>(box, "okButton")->click();
    });
    pellanor::test::Trigger(window_.get(), "aboutAction");
    QCOMPARE(version, QString("Version 1.02 - March 1993"));
    // The 377-wide picture centred in 400 pixels after a 10-pixel margin: 10 + 23 / 2 = 10 + 11 =
    // 21, the half pixel dropped.
    QCOMPARE(picture_left, 10 + (400 - 377) / 2);
  }

  void PressedButtonShowsTheShadow() {
    // Give the File Maintenance button something to do so it is enabled.
    window_->SetCommandHandler(MainCommand::kFileMaintenance, [] {});
    PictureButton* button = window_->CommandButton(MainCommand::kFileMaintenance);
    const QImage flat = button->grab().toImage();
    button->setDown(true);
    const QImage pressed = button->grab().toImage();
    button->setDown(false);
    // While down, a grey edge shows on the left (x 1) and along the top (y 2); released, the
    // button draws exactly as before.
    QCOMPARE(pressed.pixelColor(1, 30), QColor(128, 128, 128));
    QCOMPARE(pressed.pixelColor(40, 2), QColor(128, 128, 128));
    QVERIFY(flat != pressed);
    QCOMPARE(button->grab().toImage(), flat);
  }

  // The button with the focus carries the style's focus frame inside its
  // edge; it is gone once the focus moves on.
  void FocusedButtonShowsTheFocusFrame() {
    window_->SetCommandHandler(MainCommand::kDaily, [] {});
    // hasFocus is true only in the active window, so the window is activated and awaited first.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    PictureButton* button = window_->CommandButton(MainCommand::kDaily);
    // Focus goes to the Manual button first so the Daily button's plain picture has no frame.
    window_->CommandButton(MainCommand::kManual)->setFocus(Qt::TabFocusReason);
    const QImage plain = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    const QImage focused = button->grab().toImage();
    // The frame changes nothing outside it (some styles tint inside it),
    // and its outline shows all the way round.
    const QRect frame = PictureButton::FocusRect();
    // Counts changed pixels in the band up to two pixels inside the frame's edge; at least half
    // the perimeter must change, e.g. 150 for an 80 by 70 frame.
    int outline = 0;
    for (int y = 0; y < plain.height(); ++y) {
      for (int x = 0; x < plain.width(); ++x) {
        if (plain.pixel(x, y) == focused.pixel(x, y)) continue;
        // Any change must lie within the frame grown by one pixel on every side.
        QVERIFY2(frame.adjusted(-1, -1, 1, 1).contains(x, y),
                 qPrintable(QString("(%1, %2) changed").arg(x).arg(y)));
        if (!frame.adjusted(2, 2, -2, -2).contains(x, y)) ++outline;
      }
    }
    QVERIFY(outline >= frame.width() + frame.height());
    window_->CommandButton(MainCommand::kManual)->setFocus(Qt::TabFocusReason);
    // Once focus leaves, the picture is exactly the plain one again.
    QCOMPARE(button->grab().toImage(), plain);
  }

  void CentresAndKeepsANegativeOrigin() {
    QCOMPARE(MainWindow::CentredOrigin(1024, 500), 262);
    // (1024 - 500) / 2 = 262; (400 - 503) / 2 = -103 / 2 = -51 with C++ integer division.
    QCOMPARE(MainWindow::CentredOrigin(400, 503), -51);  // truncates toward zero
  }

  void ExitEndsTheProgramWithCodeZero() {
    // The exit action is triggered only once exec below is running, so its code is what exec
    // returns.
    QTimer::singleShot(0, [this] { pellanor::test::Trigger(window_.get(), "exitAction"); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });  // a hang fails, not waits
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!window_->isVisible());
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<AppServices> services_;
  std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
