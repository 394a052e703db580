// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The Ports dialog offscreen, driven through its named fields and buttons,
// with the messages answered from a script.
#include "gui/config/ports_dlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QTcpServer>
#include <QtTest>
#include <map>

#include "core/config/settings_file.h"
#include "pellanor_test/modal.h"
#include "pellanor_test/named.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/settings_faults.h"
#include "pellanor_test/temp_dir.h"

using namespace pellanor;
using namespace pellanor::gui;

class PortsDlgTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<SettingsFile> settings_;
  std::unique_ptr<test::ScriptedMessages> messages_;

  // Builds the object name from the port number, for example 3 gives "com3Device". The QByteArray
  // is held in a local so that constData() stays valid for the lookup.
  static QComboBox* Device(QWidget* dialog, int number) {
    const QByteArray name = QString("com%1Device").arg(number).toLatin1();
    return test::Named<QComboBox>(dialog, name.constData());
  }
  static QPushButton* Button(QWidget* dialog, const char* name) {
    return test::Named<QPushButton>(dialog, name);
  }
  // Types into the combo box's line edit, which exists only while the box is editable. The listing
  // test checks that every port box is editable.
  static void Enter(QWidget* dialog, int number, const QString& text) {
    test::TypeInto(Device(dialog, number)->lineEdit(), text);
  }
  // Writes the bytes to p.INI and returns what reads back from disk. Tests keep the result as
  // "before" so they can later prove the file is unchanged byte for byte.
  std::string WriteSettings(const std::string& bytes) {
    return test::ReadBytes(dir_->Write("p.INI", bytes));
  }

 private slots:
  // Qt Test runs init before each test function, so each test gets a new temporary directory, a
  // SettingsFile over p.INI in it, and a ScriptedMessages with no answers and nothing shown.
  void init() {
    dir_ = std::make_unique<test::TempDir>();
    settings_ = std::make_unique<SettingsFile>(dir_->File("p.INI"));
    messages_ = std::make_unique<test::ScriptedMessages>();
  }

  void ListsEveryMappedPortWithItsDeviceOrTheDefaultInGrey() {
    // COM2's value is padded with spaces, which the dialog shows trimmed. COM6 is the highest port
    // mapped here, and six boxes are listed.
    WriteSettings("[Ports]\nCOM2=  tcp:127.0.0.1:9 \nCOM6=/dev/pts/7\n");
    PortsDlg dialog(nullptr, *settings_, *messages_);
    QCOMPARE(dialog.windowTitle(), QString("Ports"));
    // Entry n - 1 is the expected text for COMn, and an empty entry means no setting. Each port's
    // placeholder is its default device, which is one below the port number: COM6 shows
    // /dev/ttyS5.
    const QString shown[] = {"", "tcp:127.0.0.1:9", "", "", "", "/dev/pts/7"};
    for (int n = 1; n <= 6; ++n) {
      QComboBox* device = Device(&dialog, n);
      QVERIFY(device->isEditable());
      QCOMPARE(device->currentText(), shown[n - 1]);
      QCOMPARE(device->lineEdit()->placeholderText(), QString("/dev/ttyS%1").arg(n - 1));
      // What the setting holds is offered beside the system's serial ports.
      if (!shown[n - 1].isEmpty()) QVERIFY(device->findData(shown[n - 1]) >= 0);
    }
    // There is no seventh box until More Ports is pressed, which adds COM7 with /dev/ttyS6 as its
    // default.
    QVERIFY(dialog.findChild<QComboBox*>("com7Device") == nullptr);
    Button(&dialog, "morePortsButton")->click();
    QCOMPARE(Device(&dialog, 7)->lineEdit()->placeholderText(), QString("/dev/ttyS6"));
  }

  void EveryControlHasAnAccessKeyOfItsOwn() {
    PortsDlg dialog(nullptr, *settings_, *messages_);
    // Maps each access key, lowercased, to the text that claimed it first. A failed emplace means
    // the key is taken, and keys[key] then reads the earlier owner for the message.
    std::map<QChar, QString> keys;
    auto take = [&keys](const QString& text) {
      // The key is the character after the first '&', lowercased, so "&Test" and "&test" would
      // clash.
      const qsizetype amp = text.indexOf('&');
      QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text + " has no access key"));
      const QChar key = text.at(amp + 1).toLower();
      QVERIFY2(keys.emplace(key, text).second,
               qPrintable(text + " shares its key with " + keys[key]));
    };
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) take(button->text());
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
      // Labels without a buddy have no focus target for their key, so they are left out of the
      // count.
      if (label->buddy() != nullptr) take(label->text());
    }
    QCOMPARE(keys.size(), size_t{4 + 4});  // four ports, More Ports, Test, OK, Cancel
  }

  // Only what changed is written, trimmed; an emptied port is written empty
  // (its default); a port left as it was keeps its line byte for byte.
  void OkWritesTheChangedPortsAndCancelNothing_data() {
    // Both rows make the same edits and differ only in the button pressed.
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
  }
  void OkWritesTheChangedPortsAndCancelNothing() {
    QFETCH(bool, ok);
    // The CRLF endings, the comment line and COM3's padded value must all survive OK untouched,
    // because COM3 is never edited.
    const std::string before =
        WriteSettings("; kept\r\n[Ports]\r\nCOM1=/dev/ttyUSB9\r\nCOM3=  /dev/pts/3 \r\n");
    PortsDlg dialog(nullptr, *settings_, *messages_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Emptying COM1 rewrites its line in place as "COM1=". COM2 and COM4 have no lines yet, so
    // they are appended after COM3, COM2 first.
    Enter(&dialog, 1, "");
    // The surrounding spaces and the tab are trimmed from the stored value.
    Enter(&dialog, 2, "  telnet:modems.example:23\t");
    Enter(&dialog, 4, "/dev/ttyUSB0");
    Button(&dialog, ok ? "okButton" : "cancelButton")->click();
    QCOMPARE(dialog.result(), int(ok ? QDialog::Accepted : QDialog::Rejected));
    QVERIFY(messages_->shown().empty());
    QCOMPARE(test::ReadBytes(settings_->path()),
             ok ? std::string("; kept\r\n[Ports]\r\nCOM1=\r\nCOM3=  /dev/pts/3 \r\n"
                              "COM2=telnet:modems.example:23\r\nCOM4=/dev/ttyUSB0\r\n")
                : before);
  }

  void BadAddressIsRefusedNamingItsPortAndNothingIsWritten_data() {
    QTest::addColumn<QString>("address");
    // Each row lacks a host or a port, or has a port outside 1 to 65535.
    QTest::newRow("no port") << "tcp:modems.example";
    QTest::newRow("no host") << "telnet::23";
    QTest::newRow("port 0") << "tcp:modems.example:0";
    QTest::newRow("port too high") << "tcp:modems.example:65536";
  }
  void BadAddressIsRefusedNamingItsPortAndNothingIsWritten() {
    QFETCH(QString, address);
    const std::string before = WriteSettings("[Ports]\nCOM1=/dev/ttyUSB9\n");
    PortsDlg dialog(nullptr, *settings_, *messages_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // A single bad port refuses the whole OK, so COM1's valid change is not stored either.
    Enter(&dialog, 1, "/dev/ttyUSB0");  // good, but not written either
    Enter(&dialog, 3, address);
    // COM2 is entered last, yet after the refusal the Test button names COM3. The refused port
    // becomes both the focus and the Test target.
    Enter(&dialog, 2, "tcp:h:1");
    Button(&dialog, "okButton")->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(test::ReadBytes(settings_->path()), before);
    QCOMPARE(messages_->shown().size(), size_t{1});
    const test::ShownMessage& shown = messages_->shown().front();
    QCOMPARE(shown.box, kErrorBox);
    // The message begins with the port name and the address exactly as typed, in quotes.
    QVERIFY2(shown.text.starts_with("COM3: \"" + address.toStdString() + "\""), shown.text.c_str());
    // The refused port is where the user goes on typing.
    QCOMPARE(QApplication::focusWidget(), Device(&dialog, 3));
    QCOMPARE(Button(&dialog, "testButton")->text(), QString("&Test COM3"));
  }

  // The writes stop at the first that fails; what was not written is written
  // by the next OK.
  void PortsThatCannotBeStoredKeepTheDialogOpen_data() { test::AddSettingsFaultRows(); }
  void PortsThatCannotBeStoredKeepTheDialogOpen() {
    QFETCH(int, fault);
    const std::string before = WriteSettings("; kept\n[Ports]\nCOM1=/dev/ttyUSB9\n");
    PortsDlg dialog(nullptr, *settings_, *messages_);
    dialog.show();
    Enter(&dialog, 1, "/dev/ttyUSB0");
    Enter(&dialog, 2, "tcp:127.0.0.1:2323");
    // From here until Lift, writing to the settings path fails in the way this row's fault
    // selects.
    test::SettingsFaults faults(fault, settings_->path());
    Button(&dialog, "okButton")->click();
    QVERIFY(dialog.isVisible());
    // Not even COM1 is stored, so a failure leaves no partial write on disk.
    QCOMPARE(test::ReadBytes(settings_->path()), before);
    // Returns an empty string when the shown messages report this path and reason, and otherwise a
    // description that becomes the failure text.
    const std::string problem =
        test::CheckFailureShown(messages_->shown(), settings_->path(), faults.reason());
    QVERIFY2(problem.empty(), problem.c_str());

    faults.Lift();
    // The second OK stores both edits, which are still in the fields from before the failure.
    Button(&dialog, "okButton")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(test::ReadBytes(settings_->path()),
             std::string("; kept\n[Ports]\nCOM1=/dev/ttyUSB0\nCOM2=tcp:127.0.0.1:2323\n"));
  }

  // Test opens the port whose device was entered last, as the terminal
  // would, with what is typed (not yet stored), and closes it again.
  void TestOpensTheEnteredPortAndTellsTheOutcome() {
    const std::string before = WriteSettings("[Ports]\nCOM2=/dev/ttyUSB9\n");
    // Listens on localhost at a port the system chooses. The address is built from serverPort().
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString address = QString("tcp:127.0.0.1:%1").arg(server.serverPort());
    PortsDlg dialog(nullptr, *settings_, *messages_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    Enter(&dialog, 2, address);
    QCOMPARE(Button(&dialog, "testButton")->text(), QString("&Test COM2"));
    Button(&dialog, "testButton")->click();
    // A connection reaching the server shows that Test opened the typed, unsaved address. The wait
    // lasts up to 1000 ms.
    QVERIFY(server.waitForNewConnection(1000));

    // With the server closed, the second Test on COM2 fails with the connection refused.
    server.close();
    Button(&dialog, "testButton")->click();
    // A telnet address without a port makes COM3 the target, and it is refused as not an address
    // before anything is opened.
    Enter(&dialog, 3, "telnet:127.0.0.1");
    Button(&dialog, "testButton")->click();

    const std::vector<test::ShownMessage>& shown = messages_->shown();
    QCOMPARE(shown.size(), size_t{3});
    QCOMPARE(shown[0].box, kInformationBox);
    QCOMPARE(shown[0].text, "COM2 (" + address.toStdString() + ") opened, and is closed again.");
    QCOMPARE(shown[1].box, kErrorBox);
    QVERIFY2(shown[1].text.starts_with("COM2 (" + address.toStdString() + "): Unable to open") &&
                 shown[1].text.find("refused") != std::string::npos,
             shown[1].text.c_str());
    QCOMPARE(shown[2].box, kErrorBox);
    QVERIFY2(shown[2].text.starts_with("COM3: \"telnet:127.0.0.1\" is not an address"),
             shown[2].text.c_str());
    // No Test, whether it succeeds or fails, writes the settings.
    QCOMPARE(test::ReadBytes(settings_->path()), before);
  }

  void EmptyPortIsTestedAsItsDefaultDevice() {
    PortsDlg dialog(nullptr, *settings_, *messages_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Spaces alone count as empty, so COM4 is tried as its default, /dev/ttyS3.
    Enter(&dialog, 4, "  ");
    Button(&dialog, "testButton")->click();
    QCOMPARE(messages_->shown().size(), size_t{1});
    // Whether there is such a device here or not, it is the one tried.
    QVERIFY2(messages_->shown()[0].text.starts_with("COM4 (/dev/ttyS3)"),
             messages_->shown()[0].text.c_str());
  }

  // A listed serial port is shown with its description but stored as its device.
  void ChosenSerialPortIsStoredAsItsDevice() {
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    if (ports.isEmpty()) QSKIP("the system lists no serial ports");
    PortsDlg dialog(nullptr, *settings_, *messages_);
    QComboBox* device = Device(&dialog, 1);
    // Each item's data is the device path, while its text may be a description. Choosing the item
    // puts the device path in the edit.
    const int index = device->findData(ports.front().systemLocation());
    QVERIFY(index >= 0);
    device->setCurrentIndex(index);
    QCOMPARE(device->currentText(), ports.front().systemLocation());
    // The dialog is never shown here. The "none" default would come back only if OK stored nothing
    // for COM1.
    Button(&dialog, "okButton")->click();
    QCOMPARE(settings_->ReadSetting("Ports", "COM1", "none", 255),
             ports.front().systemLocation().toStdString());
  }
};

QTEST_MAIN(PortsDlgTest)
#include "ports_dlg_test.moc"
