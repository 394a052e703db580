// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The Communication Settings and Modem Settings dialogs offscreen, and the
// script choosers' settings.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <fstream>

#include "core/comm/port_map.h"
#include "core/config/settings_keys.h"
#include "gui/comm/script_chooser.h"
#include "gui/config/modem_dlg.h"
#include "gui/config/settings_dlg.h"
#include "pellanor_test/modal.h"
#include "pellanor_test/named.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/settings_faults.h"
#include "pellanor_test/temp_dir.h"

using namespace pellanor;
using namespace pellanor::gui;

// Fixture for the settings dialogs and script choosers. Qt Test calls init() before every test
// function and every data row, so each test starts with its own empty folder, settings file and
// message recorder.
class CommDialogsTest : public QObject {
  Q_OBJECT

 private:
  // Replaced in init(), so nothing a test writes or shows carries over to the next one.
  std::unique_ptr<test::TempDir> dir_;
  // Points at p.INI inside dir_. The file need not exist until a test or a dialog writes it.
  std::unique_ptr<SettingsFile> settings_;
  std::unique_ptr<test::ScriptedMessages> messages_;

  // These look up children by object name and type, so renaming a widget in a dialog breaks these
  // tests.
  static QComboBox* List(QWidget* dialog, const char* name) {
    return test::Named<QComboBox>(dialog, name);
  }
  static QCheckBox* Box(QWidget* dialog, const char* name) {
    return test::Named<QCheckBox>(dialog, name);
  }
  static QPushButton* Button(QWidget* dialog, const char* name) {
    return test::Named<QPushButton>(dialog, name);
  }
  // The Modem Settings dialog's fields, in the order of its keys.
  static QList<QLineEdit*> ModemFields(QWidget* dialog) {
    QList<QLineEdit*> fields;
    for (const char* name :
         {"initEdit", "dialPrefixEdit", "connectEdit", "disconnectEdit", "okResponseEdit",
          "errorResponseEdit", "noCarrierEdit", "busyEdit", "noDialToneEdit"}) {
      fields << test::Named<QLineEdit>(dialog, name);
    }
    return fields;
  }

  // A settings file with lines of its own, which a failed write must leave byte for byte.
  std::string WriteSettings() {
    // CRLF endings and a comment line give the file content that a rewrite would change. The bytes
    // returned are those read back from disk, so they can be compared exactly after a failed save.
    return test::ReadBytes(dir_->Write("p.INI", "; kept\r\n[Modem]\r\nInit=ATZ\r\n"));
  }

 private slots:
  void init() {
    dir_ = std::make_unique<test::TempDir>();
    settings_ = std::make_unique<SettingsFile>(dir_->File("p.INI"));
    messages_ = std::make_unique<test::ScriptedMessages>();
  }

  // A default-constructed record, with no [Ports] section, shows four ports. Port, baud, data
  // bits, parity and stop bits are all preselected.
  void DefaultsShowAndSaveAsTheStandardText() {
    SerialSettings record;
    SettingsDlg dialog(nullptr, record, *settings_, *messages_);
    QCOMPARE(dialog.windowTitle(), QString("Terminal Communication Settings"));
    QCOMPARE(List(&dialog, "portList")->currentText(), QString("COM1"));
    QCOMPARE(List(&dialog, "portList")->count(), 4);
    QCOMPARE(dialog.findChild<QLabel*>("portDevice")->text(), QString("/dev/ttyS0"));
    QCOMPARE(List(&dialog, "baudList")->currentText(), QString("2400"));
    QCOMPARE(List(&dialog, "baudList")->count(), 13);
    QCOMPARE(List(&dialog, "dataBitsList")->currentText(), QString("7"));
    QCOMPARE(List(&dialog, "parityList")->currentText(), QString("Even"));
    QCOMPARE(List(&dialog, "stopBitsList")->currentText(), QString("1"));
    QVERIFY(Box(&dialog, "xonXoffBox")->isChecked() && Box(&dialog, "autowrapBox")->isChecked());
    for (const char* name : {"dtrDsrBox", "rtsCtsBox", "newLineBox", "localEchoBox"}) {
      QVERIFY(!Box(&dialog, name)->isChecked());
    }
    // OK stores the whole record as one comma-separated line under kTerminalSerial. The expected
    // line is compared whole, so any change in field order or encoding fails here.
    Button(&dialog, "okButton")->click();
    QCOMPARE(settings_->ReadSetting(settings::kTerminalSerial),
             std::string("1,0,0,0,1,7,4,2,0,-236"));
  }

  void ListsStoreTheirCodesAndCancelChangesNothing() {
    SerialSettings record;
    {
      SettingsDlg dialog(nullptr, record, *settings_, *messages_);
      List(&dialog, "parityList")->setCurrentText("Odd");
      List(&dialog, "baudList")->setCurrentText("14.4k");
      List(&dialog, "stopBitsList")->setCurrentText("2");
      List(&dialog, "dataBitsList")->setCurrentText("8");
      Box(&dialog, "localEchoBox")->setChecked(true);
      Box(&dialog, "rtsCtsBox")->setChecked(true);
      // accept() is called directly, without the button. The stored line below shows this saves
      // just as OK does.
      dialog.accept();
    }
    // The dialog writes into the record it was given, as well as to the file.
    QCOMPARE(int(record.parity), int(kParityOdd));
    QCOMPARE(settings_->ReadSetting(settings::kTerminalSerial),
             std::string("1,0,1,0,1,8,6,1,2,-233"));
    {
      SettingsDlg dialog(nullptr, record, *settings_, *messages_);
      List(&dialog, "parityList")->setCurrentText("Even");
      Box(&dialog, "localEchoBox")->setChecked(false);
      // Cancel after edits must leave both the record and the file as the first dialog stored
      // them.
      Button(&dialog, "cancelButton")->click();
    }
    QCOMPARE(int(record.parity), int(kParityOdd));
    QCOMPARE(settings_->ReadSetting(settings::kTerminalSerial),
             std::string("1,0,1,0,1,8,6,1,2,-233"));
  }

  void UnlistedValuesKeepTheirOldValueAndMappedPortsShow() {
    // Mapping COM6 raises the port count to 6. The tooltip of list index 1 shows COM2's target and
    // index 5 shows COM6's.
    std::ofstream(settings_->path()) << "[Ports]\nCOM2=tcp:127.0.0.1:9\nCOM6=/dev/pts/7\n";
    QCOMPARE(PortCount(*settings_), 6);
    // Port 9 and baud 1234 match no list entry, so both lists show no selection (-1). Accepting
    // must then keep these values rather than store a list entry.
    SerialSettings record = ParseSerialSettings("9,0,0,0,1,7,4,2,0,1234");
    SettingsDlg dialog(nullptr, record, *settings_, *messages_);
    QCOMPARE(List(&dialog, "portList")->currentIndex(), -1);
    QCOMPARE(List(&dialog, "baudList")->currentIndex(), -1);
    QCOMPARE(List(&dialog, "portList")->itemData(1, Qt::ToolTipRole).toString(),
             QString("tcp:127.0.0.1:9"));
    QCOMPARE(List(&dialog, "portList")->itemData(5, Qt::ToolTipRole).toString(),
             QString("/dev/pts/7"));
    dialog.accept();
    QCOMPARE(int(record.port), 9);
    QCOMPARE(int(record.baud), 1234);
  }

  void ModemStringsAreStoredAsTypedAndHangUpIsLeftAlone() {
    // The dialog has no field for HangUp, so saving all its fields must leave this key as it is.
    std::ofstream(settings_->path()) << "[Modem]\nHangUp=ATH0\n";
    {
      ModemDlg dialog(nullptr, *settings_, *messages_);
      for (QLineEdit* field : ModemFields(&dialog)) QVERIFY(field->text().isEmpty());
      // Caret and tilde sequences are stored exactly as typed; the dialog does not translate them.
      test::Named<QLineEdit>(&dialog, "initEdit")->setText("ATZ^M");
      test::Named<QLineEdit>(&dialog, "disconnectEdit")->setText("+++~~ATH");
      Button(&dialog, "okButton")->click();
    }
    QCOMPARE(settings_->ReadSetting(settings::kModemInit), std::string("ATZ^M"));
    QCOMPARE(settings_->ReadSetting(settings::kModemDisconnect), std::string("+++~~ATH"));
    // Every key is written, empty ones too.
    QCOMPARE(settings_->ReadSetting("Modem", "NoDialTone", "missing", 255), std::string(""));
    QCOMPARE(settings_->ReadSetting("Modem", "Ok", "missing", 255), std::string(""));
    QCOMPARE(settings_->ReadSetting(settings::kModemHangUp), std::string("ATH0"));
    {
      ModemDlg dialog(nullptr, *settings_, *messages_);
      QCOMPARE(test::Named<QLineEdit>(&dialog, "initEdit")->text(), QString("ATZ^M"));
      test::Named<QLineEdit>(&dialog, "initEdit")->setText("changed");
      Button(&dialog, "cancelButton")->click();
    }
    QCOMPARE(settings_->ReadSetting(settings::kModemInit), std::string("ATZ^M"));
  }

  // Settings that cannot be stored are reported in the dialog: it stays open
  // with what was chosen, the program's record keeps its old value, and the
  // file is as it was. Once the file can be written, the same OK stores them.
  void CommunicationsThatCannotBeStoredKeepTheDialogOpen_data() { test::AddSettingsFaultRows(); }
  void CommunicationsThatCannotBeStoredKeepTheDialogOpen() {
    QFETCH(int, fault);
    const std::string before = WriteSettings();
    SerialSettings record;
    const SerialSettings old_record = record;
    SettingsDlg dialog(nullptr, record, *settings_, *messages_);
    // Shown, so that isVisible() can tell whether the failed OK closed the dialog.
    dialog.show();
    List(&dialog, "baudList")->setCurrentText("9600");
    // The fault is installed after the dialog has read the file, so it only affects the OK write.
    test::SettingsFaults faults(fault, settings_->path());
    Button(&dialog, "okButton")->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(List(&dialog, "baudList")->currentText(), QString("9600"));
    // A failed save must not change the caller's record; it is compared with the copy taken before
    // the dialog opened.
    QVERIFY(record == old_record);
    QCOMPARE(test::ReadBytes(settings_->path()), before);
    // CheckFailureShown returns an empty string when the message shown names the file and reason;
    // otherwise it returns a description, used as the failure text.
    const std::string problem =
        test::CheckFailureShown(messages_->shown(), settings_->path(), faults.reason());
    QVERIFY2(problem.empty(), problem.c_str());

    // The same open dialog with the same choice is retried, so the second OK must succeed without
    // the choice being made again.
    faults.Lift();
    Button(&dialog, "okButton")->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(record.baud, kBaud9600);
    QCOMPARE(settings_->ReadSetting(settings::kTerminalSerial),
             std::string("1,0,0,0,1,7,4,2,0,-234"));
  }

  // Nine strings are nine writes: after the first failure none of the others
  // is tried (with a full disk they would succeed and change the file).
  void ModemStringsThatCannotBeStoredKeepTheDialogOpen_data() { test::AddSettingsFaultRows(); }
  void ModemStringsThatCannotBeStoredKeepTheDialogOpen() {
    QFETCH(int, fault);
    const std::string before = WriteSettings();
    ModemDlg dialog(nullptr, *settings_, *messages_);
    dialog.show();
    const QList<QLineEdit*> fields = ModemFields(&dialog);
    // Each field gets its own value, AT0 to AT8, so the retry can show that every value went to
    // its own key.
    for (int i = 0; i < fields.size(); ++i) fields[i]->setText(QString("AT%1").arg(i));
    test::SettingsFaults faults(fault, settings_->path());
    Button(&dialog, "okButton")->click();
    QVERIFY(dialog.isVisible());
    for (int i = 0; i < fields.size(); ++i) QCOMPARE(fields[i]->text(), QString("AT%1").arg(i));
    // Unchanged bytes show that none of the nine keys was written before the failure stopped the
    // save.
    QCOMPARE(test::ReadBytes(settings_->path()), before);
    const std::string problem =
        test::CheckFailureShown(messages_->shown(), settings_->path(), faults.reason());
    QVERIFY2(problem.empty(), problem.c_str());

    faults.Lift();
    Button(&dialog, "okButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(settings_->ReadSetting(settings::kModemInit), std::string("AT0"));
    QCOMPARE(settings_->ReadSetting(settings::kModemNoDialTone), std::string("AT8"));
  }

  // The choosers are no dialogs of settings: a folder or editor that cannot
  // be remembered is told once, and a chosen script is still used. Only the
  // Script Editor command, whose whole work is storing the editor, fails.
  void ChoosersTellASettingThatCannotBeStored_data() {
    // Two rows per fault row: one for choosing the editor and one for loading a script.
    QTest::addColumn<ScriptChoice>("choice");
    QTest::addColumn<int>("fault");
    for (const auto& [name, fault] : test::kSettingsFaultRows) {
      QTest::addRow("editor, %s", name) << ScriptChoice::kChooseEditor << int(fault);
      QTest::addRow("load, %s", name) << ScriptChoice::kLoad << int(fault);
    }
  }
  void ChoosersTellASettingThatCannotBeStored() {
    QFETCH(ScriptChoice, choice);
    QFETCH(int, fault);
    const bool load = choice == ScriptChoice::kLoad;
    const std::string before = WriteSettings();
    // A real file is written into the temp folder so the file dialog can select an existing path.
    const QString chosen =
        QString::fromStdString(dir_->Write(load ? "run.scr" : "editor", "ECHO x\n"));
    // Installed before the chooser runs, so remembering the folder or editor fails.
    test::SettingsFaults faults(fault, settings_->path());
    // Runs on the next modal widget, which must be the file dialog. accept is called through
    // invokeMethod because it is a slot.
    test::WhenModal([chosen](QWidget* modal) {
      auto* files = qobject_cast<QFileDialog*>(modal);
      QVERIFY(files != nullptr);
      files->selectFile(chosen);
      QMetaObject::invokeMethod(files, "accept");
    });
    std::string buffer;
    std::string loaded;
    // The chosen path is copied into buffer. The lambda plays the loader: it records the path it
    // got and reports success.
    const bool done = ChooseScriptFile(nullptr, choice, *settings_, *messages_, &buffer,
                                       [&loaded](const std::string& path) {
                                         loaded = path;
                                         return true;
                                       });
    // Under a storage fault only loading still counts as done. Choosing the editor returns false
    // because storing it was its whole purpose.
    QCOMPARE(done, load);
    QCOMPARE(QString::fromStdString(buffer), chosen);
    // The loader is called only for kLoad; for the editor it must not be called at all.
    QCOMPARE(QString::fromStdString(loaded), load ? chosen : QString());
    QCOMPARE(test::ReadBytes(settings_->path()), before);
    const std::string problem =
        test::CheckFailureShown(messages_->shown(), settings_->path(), faults.reason());
    QVERIFY2(problem.empty(), problem.c_str());
  }
};

// QTEST_MAIN creates the application and runs each private slot as a test. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CommDialogsTest)
#include "comm_dialogs_test.moc"
