// The Communication Settings and Modem Settings dialogs offscreen.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <fstream>

#include "core/config/settings_keys.h"
#include "gui/app/controls.h"
#include "gui/config/comm_group.h"
#include "gui/config/modem_dlg.h"
#include "gui/config/settings_dlg.h"
#include "gui/platform/port_map.h"
#include "pellanor_test/temp_dir.h"

using namespace pellanor;
using namespace pellanor::gui;

class CommDialogsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<SettingsFile> settings_;

  static QComboBox* List(QWidget* dialog, int id) { return FindControl<QComboBox>(dialog, id); }
  static QCheckBox* Box(QWidget* dialog, int id) { return FindControl<QCheckBox>(dialog, id); }

 private slots:
  void init() {
    dir_ = std::make_unique<test::TempDir>();
    settings_ = std::make_unique<SettingsFile>(dir_->File("p.INI"));
  }

  void DefaultsShowAndSaveAsTheStandardText() {
    SerialSettings record;
    SettingsDlg dialog(nullptr, record, *settings_);
    QCOMPARE(dialog.windowTitle(), QString("Terminal Communication Settings"));
    QCOMPARE(List(&dialog, kCommPort)->currentText(), QString("COM1"));
    QCOMPARE(List(&dialog, kCommPort)->count(), 4);
    QCOMPARE(dialog.findChild<QLabel*>("portDevice")->text(), QString("/dev/ttyS0"));
    QCOMPARE(List(&dialog, kCommBaud)->currentText(), QString("2400"));
    QCOMPARE(List(&dialog, kCommBaud)->count(), 13);
    QCOMPARE(List(&dialog, kCommDataBits)->currentText(), QString("7"));
    QCOMPARE(List(&dialog, kCommParity)->currentText(), QString("Even"));
    QCOMPARE(List(&dialog, kCommStopBits)->currentText(), QString("1"));
    QVERIFY(Box(&dialog, kCommXonXoff)->isChecked() && Box(&dialog, kCommAutowrap)->isChecked());
    for (int id : {kCommDtrDsr, kCommRtsCts, kCommNewLine, kCommLocalEcho}) {
      QVERIFY(!Box(&dialog, id)->isChecked());
    }
    FindControl<QPushButton>(&dialog, 1)->click();
    QCOMPARE(settings_->ReadSetting(settings::kTerminalSerial), std::string("1,0,0,0,1,7,4,2,0,-236"));
  }

  void ListsStoreTheirCodesAndCancelChangesNothing() {
    SerialSettings record;
    {
      SettingsDlg dialog(nullptr, record, *settings_);
      List(&dialog, kCommParity)->setCurrentText("Odd");
      List(&dialog, kCommBaud)->setCurrentText("14.4k");
      List(&dialog, kCommStopBits)->setCurrentText("2");
      List(&dialog, kCommDataBits)->setCurrentText("8");
      Box(&dialog, kCommLocalEcho)->setChecked(true);
      Box(&dialog, kCommRtsCts)->setChecked(true);
      dialog.accept();
    }
    QCOMPARE(int(record.parity), int(kParityOdd));
    QCOMPARE(settings_->ReadSetting(settings::kTerminalSerial), std::string("1,0,1,0,1,8,6,1,2,-233"));
    {
      SettingsDlg dialog(nullptr, record, *settings_);
      List(&dialog, kCommParity)->setCurrentText("Even");
      Box(&dialog, kCommLocalEcho)->setChecked(false);
      FindControl<QPushButton>(&dialog, 2)->click();
    }
    QCOMPARE(int(record.parity), int(kParityOdd));
    QCOMPARE(settings_->ReadSetting(settings::kTerminalSerial), std::string("1,0,1,0,1,8,6,1,2,-233"));
  }

  void UnlistedValuesKeepTheirOldValueAndMappedPortsShow() {
    std::ofstream(settings_->path()) << "[Ports]\nCOM2=tcp:127.0.0.1:9\nCOM6=/dev/pts/7\n";
    QCOMPARE(PortCount(*settings_), 6);
    SerialSettings record = ParseSerialSettings("9,0,0,0,1,7,4,2,0,1234");
    SettingsDlg dialog(nullptr, record, *settings_);
    QCOMPARE(List(&dialog, kCommPort)->currentIndex(), -1);
    QCOMPARE(List(&dialog, kCommBaud)->currentIndex(), -1);
    QCOMPARE(List(&dialog, kCommPort)->itemData(1, Qt::ToolTipRole).toString(),
             QString("tcp:127.0.0.1:9"));
    QCOMPARE(List(&dialog, kCommPort)->itemData(5, Qt::ToolTipRole).toString(), QString("/dev/pts/7"));
    dialog.accept();
    QCOMPARE(int(record.port), 9);
    QCOMPARE(int(record.baud), 1234);
  }

  void ModemStringsAreStoredAsTypedAndHangUpIsLeftAlone() {
    std::ofstream(settings_->path()) << "[Modem]\nHangUp=ATH0\n";
    {
      ModemDlg dialog(nullptr, *settings_);
      for (int id = 851; id <= 859; ++id) QVERIFY(FindControl<QLineEdit>(&dialog, id)->text().isEmpty());
      FindControl<QLineEdit>(&dialog, 851)->setText("ATZ^M");
      FindControl<QLineEdit>(&dialog, 854)->setText("+++~~ATH");
      FindControl<QPushButton>(&dialog, 1)->click();
    }
    QCOMPARE(settings_->ReadSetting(settings::kModemInit), std::string("ATZ^M"));
    QCOMPARE(settings_->ReadSetting(settings::kModemDisconnect), std::string("+++~~ATH"));
    // Every key is written, empty ones too.
    QCOMPARE(settings_->ReadSetting("Modem", "NoDialTone", "missing", 255), std::string(""));
    QCOMPARE(settings_->ReadSetting("Modem", "Ok", "missing", 255), std::string(""));
    QCOMPARE(settings_->ReadSetting(settings::kModemHangUp), std::string("ATH0"));
    {
      ModemDlg dialog(nullptr, *settings_);
      QCOMPARE(FindControl<QLineEdit>(&dialog, 851)->text(), QString("ATZ^M"));
      FindControl<QLineEdit>(&dialog, 851)->setText("changed");
      FindControl<QPushButton>(&dialog, 2)->click();
    }
    QCOMPARE(settings_->ReadSetting(settings::kModemInit), std::string("ATZ^M"));
  }
};

QTEST_MAIN(CommDialogsTest)
#include "comm_dialogs_test.moc"
