// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The data access, operative date and history dialogs, driven through their
// named widgets with every message answered by script.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>
#include <cstring>

#include "core/config/access_settings.h"
#include "core/retrieval/web_profile.h"
#include "gui/config/access_dlg.h"
#include "gui/config/script_dlg.h"
#include "gui/config/service_access_dlg.h"
#include "gui/config/web_source_dlg.h"
#include "gui/retrieval/history_dlg.h"
#include "gui/retrieval/operative_date_dlg.h"
#include "pellanor_test/modal.h"
#include "pellanor_test/named.h"
#include "pellanor_test/qt_files.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/settings_faults.h"
#include "pellanor_test/temp_dir.h"

using namespace pellanor;
using namespace pellanor::gui;

// Each slot drives one dialog through its widgets, found by object name, with a ScriptedMessages
// object standing in for message boxes, then checks three things against each other: the in-memory
// access_ settings, the settings file p.INI inside a temporary folder, and what the messages were
// asked to show.
class RetrievalDialogsTest : public QObject {
  Q_OBJECT

  QString Path(const QString& name) const { return dir_.filePath(name); }

 private slots:
  // Qt runs this before every test function, so each starts with no settings file, a fresh
  // SettingsFile over it and default access settings; PasswordTheLineCannotCarryIsRefused relies
  // on the file still being absent when nothing has been stored.
  void init() {
    QFile::remove(Path("p.INI"));
    settings_ = std::make_unique<SettingsFile>(Path("p.INI").toStdString());
    // access_ is handed to every dialog by reference and changed by it, so it must be reset here
    // or one test's choices would leak into the next.
    access_ = AllAccessSettings{};
  }

  // The chosen method is written both to access_ and to the DailyAccess Type key the moment its
  // button is pressed, before the details dialog opens, so cancelling the details neither reverts
  // the method nor changes the details already held, such as the phone set here.
  void ChoosingAMethodSavesItAtOnceEvenWhenTheDetailsAreCancelled() {
    access_.daily.phone = "555-0000";
    test::ScriptedMessages messages;
    AccessDlg dlg(nullptr, {access_, *settings_, messages});
    QVERIFY(test::Named<QRadioButton>(&dlg, "dailyNoneRadio")->isChecked());
    QStringList titles;
    int opened = 0;
    // Handler for each details dialog: records its title, counts it and cancels it, so every
    // opening can be checked afterwards in order.
    auto cancel_details = [&](QWidget* details) {
      titles << details->windowTitle();
      ++opened;
      test::Named<QPushButton>(details, "cancelButton")->click();
    };
    // Armed anew before each click that is expected to open a details dialog.
    test::WhenModal(cancel_details);
    test::Named<QPushButton>(&dlg, "dailyServiceButton")->click();  // the push button of the option
    // Method numbers as the test shows them: None is 0, Service 1, Script 2, Web 3.
    QCOMPARE(access_.daily.method, std::int16_t{1});
    QCOMPARE(QString::fromStdString(settings_->ReadSetting("DailyAccess", "Type", "", 255)),
             QString("1"));
    QCOMPARE(access_.daily.phone, std::string("555-0000"));
    QVERIFY(test::Named<QRadioButton>(&dlg, "dailyServiceRadio")->isChecked());
    // Choosing it again opens its details again; None opens nothing.
    test::WhenModal(cancel_details);
    // Clicking the radio that is already checked still opens the details, which is the second
    // "CompuServe Daily Access" title.
    test::Named<QRadioButton>(&dlg, "dailyServiceRadio")->click();
    test::WhenModal(cancel_details);
    // The history row has its own buttons; choosing Script there sets history.method to 2 and
    // leaves daily untouched.
    test::Named<QPushButton>(&dlg, "historyScriptButton")->click();
    test::WhenModal(cancel_details);
    test::Named<QRadioButton>(&dlg, "dailyWebRadio")->click();
    QCOMPARE(titles, QStringList({"CompuServe Daily Access", "CompuServe Daily Access",
                                  "Script History Access", "Web Daily Access"}));
    QCOMPARE(access_.daily.method, std::int16_t{3});
    QCOMPARE(QString::fromStdString(settings_->ReadSetting("DailyAccess", "Type", "", 255)),
             QString("3"));
    QVERIFY(test::Named<QRadioButton>(&dlg, "dailyWebRadio")->isChecked());
    // None opens no details dialog, so opened stays at the four openings before it.
    test::Named<QPushButton>(&dlg, "dailyNoneButton")->click();
    QCOMPARE(opened, 4);
    QCOMPARE(access_.daily.method, std::int16_t{0});
    QCOMPARE(access_.history.method, std::int16_t{2});
  }

  // What the web source dialog shows is what it stores: the key as typed
  // (hidden until Show), every column, and the provider names, a row left
  // empty after Add not stored.
  void WebSourceRoundTripsTheKeyAndTheNames() {
    WebProfile profile;
    // The URL carries placeholders and a date format; it must come back byte for byte, not
    // expanded.
    profile.url = "https://q.example/{symbol}?from={from:%Y%m%d}&token={key}";
    // The key mixes characters that have meaning in URLs and INI lines with a non-ASCII letter, so
    // the round trip shows it is stored and read back unchanged.
    profile.api_key = "k+y/=&% é";
    profile.Column(CsvField::kDate) = "timestamp";
    profile.Column(CsvField::kClose) = "Close";
    profile.Column(CsvField::kVolume) = "vol";
    profile.Column(CsvField::kAdjClose) = "adjClose";
    profile.date_layout = "M/D/YYYY";
    profile.adjusted = true;
    profile.cut_off = "16:30";
    profile.names = {{"IBM", "ibm.us"}, {"BRK.B", "brk-b.us"}};
    // Stored first so the dialog has something to load; a failed save would make every later check
    // meaningless.
    QVERIFY(SaveWebProfile(*settings_, AccessKind::kHistory, profile).ok());
    test::ScriptedMessages messages;
    WebSourceDlg dlg(nullptr, AccessKind::kHistory, {access_, *settings_, messages});
    QCOMPARE(dlg.windowTitle(), QString("Web History Access"));
    auto* key = test::Named<QLineEdit>(&dlg, "keyEdit");
    QCOMPARE(key->echoMode(), QLineEdit::Password);
    QCOMPARE(key->text(), QString::fromStdString(profile.api_key));
    test::Named<QCheckBox>(&dlg, "showKeyBox")->setChecked(true);
    QCOMPARE(key->echoMode(), QLineEdit::Normal);
    QCOMPARE(test::Named<QLineEdit>(&dlg, "volumeColumnEdit")->text(), QString("vol"));
    // A column left unset in the profile shows as an empty field.
    QCOMPARE(test::Named<QLineEdit>(&dlg, "openColumnEdit")->text(), QString());
    QVERIFY(test::Named<QCheckBox>(&dlg, "adjustedBox")->isChecked());
    auto* table = test::Named<QTableView>(&dlg, "namesTable");
    QAbstractItemModel* names = table->model();
    QCOMPARE(names->rowCount(), 2);
    // Column 0 holds the symbol and column 1 the provider name, so row 1, column 1 is the name for
    // BRK.B.
    QCOMPARE(names->index(1, 1).data().toString(), QString("brk-b.us"));

    // Remove the first name, add one, and leave one added row empty.
    table->selectRow(0);
    test::Named<QPushButton>(&dlg, "removeNameButton")->click();
    test::Named<QPushButton>(&dlg, "addNameButton")->click();
    names->setData(names->index(1, 0), "MSFT");
    names->setData(names->index(1, 1), "msft.us");
    test::Named<QPushButton>(&dlg, "addNameButton")->click();
    test::TypeInto(test::Named<QLineEdit>(&dlg, "openColumnEdit"), "Open Price");
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // A usable source is accepted without any message.
    QCOMPARE(messages.shown().size(), size_t{0});
    // The expected profile after the edits: IBM gone, MSFT added, the empty row dropped and the
    // new Open column set.
    profile.names = {{"BRK.B", "brk-b.us"}, {"MSFT", "msft.us"}};
    profile.Column(CsvField::kOpen) = "Open Price";
    QVERIFY(LoadWebProfile(*settings_, AccessKind::kHistory) == profile);
    // Saving the history profile must leave the daily profile at its defaults.
    QVERIFY(LoadWebProfile(*settings_, AccessKind::kDaily) == WebProfile{});
  }

  // A source that cannot be used is refused at OK with what is wrong, the
  // focus on the field to mend and nothing stored; the key is named, never
  // shown.
  void UnusableWebSourceIsRefusedOnItsField_data() {
    // field is the widget object name to edit, typed is what goes into it, and said is the start
    // of the expected message.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    QTest::newRow("no URL") << "urlEdit"
                            << ""
                            << "The web source has no URL";
    QTest::newRow("no close") << "closeColumnEdit"
                              << ""
                              << "The web source names no column for Close";
    QTest::newRow("adjusted, no adjusted close")
        << "adjCloseColumnEdit"
        << ""
        << "The web source adjusts prices but names no column";
    QTest::newRow("date layout") << "dateLayoutEdit"
                                 << "YYYY-DD"
                                 << "The date layout 'YYYY-DD'";
    QTest::newRow("cut-off") << "cutOffEdit"
                             << "24:00"
                             << "The cut-off time '24:00'";
    // 256 characters, one more than a setting holds; the test also checks that none of this key
    // shows up in the message.
    QTest::newRow("key too long") << "keyEdit" << QString(256, 'k') << "The API key";
    // Here typed goes into the symbol cell of row 1 of the names table rather than into a line
    // edit.
    QTest::newRow("symbol with a blank") << "namesTable"
                                         << "BRK B"
                                         << "The symbol 'BRK B' cannot stand in the list";
  }
  void UnusableWebSourceIsRefusedOnItsField() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, said);
    WebProfile usable;
    usable.url = "https://q.example/{symbol}";
    usable.Column(CsvField::kDate) = "Date";
    usable.Column(CsvField::kClose) = "Close";
    usable.Column(CsvField::kAdjClose) = "Adj Close";
    usable.adjusted = true;
    usable.names = {{"IBM", "ibm.us"}, {"BRK.B", "brk-b.us"}};
    // A profile that passes every check, so the one edit made by each row is the only thing wrong.
    QVERIFY(SaveWebProfile(*settings_, AccessKind::kDaily, usable).ok());
    // A byte snapshot of the file; a refused OK must leave it identical.
    const QByteArray before = test::ReadFileBytes(Path("p.INI"));
    test::ScriptedMessages messages;
    WebSourceDlg dlg(nullptr, AccessKind::kDaily, {access_, *settings_, messages});
    // Shown and made active so that the focus check at the end means something, since Qt reports a
    // focus widget only for an active window.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* table = test::Named<QTableView>(&dlg, "namesTable");
    if (field == "namesTable") {
      table->model()->setData(table->model()->index(1, 0), typed);
    } else {
      // The object name from the data row is turned into a C string for the lookup.
      test::TypeInto(test::Named<QLineEdit>(&dlg, field.toLatin1().constData()), typed);
    }
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(messages.shown().size(), size_t{1});
    const QString text = QString::fromStdString(messages.shown()[0].text);
    QVERIFY2(text.startsWith(said), qPrintable(text));
    // A run of k's in the message would mean the over-long key was echoed back.
    QVERIFY(!text.contains("kkkk"));
    QCOMPARE(QApplication::focusWidget()->objectName(), field);
    // For the names table the refusal also moves the current cell to the offending row.
    if (field == "namesTable") QCOMPARE(table->currentIndex().row(), 1);
    QCOMPARE(test::ReadFileBytes(Path("p.INI")), before);
  }

  // A source that cannot be stored keeps the dialog open with what was
  // typed, and the file as it was; once the fault is mended OK stores it.
  void WebSourceThatCannotBeStoredKeepsTheDialogOpen_data() { test::AddSettingsFaultRows(); }
  // Each row supplies a fault kind from the shared list of settings faults.
  void WebSourceThatCannotBeStoredKeepsTheDialogOpen() {
    QFETCH(int, fault);
    // Writes a known key so the file exists with known content before the snapshot is taken.
    QVERIFY(settings_->WriteSetting("DailyAccess", "Type", "3").ok());
    const QByteArray before = test::ReadFileBytes(Path("p.INI"));
    test::ScriptedMessages messages;
    WebSourceDlg dlg(nullptr, AccessKind::kDaily, {access_, *settings_, messages});
    dlg.show();
    test::TypeInto(test::Named<QLineEdit>(&dlg, "urlEdit"), "https://q.example/{symbol}");
    test::TypeInto(test::Named<QLineEdit>(&dlg, "keyEdit"), "SECRET");
    test::TypeInto(test::Named<QLineEdit>(&dlg, "dateColumnEdit"), "Date");
    test::TypeInto(test::Named<QLineEdit>(&dlg, "closeColumnEdit"), "Close");
    // The fault starts only after everything is typed, so only the write made at OK meets it.
    test::SettingsFaults faults(fault, settings_->path());
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(test::Named<QLineEdit>(&dlg, "keyEdit")->text(), QString("SECRET"));
    QCOMPARE(test::ReadFileBytes(Path("p.INI")), before);
    // An empty string means the shown messages named the settings path and the fault's reason;
    // otherwise it says what was missing.
    const std::string problem =
        test::CheckFailureShown(messages.shown(), settings_->path(), faults.reason());
    QVERIFY2(problem.empty(), problem.c_str());

    // Once the fault is lifted, the same dialog, still holding what was typed, is accepted by a
    // second OK.
    faults.Lift();
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const WebProfile stored = LoadWebProfile(*settings_, AccessKind::kDaily);
    QCOMPARE(stored.url, std::string("https://q.example/{symbol}"));
    QCOMPARE(stored.api_key, std::string("SECRET"));
  }

  void ServiceDetailsCheckTheCaptureFileAndWriteBothSections() {
    // Set in memory only; it turns up in the file afterwards because saving the daily details also
    // writes the history section from memory.
    access_.history.phone = "777";
    test::ScriptedMessages messages;
    ServiceAccessDlg dlg(nullptr, AccessKind::kDaily, {access_, *settings_, messages});
    auto* password = test::Named<QLineEdit>(&dlg, "passwordEdit");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    test::TypeInto(test::Named<QLineEdit>(&dlg, "phoneEdit"), "555-1212");
    test::TypeInto(test::Named<QLineEdit>(&dlg, "userIdEdit"), "70000,100");
    test::TypeInto(password, "SECRET");
    test::Named<QCheckBox>(&dlg, "confirmBox")->setChecked(false);

    // No capture file typed yet, which gives the first message.
    test::Named<QPushButton>(&dlg, "okButton")->click();  // no capture file
    // The folder does not exist, so the capture file cannot be created and the second message
    // gives the system reason for ENOENT.
    test::TypeInto(test::Named<QLineEdit>(&dlg, "captureEdit"), Path("no/such/dir/CAPTURE.DAT"));
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QCOMPARE(messages.shown().size(), size_t{2});
    QCOMPARE(QString::fromStdString(messages.shown()[0].text),
             QString("You must specify a valid capture file."));
    QCOMPARE(QString::fromStdString(messages.shown()[1].title), QString("Capture File Error"));
    // The warning says why, below its own text.
    QVERIFY(messages.shown()[1].text.starts_with("The capture file could not created."));
    QVERIFY(messages.shown()[1].text.ends_with("\n\n" + std::string(std::strerror(ENOENT))));
    // The dialog was never shown, so visibility cannot tell anything here; a result of 0 shows it
    // was not accepted.
    QVERIFY(dlg.isVisible() || dlg.result() == 0);
    QVERIFY(access_.daily.phone.empty());  // nothing taken yet

    // A path keeps its case.
    test::TypeInto(test::Named<QLineEdit>(&dlg, "captureEdit"), Path("Capture.dat"));
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Accepting the details also creates the capture file at the path as typed.
    QVERIFY(QFile::exists(Path("Capture.dat")));
    const AllAccessSettings stored = LoadAccessSettings(*settings_);
    QCOMPARE(stored.daily.phone, std::string("555-1212"));
    QCOMPARE(stored.daily.user_id, std::string("70000,100"));
    QCOMPARE(stored.daily.password, std::string("SECRET"));
    QCOMPARE(stored.daily.capture, Path("Capture.dat").toStdString());
    QVERIFY(!stored.daily.confirm);
    QCOMPARE(stored.history.phone, std::string("777"));  // the other kind, written from memory
    // Memory and file must agree once OK succeeds.
    QCOMPARE(stored.daily, access_.daily);
  }

  // A password a script cannot send as typed is refused at OK, saying why,
  // with the dialog left open on it: nothing is stored or taken.
  void PasswordTheLineCannotCarryIsRefused_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("why");
    // Both caret rows expect the same reason, whether or not a character follows the caret.
    const QString caret = "'^' and the character after it";
    QTest::newRow("tilde") << QString("Ab~cd12") << QString("'~' as a pause");
    QTest::newRow("caret") << QString("Ab^cd12") << caret;
    QTest::newRow("caret at the end") << QString("Abcd12^") << caret;
  }
  void PasswordTheLineCannotCarryIsRefused() {
    QFETCH(QString, password);
    QFETCH(QString, why);
    // A copy of the settings before the dialog, to show that a refusal takes nothing into memory.
    const AllAccessSettings old = access_;
    test::ScriptedMessages messages;
    ServiceAccessDlg dlg(nullptr, AccessKind::kHistory, {access_, *settings_, messages});
    dlg.show();
    // A capture file is given so that the password is the only thing the dialog can refuse.
    test::TypeInto(test::Named<QLineEdit>(&dlg, "captureEdit"), Path("CAPTURE.DAT"));
    auto* field = test::Named<QLineEdit>(&dlg, "passwordEdit");
    test::TypeInto(field, password);
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(messages.shown().size(), size_t{1});
    const std::string& text = messages.shown()[0].text;
    QVERIFY2(text.starts_with("The password cannot be sent to the service as typed") &&
                 text.find(why.toStdString()) != std::string::npos,
             text.c_str());
    QCOMPARE(field->text(), password);
    QVERIFY(access_.history == old.history);
    // Nothing was written, so the file removed by init still does not exist.
    QVERIFY(!QFile::exists(Path("p.INI")));

    // Without the character it is taken.
    test::TypeInto(field, password.remove('~').remove('^'));
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(LoadAccessSettings(*settings_).history.password, password.toStdString());
  }

  // A method that cannot be stored is not taken: the old one stays marked,
  // in memory as in the file, and no detail dialog opens.
  void MethodThatCannotBeStoredIsNotTaken_data() { test::AddSettingsFaultRows(); }
  void MethodThatCannotBeStoredIsNotTaken() {
    QFETCH(int, fault);
    // Starts with Script as the daily method, read back into memory so that memory and file agree
    // before the fault.
    QVERIFY(settings_->WriteSetting("DailyAccess", "Type", "2").ok());
    access_ = LoadAccessSettings(*settings_);
    const QByteArray before = test::ReadFileBytes(Path("p.INI"));
    test::ScriptedMessages messages;
    AccessDlg dlg(nullptr, {access_, *settings_, messages});
    dlg.show();
    int opened = 0;
    // Every 5 ms any modal dialog is counted and rejected, so a details dialog that should not
    // open cannot block the test and shows up as opened above 0.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&opened] {
      if (auto* details = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++opened;
        details->reject();
      }
    });
    closer.start(5);
    // The fault starts after the dialog is built, so it is the write made for the new method that
    // fails.
    test::SettingsFaults faults(fault, settings_->path());
    test::Named<QPushButton>(&dlg, "dailyServiceButton")->click();
    QCOMPARE(opened, 0);
    QVERIFY(test::Named<QRadioButton>(&dlg, "dailyScriptRadio")->isChecked());
    QCOMPARE(access_.daily.method, std::int16_t{2});
    QCOMPARE(test::ReadFileBytes(Path("p.INI")), before);
    const std::string problem =
        test::CheckFailureShown(messages.shown(), settings_->path(), faults.reason());
    QVERIFY2(problem.empty(), problem.c_str());
  }

  // Details that cannot be stored keep their dialog open with what was
  // typed; memory and the file keep the old values until an OK stores them.
  void DetailsThatCannotBeStoredKeepTheDialogOpen_data() {
    QTest::addColumn<bool>("service");
    QTest::addColumn<int>("fault");
    // Every fault row is doubled, once for the service details dialog and once for the script
    // dialog.
    for (const auto& [name, fault] : test::kSettingsFaultRows) {
      QTest::addRow("service, %s", name) << true << int(fault);
      QTest::addRow("script, %s", name) << false << int(fault);
    }
  }
  void DetailsThatCannotBeStoredKeepTheDialogOpen() {
    QFETCH(bool, service);
    QFETCH(int, fault);
    // A stored phone makes the file exist and gives the old values something to compare with.
    QVERIFY(settings_->WriteSetting("DailyAccess", "Phone", "555-0000").ok());
    access_ = LoadAccessSettings(*settings_);
    const AllAccessSettings old = access_;
    const QByteArray before = test::ReadFileBytes(Path("p.INI"));
    test::ScriptedMessages messages;
    const AccessServices services{access_, *settings_, messages};
    // Both dialogs are driven through QDialog and by widget names, so one body serves both.
    std::unique_ptr<QDialog> dlg;
    if (service) {
      dlg = std::make_unique<ServiceAccessDlg>(nullptr, AccessKind::kDaily, services);
    } else {
      dlg = std::make_unique<ScriptDlg>(nullptr, AccessKind::kDaily, services);
    }
    dlg->show();
    // The service dialog refuses OK without a capture file, so one is supplied to let the fault be
    // the only failure.
    if (service)
      test::TypeInto(test::Named<QLineEdit>(dlg.get(), "captureEdit"), Path("CAPTURE.DAT"));
    QLineEdit* field = service ? test::Named<QLineEdit>(dlg.get(), "phoneEdit")
                               : test::Named<QLineEdit>(dlg.get(), "scriptEdit");
    test::TypeInto(field, "typed");
    test::SettingsFaults faults(fault, settings_->path());
    test::Named<QPushButton>(dlg.get(), "okButton")->click();
    QVERIFY(dlg->isVisible());
    QCOMPARE(field->text(), QString("typed"));
    QVERIFY(access_.daily == old.daily && access_.history == old.history);
    QCOMPARE(test::ReadFileBytes(Path("p.INI")), before);
    const std::string problem =
        test::CheckFailureShown(messages.shown(), settings_->path(), faults.reason());
    QVERIFY2(problem.empty(), problem.c_str());

    faults.Lift();
    test::Named<QPushButton>(dlg.get(), "okButton")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    const AllAccessSettings stored = LoadAccessSettings(*settings_);
    // The typed value ends up in the phone for the service dialog and in the script for the script
    // dialog.
    QCOMPARE(service ? stored.daily.phone : stored.daily.script, std::string("typed"));
    QCOMPARE(stored.daily, access_.daily);
  }

  // A path is taken as long as it is typed. One longer than its settings
  // line is refused at OK, naming the field and the limit, with the dialog
  // left open on it: nothing is stored, taken or made. One that fits is
  // stored whole.
  void PathLongerThanItsLineIsRefusedAndOneThatFitsIsStoredWhole_data() {
    QTest::addColumn<bool>("service");
    QTest::addRow("capture") << true;
    QTest::addRow("script") << false;
  }
  void PathLongerThanItsLineIsRefusedAndOneThatFitsIsStoredWhole() {
    QFETCH(bool, service);
    // Folders that exist, so that only the length stands in the way of
    // making the capture file.
    const QString folder = Path(QString(100, 'f')) + "/" + QString(100, 'g');
    QVERIFY(QDir().mkpath(folder));
    // Builds a path of exactly length characters under in: one for the slash, four for ".DAT" and
    // the rest as n's; for a 150-character folder and length 200 that is 45 n's. When the folder
    // is already too long it returns an empty string.
    auto path_of = [](const QString& in, qsizetype length) {
      const qsizetype name = length - in.size() - 1 - 4;
      return name > 0 ? in + "/" + QString(name, 'n') + ".DAT" : QString();
    };
    // 312 is over the 255 a setting holds; the 200-character path below fits.
    const QString too_long = path_of(folder, 312);
    const QString fits = path_of(Path(QString(100, 'f')), 200);
    // Fails, printing the temporary folder, when that folder is too long for these exact lengths.
    QVERIFY2(too_long.size() == 312 && fits.size() == 200, qPrintable(dir_.path()));

    QVERIFY(settings_->WriteSetting("DailyAccess", "Phone", "555-0000").ok());
    access_ = LoadAccessSettings(*settings_);
    const AllAccessSettings old = access_;
    const QByteArray before = test::ReadFileBytes(Path("p.INI"));
    test::ScriptedMessages messages;
    const AccessServices services{access_, *settings_, messages};
    std::unique_ptr<QDialog> dlg;
    if (service) {
      dlg = std::make_unique<ServiceAccessDlg>(nullptr, AccessKind::kDaily, services);
    } else {
      dlg = std::make_unique<ScriptDlg>(nullptr, AccessKind::kDaily, services);
    }
    dlg->show();
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    auto* field = test::Named<QLineEdit>(dlg.get(), service ? "captureEdit" : "scriptEdit");
    test::TypeInto(field, too_long);
    // The field takes the whole path; the limit is enforced only at OK.
    QCOMPARE(field->text(), too_long);
    test::Named<QPushButton>(dlg.get(), "okButton")->click();
    QVERIFY(dlg->isVisible());
    QCOMPARE(messages.shown().size(), size_t{1});
    QCOMPARE(QString::fromStdString(messages.shown()[0].text),
             QString("The %1 file name is 312 characters long; a setting holds at most 255. "
                     "Choose a shorter path.")
                 .arg(service ? "capture" : "script"));
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->text(), too_long);
    QVERIFY(access_.daily == old.daily && access_.history == old.history);
    QCOMPARE(test::ReadFileBytes(Path("p.INI")), before);
    // The refused capture file was not created either.
    QVERIFY(!QFile::exists(too_long));

    test::TypeInto(field, fits);
    test::Named<QPushButton>(dlg.get(), "okButton")->click();
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    // The path that fits is accepted without any new message.
    QCOMPARE(messages.shown().size(), size_t{1});
    const AllAccessSettings stored = LoadAccessSettings(*settings_);
    QCOMPARE(QString::fromStdString(service ? stored.daily.capture : stored.daily.script), fits);
    QCOMPARE(stored.daily, access_.daily);
  }

  // A password pasted longer than its key holds is refused whole, never cut
  // to a password the service would refuse.
  void LogInValueLongerThanItsKeyIsRefusedNotCut() {
    QVERIFY(settings_->WriteSetting("DailyAccess", "Password", "SECRET").ok());
    access_ = LoadAccessSettings(*settings_);
    const QByteArray before = test::ReadFileBytes(Path("p.INI"));
    test::ScriptedMessages messages;
    const AccessServices services{access_, *settings_, messages};
    ServiceAccessDlg dlg(nullptr, AccessKind::kDaily, services);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto* capture = test::Named<QLineEdit>(&dlg, "captureEdit");
    // A capture file is given so that only the password length can be refused.
    test::TypeInto(capture, Path("DAILY.CAP"));
    auto* field = test::Named<QLineEdit>(&dlg, "passwordEdit");
    // One character over the 63 the password key holds.
    const QString too_long(64, 'p');
    test::TypeInto(field, too_long);
    QCOMPARE(field->text(), too_long);
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(messages.shown().size(), size_t{1});
    QCOMPARE(QString::fromStdString(messages.shown()[0].text),
             QString("The password is 64 characters long; it may be at most 63."));
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(test::ReadFileBytes(Path("p.INI")), before);

    test::TypeInto(field, QString(63, 'p'));
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Exactly the limit is stored whole.
    QCOMPARE(LoadAccessSettings(*settings_).daily.password, std::string(63, 'p'));
  }

  void OperativeDateMustBeAValidYymmdd() {
    test::ScriptedMessages messages;
    // The dialog shows only the first six characters of the value it is given, the date part.
    OperativeDateDlg dlg(nullptr, "9303151234", messages);
    auto* field = test::Named<QLineEdit>(&dlg, "dateEdit");
    QCOMPARE(field->text(), QString("930315"));
    // Month 13 and day 32, so not a valid yymmdd.
    test::TypeInto(field, "931332");
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QCOMPARE(QString::fromStdString(messages.shown().at(0).text),
             QString("Operative date is not a valid date!"));
    // A refused OK leaves the result at 0, not accepted.
    QCOMPARE(dlg.result(), 0);
    test::TypeInto(field, "930316");
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.date(), std::string("930316"));
  }

  void HistoryDialogLoadsChecksAndSavesItsParameters() {
    // Frequency 1 shows as weekly; a Range starting with 0 is a date range, here with a from date
    // and an empty to date.
    QVERIFY(settings_->WriteSetting("HistoryParams", "Frequency", "1").ok());
    QVERIFY(settings_->WriteSetting("HistoryParams", "Range", "0,930101,").ok());
    test::ScriptedMessages messages;
    int symbol_lists = 0;
    int retrievals = 0;
    HistoryDlg dlg(
        nullptr, *settings_, messages, [&] { ++retrievals; }, [&] { ++symbol_lists; });
    // The symbol list count reaches 1 only once pending events have run, so it is opened after
    // construction rather than inside it.
    QCoreApplication::processEvents();
    QCOMPARE(symbol_lists, 1);  // the list opens first
    QVERIFY(test::Named<QRadioButton>(&dlg, "weeklyRadio")->isChecked());
    QVERIFY(test::Named<QRadioButton>(&dlg, "rangeRadio")->isChecked());
    QCOMPARE(test::Named<QLineEdit>(&dlg, "fromEdit")->text(), QString("930101"));
    // In range mode the count field is disabled.
    QVERIFY(!test::Named<QLineEdit>(&dlg, "countEdit")->isEnabled());

    test::TypeInto(test::Named<QLineEdit>(&dlg, "fromEdit"), "930301");
    test::TypeInto(test::Named<QLineEdit>(&dlg, "toEdit"), "930201");
    // An end date before the start date is refused and no retrieval runs.
    test::Named<QPushButton>(&dlg, "retrieveButton")->click();
    QCOMPARE(retrievals, 0);
    QCOMPARE(QString::fromStdString(messages.shown().at(0).text),
             QString("Ending date is invalid and must follow the beginning date!"));
    test::TypeInto(test::Named<QLineEdit>(&dlg, "toEdit"), "930301");
    test::Named<QPushButton>(&dlg, "retrieveButton")->click();
    QCOMPARE(retrievals, 1);
    // Retrieve saves the parameters before retrieving, in the form mode, from, to.
    QCOMPARE(QString::fromStdString(settings_->ReadSetting("HistoryParams", "Range", "", 255)),
             QString("0,930301,930301"));

    test::Named<QRadioButton>(&dlg, "recentRadio")->click();
    // Recent mode disables the date fields and takes a count, saved as "1,50" below.
    QVERIFY(!test::Named<QLineEdit>(&dlg, "fromEdit")->isEnabled());
    test::TypeInto(test::Named<QLineEdit>(&dlg, "countEdit"), "50");
    test::Named<QRadioButton>(&dlg, "monthlyRadio")->click();
    test::Named<QPushButton>(&dlg, "okButton")->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(QString::fromStdString(settings_->ReadSetting("HistoryParams", "Range", "", 255)),
             QString("1,50"));
    QCOMPARE(QString::fromStdString(settings_->ReadSetting("HistoryParams", "Frequency", "", 255)),
             QString("2"));
  }

 private:
  // Holds p.INI and any capture or script paths for the whole run.
  QTemporaryDir dir_;
  // Recreated for every test by init.
  std::unique_ptr<SettingsFile> settings_;
  // Shared by reference with each dialog, which changes it when a choice or its details are taken.
  AllAccessSettings access_;
};

// Supplies main, creating the application object that the widget tests need.
QTEST_MAIN(RetrievalDialogsTest)
#include "retrieval_dialogs_test.moc"
