// The data access, operative date and history dialogs, driven by control
// number with every message answered by script.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QtTest>

#include "core/config/access_settings.h"
#include "core/util/atomic_file.h"
#include "gui/app/controls.h"
#include "gui/config/access_dlg.h"
#include "gui/retrieval/history_dlg.h"
#include "gui/retrieval/operative_date_dlg.h"
#include "pellanor_test/modal.h"
#include "pellanor_test/scripted_messages.h"

using namespace pellanor;
using namespace pellanor::gui;

class RetrievalDialogsTest : public QObject {
  Q_OBJECT

  QString Path(const QString& name) const { return dir_.filePath(name); }
  template <class T = QPushButton>
  static T* Control(QWidget* dlg, int id) { return FindControl<T>(dlg, id); }

 private slots:
  void init() {
    QFile::remove(Path("p.INI"));
    settings_ = std::make_unique<SettingsFile>(Path("p.INI").toStdString());
    access_ = AllAccessSettings{};
  }

  void ChoosingAMethodSavesItAtOnceEvenWhenTheDetailsAreCancelled() {
    access_.daily.phone = "555-0000";
    test::ScriptedMessages messages;
    AccessDlg dlg(nullptr, 0, {access_, *settings_, messages});
    QVERIFY(Control<QRadioButton>(&dlg, 521)->isChecked());
    QStringList titles;
    int opened = 0;
    auto cancel_details = [&](QWidget* details) {
      titles << details->windowTitle();
      ++opened;
      Control(details, 2)->click();
    };
    test::WhenModal(cancel_details);
    Control(&dlg, 522)->click();  // the push button of the option
    QCOMPARE(access_.daily.method, std::int16_t{1});
    QCOMPARE(QString::fromStdString(settings_->ReadSetting("DailyAccess", "Type", "", 255)), QString("1"));
    QCOMPARE(access_.daily.phone, std::string("555-0000"));
    QVERIFY(Control<QRadioButton>(&dlg, 522)->isChecked());
    // Choosing it again opens its details again; None opens nothing.
    test::WhenModal(cancel_details);
    Control<QRadioButton>(&dlg, 522)->click();
    test::WhenModal(cancel_details);
    Control(&dlg, 533)->click();
    QCOMPARE(titles, QStringList({"CompuServe Daily Access", "CompuServe Daily Access",
                                  "Script History Access"}));
    Control(&dlg, 521)->click();
    QCOMPARE(opened, 3);
    QCOMPARE(access_.daily.method, std::int16_t{0});
    QCOMPARE(access_.history.method, std::int16_t{2});
  }

  void ServiceDetailsCheckTheCaptureFileAndWriteBothSections() {
    access_.history.phone = "777";
    test::ScriptedMessages messages;
    CSIDlg dlg(nullptr, 3, {access_, *settings_, messages});
    auto* password = Control<QLineEdit>(&dlg, 428);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    test::TypeInto(Control<QLineEdit>(&dlg, 426), "555-1212");
    test::TypeInto(Control<QLineEdit>(&dlg, 427), "70000,100");
    test::TypeInto(password, "SECRET");
    Control<QCheckBox>(&dlg, 998)->setChecked(false);

    Control(&dlg, 1)->click();  // no capture file
    test::TypeInto(Control<QLineEdit>(&dlg, 999), Path("no/such/dir/CAPTURE.DAT"));
    Control(&dlg, 1)->click();
    QCOMPARE(messages.shown().size(), size_t{2});
    QCOMPARE(QString::fromStdString(messages.shown()[0].text), QString("You must specify a valid capture file."));
    QCOMPARE(QString::fromStdString(messages.shown()[1].title), QString("Capture File Error"));
    QVERIFY(dlg.isVisible() || dlg.result() == 0);
    QVERIFY(access_.daily.phone.empty());  // nothing taken yet

    // A path keeps its case.
    test::TypeInto(Control<QLineEdit>(&dlg, 999), Path("Capture.dat"));
    Control(&dlg, 1)->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(QFile::exists(Path("Capture.dat")));
    const AllAccessSettings stored = LoadAccessSettings(*settings_);
    QCOMPARE(stored.daily.phone, std::string("555-1212"));
    QCOMPARE(stored.daily.user_id, std::string("70000,100"));
    QCOMPARE(stored.daily.password, std::string("SECRET"));
    QCOMPARE(stored.daily.capture, Path("Capture.dat").toStdString());
    QVERIFY(!stored.daily.confirm);
    QCOMPARE(stored.history.phone, std::string("777"));  // the other kind, written from memory
    QCOMPARE(stored.daily, access_.daily);
  }

  void OperativeDateMustBeAValidYymmdd() {
    test::ScriptedMessages messages;
    OperativeDateDlg dlg(nullptr, "9303151234", messages);
    auto* field = Control<QLineEdit>(&dlg, OperativeDateDlg::kDateField);
    QCOMPARE(field->text(), QString("930315"));
    test::TypeInto(field, "931332");
    Control(&dlg, 1)->click();
    QCOMPARE(QString::fromStdString(messages.shown().at(0).text), QString("Operative date is not a valid date!"));
    QCOMPARE(dlg.result(), 0);
    test::TypeInto(field, "930316");
    Control(&dlg, 1)->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.date(), std::string("930316"));
  }

  void HistoryDialogLoadsChecksAndSavesItsParameters() {
    settings_->WriteSetting("HistoryParams", "Frequency", "1");
    settings_->WriteSetting("HistoryParams", "Range", "0,930101,");
    test::ScriptedMessages messages;
    int symbol_lists = 0;
    int retrievals = 0;
    HistoryDlg dlg(nullptr, 0, *settings_, messages, [&] { ++retrievals; }, [&] { ++symbol_lists; });
    QCoreApplication::processEvents();
    QCOMPARE(symbol_lists, 1);  // the list opens first
    QVERIFY(Control<QRadioButton>(&dlg, 811)->isChecked());
    QVERIFY(Control<QRadioButton>(&dlg, HistoryDlg::kRangeSelection)->isChecked());
    QCOMPARE(Control<QLineEdit>(&dlg, HistoryDlg::kFrom)->text(), QString("930101"));
    QVERIFY(!Control<QLineEdit>(&dlg, HistoryDlg::kCount)->isEnabled());

    test::TypeInto(Control<QLineEdit>(&dlg, HistoryDlg::kFrom), "930301");
    test::TypeInto(Control<QLineEdit>(&dlg, HistoryDlg::kTo), "930201");
    Control(&dlg, HistoryDlg::kRetrieve)->click();
    QCOMPARE(retrievals, 0);
    QCOMPARE(QString::fromStdString(messages.shown().at(0).text),
             QString("Ending date is invalid and must follow the beginning date!"));
    test::TypeInto(Control<QLineEdit>(&dlg, HistoryDlg::kTo), "930301");
    Control(&dlg, HistoryDlg::kRetrieve)->click();
    QCOMPARE(retrievals, 1);
    QCOMPARE(QString::fromStdString(settings_->ReadSetting("HistoryParams", "Range", "", 255)),
             QString("0,930301,930301"));

    Control<QRadioButton>(&dlg, HistoryDlg::kRecentSelection)->click();
    QVERIFY(!Control<QLineEdit>(&dlg, HistoryDlg::kFrom)->isEnabled());
    test::TypeInto(Control<QLineEdit>(&dlg, HistoryDlg::kCount), "50");
    Control<QRadioButton>(&dlg, 812)->click();
    Control(&dlg, 1)->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(QString::fromStdString(settings_->ReadSetting("HistoryParams", "Range", "", 255)), QString("1,50"));
    QCOMPARE(QString::fromStdString(settings_->ReadSetting("HistoryParams", "Frequency", "", 255)), QString("2"));
  }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<SettingsFile> settings_;
  AllAccessSettings access_;
};

QTEST_MAIN(RetrievalDialogsTest)
#include "retrieval_dialogs_test.moc"
