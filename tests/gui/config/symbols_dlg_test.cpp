// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The Symbols dialog driven through its named fields and buttons, with the
// messages answered from a script.
#include "gui/config/symbols_dlg.h"

#include <QListView>
#include <QPushButton>
#include <QtTest>

#include "core/config/settings_file.h"
#include "core/config/symbol_list.h"
#include "pellanor_test/modal.h"
#include "pellanor_test/named.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/settings_faults.h"
#include "pellanor_test/temp_dir.h"

using namespace pellanor;
using namespace pellanor::gui;

// Holds a single QTemporaryDir for the whole test object, so files persist from test to test. init
// clears p.INI and New.csv and rewrites the four data files before each test.
class SymbolsDlgTest : public QObject {
  Q_OBJECT

  QLineEdit* Field(QWidget* dlg, const char* name) { return test::Named<QLineEdit>(dlg, name); }
  QPushButton* Button(QWidget* dlg, const char* name) {
    return test::Named<QPushButton>(dlg, name);
  }

  // Fills symbol, description and file in that order. Typing puts the dialog in edit mode, where
  // OK stays disabled until Insert or Change.
  void TypeEntry(SymbolsDlg& dlg, const QString& symbol, const QString& description,
                 const QString& file) {
    test::TypeInto(Field(&dlg, "symbolEdit"), symbol);
    test::TypeInto(Field(&dlg, "descriptionEdit"), description);
    test::TypeInto(Field(&dlg, "fileNameEdit"), file);
  }

  QString File(const QString& name) { return dir_.filePath(name); }

 private slots:
  void init() {
    // Removing p.INI starts each test with empty symbol lists. Removing New.csv lets the creation
    // test find it missing every time.
    QFile::remove(File("p.INI"));
    QFile::remove(File("New.csv"));
    settings_ = std::make_unique<SettingsFile>(File("p.INI").toStdString());
    // All four files hold the same five bytes. The latest-day test shows c.csv as holding no
    // records.
    for (const char* name : {"A.CSV", "B.csv", "c.csv", "ibm.csv"}) {
      QFile file(File(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("DVHLC");
    }
  }

  void EmptyListShowsOnlyNewWithFocusInTheSymbol() {
    test::ScriptedMessages messages;
    SymbolsDlg dlg(nullptr, SymbolsDlg::List::kDaily, *settings_, messages);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(dlg.windowTitle(), QString("Daily Symbols"));
    QCOMPARE(dlg.Lines(), QStringList({"-new-"}));
    QCOMPARE(QApplication::focusWidget(), Field(&dlg, "symbolEdit"));
    // With nothing to delete, Delete is disabled. Select All Daily is disabled because this is the
    // daily list itself.
    QVERIFY(!Button(&dlg, "deleteButton")->isEnabled());
    QVERIFY(!Button(&dlg, "selectAllDailyButton")->isEnabled());
    QCOMPARE(Field(&dlg, "symbolEdit")->text(), QString("-new-"));
    // Delete on "-new-" does nothing.
    Button(&dlg, "deleteButton")->click();
    QCOMPARE(dlg.Lines(), QStringList({"-new-"}));
  }

  void ThreeInsertsWriteSymbol1To3InOrderAndKeepFileCase() {
    // Five entries are written, then Delete All empties the list. The three inserts must therefore
    // replace them as Symbol1 to Symbol3, with Symbol4 and Symbol5 gone.
    const Status filled = settings_->ReplaceSection(
        "Daily Symbols",
        {{"Symbol1", "1"}, {"Symbol2", "2"}, {"Symbol3", "3"}, {"Symbol4", "4"}, {"Symbol5", "5"}});
    QVERIFY(filled.ok());
    test::ScriptedMessages messages;
    SymbolsDlg dlg(nullptr, SymbolsDlg::List::kDaily, *settings_, messages);
    Button(&dlg, "deleteAllButton")->click();
    // The comma in "First, one" is stored as ';' because commas separate the stored fields. The
    // symbol "a" is stored as "A", while file names keep their case.
    const struct {
      QString symbol, description, file;
    } entries[] = {{"a", "First, one", File("A.CSV")},
                   {"B", "Second", File("B.csv")},
                   {"C", "Third", File("c.csv")}};
    for (const auto& e : entries) {
      TypeEntry(dlg, e.symbol, e.description, e.file);
      // Typing is edit mode: OK waits until the entry is in.
      QVERIFY(!Button(&dlg, "okButton")->isEnabled());
      QVERIFY(Button(&dlg, "insertButton")->isEnabled());
      QVERIFY(!Button(&dlg, "changeButton")->isEnabled());
      Button(&dlg, "insertButton")->click();
    }
    // Each insert leaves the "-new-" line last.
    QCOMPARE(dlg.Lines().last(), QString("-new-"));
    Button(&dlg, "okButton")->click();
    // A result of 1 is QDialog::Accepted.
    QCOMPARE(dlg.result(), 1);
    QVERIFY(messages.shown().empty());
    EXPECT_VALUES({"A,First; one," + File("A.CSV").toStdString(),
                   "B,Second," + File("B.csv").toStdString(),
                   "C,Third," + File("c.csv").toStdString()});
    QCOMPARE(
        QString::fromStdString(settings_->ReadSetting("Daily Symbols", "Symbol4", "none", 255)),
        QString("none"));
  }

  void MissingFileIsCreatedOnYesAndRefusedOnNo() {
    test::ScriptedMessages messages;
    // The answers are used in order: No for the first creation prompt, Yes for the second.
    messages.Answer(MessageAnswer::kNo);
    messages.Answer(MessageAnswer::kYes);
    SymbolsDlg dlg(nullptr, SymbolsDlg::List::kDaily, *settings_, messages);
    TypeEntry(dlg, "NEW", "", File("New.csv"));
    Button(&dlg, "insertButton")->click();
    QCOMPARE(dlg.Lines(), QStringList({"-new-"}));  // No: the list is unchanged
    QVERIFY(!QFile::exists(File("New.csv")));
    QVERIFY(!Button(&dlg, "okButton")->isEnabled());  // still editing
    Button(&dlg, "insertButton")->click();
    QCOMPARE(dlg.Lines().size(), 2);
    std::string bytes;
    // The created file starts with the same five bytes the init files hold.
    QVERIFY(test::ReadFileInto(File("New.csv").toStdString(), bytes));
    QCOMPARE(QByteArray::fromStdString(bytes), QByteArray("DVHLC"));
    QCOMPARE(messages.shown().size(), size_t{2});
    QCOMPARE(QString::fromStdString(messages.shown()[0].title),
             QString("Symbol File Verification"));
  }

  // A file name is taken whole, however long, as far as the entry fits its
  // settings line; one that does not fit is refused, naming the entry and
  // the limit, and no file is made for it.
  void FileNameIsTakenWholeOrRefusedWhenTheEntryDoesNotFitItsLine() {
    test::ScriptedMessages messages;
    messages.Answer(MessageAnswer::kYes);
    SymbolsDlg dlg(nullptr, SymbolsDlg::List::kDaily, *settings_, messages);
    // "LONG,L," and a name that fills the line to its last character.
    const QString folder = dir_.path() + "/";
    // Worked count: "LONG,L," is 7 characters and folder includes its '/'. The name has 255 - 7 -
    // folder.size() - 4 'f's plus ".csv", so the entry is exactly 255 characters.
    const QString fits = folder + QString(255 - 7 - folder.size() - 4, 'f') + ".csv";
    TypeEntry(dlg, "LONG", "L", fits);
    QCOMPARE(Field(&dlg, "fileNameEdit")->text(), fits);
    Button(&dlg, "insertButton")->click();
    QCOMPARE(dlg.Lines().size(), 2);
    QVERIFY(QFile::exists(fits));

    // One more character makes the entry 256 characters, one over the limit.
    const QString too_long = folder + QString(255 - 7 - folder.size() - 3, 'g') + ".csv";
    TypeEntry(dlg, "MORE", "L", too_long);
    Button(&dlg, "insertButton")->click();
    QCOMPARE(dlg.Lines().size(), 2);
    QVERIFY(!QFile::exists(too_long));
    // There are two messages: the creation prompt for the fitting file, answered Yes, and then the
    // refusal.
    QCOMPARE(messages.shown().size(), size_t{2});
    const QString shown = QString::fromStdString(messages.shown()[1].text);
    QVERIFY2(shown.startsWith("The entry 'MORE,L," + too_long + "' is 256 characters long"),
             qPrintable(shown));
    QVERIFY2(shown.contains("holds at most 255"), qPrintable(shown));

    Button(&dlg, "cancelButton")->click();
  }

  // An entry made longer than its line by hand is shown whole, and OK
  // refuses to store it until it is made shorter: the dialog stays open.
  void HandMadeEntryTooLongForItsLineIsNotStored() {
    // "LONG,L," plus 250 characters is 257, and it is written straight to the settings, so it
    // never passes through the dialog.
    const std::string too_long = "LONG,L," + std::string(250, 'h');
    QVERIFY(settings_->ReplaceSection("Daily Symbols", {{"Symbol1", too_long}}).ok());
    std::string before;
    QVERIFY(test::ReadFileInto(settings_->path(), before));
    test::ScriptedMessages messages;
    SymbolsDlg dlg(nullptr, SymbolsDlg::List::kDaily, *settings_, messages);
    dlg.show();
    // On opening, the fields show the first entry, with its file name uncut.
    QCOMPARE(Field(&dlg, "fileNameEdit")->text(), QString(250, 'h'));
    Button(&dlg, "okButton")->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(messages.shown().size(), size_t{1});
    QVERIFY(QString::fromStdString(messages.shown()[0].text)
                .startsWith(QString::fromStdString("The entry '" + too_long + "' is 257")));
    std::string after;
    QVERIFY(test::ReadFileInto(settings_->path(), after));
    QCOMPARE(after, before);
    Button(&dlg, "cancelButton")->click();
  }

  // Both entries name ibm.csv, so only the symbol tells them apart.
  void ChangeKeepsItsOwnSymbolButNotAnother() {
    const Status filled = settings_->ReplaceSection(
        "Daily Symbols", {{"Symbol1", "IBM,Intl," + File("ibm.csv").toStdString()},
                          {"Symbol2", "DEC,Digital," + File("ibm.csv").toStdString()}});
    QVERIFY(filled.ok());
    test::ScriptedMessages messages;
    SymbolsDlg dlg(nullptr, SymbolsDlg::List::kDaily, *settings_, messages);
    // The description is typed over the first entry, IBM, which is shown on opening.
    test::TypeInto(Field(&dlg, "descriptionEdit"), "Big Blue");
    QVERIFY(Button(&dlg, "changeButton")->isEnabled());
    // Changing IBM under its own symbol is not treated as a duplicate, so no message appears.
    Button(&dlg, "changeButton")->click();
    QVERIFY2(messages.shown().empty(),
             messages.shown().empty() ? "" : messages.shown()[0].text.c_str());
    // Lines() joins each entry's fields with tabs.
    QVERIFY(dlg.Lines()[0].startsWith("IBM\tBig Blue\t"));
    // "dec" clashes with DEC regardless of case, and the message names it in capitals.
    test::TypeInto(Field(&dlg, "symbolEdit"), "dec");
    Button(&dlg, "changeButton")->click();
    QCOMPARE(QString::fromStdString(messages.shown().at(0).text),
             QString("Symbol DEC is already in your list."));
    QVERIFY(dlg.Lines()[0].startsWith("IBM\t"));
  }

  void SelectAllDailyAppendsEvenDuplicatesAndCancelWritesNothing() {
    QVERIFY(settings_->ReplaceSection("Daily Symbols", {{"Symbol1", "IBM,Intl,/d/ibm.csv"}}).ok());
    QVERIFY(
        settings_->ReplaceSection("History Symbols", {{"Symbol1", "IBM,Intl,/d/ibm.csv"}}).ok());
    std::string before;
    test::ReadFileInto(settings_->path(), before);
    test::ScriptedMessages messages;
    // The history list opens with one entry, which Select All Daily then appends again without
    // checking for duplicates.
    SymbolsDlg dlg(nullptr, SymbolsDlg::List::kHistory, *settings_, messages);
    QCOMPARE(dlg.windowTitle(), QString("History Symbols"));
    QVERIFY(Button(&dlg, "selectAllDailyButton")->isEnabled());
    Button(&dlg, "selectAllDailyButton")->click();
    QCOMPARE(dlg.Lines(), QStringList({"IBM\tIntl\t/d/ibm.csv", "IBM\tIntl\t/d/ibm.csv", "-new-"}));
    Button(&dlg, "cancelButton")->click();
    // A result of 0 is QDialog::Rejected.
    QCOMPARE(dlg.result(), 0);
    std::string after;
    test::ReadFileInto(settings_->path(), after);
    QCOMPARE(after, before);
  }

  // A list the user built must not vanish: when the settings file cannot be
  // written the dialog stays open with the list as it is, the file is as it
  // was, and OK stores the list once the file can be written.
  void ListThatCannotBeStoredKeepsTheDialogOpen_data() { test::AddSettingsFaultRows(); }
  void ListThatCannotBeStoredKeepsTheDialogOpen() {
    QFETCH(int, fault);
    QVERIFY(settings_->ReplaceSection("Daily Symbols", {{"Symbol1", "OLD,Old,/d/old.csv"}}).ok());
    std::string before;
    QVERIFY(test::ReadFileInto(settings_->path(), before));
    test::ScriptedMessages messages;
    SymbolsDlg dlg(nullptr, SymbolsDlg::List::kDaily, *settings_, messages);
    dlg.show();
    TypeEntry(dlg, "B", "Second", File("B.csv"));
    Button(&dlg, "insertButton")->click();
    // Lines are captured so the test can prove the failed OK leaves the list exactly as it was.
    const QStringList lines = dlg.Lines();
    QCOMPARE(lines.size(), 3);
    test::SettingsFaults faults(fault, settings_->path());
    Button(&dlg, "okButton")->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.Lines(), lines);
    std::string after;
    QVERIFY(test::ReadFileInto(settings_->path(), after));
    QCOMPARE(after, before);
    const std::string problem =
        test::CheckFailureShown(messages.shown(), settings_->path(), faults.reason());
    QVERIFY2(problem.empty(), problem.c_str());

    faults.Lift();
    Button(&dlg, "okButton")->click();
    QCOMPARE(dlg.result(), 1);
    // B comes before OLD, which matches where the insert put it in the list.
    EXPECT_VALUES({"B,Second," + File("B.csv").toStdString(), "OLD,Old,/d/old.csv"});
  }

  // Each entry shows its file's latest day after a further column; a file
  // behind or without a day is marked in words and colour. The lines the
  // dialog stores stay as they were.
  void EachFileShowsItsLatestDayAndStaleOnesAreMarked() {
    // Returns the file's path as a std::string, whether or not the write succeeded.
    const auto write = [this](const char* name, const char* bytes) {
      QFile file(File(name));
      // A file that could not be written shows as unread below.
      if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
      return File(name).toStdString();
    };
    // NOW's only record is the moment's own day, so it is not marked.
    const std::string now_file = write("NOW.DAT", "D3VHLC\r\n240311,1,2,1,1.5\r\n");
    // Out of date order: the latest day counts, not the last record's.
    const std::string late_file =
        write("LATE.DAT", "D3VHLC\r\n240307,1,2,1,1.5\r\n240301,1,2,1,1.5\r\n");
    // This file is never written, so it shows as unreadable.
    const std::string missing = File("MISSING.DAT").toStdString();
    QVERIFY(settings_
                ->ReplaceSection("Daily Symbols",
                                 {{"Symbol1", "NOW,Current," + now_file},
                                  {"Symbol2", "LATE,Behind," + late_file},
                                  {"Symbol3", "GONE,Missing," + missing},
                                  {"Symbol4", "EMPTY,Empty," + File("c.csv").toStdString()}})
                .ok());
    test::ScriptedMessages messages;
    // Monday 11 March 2024, after the cut-off.
    SymbolsDlg dlg(nullptr, SymbolsDlg::List::kDaily, *settings_, messages,
                   LocalMoment{2024, 3, 11, 19 * 60});
    const QStringList stored = dlg.Lines();
    // The view's model carries the shown text with the day column, while Lines() keeps the text
    // that is stored.
    QAbstractItemModel* model = test::Named<QListView>(&dlg, "symbolList")->model();
    auto shown = [model](int row) { return model->data(model->index(row, 0)).toString(); };
    const QString expected[] = {
        QString::fromStdString("NOW\tCurrent\t" + now_file + "\t2024-03-11"),
        QString::fromStdString("LATE\tBehind\t" + late_file +
                               "\t2024-03-07 \u2014 behind 2 weekdays"),
        QString::fromStdString("GONE\tMissing\t" + missing +
                               "\tcannot be read: No such file or directory"),
        "EMPTY\tEmpty\t" + File("c.csv") + "\tno day: it holds no records",
    };
    // QTRY_COMPARE retries until the text matches, so the days may be filled in after
    // construction.
    for (int row = 0; row < 4; ++row) QTRY_COMPARE(shown(row), expected[row]);
    QCOMPARE(shown(4), QString("-new-"));
    // Only the current file has no foreground colour, and each of the three stale ones has one.
    QVERIFY(!model->data(model->index(0, 0), Qt::ForegroundRole).isValid());
    for (int row = 1; row < 4; ++row) {
      QVERIFY(model->data(model->index(row, 0), Qt::ForegroundRole).isValid());
    }
    QVERIFY(model->data(model->index(1, 0), Qt::ToolTipRole)
                .toString()
                .contains("2 weekdays missing up to 2024-03-11"));
    QCOMPARE(dlg.Lines(), stored);

    // A file named in a new entry is read too.
    const std::string new_file = write("NEW.DAT", "D3VHLC\r\n240308,1,2,1,1.5\r\n");
    TypeEntry(dlg, "ALSO", "New", QString::fromStdString(new_file));
    Button(&dlg, "insertButton")->click();
    // The new entry shows at row 0. Its day, 8 March, leaves only the 11th missing: 1 weekday.
    QTRY_COMPARE(shown(0), QString::fromStdString("ALSO\tNew\t" + new_file +
                                                  "\t2024-03-08 \u2014 behind 1 weekday"));
    Button(&dlg, "okButton")->click();
    QCOMPARE(dlg.result(), 1);
    // No stored value contains the year, so the day column is never written to the settings.
    for (const std::string& value : ReadSymbolValues(*settings_, "Daily Symbols")) {
      QVERIFY2(value.find("2024") == std::string::npos, value.c_str());
    }
  }

 private:
  // Compares the Daily Symbols values in their stored order.
  void EXPECT_VALUES(const std::vector<std::string>& expected) {
    QCOMPARE(ReadSymbolValues(*settings_, "Daily Symbols"), expected);
  }

  // The directory is made once for the test object and removed along with it.
  QTemporaryDir dir_;
  std::unique_ptr<SettingsFile> settings_;
};

QTEST_MAIN(SymbolsDlgTest)
#include "symbols_dlg_test.moc"
