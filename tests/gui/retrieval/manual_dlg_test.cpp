// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The manual daily update against real price files, driven through its
// named widgets.
#include "gui/retrieval/manual_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest>
#include <algorithm>

#include "core/config/settings_file.h"
#include "core/pricedata/price_file.h"
#include "gui/widgets/entry_row_widget.h"
#include "pellanor_test/ink.h"
#include "pellanor_test/modal.h"
#include "pellanor_test/named.h"
#include "pellanor_test/qt_files.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"

using namespace pellanor;
using namespace pellanor::gui;

class ManualDlgTest : public QObject {
  Q_OBJECT

  QString Path(const QString& name) const { return dir_.filePath(name); }
  void Write(const QString& name, const QByteArray& bytes) {
    QVERIFY(test::WriteFileBytes(Path(name), bytes));
  }
  QByteArray Read(const QString& name) { return test::ReadFileBytes(Path(name)); }
  void SetSymbols(const QStringList& entries) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (int i = 0; i < entries.size(); ++i) {
      keys.emplace_back("Symbol" + std::to_string(i + 1), entries[i].toStdString());
    }
    QVERIFY(settings_->ReplaceSection("Daily Symbols", keys).ok());
  }
  // The entry row's field and caption `k`, counted from 1 at the left.
  QLineEdit* Field(QWidget* dlg, int k) {
    return test::Named<EntryRowWidget>(dlg, "entryRow")->field(k - 1);
  }
  QString Caption(QWidget* dlg, int k) {
    return test::Named<EntryRowWidget>(dlg, "entryRow")->caption(k - 1)->text();
  }
  QPushButton* Button(QWidget* dlg, const char* name) {
    return test::Named<QPushButton>(dlg, name);
  }
  void TypeRow(QWidget* dlg, const QStringList& values) {
    for (int i = 0; i < values.size(); ++i) test::TypeInto(Field(dlg, i + 1), values[i]);
  }
  // Opens the dialog and waits for its first symbol.
  std::unique_ptr<ManualDlg> Open(test::ScriptedMessages& messages) {
    auto dlg = std::make_unique<ManualDlg>(nullptr, *settings_, messages);
    dlg->show();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    return dlg;
  }

 private slots:
  void init() {
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) QFile::remove(Path(name));
    settings_ = std::make_unique<SettingsFile>(Path("p.INI").toStdString());
  }

  void AddAppendsTheTypedRecordInTheFilesLayout() {
    Write("ibm.csv", "D0VHLC\r\n3/12/93,1000,44,43,43.5");
    SetSymbols({"IBM,Intl," + Path("ibm.csv")});
    test::ScriptedMessages messages;
    auto dlg = Open(messages);
    QCOMPARE(test::Named<QLabel>(dlg.get(), "symbolText")->text(), QString("IBM"));
    const QStringList captions = {"Date", "Volume", "High", "Low", "Close", ""};
    for (int k = 1; k <= 6; ++k) QCOMPARE(Caption(dlg.get(), k), captions[k - 1]);
    QVERIFY(!Field(dlg.get(), 6)->isVisibleTo(dlg.get()));
    QCOMPARE(dlg->Records(), QStringList({"3/12/93\t1000\t44\t43\t43.5"}));

    TypeRow(dlg.get(), {"3/15/93", "1200", "45", "44", "44.5"});
    Button(dlg.get(), "addButton")->click();
    QVERIFY(messages.shown().empty());
    QCOMPARE(Read("ibm.csv"),
             QByteArray("D0VHLC\r\n3/12/93,1000,44,43,43.5\r\n3/15/93,1200,45,44,44.5"));
    QCOMPARE(dlg->Records().last(), QString("3/15/93\t1200\t45\t44\t44.5"));
    // The date stays for the next day; the rest is cleared; Add again does nothing.
    QCOMPARE(Field(dlg.get(), 1)->text(), QString("3/15/93"));
    QCOMPARE(Field(dlg.get(), 2)->text(), QString());
    Button(dlg.get(), "addButton")->click();
    QCOMPARE(Read("ibm.csv").count('\n'), 2);
    dlg->reject();
  }

  // A typed value is appended as typed or refused: one longer than its
  // field holds, or one that a comma splits into two fields, would be read
  // back as something else. The refusal names the field; nothing is written.
  void CountLineFileLaysOutFromItsSecondLineAndLongFieldsAreRefused() {
    const QByteArray text = "250\r\ndvhlc\r\n; note\r\n\r\n1/4/93,\"5\",1,1,1\r\n";
    Write("dec.csv", text);
    SetSymbols({"DEC,Digital," + Path("dec.csv")});
    test::ScriptedMessages messages;
    auto dlg = Open(messages);
    QCOMPARE(Caption(dlg.get(), 1), QString("Date"));
    QCOMPARE(Caption(dlg.get(), 5), QString("Close"));
    QCOMPARE(dlg->Records(), QStringList({"1/4/93\t 5 \t1\t1\t1"}));
    const struct {
      QStringList row;
      std::string message;
    } refused[] = {
        {{"1/5/93", "123456789012", "2", "1", "1.5"},
         "DEC: Volume '123456789012' is longer than the 11 characters a volume can hold"},
        {{"1/5/93", "1200", "12345678.125", "1", "1.5"},
         "DEC: High '12345678.125' is longer than the 11 characters a high can hold"},
        {{"1/5/93", "1200", "2", "1,5", "1.5"}, "DEC: Low '1,5' holds a comma"},
    };
    for (const auto& c : refused) {
      TypeRow(dlg.get(), c.row);
      Button(dlg.get(), "addButton")->click();
      QVERIFY(!messages.shown().empty());
      QVERIFY2(messages.shown().back().text.starts_with(c.message),
               messages.shown().back().text.c_str());
      QCOMPARE(Read("dec.csv"), text);
    }
    // At its limit a value goes in whole.
    TypeRow(dlg.get(), {"1/5/93", "12345678901", "1234567.125", "1", "1.5"});
    Button(dlg.get(), "addButton")->click();
    QCOMPARE(Read("dec.csv"), text + "\r\n1/5/93,12345678901,1234567.125,1,1.5");
    dlg->reject();
  }

  void NextAsksToSaveAndCarriesTheDateAcrossSymbols() {
    Write("a.csv", "DVHLC");
    Write("b.csv", "VD0C");
    SetSymbols({"A,a," + Path("a.csv"), "B,b," + Path("b.csv")});
    test::ScriptedMessages messages;
    messages.Answer(MessageAnswer::kYes);  // save? with an empty field: refused
    messages.Answer(MessageAnswer::kOk);   // kFieldsIncomplete
    messages.Answer(MessageAnswer::kYes);  // save? now complete
    auto dlg = Open(messages);
    TypeRow(dlg.get(), {"2/1/93", "10", "3", "2"});  // Close left empty
    Button(dlg.get(), "nextButton")->click();
    QCOMPARE(dlg->symbol_index(), 1);  // stayed
    QCOMPARE(QString::fromStdString(messages.shown().at(0).text),
             QString("Do you want to save data for A?"));
    QCOMPARE(QString::fromStdString(messages.shown().at(1).text),
             QString("All data fields must be completed."));
    test::TypeInto(Field(dlg.get(), 5), "2.5");
    Button(dlg.get(), "nextButton")->click();
    QCOMPARE(dlg->symbol_index(), 2);
    QCOMPARE(Read("a.csv"), QByteArray("DVHLC\r\n2/1/93,10,3,2,2.5"));
    // The remembered date lands in this file's date field, the second one.
    QCOMPARE(Caption(dlg.get(), 2), QString("Date"));
    QCOMPARE(Field(dlg.get(), 2)->text(), QString("2/1/93"));
    QVERIFY(!dlg->modified());
    // Next at the last symbol reloads it; No drops the typing.
    test::TypeInto(Field(dlg.get(), 1), "99");
    messages.Answer(MessageAnswer::kNo);
    Button(dlg.get(), "nextButton")->click();
    QCOMPARE(dlg->symbol_index(), 2);
    QCOMPARE(Read("b.csv"), QByteArray("VD0C"));
    Button(dlg.get(), "previousButton")->click();
    Button(dlg.get(), "previousButton")->click();
    QCOMPARE(dlg->symbol_index(), 1);
    dlg->reject();
  }

  // A record is appended as typed, so a date that would read back as
  // another day under the file's format is refused and nothing is written.
  void ADateTheFilesFormatCannotHoldIsRefused() {
    Write("m.csv", "D1VC\r\n031293,1000,43.5");
    SetSymbols({"M,m," + Path("m.csv")});
    test::ScriptedMessages messages;
    auto dlg = Open(messages);
    TypeRow(dlg.get(), {"03151993", "1200", "44.5"});
    Button(dlg.get(), "addButton")->click();
    QCOMPARE(QString::fromStdString(messages.shown().at(0).text),
             QString("M: The date '03151993' does not fit the mmddyy date format, which has two "
                     "digits each for month, day and year."));
    QCOMPARE(Read("m.csv"), QByteArray("D1VC\r\n031293,1000,43.5"));
    QCOMPARE(Field(dlg.get(), 1)->text(), QString("03151993"));  // the typing stays
    test::TypeInto(Field(dlg.get(), 1), "031593");
    Button(dlg.get(), "addButton")->click();
    QCOMPARE(Read("m.csv"), QByteArray("D1VC\r\n031293,1000,43.5\r\n031593,1200,44.5"));
    dlg->reject();
  }

  void AFileHeldElsewhereGivesMessage1AndNothingIsWritten() {
    Write("held.csv", "DVHLC");
    SetSymbols({"H,held," + Path("held.csv")});
    std::optional<Result<PriceFile>> holder;
    holder.emplace(PriceFile::Open(Path("held.csv").toStdString(), PriceFileAccess::kUpdate));
    QVERIFY(holder->ok());
    test::ScriptedMessages messages;
    auto dlg = Open(messages);
    QCOMPARE(
        QString::fromStdString(messages.shown().at(0).text),
        "Can't open the file '" + Path("held.csv") + "'\n\nanother program or window is using it");
    QVERIFY(!Button(dlg.get(), "addButton")->isEnabled());
    dlg->reject();
    holder.reset();
    // Once the other holder is gone the dialog can take the file; on Exit
    // the dialog lets it go again.
    auto again = Open(messages);
    QVERIFY(Button(again.get(), "addButton")->isEnabled());
    QVERIFY(!PriceFile::Open(Path("held.csv").toStdString(), PriceFileAccess::kUpdate).ok());
    again->reject();
    QVERIFY(PriceFile::Open(Path("held.csv").toStdString(), PriceFileAccess::kUpdate).ok());
    QCOMPARE(Read("held.csv"), QByteArray("DVHLC"));
  }

  void EmptyListAndOverlongSequencesOfferNothingToType() {
    test::ScriptedMessages messages;
    auto dlg = Open(messages);
    QCOMPARE(test::Named<QLabel>(dlg.get(), "symbolText")->text(), QString("No daily symbols"));
    QVERIFY(!Button(dlg.get(), "addButton")->isEnabled());
    dlg->reject();

    Write("wide.csv", "DVOHLCIV\r\n");
    SetSymbols({"W,wide," + Path("wide.csv")});
    auto wide = Open(messages);
    QVERIFY(!Button(wide.get(), "addButton")->isEnabled());
    QVERIFY(!Field(wide.get(), 1)->isVisibleTo(wide.get()));
    wide->reject();
    QVERIFY(messages.shown().empty());
  }

  // Four-digit years and 8-digit volumes: every part of every record stays
  // under its own field, none pushed into the next column.
  void RecordsLineUpUnderTheirFields() {
    Write("big.csv", "D0VHLC\r\n03/01/1995,1200,45.5,44.25,45");
    SetSymbols({"BIG,big," + Path("big.csv")});
    test::ScriptedMessages messages;
    auto dlg = Open(messages);
    TypeRow(dlg.get(), {"03/02/1995", "12345678", "1234.125", "1230.5", "1233.75"});
    Button(dlg.get(), "addButton")->click();
    TypeRow(dlg.get(), {"12/31/1995", "88888888", "98765.5", "98000", "98500.25"});
    Button(dlg.get(), "addButton")->click();
    QVERIFY(messages.shown().empty());
    QCOMPARE(dlg->Records().size(), 3);

    auto* row = test::Named<EntryRowWidget>(dlg.get(), "entryRow");
    const QList<QWidget*> fields = {row->field(0), row->field(1), row->field(2), row->field(3),
                                    row->field(4)};
    auto* list = test::Named<QListView>(dlg.get(), "recordList");
    list->scrollToTop();
    for (int r = 0; r < 3; ++r) {
      const QRect shown = list->visualRect(list->model()->index(r, 0));
      QList<int> over = test::WidgetsOverInk(list->viewport(), shown.adjusted(0, 2, 0, -2), fields);
      QVERIFY2(!over.contains(-1), qPrintable(dlg->Records()[r]));
      over.erase(std::unique(over.begin(), over.end()), over.end());
      QCOMPARE(over, QList<int>({0, 1, 2, 3, 4}));
    }
    // The file writes its years in full: a year typed in two digits would
    // make it fail its own Verify, so it is refused and nothing is written.
    const QByteArray before = Read("big.csv");
    TypeRow(dlg.get(), {"01/02/96", "1", "2", "1", "1.5"});
    Button(dlg.get(), "addButton")->click();
    QVERIFY(!messages.shown().empty());
    QVERIFY2(messages.shown().back().text.find("written in two digits") != std::string::npos,
             messages.shown().back().text.c_str());
    QCOMPARE(Read("big.csv"), before);
    dlg->reject();
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<SettingsFile> settings_;
};

QTEST_MAIN(ManualDlgTest)
#include "manual_dlg_test.moc"
