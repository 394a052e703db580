// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The file-maintenance window against real price files, driven through its
// named widgets and commands, with messages and file dialogs answered by
// script.
#include "gui/pricedata/datamgr.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QUndoStack>
#include <QWheelEvent>
#include <QtTest>
#include <algorithm>
#include <deque>
#include <functional>

#include "core/config/settings_file.h"
#include "core/config/settings_keys.h"
#include "core/pricedata/adjust_journal.h"
#include "core/pricedata/price_file.h"
#include "gui/pricedata/file_dialogs.h"
#include "gui/pricedata/price_chart.h"
#include "gui/pricedata/printing.h"
#include "gui/pricedata/record_list_model.h"
#include "gui/pricedata/split_div_dlg.h"
#include "gui/widgets/entry_row_widget.h"
#include "gui/widgets/tab_columns_delegate.h"
#include "pellanor_test/fixtures.h"
#include "pellanor_test/ink.h"
#include "pellanor_test/modal.h"
#include "pellanor_test/named.h"
#include "pellanor_test/qt_files.h"
#include "pellanor_test/scripted_messages.h"

using namespace pellanor;
using namespace pellanor::gui;

namespace {

// The date formats and frequencies the tests choose.
constexpr char kMmDdYy[] = "dateMmDdYySlashRadio";
constexpr char kYyMmDd[] = "dateYyMmDdRadio";
constexpr char kDaily[] = "dailyRadio";
constexpr char kWeekly[] = "weeklyRadio";

// File dialogs answered from a script: each call takes the next answer (an
// empty one is Cancel) and is recorded.
class ScriptedFiles : public FileChooser {
 public:
  std::deque<QString> opens;
  std::deque<QString> saves;
  std::vector<std::pair<OpenPurpose, QString>> open_calls;
  QStringList save_calls;

  QString ChooseToOpen(QWidget*, OpenPurpose purpose, const QString& start) override {
    open_calls.emplace_back(purpose, start);
    return Take(opens);
  }
  QString ChooseToSave(QWidget*, const QString& current) override {
    save_calls << current;
    return Take(saves);
  }
  std::deque<QString> exchanges;
  std::vector<std::pair<ExchangePurpose, QString>> exchange_calls;
  QString ChooseExchangeFile(QWidget*, ExchangePurpose purpose, const QString& suggested) override {
    exchange_calls.emplace_back(purpose, suggested);
    return Take(exchanges);
  }

 private:
  static QString Take(std::deque<QString>& answers) {
    if (answers.empty()) return {};
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

const char kTenRecords[] =
    "D0VHLC\r\n"
    "03/01/95,1200,45.5,44.25,45\r\n03/02/95,900,45.75,45,45.5\r\n03/03/95,1000,46,45,45.75\r\n"
    "03/06/95,1100,46.5,45.5,46\r\n03/07/95,800,46.25,45.75,46\r\n03/08/95,700,46,45,45.25\r\n"
    "03/09/95,1300,45.5,44.5,45\r\n03/10/95,1250,45.25,44,44.5\r\n03/13/95,990,45,44,44.75\r\n"
    "03/14/95,1010,45.5,44.5,45.25";

}  // namespace

class DataMgrTest : public QObject {
  Q_OBJECT

  QString Path(const QString& name) const { return dir_.filePath(name); }
  void Write(const QString& name, const QByteArray& bytes) {
    QVERIFY(test::WriteFileBytes(Path(name), bytes));
  }
  QByteArray Read(const QString& name) { return test::ReadFileBytes(Path(name)); }

  // A fresh window on fresh state, its queued New already run.
  std::unique_ptr<DataMgr> OpenWindow() {
    auto dlg = std::make_unique<DataMgr>(nullptr, *context_);
    dlg->show();
    QCoreApplication::processEvents();
    return dlg;
  }
  // The window with `name` opened through File > Open.
  std::unique_ptr<DataMgr> OpenFile(const QString& name) {
    auto dlg = OpenWindow();
    files_.opens.push_back(Path(name));
    test::Trigger(dlg.get(), "openAction");
    return dlg;
  }

  QString Text(QWidget* dlg, const char* name) { return test::Named<QLabel>(dlg, name)->text(); }
  // The entry row's field and caption `k`, counted from 1 at the left.
  QLineEdit* Field(QWidget* dlg, int k) {
    return test::Named<EntryRowWidget>(dlg, "entryRow")->field(k - 1);
  }
  QString Caption(QWidget* dlg, int k) {
    return test::Named<EntryRowWidget>(dlg, "entryRow")->caption(k - 1)->text();
  }
  QLineEdit* Sequence(QWidget* dlg) { return test::Named<QLineEdit>(dlg, "sequenceField"); }
  QPushButton* Button(QWidget* dlg, const char* name) {
    return test::Named<QPushButton>(dlg, name);
  }
  QRadioButton* Radio(QWidget* dlg, const char* name) {
    return test::Named<QRadioButton>(dlg, name);
  }
  QStringList Rows(DataMgr& dlg) {
    QStringList rows;
    for (int i = 0; i < dlg.model().rowCount(); ++i) rows << dlg.model().RowText(i);
    return rows;
  }
  void TypeRow(QWidget* dlg, const QStringList& values) {
    for (int i = 0; i < values.size(); ++i) test::TypeInto(Field(dlg, i + 1), values[i]);
  }
  QString Shown(int i) { return QString::fromStdString(messages_->shown().at(i).text); }

  // What an edit can change and the user can see or save: the rows, the
  // bytes File > Save would write, the name, the sequence field and the
  // modified flag.
  struct Seen {
    QStringList rows;
    QByteArray saved;
    QString file, sequence;
    bool modified = false;
  };
  // Compares what is seen field by field, so that a failure says which.
  static void CompareSeen(const Seen& seen, const Seen& expected) {
    QCOMPARE(seen.rows, expected.rows);
    QCOMPARE(seen.saved, expected.saved);
    QCOMPARE(seen.file, expected.file);
    QCOMPARE(seen.sequence, expected.sequence);
    QCOMPARE(seen.modified, expected.modified);
  }
  Seen SeenIn(DataMgr& dlg) {
    const QString path = Path("as-saved.csv");
    const Status saved =
        SavePriceFile(path.toStdString(), dlg.model().records(), state_.applied_sequence,
                      test::Named<QCheckBox>(&dlg, "includeCount")->isChecked());
    if (!saved.ok()) return {};
    return {Rows(dlg), Read("as-saved.csv"), Text(&dlg, "fileNameText"), Sequence(&dlg)->text(),
            state_.modified};
  }
  // The text of a menu item without its access key.
  static QString Plain(QAction* action) { return action->text().remove('&'); }
  // Adjusts through the dialog: the range, and a split of `before` into
  // `after` shares.
  void AdjustThroughDialog(DataMgr& dlg, const char* start, const char* end, const char* before,
                           const char* after) {
    test::WhenModal([=](QWidget* modal) {
      test::TypeInto(test::Named<QLineEdit>(modal, "startDate"), start);
      test::TypeInto(test::Named<QLineEdit>(modal, "endDate"), end);
      test::TypeInto(test::Named<QLineEdit>(modal, "firstNumber"), before);
      test::TypeInto(test::Named<QLineEdit>(modal, "secondNumber"), after);
      test::Named<QPushButton>(modal, "adjustButton")->click();
      if (modal->isVisible()) modal->close();
    });
    test::Trigger(&dlg, "adjustAction");
  }

 private slots:
  void init() {
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) QFile::remove(Path(name));
    settings_ = std::make_unique<SettingsFile>(Path("p.INI").toStdString());
    messages_ = std::make_unique<test::ScriptedMessages>();
    files_ = ScriptedFiles();
    state_ = DataMgrState();
    printer_ = std::make_unique<PrinterSelection>();
    context_ = std::make_unique<DataMgrContext>(DataMgrContext{
        *settings_, *messages_, files_, *printer_, state_, [this] { ++help_shown_; }});
    help_shown_ = 0;
  }

  void OpensUntitledAndOpenShowsTheFile() {
    auto dlg = OpenWindow();
    QCOMPARE(Text(dlg.get(), "fileNameText"), QString("-Untitled-"));
    QCOMPARE(Sequence(dlg.get())->text(), QString("D0VHLC"));
    QCOMPARE(Rows(*dlg), QStringList({" "}));
    QCOMPARE(Text(dlg.get(), "statusText"), QString("New Record 1"));
    const QStringList captions = {"Date", "Volume", "High", "Low", "Close", ""};
    for (int k = 0; k < 6; ++k) QCOMPARE(Caption(dlg.get(), k + 1), captions[k]);
    QVERIFY(Radio(dlg.get(), kMmDdYy)->isChecked());
    QVERIFY(Radio(dlg.get(), kDaily)->isChecked());
    QVERIFY(!Button(dlg.get(), "applyButton")->isEnabled());

    Write("ten.csv", QByteArray("10\r\n") + kTenRecords);
    files_.opens.push_back(Path("ten.csv"));
    test::Trigger(dlg.get(), "openAction");
    QCOMPARE(Text(dlg.get(), "fileNameText"), Path("ten.csv"));
    QVERIFY(test::Named<QCheckBox>(dlg.get(), "includeCount")->isChecked());
    QCOMPARE(dlg->model().rowCount(), 11);
    QCOMPARE(Text(dlg.get(), "statusText"), QString("1 of 10 Records"));
    QCOMPARE(Field(dlg.get(), 1)->text(), QString("03/01/95"));
    // Open remembers its folder once the file is shown; the next dialog
    // starts there.
    QTRY_COMPARE(QString::fromStdString(settings_->ReadSetting(settings::kDataDir)),
                 dir_.path() + "/");
    test::Trigger(dlg.get(), "mergeAction");
    QCOMPARE(files_.open_calls.back().second, dir_.path());

    dlg->SelectRow(2);
    QCOMPARE(Text(dlg.get(), "statusText"), QString("3 of 10 Records"));
    QCOMPARE(Field(dlg.get(), 2)->text(), QString("1000"));
    dlg->SelectRow(10);
    QCOMPARE(Text(dlg.get(), "statusText"), QString("New Record 11"));
    QVERIFY(!Button(dlg.get(), "changeButton")->isEnabled());
    QVERIFY(!Button(dlg.get(), "deleteButton")->isEnabled());
    QVERIFY(Button(dlg.get(), "insertButton")->isEnabled());

    // A file that will not open leaves the window as it was.
    files_.opens.push_back(Path("missing.csv"));
    test::Trigger(dlg.get(), "openAction");
    QCOMPARE(Shown(0),
             "Can't open the file '" + Path("missing.csv") + "'\n\nNo such file or directory");
    QCOMPARE(dlg->model().record_count(), 10);
    QCOMPARE(Text(dlg.get(), "fileNameText"), Path("ten.csv"));
  }

  // The folder of an opened file is stored after the window has shown the
  // file, but before anything could start elsewhere.
  void TheOpenedFilesFolderIsRememberedBeforeItIsNeeded_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<std::function<void(DataMgrTest&, std::unique_ptr<DataMgr>&)>>("then");
    using Then = std::function<void(DataMgrTest&, std::unique_ptr<DataMgr>&)>;
    QTest::newRow("the next dialog") << "ten.csv" << Then([](DataMgrTest& t, auto& dlg) {
      test::Trigger(dlg.get(), "mergeAction");
      QCOMPARE(t.files_.open_calls.back().second, t.Path("sub"));
    });
    QTest::newRow("closing") << "ten.csv" << Then([](DataMgrTest&, auto& dlg) {
      test::Trigger(dlg.get(), "exitAction");
    });
    QTest::newRow("the window gone")
        << "ten.csv" << Then([](DataMgrTest&, auto& dlg) { dlg.reset(); });
    QTest::newRow("a file that will not open") << "missing.csv" << Then([](DataMgrTest&, auto&) {});
  }

  void TheOpenedFilesFolderIsRememberedBeforeItIsNeeded() {
    QFETCH(QString, file);
    QFETCH(std::function<void(DataMgrTest&, std::unique_ptr<DataMgr>&)>, then);
    QVERIFY(QDir(dir_.path()).mkpath("sub"));
    Write("sub/ten.csv", kTenRecords);
    auto dlg = OpenWindow();
    files_.opens.push_back(Path("sub/" + file));
    test::Trigger(dlg.get(), "openAction");  // no turn of the event loop after it
    then(*this, dlg);
    QCOMPARE(QString::fromStdString(settings_->ReadSetting(settings::kDataDir)), Path("sub") + "/");
  }

  void RadioButtonsRewriteTheSequenceAndApplyRewritesEveryRecord() {
    Write("ten.csv", kTenRecords);
    auto dlg = OpenFile("ten.csv");
    Radio(dlg.get(), kYyMmDd)->click();
    QCOMPARE(Sequence(dlg.get())->text(), QString("D3VHLC"));
    QVERIFY(Button(dlg.get(), "applyButton")->isEnabled());
    Radio(dlg.get(), kWeekly)->click();  // the records wait for Apply
    QCOMPARE(Sequence(dlg.get())->text(), QString("W3VHLC"));
    QCOMPARE(dlg->model().RowText(0), QString("03/01/95\t1200\t45.5\t44.25\t45"));
    // Back to what is applied: nothing to apply.
    Radio(dlg.get(), kDaily)->click();
    Radio(dlg.get(), kMmDdYy)->click();
    QVERIFY(!Button(dlg.get(), "applyButton")->isEnabled());
    test::TypeInto(Sequence(dlg.get()), "w9vohlc");
    QCOMPARE(Sequence(dlg.get())->text(), QString("W9VOHLC"));
    Radio(dlg.get(), kYyMmDd)->click();
    QCOMPARE(Sequence(dlg.get())->text(), QString("W3VOHLC"));
    test::TypeInto(Sequence(dlg.get()), "D3VHLC");

    Button(dlg.get(), "applyButton")->click();
    QVERIFY(!Button(dlg.get(), "applyButton")->isEnabled());
    QCOMPARE(dlg->model().record_count(), 10);
    for (int i = 0; i < 10; ++i) {
      QVERIFY2(dlg->model().RowText(i).startsWith("9503"), qPrintable(dlg->model().RowText(i)));
    }
    QCOMPARE(dlg->model().RowText(9), QString("950314\t1010\t45.5\t44.5\t45.25"));
    QVERIFY(Radio(dlg.get(), kYyMmDd)->isChecked());
    QVERIFY(state_.modified);

    // With an edit pending, Save asks; told not to apply it, it writes the
    // applied sequence.
    test::TypeInto(Sequence(dlg.get()), "D0VOHLC");
    messages_->Answer(MessageAnswer::kNo);
    test::Trigger(dlg.get(), "saveAction");
    QVERIFY(Read("ten.csv").startsWith("D3VHLC\r\n950301,1200,45.5,44.25,45\r\n"));
    QVERIFY(Button(dlg.get(), "applyButton")->isEnabled());
    // Records built from the entry row follow the applied sequence too.
    dlg->SelectRow(10);
    TypeRow(dlg.get(), {"950315", "5", "46", "45", "45.5"});
    Button(dlg.get(), "insertButton")->click();
    QCOMPARE(dlg->model().RowText(10), QString("950315\t5\t46\t45\t45.5"));
  }

  // Each radio button stands for its own date format or frequency, both
  // ways: clicked, it writes its code into the sequence; applied, that
  // sequence checks it.
  void EachRadioButtonStandsForItsOwnChoice() {
    auto dlg = OpenWindow();
    const struct {
      const char* button;
      const char* sequence;
    } choices[] = {
        {"dateMmDdYyRadio", "D1VHLC"},      {"dateYyMmDdSlashRadio", "D2VHLC"},
        {"dateYyMmDdRadio", "D3VHLC"},      {"dateDdMmYySlashRadio", "D4VHLC"},
        {"dateDdMmYyRadio", "D5VHLC"},      {"dateSerialRadio", "D9VHLC"},
        {"dateMmDdYySlashRadio", "D0VHLC"}, {"weeklyRadio", "W0VHLC"},
        {"monthlyRadio", "M0VHLC"},         {"quarterlyRadio", "Q0VHLC"},
        {"yearlyRadio", "Y0VHLC"},          {"dailyRadio", "D0VHLC"},
    };
    for (const auto& c : choices) {
      Radio(dlg.get(), c.button)->click();
      QCOMPARE(Sequence(dlg.get())->text(), QString(c.sequence));
    }
    for (const auto& c : choices) {
      test::TypeInto(Sequence(dlg.get()), c.sequence);
      Button(dlg.get(), "applyButton")->click();
      QCOMPARE(state_.applied_sequence, std::string(c.sequence));
      QVERIFY2(Radio(dlg.get(), c.button)->isChecked(), c.sequence);
    }
  }

  void InsertChangeDeleteAndTheirChecks() {
    auto dlg = OpenWindow();
    TypeRow(dlg.get(), {"03/01/95", "1200", "45.5", "44.25", "45"});
    Button(dlg.get(), "insertButton")->click();
    TypeRow(dlg.get(), {"03/02/95", "900", "45.75", "45", "45.5"});
    dlg->SelectRow(1);  // the placeholder: insert appends
    TypeRow(dlg.get(), {"03/02/95", "900", "45.75", "45", "45.5"});
    Button(dlg.get(), "insertButton")->click();
    QCOMPARE(Rows(*dlg), QStringList({"03/01/95\t1200\t45.5\t44.25\t45",
                                      "03/02/95\t900\t45.75\t45\t45.5", " "}));
    QCOMPARE(dlg->selected_row(), 1);
    QCOMPARE(Text(dlg.get(), "statusText"), QString("2 of 2 Records"));

    // A record that fails its check changes nothing.
    dlg->SelectRow(0);
    test::TypeInto(Field(dlg.get(), 5), "46");
    Button(dlg.get(), "changeButton")->click();
    QCOMPARE(Shown(0), QString("High value is either less than the low, or less than the Close!"));
    QCOMPARE(messages_->shown().at(0).box, kQuestionBox);
    QCOMPARE(dlg->model().RowText(0), QString("03/01/95\t1200\t45.5\t44.25\t45"));
    test::TypeInto(Field(dlg.get(), 5), "45.25");
    Button(dlg.get(), "changeButton")->click();
    QCOMPARE(dlg->model().RowText(0), QString("03/01/95\t1200\t45.5\t44.25\t45.25"));
    // A field holds the longest value its record field holds, whole; a
    // longer one is refused with a message and nothing is cut.
    test::TypeInto(Field(dlg.get(), 2), "12345678901");
    Button(dlg.get(), "changeButton")->click();
    QCOMPARE(dlg->model().RowText(0), QString("03/01/95\t12345678901\t45.5\t44.25\t45.25"));
    test::TypeInto(Field(dlg.get(), 2), "123456789012");
    Button(dlg.get(), "changeButton")->click();
    QVERIFY(Shown(1).contains("Volume '123456789012' is longer than the 11 characters"));
    QCOMPARE(dlg->model().RowText(0), QString("03/01/95\t12345678901\t45.5\t44.25\t45.25"));
    // The entry row keeps what was typed, on the same row, for the user to mend.
    QCOMPARE(dlg->selected_row(), 0);
    QCOMPARE(Field(dlg.get(), 2)->text(), QString("123456789012"));
    Field(dlg.get(), 2)->clear();
    Button(dlg.get(), "insertButton")->click();
    QCOMPARE(Shown(2), QString("Data field cannot be empty!"));
    QCOMPARE(dlg->model().record_count(), 2);

    Button(dlg.get(), "deleteButton")->click();
    QCOMPARE(Rows(*dlg), QStringList({"03/02/95\t900\t45.75\t45\t45.5", " "}));
    QCOMPARE(dlg->selected_row(), 0);
    QCOMPARE(Field(dlg.get(), 1)->text(), QString("03/02/95"));
  }

  void ClosingAsksToSaveAndAFailedSaveAsksAgain() {
    auto dlg = OpenWindow();
    test::Trigger(dlg.get(), "exitAction");  // unmodified: no question
    QVERIFY(messages_->shown().empty());
    QCOMPARE(dlg->result(), 1);

    dlg = OpenWindow();
    TypeRow(dlg.get(), {"03/01/95", "1200", "45.5", "44.25", "45"});
    Button(dlg.get(), "insertButton")->click();
    // Cancel keeps the window; Yes with a name that cannot be written keeps
    // it too, still modified; then Yes with a good name saves and closes.
    messages_->Answer(MessageAnswer::kCancel);
    messages_->Answer(MessageAnswer::kYes);
    messages_->Answer(MessageAnswer::kOk);
    messages_->Answer(MessageAnswer::kYes);
    files_.saves = {Path("no-such-folder/x.csv"), Path("new.csv")};
    dlg->reject();
    QVERIFY(dlg->isVisible());
    QCOMPARE(Shown(0), QString("New data has been entered.  Save data to file before closing?"));
    dlg->reject();
    QVERIFY(dlg->isVisible());
    QVERIFY(state_.modified);
    QCOMPARE(Shown(2), "Can't create the file '" + Path("no-such-folder/x.csv") +
                           "'\n\nNo such file or directory");
    QCOMPARE(files_.save_calls.first(), QString());
    Button(dlg.get(), "exitButton")->click();
    QCOMPARE(Shown(3), Shown(0));  // still modified, so it asks again
    QVERIFY(!dlg->isVisible());
    QCOMPARE(Read("new.csv"), QByteArray("D0VHLC\r\n03/01/95,1200,45.5,44.25,45\r\n"));
    QVERIFY(!state_.modified);

    // A named file asks with its name; No leaves the file alone.
    Write("ten.csv", kTenRecords);
    dlg = OpenFile("ten.csv");
    Button(dlg.get(), "deleteButton")->click();
    messages_->Answer(MessageAnswer::kNo);
    test::Trigger(dlg.get(), "newAction");
    QCOMPARE(Shown(4), Path("ten.csv") + " has been changed.  Save file before closing?");
    QCOMPARE(Read("ten.csv"), QByteArray(kTenRecords));
    QCOMPARE(Text(dlg.get(), "fileNameText"), QString("-Untitled-"));
  }

  void SaveAsWritesTheChosenFileAndItsDialogAsksBeforeReplacing() {
    Write("ten.csv", kTenRecords);
    Write("other", "old contents");
    auto dlg = OpenFile("ten.csv");
    test::Named<QCheckBox>(dlg.get(), "includeCount")->setChecked(true);
    files_.saves = {Path("other")};
    test::Trigger(dlg.get(), "saveAsAction");
    QVERIFY(messages_->shown().empty());
    QCOMPARE(files_.save_calls, QStringList({Path("ten.csv")}));
    QVERIFY(Read("other").startsWith("10\r\nD0VHLC\r\n03/01/95,1200,45.5,44.25,45\r\n"));
    QCOMPARE(Text(dlg.get(), "fileNameText"), Path("other"));

    // The file dialogs as the window sets them up.
    auto save = MakeSaveDialog(nullptr, QString());
    QVERIFY(!save->testOption(QFileDialog::DontConfirmOverwrite));
    QCOMPARE(save->defaultSuffix(), QString());
    auto convert = MakeOpenDialog(nullptr, OpenPurpose::kConvert, dir_.path());
    QCOMPARE(convert->windowTitle(), QString("Convert"));
    QCOMPARE(convert->selectedNameFilter(), QString("All Files (*)"));
    QCOMPARE(convert->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(QDir(convert->directory()).absolutePath(), QDir(dir_.path()).absolutePath());
    QCOMPARE(MakeOpenDialog(nullptr, OpenPurpose::kMerge, {})->windowTitle(), QString("Merge"));
  }

  void VerifySelectsTheBadRecordOrReportsCompletion() {
    Write("v.csv", "D0VHLC\r\n12/31/99,1,2,1,1.5\r\n01/03/00,1,2,1,1.5\r\n01/03/00,1,2,1,1.5\r\n");
    auto dlg = OpenFile("v.csv");
    auto* list = test::Named<QListView>(dlg.get(), "recordList");
    QCOMPARE(dlg->focusWidget(), list);  // Open leaves the keyboard on the list
    // The failing record is selected while its message is read.
    int row_at_message = -1;
    messages_->while_shown = [&] { row_at_message = dlg->selected_row(); };
    test::Trigger(dlg.get(), "verifyAction");
    messages_->while_shown = nullptr;
    QCOMPARE(Shown(0),
             QString("Date is equal to, or before, the date in the previous data record!"));
    QCOMPARE(row_at_message, 2);
    QCOMPARE(dlg->selected_row(), 2);
    QCOMPARE(dlg->focusWidget(), list);
    Button(dlg.get(), "deleteButton")->click();
    Button(dlg.get(), "verifyButton")->click();
    QCOMPARE(Shown(1), QString("Data verification procedure complete."));
    QCOMPARE(messages_->shown().at(1).box, kInformationBox);
  }

  void AFarRowIsScrolledToWhileTheListIsStillBeingLaidOut() {
    // More rows than the list lays out in one batch, the bad one near the end.
    std::string text = "D3VHLC\r\n";
    int rows = 0;
    std::string previous;
    for (int y = 1; y <= 60; ++y) {  // 20,160 rows, all in one century
      for (int m = 1; m <= 12; ++m) {
        for (int d = 1; d <= 28; ++d, ++rows) {
          char date[8];
          std::snprintf(date, sizeof date, "%02d%02d%02d", y, m, d);
          // Row 20150 repeats the date before it.
          if (rows != 20150) previous = date;
          text += previous + ",1,2,1,1.5\r\n";
        }
      }
    }
    Write("long.csv", QByteArray::fromStdString(text));
    auto dlg = OpenFile("long.csv");
    test::Trigger(dlg.get(), "verifyAction");  // before the list has laid the row out
    QCOMPARE(dlg->selected_row(), 20150);
    auto* list = dlg->findChild<QListView*>();
    QTRY_VERIFY(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));
  }

  void MergeAndConvert() {
    Write("a.csv", "D0VOHLCI\r\n03/01/95,1,10,11,9,10.5,100\r\n03/03/95,3,30,31,29,30.5,300\r\n");
    Write("b.csv", "D3VOHLCI\r\n950306,6,60,61,59,60.5,600\r\n950302,2,20,21,19,20.5,200\r\n");
    auto dlg = OpenFile("a.csv");
    files_.opens.push_back(Path("b.csv"));
    Button(dlg.get(), "mergeButton")->click();
    QCOMPARE(files_.open_calls.back().first, OpenPurpose::kMerge);
    QCOMPARE(Rows(*dlg),
             QStringList({"03/01/95\t1\t10\t11\t9\t10.5\t100", "03/02/95\t2\t20\t21\t19\t20.5\t200",
                          "03/03/95\t3\t30\t31\t29\t30.5\t300",
                          "03/06/95\t6\t60\t61\t59\t60.5\t600", " "}));
    QVERIFY(state_.modified);
    QCOMPARE(Text(dlg.get(), "fileNameText"), Path("a.csv"));

    // A merged file held by another opener: kCannotOpenFile, nothing changes.
    std::optional<Result<PriceFile>> holder;
    holder.emplace(PriceFile::Open(Path("b.csv").toStdString(), PriceFileAccess::kUpdate));
    QVERIFY(holder->ok());
    files_.opens.push_back(Path("b.csv"));
    test::Trigger(dlg.get(), "mergeAction");
    QCOMPARE(Shown(0), "Can't open the file '" + Path("b.csv") +
                           "'\n\nanother program or window is using it");
    QCOMPARE(dlg->model().record_count(), 4);
    holder.reset();

    // Convert: the report's sequence and rows, a name still to choose.
    QFile::copy(QString::fromStdString(test::FixturePath("reports/weekly.txt")),
                Path("weekly.txt"));
    messages_->Answer(MessageAnswer::kNo);  // do not save the merge
    files_.opens.push_back(Path("weekly.txt"));
    test::Trigger(dlg.get(), "convertAction");
    QCOMPARE(files_.open_calls.back().first, OpenPurpose::kConvert);
    QCOMPARE(Sequence(dlg.get())->text(), QString("WVHLC"));
    QCOMPARE(Rows(*dlg), QStringList({"03/01/95\t1200\t45 1/2\t44 1/4\t45",
                                      "03/08/95\t950\t46\t45 1/8\t45.5", " "}));
    QCOMPARE(Shown(2), QString("Verify and change (as necessary) all converted information!"));
    QVERIFY(Radio(dlg.get(), kWeekly)->isChecked());
    QCOMPARE(Caption(dlg.get(), 1), QString("Date"));
    // Save asks for a name rather than write over the report, even after a
    // merge, and offers a price file's name beside the report; cancelling it
    // writes nothing.
    files_.opens.push_back(Path("a.csv"));
    test::Trigger(dlg.get(), "mergeAction");
    test::Trigger(dlg.get(), "saveAction");
    QCOMPARE(files_.save_calls, QStringList({Path("weekly.CSV")}));
    QVERIFY(Read("weekly.txt").startsWith("WEEKS ENDING"));
    files_.saves = {Path("weekly.csv")};
    test::Trigger(dlg.get(), "saveAction");
    QVERIFY(Read("weekly.csv").startsWith("WVHLC\r\n03/01/95,1,11,9,10.5\r\n"));
    QVERIFY(!state_.needs_name);
  }

  void AdjustAppliesTheDialogsFactorToTheRange() {
    Write("s.csv",
          "D0VHLC\r\n02/28/95,1000,45,44,44.5\r\n03/01/95,1000,45,44,44.5\r\n03/02/"
          "95,0,45,44,44.5\r\n");
    auto dlg = OpenFile("s.csv");
    QString factor;
    // Nothing in here may return early: the dialog must always be ended.
    test::WhenModal([&factor](QWidget* modal) {
      test::TypeInto(test::Named<QLineEdit>(modal, "startDate"), "950301");
      test::TypeInto(test::Named<QLineEdit>(modal, "endDate"), "950331");
      test::TypeInto(test::Named<QLineEdit>(modal, "firstNumber"), "100");
      test::TypeInto(test::Named<QLineEdit>(modal, "secondNumber"), "200");
      test::Named<QPushButton>(modal, "adjustButton")->click();
      factor = test::Named<QLineEdit>(modal, "factor")->text();
      if (modal->isVisible()) modal->close();
    });
    Button(dlg.get(), "adjustButton")->click();
    QCOMPARE(factor, QString("2.000000"));
    QCOMPARE(Rows(*dlg),
             QStringList({"02/28/95\t1000\t45\t44\t44.5", "03/01/95\t2000\t22.500\t22.000\t22.250",
                          "03/02/95\t0\t22.500\t22.000\t22.250", " "}));
    QVERIFY(state_.modified);
    QCOMPARE(Read("s.csv").left(6), QByteArray("D0VHLC"));
    QVERIFY(Read("s.csv").contains("03/01/95,1000,45,44,44.5"));

    // The dialog's Help opens the window's own help topic; Cancel then
    // changes nothing.
    test::WhenModal([](QWidget* modal) {
      test::Named<QPushButton>(modal, "helpButton")->click();
      modal->close();
    });
    test::Trigger(dlg.get(), "adjustAction");
    QCOMPARE(help_shown_, 1);
    QCOMPARE(dlg->model().RowText(1), QString("03/01/95\t2000\t22.500\t22.000\t22.250"));
  }

  void SplitDivDialogChecksAndComputes() {
    test::ScriptedMessages messages;
    Adjustment result;
    int helps = 0;
    SplitDivDlg dlg(
        nullptr, messages, [&helps] { ++helps; }, result);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));  // focus changes need an active window
    auto field = [&dlg](const char* name) { return test::Named<QLineEdit>(&dlg, name); };
    QCOMPARE(test::Named<QLabel>(&dlg, "firstLabel")->text(),
             QString("Shares before distribution:"));
    QVERIFY(!field("factor")->isEnabled());
    test::Named<QRadioButton>(&dlg, "distributionType")->click();
    QCOMPARE(test::Named<QLabel>(&dlg, "secondLabel")->text(), QString("Amount of distribution:"));
    test::TypeInto(field("firstNumber"), "50");
    field("startDate")->setFocus();  // the other number is still empty
    QCOMPARE(field("factor")->text(), QString());
    test::TypeInto(field("secondNumber"), "1");
    field("startDate")->setFocus();
    QCOMPARE(field("factor")->text(), QString("1.020408"));
    test::TypeInto(field("secondNumber"), "50");  // equal to the close
    field("startDate")->setFocus();
    QCOMPARE(field("factor")->text(), QString());

    test::TypeInto(field("startDate"), "930301");
    test::TypeInto(field("endDate"), "930201");
    test::Named<QPushButton>(&dlg, "adjustButton")->click();
    QCOMPARE(messages.shown().at(0).title, std::string("Date Entry Error"));
    QCOMPARE(messages.shown().at(0).box, kErrorBox);
    test::TypeInto(field("endDate"), "930301");
    test::Named<QPushButton>(&dlg, "adjustButton")->click();
    QCOMPARE(messages.shown().at(1).text,
             std::string("The adjustment factor must be greater than zero!"));
    QCOMPARE(messages.shown().at(1).title, std::string("Adjustment Factor Error"));
    test::Named<QRadioButton>(&dlg, "factorType")->click();
    QVERIFY(!field("firstNumber")->isEnabled());
    test::TypeInto(field("factor"), "abc");
    test::Named<QPushButton>(&dlg, "adjustButton")->click();
    QCOMPARE(messages.shown().size(), std::size_t{3});
    QVERIFY(dlg.isVisible());
    test::Named<QPushButton>(&dlg, "helpButton")->click();
    QCOMPARE(helps, 1);
    test::TypeInto(field("factor"), "0.5");
    test::Named<QPushButton>(&dlg, "adjustButton")->click();
    QCOMPARE(dlg.result(), 1);
    QCOMPARE(result.factor, 0.5);
    QCOMPARE(result.start_text, std::string("930301"));
  }

  void EveryMenuCommandHasItsItem() {
    auto dlg = OpenWindow();
    const std::pair<const char*, const char*> items[] = {
        {"newAction", "&New"},
        {"openAction", "&Open..."},
        {"saveAction", "&Save"},
        {"saveAsAction", "Save &As..."},
        {"printAction", "&Print..."},
        {"printSetupAction", "P&rint Setup..."},
        {"convertAction", "&Convert..."},
        {"mergeAction", "&Merge..."},
        {"exitAction", "E&xit"},
        {"undoAction", "&Undo"},
        {"redoAction", "&Redo"},
        {"adjustAction", "A&djust..."},
        {"verifyAction", "&Verify"},
    };
    for (const auto& [name, text] : items) {
      QAction* action = test::Named<QAction>(dlg.get(), name);
      QCOMPARE(action->text(), QString(text));
      // On a menu of the window's menu bar, where the user finds it.
      QVERIFY2(!action->associatedObjects().isEmpty(), name);
    }
  }

  void PrintingPagesAndColumns_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("96 dpi") << int(QPrinter::ScreenResolution);
    QTest::newRow("1200 dpi") << int(QPrinter::HighResolution);
  }

  void PrintingPagesAndColumns() {
    QFETCH(int, mode);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed");
    QByteArray file = "D0VHLC\r\n";
    for (int i = 0; i < 130; ++i) {
      file += QByteArray("03/01/95,") + QByteArray::number(i % 2 ? 7 : 1234567) + "," +
              (i % 3 ? "45.5" : "145.125") + ",44,45\r\n";
    }
    Write("p.csv", file);
    auto dlg = OpenFile("p.csv");
    const QString pdf = Path("p.pdf");
    context_->printer.choose_print = [pdf, mode](QWidget*, QPrinter& printer) {
      // A page that holds exactly 60 lines of the printer's font.
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setResolution(mode == int(QPrinter::HighResolution) ? 1200 : 96);
      printer.setOutputFileName(pdf);
      printer.setFullPage(true);
      printer.setPageMargins(QMarginsF(0, 0, 0, 0));
      const int line = QFontMetrics(QFont(QApplication::font(), &printer), &printer).height();
      const double points = (60.5 * line) * 72.0 / printer.resolution();
      printer.setPageSize(QPageSize(QSizeF(400, points), QPageSize::Point));
      return true;
    };
    test::Trigger(dlg.get(), "printAction");
    QVERIFY(messages_->shown().empty());
    QProcess info;
    info.start("pdfinfo", {pdf});
    QVERIFY(info.waitForFinished());
    QVERIFY(info.readAllStandardOutput().contains("Pages:           3"));
    for (const auto& [page, lines] : {std::pair{1, 60}, std::pair{3, 10}}) {
      QProcess text;
      text.start("pdftotext",
                 {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
      QVERIFY(text.waitForFinished());
      QStringList rows = QString::fromUtf8(text.readAllStandardOutput()).split('\n');
      rows.removeIf([](const QString& row) { return row.trimmed().isEmpty(); });
      QCOMPARE(rows.size(), lines);
      // Every field starts in the same column on every line.
      QSet<qsizetype> volume_at, high_at, close_at;
      for (const QString& row : rows) {
        QVERIFY2(row.startsWith("03/01/95"), qPrintable(row));
        volume_at << row.indexOf(QRegularExpression("(1234567|7) "));
        high_at << row.indexOf(QRegularExpression("(145\\.125|45\\.5) "));
        close_at << row.lastIndexOf("45");
      }
      QCOMPARE(volume_at.size(), 1);
      QCOMPARE(high_at.size(), 1);
      QCOMPARE(close_at.size(), 1);
    }
  }

  // Four-digit years, 11-digit volumes and the longest prices: in the window
  // each part of a record lies under its own field; on paper each column
  // starts after the widest value of the column before has ended, where the
  // window's list starts it.
  void LongestValuesKeepTheirColumns_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("1200 dpi") << 1200;
  }

  void LongestValuesKeepTheirColumns() {
    QFETCH(int, dpi);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) QSKIP("pdftotext is not installed");
    const QList<QByteArray> records = {
        "03/01/1995,88888888888,1234567.125,12345678:31,-123456.125,1234567.125,88888888888",
        "3/2/95,7,1,2,1,1.5,9",
        "12/31/1995,12345678,98765.5,98000,98500.25,0,10000000000",
    };
    Write("wide.csv", "D0VOHLCI\r\n" + records.join("\r\n"));
    auto dlg = OpenFile("wide.csv");
    dlg->SelectRow(static_cast<int>(records.size()));  // the placeholder: no row highlighted

    auto* row = test::Named<EntryRowWidget>(dlg.get(), "entryRow");
    QList<QWidget*> fields;
    for (int k = 0; k < kEntryRowFields; ++k) fields << row->field(k);
    auto* list = test::Named<QListView>(dlg.get(), "recordList");
    list->scrollToTop();
    for (int r = 0; r < records.size(); ++r) {
      const QRect shown = list->visualRect(list->model()->index(r, 0));
      QList<int> over = test::WidgetsOverInk(list->viewport(), shown.adjusted(0, 2, 0, -2), fields);
      QVERIFY2(!over.contains(-1), records[r].constData());
      over.erase(std::unique(over.begin(), over.end()), over.end());
      QCOMPARE(over, QList<int>({0, 1, 2, 3, 4, 5, 6}));
    }

    const QString pdf = Path("wide.pdf");
    context_->printer.choose_print = [pdf, dpi](QWidget*, QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setResolution(dpi);
      printer.setOutputFileName(pdf);
      printer.setFullPage(true);
      printer.setPageMargins(QMarginsF(0, 0, 0, 0));
      printer.setPageSize(QPageSize(QSizeF(800, 300), QPageSize::Point));
      return true;
    };
    test::Trigger(dlg.get(), "printAction");
    QVERIFY(messages_->shown().empty());
    QProcess text;
    text.start("pdftotext", {"-bbox", pdf, "-"});
    QVERIFY(text.waitForFinished());
    // Each printed word and where it starts and ends, in points, line by line.
    struct Word {
      double left, right;
      QString text;
    };
    QMap<double, QList<Word>> lines;
    const QRegularExpression word_re(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)"[^>]*>([^<]*)</word>)re");
    for (const auto& m : word_re.globalMatch(QString::fromUtf8(text.readAllStandardOutput()))) {
      lines[m.captured(2).toDouble()]
          << Word{m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(4)};
    }
    QCOMPARE(lines.size(), records.size());
    const QList<int> stops =
        static_cast<TabColumnsDelegate*>(list->itemDelegate())->StopsInPixels(list->fontMetrics());
    for (int k = 0; k < kEntryRowFields; ++k) {
      const double start = lines.first()[k].left;
      double widest_before = 0;
      for (const QList<Word>& words : lines) {
        QCOMPARE(words.size(), kEntryRowFields);
        QCOMPARE(words[k].left, start);
        if (k > 0) widest_before = std::max(widest_before, words[k - 1].right);
      }
      QVERIFY2(start >= widest_before, qPrintable(lines.first()[k].text));
      // Printed at the screen's resolution, the columns are the list's.
      if (dpi == 96 && k > 0) QCOMPARE(qRound(start * 96 / 72), stops[k - 1]);
    }
  }

  void PrintCancelAndTheRememberedPrinter() {
    auto dlg = OpenWindow();
    // Cancelling the printer choice: the message, nothing printed.
    context_->printer.choose_print = [](QWidget*, QPrinter&) { return false; };
    test::Trigger(dlg.get(), "printAction");
    QCOMPARE(Shown(0), QString("Cannot print Pellanor - File Maintenance!"));
    QCOMPARE(messages_->shown().at(0).box, kWarningBox);

    // A setup's printer serves the next job only.
    QStringList used;
    QStringList job_names;
    context_->printer.choose_setup = [this](QWidget*, QPrinter& printer) {
      printer.setOutputFileName(Path("setup.pdf"));
      return true;
    };
    context_->printer.choose_print = [&used, &job_names, this](QWidget*, QPrinter& printer) {
      used << printer.outputFileName();
      job_names << printer.docName();
      if (printer.outputFileName().isEmpty()) printer.setOutputFileName(Path("default.pdf"));
      return true;
    };
    test::Trigger(dlg.get(), "printSetupAction");
    test::Trigger(dlg.get(), "printAction");
    test::Trigger(dlg.get(), "printAction");
    QCOMPARE(used, QStringList({Path("setup.pdf"), QString()}));
    QCOMPARE(job_names.first(), QString("Pellanor - Pellanor - File Maintenance"));
    QCOMPARE(messages_->shown().size(), std::size_t{1});
    QVERIFY(QFile::exists(Path("setup.pdf")));  // an empty list: one empty page

    // Cancel in the Print dialog stops the job with the message.
    Write("c.csv", "D0VHLC\r\n03/01/95,1,2,1,1\r\n03/02/95,1,2,1,1\r\n");
    files_.opens.push_back(Path("c.csv"));
    test::Trigger(dlg.get(), "openAction");
    bool found = false;
    context_->printer.choose_print = [&found, this](QWidget*, QPrinter& printer) {
      printer.setOutputFileName(Path("cancelled.pdf"));
      QTimer::singleShot(0, [&found] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == "printDialog") {
          found = true;
          test::Named<QPushButton>(modal, "cancelButton")->click();
        }
      });
      return true;
    };
    test::Trigger(dlg.get(), "printAction");
    QVERIFY(found);
    QCOMPARE(Shown(1), QString("Cannot print Pellanor - File Maintenance!"));
    QVERIFY(!QFile::exists(Path("cancelled.pdf")));  // no PDF that looks whole
  }

  // Apply Changes!, Change, Adjust, Convert and Merge refuse what the file's
  // formats cannot hold, name the record, and leave every row as it was.
  void ValuesTheFormatsCannotHoldAreRefused() {
    Write("y.csv", "D0VHLC\r\n12/31/99,1,2,1,1.5\r\n01/03/00,1,2,1,1.5\r\n");
    auto dlg = OpenFile("y.csv");
    const QStringList rows = Rows(*dlg);
    const struct {
      const char* sequence;
      const char* refusal;
    } sequences[] = {
        {"D9VHLC",
         "Record 2: The date '01/03/00' (3 January 2000) cannot be written in the Serialized "
         "date format, which holds only 1 March 1900 to 31 December 1999. The mm/dd/yy, yy/mm/dd "
         "and dd/mm/yy date formats hold it with its year in full."},
        {"", "The data sequence is empty, so applying it would empty every record."},
    };
    for (const auto& c : sequences) {
      const std::size_t shown = messages_->shown().size();
      test::TypeInto(Sequence(dlg.get()), c.sequence);
      Button(dlg.get(), "applyButton")->click();
      QCOMPARE(Shown(static_cast<int>(shown)), QString(c.refusal));
      QCOMPARE(messages_->shown().back().box, kErrorBox);
      QCOMPARE(Rows(*dlg), rows);
      QCOMPARE(state_.applied_sequence, std::string("D0VHLC"));
      QVERIFY(!state_.modified);
      QVERIFY(Button(dlg.get(), "applyButton")->isEnabled());  // the edit stays pending
    }

    // Under mmddyy a year typed in full would read back as another day.
    test::TypeInto(Sequence(dlg.get()), "D1VHLC");
    Button(dlg.get(), "applyButton")->click();
    QCOMPARE(dlg->model().RowText(1), QString("010300\t1\t2\t1\t1.5"));
    const QStringList applied = Rows(*dlg);
    dlg->SelectRow(1);
    test::TypeInto(Field(dlg.get(), 1), "01032000");
    Button(dlg.get(), "changeButton")->click();
    QCOMPARE(Shown(2), QString("Record 2: The date '01032000' does not fit the mmddyy date "
                               "format, which has two digits each for month, day and year."));
    QCOMPARE(Rows(*dlg), applied);

    // A factor that would make a price infinite.
    test::WhenModal([](QWidget* modal) {
      test::Named<QRadioButton>(modal, "factorType")->click();
      test::TypeInto(test::Named<QLineEdit>(modal, "startDate"), "991201");
      test::TypeInto(test::Named<QLineEdit>(modal, "endDate"), "000131");
      test::TypeInto(test::Named<QLineEdit>(modal, "factor"), "1e-320");
      test::Named<QPushButton>(modal, "adjustButton")->click();
      if (modal->isVisible()) modal->close();
    });
    Button(dlg.get(), "adjustButton")->click();
    QCOMPARE(Shown(3), QString("Record 1: Adjusting by the factor 1e-320 would turn the High 2 "
                               "into a number too large to write."));
    QCOMPARE(Rows(*dlg), applied);

    // A report line too long for a line of a price file.
    Write("long.txt", "DATE  VOLUME  CLOSE\n03/01/95  " + QByteArray(300, '1') + "  45\n");
    messages_->Answer(MessageAnswer::kNo);  // do not save the applied sequence
    files_.opens.push_back(Path("long.txt"));
    test::Trigger(dlg.get(), "convertAction");
    QCOMPARE(Shown(5), QString("Line 2 of the report makes a record of 312 characters, more "
                               "than the 253 a line of a price file holds."));
    QCOMPARE(Rows(*dlg), applied);
    QCOMPARE(Text(dlg.get(), "fileNameText"), Path("y.csv"));

    // A file merged into a serialized one, with a day past 1999.
    Write("s.csv", "D9VHLC\r\n36524,1,2,1,1.5\r\n");
    messages_->Answer(MessageAnswer::kNo);
    dlg = OpenFile("s.csv");
    files_.opens.push_back(Path("y.csv"));
    test::Trigger(dlg.get(), "mergeAction");
    QCOMPARE(Shown(7), Path("y.csv") +
                           ", line 3: The date '01/03/00' (3 January 2000) cannot be written in "
                           "the Serialized date format, which holds only 1 March 1900 to 31 "
                           "December 1999. The mm/dd/yy, yy/mm/dd and dd/mm/yy date formats hold "
                           "it with its year in full.");
    QCOMPARE(Rows(*dlg), QStringList({"36524\t1\t2\t1\t1.5", " "}));
    QCOMPARE(Read("y.csv"), QByteArray("D0VHLC\r\n12/31/99,1,2,1,1.5\r\n01/03/00,1,2,1,1.5\r\n"));
  }

  void BadPriceFilesNeverCrash() {
    // Eight field letters, binary bytes and a 10 kB line.
    QByteArray bytes = "D0VOHLCIV\r\n03/01/95,1,2,3,1,2,3,4\r\n";
    bytes += QByteArray("\x01\x02\xff,\x80", 5) + "\r\n" + QByteArray(10000, '9') + "\r\n";
    Write("bad.csv", bytes);
    auto dlg = OpenFile("bad.csv");
    // The reader hands a long line out in pieces of 255 bytes.
    QCOMPARE(dlg->model().record_count(), 2 + (10000 + 254) / 255);
    dlg->SelectRow(0);
    Button(dlg.get(), "changeButton")->click();
    QCOMPARE(Shown(0), QString("Data field cannot be empty!"));
    test::Trigger(dlg.get(), "verifyAction");  // the first record has all eight fields
    QCOMPARE(dlg->selected_row(), 1);
    Radio(dlg.get(), kYyMmDd)->click();
    Button(dlg.get(), "applyButton")->click();
    QCOMPARE(dlg->model().record_count(), 2 + (10000 + 254) / 255);
    QCOMPARE(Read("bad.csv"), bytes);  // nothing written without Save
  }

  // A file changed on disk since it was opened (a daily update appended a
  // day meanwhile) is not saved over unasked: No writes nothing, Yes
  // replaces it; saved, it is the window's again and asks no more.
  void SaveAsksBeforeReplacingAFileChangedOnDisk() {
    Write("ten.csv", kTenRecords);
    auto dlg = OpenFile("ten.csv");
    const QByteArray appended = QByteArray(kTenRecords) + "\r\n03/15/95,1000,45,44,44.5";
    Write("ten.csv", appended);
    dlg->SelectRow(0);
    Button(dlg.get(), "deleteButton")->click();
    messages_->Answer(MessageAnswer::kNo);
    test::Trigger(dlg.get(), "saveAction");
    QVERIFY(Shown(0).contains("has been changed on disk since it was opened here"));
    QCOMPARE(Read("ten.csv"), appended);
    QVERIFY(state_.modified);

    messages_->Answer(MessageAnswer::kYes);
    test::Trigger(dlg.get(), "saveAction");
    QCOMPARE(messages_->shown().size(), 2u);
    QVERIFY(!Read("ten.csv").contains("03/01/95"));
    QVERIFY(!state_.modified);
    Button(dlg.get(), "deleteButton")->click();
    test::Trigger(dlg.get(), "saveAction");
    QCOMPARE(messages_->shown().size(), 2u);
    QVERIFY(!Read("ten.csv").contains("03/02/95"));
  }

  // A sequence typed but not applied is not dropped at Save unasked: Cancel
  // saves nothing, No saves without it, Yes applies it first.
  void SaveAsksToApplyAPendingSequence() {
    Write("ten.csv", kTenRecords);
    auto dlg = OpenFile("ten.csv");
    test::TypeInto(Sequence(dlg.get()), "D3VHLC");
    messages_->Answer(MessageAnswer::kCancel);
    test::Trigger(dlg.get(), "saveAction");
    QVERIFY(Shown(0).startsWith("The data sequence D3VHLC has not been applied"));
    QCOMPARE(Read("ten.csv"), QByteArray(kTenRecords));
    messages_->Answer(MessageAnswer::kNo);
    test::Trigger(dlg.get(), "saveAction");
    QVERIFY(Read("ten.csv").startsWith("D0VHLC\r\n03/01/95,"));
    QCOMPARE(Sequence(dlg.get())->text(), QString("D3VHLC"));  // still pending
    messages_->Answer(MessageAnswer::kYes);
    test::Trigger(dlg.get(), "saveAction");
    QVERIFY(Read("ten.csv").startsWith("D3VHLC\r\n950301,"));
    QCOMPARE(messages_->shown().size(), 3u);
  }

  // View > Chart shows the records as a chart that follows them: another
  // file, an edit, the selected row; a click on a bar selects its record.
  // The choice is remembered.
  void TheChartFollowsTheRecordsAndSelectsThem() {
    Write("ten.csv", kTenRecords);
    auto dlg = OpenFile("ten.csv");
    PriceChart& chart = dlg->chart();
    QVERIFY(!chart.isVisible());
    const int list_only = dlg->height();
    test::Trigger(dlg.get(), "chartAction");
    QVERIFY(chart.isVisible());
    QVERIFY(dlg->height() > list_only);
    QCOMPARE(settings_->ReadSetting(settings::kShowChart), std::string("1"));
    QCOMPARE(chart.data().size(), 10u);
    QVERIFY(chart.data().has_bars());
    QCOMPARE(chart.marked_point(), std::optional<std::size_t>(0));

    dlg->SelectRow(4);
    QCOMPARE(chart.marked_point(), std::optional<std::size_t>(4));
    // A record deleted: the chart has one point fewer once the loop turns.
    Button(dlg.get(), "deleteButton")->click();
    QTRY_COMPARE(chart.data().size(), 9u);

    // A click on the bar of the eighth point selects its record.
    const QRect plot = chart.PlotRect();
    const int x = plot.left() + plot.width() * 7 / 9 + plot.width() / 18;
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(x, plot.center().y()));
    QCOMPARE(dlg->selected_row(), 7);
    // A drag zooms to the dates it spans; a double-click shows all again.
    QTest::mousePress(&chart, Qt::LeftButton, {}, QPoint(plot.left() + 1, plot.center().y()));
    QTest::mouseMove(&chart, QPoint(plot.left() + plot.width() / 2, plot.center().y()));
    QTest::mouseRelease(&chart, Qt::LeftButton, {},
                        QPoint(plot.left() + plot.width() / 2, plot.center().y()));
    QCOMPARE(chart.view_from(), 0u);
    QVERIFY(chart.view_to() < 9u);
    test::Trigger(dlg.get(), "showAllDatesAction");
    QCOMPARE(chart.view_to(), 9u);
    // The wheel zooms in about the pointer, and out again.
    const QPointF at(plot.right() - 2, plot.center().y());
    auto wheel = [&chart, &at](int delta) {
      QWheelEvent event(at, chart.mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, {},
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(&chart, &event);
    };
    wheel(360);
    QCOMPARE(chart.view_to(), 9u);  // the last dates stay under the pointer
    QVERIFY(chart.view_from() > 0u);
    wheel(-360);
    QCOMPARE(chart.view_from(), 0u);
    QCOMPARE(chart.view_to(), 9u);

    // File > Save Chart As writes a PNG picture.
    files_.exchanges.push_back(Path("chart.png"));
    test::Trigger(dlg.get(), "saveChartAction");
    QCOMPARE(files_.exchange_calls.back().first, ExchangePurpose::kSaveChart);
    QCOMPARE(files_.exchange_calls.back().second, Path("ten.png"));
    QImage picture(Path("chart.png"));
    QCOMPARE(picture.size(), chart.size());

    // The next window shows its chart at once, as it was left.
    messages_->Answer(MessageAnswer::kNo);  // the deletion is not saved
    test::Trigger(dlg.get(), "exitAction");
    dlg.reset();
    auto again = OpenFile("ten.csv");
    QVERIFY(again->chart().isVisible());
    QTRY_COMPARE(again->chart().data().size(), 10u);
    test::Trigger(again.get(), "chartAction");
    QVERIFY(!again->chart().isVisible());
    QCOMPARE(settings_->ReadSetting(settings::kShowChart), std::string("0"));
  }

  // Save Chart As that cannot save says so, naming the file and why, and
  // leaves what was there: a folder that does not exist, and a chart that
  // makes no picture (one squeezed to nothing).
  void ChartThatCannotBeSavedIsReported() {
    struct Case {
      const char* name;
      const char* file;
      bool squeezed;
      const char* reason;
    };
    const Case cases[] = {
        {"missing folder", "no-such-folder/chart.png", false, "No such file or directory"},
        {"no picture", "chart.png", true, "Image is empty"},
    };
    Write("ten.csv", kTenRecords);
    Write("chart.png", "kept");
    for (const Case& c : cases) {
      auto dlg = OpenFile("ten.csv");
      if (c.squeezed) dlg->chart().setFixedSize(0, 0);
      const std::size_t before = messages_->shown().size();
      files_.exchanges.push_back(Path(c.file));
      test::Trigger(dlg.get(), "saveChartAction");
      QVERIFY2(messages_->shown().size() == before + 1, c.name);
      QCOMPARE(messages_->shown().back().box, kErrorBox);
      QCOMPARE(Shown(static_cast<int>(before)),
               "Can't create the file '" + Path(c.file) + "'\n\n" + c.reason);
      QVERIFY2(!QFileInfo::exists(Path("no-such-folder")), c.name);
      QCOMPARE(Read("chart.png"), QByteArray("kept"));
    }
  }

  // File > Export CSV writes the records as headered CSV; File > Import CSV
  // reads one in as a new file in the sequence field's sequence; a row that
  // cannot be read imports nothing.
  void CsvGoesOutAndComesBackIn() {
    Write("ten.csv", kTenRecords);
    auto dlg = OpenFile("ten.csv");
    files_.exchanges.push_back(Path("ten.csv"));  // the price file itself: refused
    test::Trigger(dlg.get(), "exportCsvAction");
    QCOMPARE(files_.exchange_calls.back().second, Path("ten.csv"));
    QVERIFY(Shown(0).contains("is the price file on show"));
    QCOMPARE(Read("ten.csv"), QByteArray(kTenRecords));
    files_.exchanges.push_back(Path("out.csv"));
    test::Trigger(dlg.get(), "exportCsvAction");
    const QByteArray csv = Read("out.csv");
    QVERIFY(csv.startsWith("Date,High,Low,Close,Volume\n1995-03-01,45.5,44.25,45,1200\n"));

    // The import takes the sequence shown in the Import CSV dialog; one that
    // leaves columns of the file out needs their drop ticked.
    test::TypeInto(Sequence(dlg.get()), "D3VC");
    files_.exchanges.push_back(Path("out.csv"));
    QString offered;
    test::WhenModal([&offered](QWidget* import) {
      offered = test::Named<QLineEdit>(import, "sequenceField")->text();
      test::TypeInto(test::Named<QLineEdit>(import, "sequenceField"), "D3VC");
      test::Named<QCheckBox>(import, "confirmDrop")->click();
      test::Named<QPushButton>(import, "importButton")->click();
    });
    test::Trigger(dlg.get(), "importCsvAction");
    QCOMPARE(offered, QString("D3VHLC"));
    QCOMPARE(Text(dlg.get(), "fileNameText"), QString("-Untitled-"));
    QCOMPARE(Sequence(dlg.get())->text(), QString("D3VC"));
    QCOMPARE(dlg->model().record_count(), 10);
    QCOMPARE(dlg->model().RowText(0), QString("950301\t1200\t45"));
    QCOMPARE(Field(dlg.get(), 1)->text(), QString("950301"));

    // A file that is not CSV as it is written gets no dialog.
    Write("bad.csv", "Date,Close,Volume\n2020-01-02,\"1,5\n");
    files_.exchanges.push_back(Path("bad.csv"));
    messages_->Answer(MessageAnswer::kNo);  // the imported file is not saved
    test::Trigger(dlg.get(), "importCsvAction");
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(Shown(2), Path("bad.csv") +
                           ", line 2: a quoted field is not closed before the end of the file. "
                           "Nothing was imported.");
    QCOMPARE(dlg->model().record_count(), 10);
  }

  // Import CSV shows what it will do before it does it: the columns found
  // and what each becomes, the rows kept and left out, their dates, and the
  // sequence that takes every column, in the window's date format. A
  // sequence that drops a column needs the drop ticked; one the file cannot
  // fill, or a row it cannot read, is refused in the dialog; Cancel changes
  // nothing.
  void ImportCsvShowsWhatItWillDoFirst() {
    Write("download.csv",
          "Date,Open,High,Low,Close,Adj Close,Volume,Symbol\n"
          "2020-01-06,1438.359985,1440.5,1430.25,1439.75,1439.75,10123456789,X\n"
          "2020-01-03,1420,1425,1419,1424,1424,,X\n"
          "2020-01-02,1410.5,1421,1409,1420,1420,9876543210,X\n");
    Write("bad-date.csv", "Date,Open,Close\n2020-01-02,1,1\n2020-13-01,2,2\n");
    auto dlg = OpenWindow();
    // The window's date format goes into the sequence offered.
    Radio(dlg.get(), kYyMmDd)->click();
    QCOMPARE(Sequence(dlg.get())->text(), QString("D3VHLC"));

    struct Seen {
      QString title, file, sequence, rows, dates, open_becomes, symbol_becomes, adj_becomes;
      bool drop_shown = true, import_enabled = false;
      QString drop_text, dropped_open_becomes;
      bool import_enabled_unticked = true, import_enabled_ticked = false;
      bool retyped_untick = false;
      QString sequence_after_keys;
      bool active = false;
      QString problem;
      bool import_enabled_refused = true;
    };
    auto cell = [](QWidget* import, const QString& column) {
      auto* table = test::Named<QTableWidget>(import, "columnTable");
      for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->text() == column) return table->item(row, 1)->text();
      }
      return QString();
    };
    Seen seen;
    test::WhenModal([&seen, &cell](QWidget* import) {
      auto* sequence = test::Named<QLineEdit>(import, "sequenceField");
      auto* drop = test::Named<QCheckBox>(import, "confirmDrop");
      auto* ok = test::Named<QPushButton>(import, "importButton");
      // Access keys work in the active window.
      seen.active = QTest::qWaitForWindowActive(import);
      seen.title = import->objectName();
      seen.file = test::Named<QLabel>(import, "fileNameText")->text();
      seen.sequence = sequence->text();
      seen.rows = test::Named<QLabel>(import, "rowsText")->text();
      seen.dates = test::Named<QLabel>(import, "datesText")->text();
      seen.open_becomes = cell(import, "Open");
      seen.symbol_becomes = cell(import, "Symbol");
      seen.adj_becomes = cell(import, "Adj Close");
      seen.drop_shown = drop->isVisible();
      seen.import_enabled = ok->isEnabled();
      // The sequence the window had would drop Open.
      test::TypeInto(sequence, "d3vhlc");
      seen.drop_text = drop->text();
      seen.dropped_open_becomes = cell(import, "Open");
      seen.import_enabled_unticked = ok->isEnabled();
      // Neither Enter nor the access key of the waiting Import gets round
      // the tick, nor does the key type itself into the sequence.
      QTest::keyClick(sequence, Qt::Key_Return);
      QTest::keyClick(sequence, Qt::Key_I, Qt::AltModifier);
      seen.sequence_after_keys = sequence->text();
      // The tick lets Import go. (It is clicked rather than reached by its
      // access key: which window the offscreen platform holds active after
      // a modal dialog opens differs from build to build.)
      drop->click();
      seen.import_enabled_ticked = drop->isChecked() && ok->isEnabled();
      // A tick lets go of the columns named, no others.
      test::TypeInto(sequence, "D3VHC");
      seen.retyped_untick = !drop->isChecked() && !ok->isEnabled();
      // A sequence the file has no column for.
      test::TypeInto(sequence, "D3VOHLCI");
      seen.problem = test::Named<QLabel>(import, "problemText")->text();
      seen.import_enabled_refused = ok->isEnabled();
      test::Named<QPushButton>(import, "cancelButton")->click();
    });
    files_.exchanges.push_back(Path("download.csv"));
    test::Trigger(dlg.get(), "importCsvAction");
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(seen.active);
    QCOMPARE(seen.title, QString("ImportCsvDlg"));
    QCOMPARE(seen.file, QString("download.csv"));
    QCOMPARE(seen.sequence, QString("D3VOHLC"));
    QCOMPARE(seen.rows, QString("2 of 3 rows imported; 1 left out for a missing value (Volume in "
                                "1 row), the first on line 3"));
    QCOMPARE(seen.dates, QString("2020-01-02 to 2020-01-06"));
    QCOMPARE(seen.open_becomes, QString("Open"));
    QCOMPARE(seen.symbol_becomes, QString("nothing: not a price column"));
    QCOMPARE(seen.adj_becomes, QString("nothing: no field of a price file holds it"));
    QVERIFY(!seen.drop_shown);
    QVERIFY(seen.import_enabled);
    QCOMPARE(seen.drop_text, QString("&Drop the Open column"));
    QCOMPARE(seen.dropped_open_becomes, QString("nothing: the sequence leaves it out"));
    QVERIFY(!seen.import_enabled_unticked);
    QCOMPARE(seen.sequence_after_keys, QString("D3VHLC"));
    QVERIFY(seen.import_enabled_ticked);
    QVERIFY(seen.retyped_untick);
    QCOMPARE(seen.problem, QString("Nothing can be imported in this sequence: line 1: the header "
                                   "has no column for Open Interest, which the data sequence "
                                   "'D3VOHLCI' needs."));
    QVERIFY(!seen.import_enabled_refused);
    // Cancel: the window is as it was.
    QCOMPARE(Text(dlg.get(), "fileNameText"), QString("-Untitled-"));
    QCOMPARE(Sequence(dlg.get())->text(), QString("D3VHLC"));
    QCOMPARE(dlg->model().record_count(), 0);
    QVERIFY(!state_.modified);
    QVERIFY(messages_->shown().empty());

    // Import in the sequence offered: every value as the file has it.
    test::WhenModal(
        [](QWidget* import) { test::Named<QPushButton>(import, "importButton")->click(); });
    files_.exchanges.push_back(Path("download.csv"));
    test::Trigger(dlg.get(), "importCsvAction");
    QCOMPARE(Sequence(dlg.get())->text(), QString("D3VOHLC"));
    QCOMPARE(Rows(*dlg).mid(0, 2),
             QStringList({"200102\t9876543210\t1410.5\t1421\t1409\t1420",
                          "200106\t10123456789\t1438.359985\t1440.5\t1430.25\t1439.75"}));
    QCOMPARE(Shown(0), QString("1 row left out for a missing value."));
    QVERIFY(state_.modified);

    // A row the import keeps but cannot read is told in the dialog.
    messages_->Answer(MessageAnswer::kNo);  // the import is not saved
    QString problem;
    bool import_enabled = true;
    test::WhenModal([&problem, &import_enabled](QWidget* import) {
      problem = test::Named<QLabel>(import, "problemText")->text();
      import_enabled = test::Named<QPushButton>(import, "importButton")->isEnabled();
      import->close();
    });
    files_.exchanges.push_back(Path("bad-date.csv"));
    test::Trigger(dlg.get(), "importCsvAction");
    QCOMPARE(problem, QString("Nothing can be imported in this sequence: line 3: '2020-13-01' "
                              "is not a date written YYYY-MM-DD, M/D/YYYY or YYYYMMDD."));
    QVERIFY(!import_enabled);
    QCOMPARE(Sequence(dlg.get())->text(), QString("D3VOHLC"));
    QCOMPARE(dlg->model().record_count(), 2);
  }

  // Edit > Check lists what Verify lets pass; a finding selects its record.
  // Each kind of edit, made in the window of a ten-record file with a count
  // line, and the name its Undo and Redo items give it.
  void EveryEditIsOneStepTakenBackAndMadeAgainExactly_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("name");
    QTest::newRow("change") << "change"
                            << "Change record 3";
    QTest::newRow("change widening every year") << "widen"
                                                << "Change record 1";
    QTest::newRow("insert") << "insert"
                            << "Insert record 1";
    QTest::newRow("delete") << "delete"
                            << "Delete record 10";
    QTest::newRow("apply changes") << "apply"
                                   << "Apply D3VHLC";
    QTest::newRow("adjust") << "adjust" << QString::fromUtf8("Adjust 03/02/95\u201303/08/95");
    QTest::newRow("merge") << "merge"
                           << "Merge more.csv";
    QTest::newRow("import") << "import"
                            << "Import in.csv";
  }
  void EveryEditIsOneStepTakenBackAndMadeAgainExactly() {
    QFETCH(QString, edit);
    QFETCH(QString, name);
    Write("u.csv", QByteArray("10\r\n") + kTenRecords);
    Write("more.csv", "D0VHLC\r\n02/28/95,5,6,4,5\r\n03/15/95,5,6,4,5\r\n");
    Write("in.csv", "Date,Open,High,Low,Close,Volume\n2024-01-02,2,3,1,2,100\n");
    auto dlg = OpenFile("u.csv");
    QAction* undo = test::Named<QAction>(dlg.get(), "undoAction");
    QAction* redo = test::Named<QAction>(dlg.get(), "redoAction");
    QVERIFY(!undo->isEnabled());
    QCOMPARE(Plain(undo), QString("Undo"));
    const Seen before = SeenIn(*dlg);

    if (edit == "change") {
      dlg->SelectRow(2);
      test::TypeInto(Field(dlg.get(), 5), "45.5");
      Button(dlg.get(), "changeButton")->click();
    } else if (edit == "widen") {
      dlg->SelectRow(0);
      test::TypeInto(Field(dlg.get(), 1), "02/28/1968");
      Button(dlg.get(), "changeButton")->click();
    } else if (edit == "insert") {
      dlg->SelectRow(0);
      TypeRow(dlg.get(), {"02/28/95", "1", "2", "1", "1.5"});
      Button(dlg.get(), "insertButton")->click();
    } else if (edit == "delete") {
      dlg->SelectRow(9);
      Button(dlg.get(), "deleteButton")->click();
    } else if (edit == "apply") {
      Radio(dlg.get(), kYyMmDd)->click();
      Button(dlg.get(), "applyButton")->click();
    } else if (edit == "adjust") {
      AdjustThroughDialog(*dlg, "950302", "950308", "1", "2");
    } else if (edit == "merge") {
      files_.opens.push_back(Path("more.csv"));
      test::Trigger(dlg.get(), "mergeAction");
    } else if (edit == "import") {
      files_.exchanges.push_back(Path("in.csv"));
      test::WhenModal([](QWidget* import) {
        test::Named<QPushButton>(import, "importButton")->click();
        if (import->isVisible()) import->close();
      });
      test::Trigger(dlg.get(), "importCsvAction");
    }
    QVERIFY2(messages_->shown().empty(),
             messages_->shown().empty() ? "" : messages_->shown().front().text.c_str());
    QCOMPARE(dlg->undo_stack().count(), 1);
    QCOMPARE(Plain(undo), "Undo " + name);
    const Seen after = SeenIn(*dlg);
    QVERIFY(after.modified);
    QVERIFY(after.rows != before.rows);
    QVERIFY(after.saved != before.saved);

    // Back and forth twice, once by the menu items and once by the keys'
    // own commands: each way gives exactly the state on that side.
    for (int round = 0; round < 2; ++round) {
      undo->trigger();
      CompareSeen(SeenIn(*dlg), before);
      if (QTest::currentTestFailed()) return;
      QVERIFY(dlg->undo_stack().isClean());
      QVERIFY(!undo->isEnabled());
      QCOMPARE(Plain(redo), "Redo " + name);
      QVERIFY(!Button(dlg.get(), "applyButton")->isEnabled());  // nothing left pending
      redo->trigger();
      CompareSeen(SeenIn(*dlg), after);
      if (QTest::currentTestFailed()) return;
      QVERIFY(!dlg->undo_stack().isClean());
      QVERIFY(!redo->isEnabled());
    }
    // Taken back, there is nothing to save: closing asks nothing.
    undo->trigger();
    test::Trigger(dlg.get(), "exitAction");
    QVERIFY(messages_->shown().empty());
    QCOMPARE(Read("u.csv"), QByteArray("10\r\n") + kTenRecords);
  }

  void UndoAndRedoAreOnTheEditMenuAndTheirKeys() {
    Write("u.csv", QByteArray("10\r\n") + kTenRecords);
    auto dlg = OpenFile("u.csv");
    QVERIFY(QTest::qWaitForWindowActive(dlg.get()));  // shortcuts need the active window
    // File, Edit, View, as every program has them; Undo and Redo lead Edit.
    QStringList menus;
    for (QAction* menu : dlg->findChild<QMenuBar*>()->actions()) menus << menu->text();
    QCOMPARE(menus, QStringList({"&File", "&Edit", "Vie&w"}));
    const QList<QAction*> edit = dlg->findChild<QMenuBar*>()->actions().at(1)->menu()->actions();
    QCOMPARE(edit.at(0)->objectName(), QString("undoAction"));
    QCOMPARE(edit.at(1)->objectName(), QString("redoAction"));
    QAction* undo = test::Named<QAction>(dlg.get(), "undoAction");
    QAction* redo = test::Named<QAction>(dlg.get(), "redoAction");
    QCOMPARE(undo->shortcuts(), QKeySequence::keyBindings(QKeySequence::Undo));
    QCOMPARE(redo->shortcuts(), QKeySequence::keyBindings(QKeySequence::Redo));
    QVERIFY(!undo->shortcuts().isEmpty() && !redo->shortcuts().isEmpty());

    // Two deletes at record 4; each key takes one back or makes it again,
    // with the record where it was selected.
    dlg->SelectRow(3);
    Button(dlg.get(), "deleteButton")->click();
    Button(dlg.get(), "deleteButton")->click();
    const QStringList deleted = Rows(*dlg);
    auto* list = dlg->findChild<QListView*>();
    list->setFocus();
    auto press = [list](const QKeySequence& keys) {
      QTest::keyClick(list, keys[0].key(), keys[0].keyboardModifiers());
    };
    press(QKeySequence(QKeySequence::Undo));
    QCOMPARE(dlg->model().RowText(3), QString("03/07/95\t800\t46.25\t45.75\t46"));
    QCOMPARE(dlg->selected_row(), 3);
    QCOMPARE(Plain(undo), QString("Undo Delete record 4"));
    QCOMPARE(Plain(redo), QString("Redo Delete record 4"));
    press(QKeySequence(QKeySequence::Undo));
    QCOMPARE(dlg->model().RowText(3), QString("03/06/95\t1100\t46.5\t45.5\t46"));
    QVERIFY(!state_.modified);
    for (const QKeySequence& keys : redo->shortcuts()) {
      press(keys);
      QVERIFY2(state_.modified, qPrintable(keys.toString()));
      press(QKeySequence(QKeySequence::Undo));
    }
    QVERIFY(!state_.modified);
    press(redo->shortcuts().first());
    press(redo->shortcuts().first());
    QCOMPARE(Rows(*dlg), deleted);
    QVERIFY(state_.modified);
    // Inside an entry field the keys are the field's own.
    Field(dlg.get(), 2)->setFocus();
    test::TypeInto(Field(dlg.get(), 2), "5");
    QTest::keyClick(Field(dlg.get(), 2), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Rows(*dlg), deleted);
  }

  void TheFileIsModifiedExactlyWhenTheStackIsNotAtItsSave() {
    Write("u.csv", QByteArray("10\r\n") + kTenRecords);
    Write("other.csv", kTenRecords);
    auto dlg = OpenFile("u.csv");
    QUndoStack& stack = dlg->undo_stack();
    QAction* undo = test::Named<QAction>(dlg.get(), "undoAction");
    QAction* redo = test::Named<QAction>(dlg.get(), "redoAction");
    Button(dlg.get(), "deleteButton")->click();
    Button(dlg.get(), "deleteButton")->click();
    QVERIFY(state_.modified);
    undo->trigger();
    undo->trigger();
    QVERIFY(stack.isClean());
    QVERIFY(!state_.modified);
    redo->trigger();
    QVERIFY(state_.modified);

    // Save ends the steps: the saved file is where undo starts again.
    test::Trigger(dlg.get(), "saveAction");
    QCOMPARE(stack.count(), 0);
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    QVERIFY(!state_.modified);
    const QByteArray saved = Read("u.csv");
    QVERIFY(!saved.contains("03/01/95"));
    Button(dlg.get(), "deleteButton")->click();
    QVERIFY(state_.modified);
    undo->trigger();
    QVERIFY(!state_.modified);
    QVERIFY(stack.isClean());

    // Another file, and a new one, start afresh too.
    Button(dlg.get(), "deleteButton")->click();
    messages_->Answer(MessageAnswer::kNo);  // leave the delete unsaved
    files_.opens.push_back(Path("other.csv"));
    test::Trigger(dlg.get(), "openAction");
    QCOMPARE(stack.count(), 0);
    QVERIFY(!undo->isEnabled());
    QCOMPARE(Read("u.csv"), saved);
    Button(dlg.get(), "deleteButton")->click();
    messages_->Answer(MessageAnswer::kNo);
    test::Trigger(dlg.get(), "newAction");
    QCOMPARE(stack.count(), 0);
    QVERIFY(!state_.modified);

    // A converted report is unsaved from the start, and stays so when its
    // edits are all taken back.
    QFile::copy(QString::fromStdString(test::FixturePath("reports/weekly.txt")),
                Path("weekly.txt"));
    files_.opens.push_back(Path("weekly.txt"));
    test::Trigger(dlg.get(), "convertAction");
    QCOMPARE(stack.count(), 0);
    QVERIFY(state_.modified);
    Button(dlg.get(), "deleteButton")->click();
    undo->trigger();
    QVERIFY(state_.modified);
    QVERIFY(!stack.isClean());
  }

  // The Adjust steps standing at a save are the ones to journal: an Adjust
  // taken back is not among them, one made again is.
  void PendingAdjustmentsAreTheAdjustStepsStanding() {
    Write("u.csv", QByteArray("10\r\n") + kTenRecords);
    auto dlg = OpenFile("u.csv");
    AdjustThroughDialog(*dlg, "950301", "950303", "1", "2");
    Button(dlg.get(), "deleteButton")->click();
    AdjustThroughDialog(*dlg, "950306", "950314", "3", "1");
    std::vector<PendingAdjustment> pending = dlg->PendingAdjustments();
    QCOMPARE(pending.size(), std::size_t{2});
    QCOMPARE(pending[0].adjustment.start_text, std::string("950301"));
    QCOMPARE(pending[0].adjustment.end_text, std::string("950303"));
    QCOMPARE(pending[0].adjustment.factor, 2.0);
    QCOMPARE(pending[0].kind.type, AdjustmentType::kSplit);
    QCOMPARE(pending[0].kind.first_number, std::string("1"));
    QCOMPARE(pending[0].kind.second_number, std::string("2"));
    QCOMPARE(pending[0].sequence, std::string("D0VHLC"));
    QCOMPARE(pending[0].adjusted, std::size_t{3});
    QCOMPARE(pending[1].adjustment.start_text, std::string("950306"));
    QCOMPARE(pending[1].adjusted, std::size_t{7});
    QCOMPARE(pending[1].kind.first_number, std::string("3"));

    QAction* undo = test::Named<QAction>(dlg.get(), "undoAction");
    undo->trigger();
    QCOMPARE(dlg->PendingAdjustments().size(), std::size_t{1});
    undo->trigger();
    undo->trigger();
    QVERIFY(dlg->PendingAdjustments().empty());
    test::Trigger(dlg.get(), "redoAction");
    QCOMPARE(dlg->PendingAdjustments().size(), std::size_t{1});
    test::Trigger(dlg.get(), "saveAction");
    QVERIFY(dlg->PendingAdjustments().empty());
  }

  // Saved, the Adjust steps standing go into the file's journal, from which
  // the save is taken back byte for byte; the same adjustment made again,
  // before or after the save, is asked about first.
  void AnAdjustmentSavedIsJournalledAndNotMadeTwiceUnasked() {
    Write("j.csv", kTenRecords);
    const QByteArray original = Read("j.csv");
    auto dlg = OpenFile("j.csv");
    AdjustThroughDialog(*dlg, "950301", "950303", "1", "2");
    const QStringList adjusted = Rows(*dlg);
    // Again before the save: No leaves the records as they are.
    messages_->Answer(MessageAnswer::kNo);
    AdjustThroughDialog(*dlg, "950301", "950303", "1", "2");
    QCOMPARE(messages_->shown().size(), std::size_t{1});
    QVERIFY(messages_->shown()[0].text.starts_with(
        "This adjustment was made already, since the file was read; making it again adjusts "
        "those records twice."));
    QCOMPARE(Rows(*dlg), adjusted);
    test::Trigger(dlg.get(), "saveAction");
    QVERIFY(QFile::exists(Path("j.csv.adj")));

    // Again after the save, from the journal: Yes makes it.
    messages_->Answer(MessageAnswer::kYes);
    AdjustThroughDialog(*dlg, "950301", "950303", "1", "2");
    QCOMPARE(messages_->shown().size(), std::size_t{2});
    QVERIFY2(messages_->shown()[1].text.starts_with("This adjustment was made already (split 1:2"),
             messages_->shown()[1].text.c_str());
    QVERIFY(Rows(*dlg) != adjusted);
    test::Trigger(dlg.get(), "undoAction");
    QCOMPARE(Rows(*dlg), adjusted);

    const Result<JournalEntry> undone = UndoLastAdjustment(Path("j.csv").toStdString());
    QVERIFY2(undone.ok(), undone.status().ToString().c_str());
    QCOMPARE(undone->typed, std::string("1:2"));
    QCOMPARE(Read("j.csv"), original);
    QVERIFY(!QFile::exists(Path("j.csv.adj")));
  }

  void CheckListsTheFindingsAndSelectsThem() {
    Write("dup.csv",
          "D0VHLC\r\n03/01/95,1,2,1,1.5\r\n03/02/95,1,2,1,1.5\r\n"
          "03/02/95,1,2,1,1.5\r\n03/03/95,1,2,1,1.5\r\n");
    auto dlg = OpenFile("dup.csv");
    test::Trigger(dlg.get(), "checkAction");
    auto* list = test::Named<QListWidget>(dlg.get(), "findingsList");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QString("Record 3: duplicate date 1995-03-02 (also record 2)"));
    list->setCurrentRow(0);
    emit list->itemActivated(list->item(0));
    QCOMPARE(dlg->selected_row(), 2);

    Write("ten.csv", kTenRecords);
    files_.opens.push_back(Path("ten.csv"));
    test::Trigger(dlg.get(), "openAction");
    test::Trigger(dlg.get(), "checkAction");
    QVERIFY(Shown(0).startsWith("No duplicate or out-of-order dates"));
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<SettingsFile> settings_;
  std::unique_ptr<test::ScriptedMessages> messages_;
  ScriptedFiles files_;
  DataMgrState state_;
  std::unique_ptr<PrinterSelection> printer_;
  std::unique_ptr<DataMgrContext> context_;
  int help_shown_ = 0;
};

QTEST_MAIN(DataMgrTest)
#include "datamgr_test.moc"
