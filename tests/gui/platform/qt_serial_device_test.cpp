// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The mapped device on a TCP port of this process: "tcp:" passes every byte
// as it is, "telnet:" greets the server, takes the negotiation out of what
// it reads (answering it), hands out no more than asked and doubles 0xFF in
// what it writes.
#include "gui/platform/qt_serial_device.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QLockFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/comm/uucp_lock.h"
#include "core/config/settings_file.h"
#include "pellanor_test/temp_dir.h"

using namespace pellanor;
using namespace pellanor::gui;

namespace {

QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (const int v : values) bytes += static_cast<char>(v);
  return bytes;
}

constexpr int kIac = 255, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kNop = 241, kSe = 240;
constexpr int kBinary = 0, kSga = 3, kTtype = 24;

}  // namespace

class QtSerialDeviceTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<SettingsFile> settings_;

  void Map(const std::string& address) {
    std::ofstream(settings_->path()) << "[Ports]\nCOM1=" << address << "\n";
  }

 private slots:
  void init() {
    dir_ = std::make_unique<test::TempDir>();
    settings_ = std::make_unique<SettingsFile>(dir_->File("p.INI"));
  }

  void BytesBothWays_data() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QByteArray>("greeting");  // what the server gets on connecting
    QTest::addColumn<QByteArray>("sent");      // what the server sends
    QTest::addColumn<QByteArray>("read");      // what the program reads of it
    QTest::addColumn<QByteArray>("answered");  // what the server gets back, then 0xFF and 'x'

    // A request to refuse, data with a doubled 0xFF, a two-byte command, a
    // subnegotiation and the confirmation of our own wish for binary.
    const QByteArray sent = Bytes({kIac, kDo, kTtype}) + "AB" + Bytes({kIac, kIac}) + "C" +
                            Bytes({kIac, kNop, kIac, kSb, kTtype, 1, kIac, kSe}) + "DEFGH" +
                            Bytes({kIac, kWill, kBinary});
    QTest::newRow("telnet") << "telnet"
                            << Bytes({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSga,
                                      kIac, kDo, kSga})
                            << sent
                            << QByteArray(
                                   "AB\xFF"
                                   "CDEFGH")
                            << Bytes({kIac, kWont, kTtype, kIac, kIac}) + "x";
    QTest::newRow("tcp") << "tcp" << QByteArray() << sent << sent << Bytes({kIac}) + "x";
  }

  void BytesBothWays() {
    QFETCH(QString, scheme);
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, answered);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    Map(scheme.toStdString() + ":127.0.0.1:" + std::to_string(server.serverPort()));
    MappedSerialDevice device(*settings_);
    QVERIFY(device.Open(1, kPortQueueSize, kPortQueueSize).ok());
    QVERIFY(server.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    if (!greeting.isEmpty()) QTRY_COMPARE(peer->bytesAvailable(), qint64(greeting.size()));
    QCOMPARE(peer->readAll(), greeting);

    peer->write(sent);
    QVERIFY(peer->waitForBytesWritten(5000));
    QTRY_COMPARE(device.ReadErrorFlags().receive_waiting, int(sent.size()));
    QByteArray got;
    char buffer[8];
    for (int n; (n = device.Read(buffer, 3)) > 0;) {
      QVERIFY2(n <= 3, "a read gives no more than asked");
      got.append(buffer, n);
      // What a read decoded beyond the bytes asked for still counts as waiting.
      QCOMPARE(device.ReadErrorFlags().receive_waiting, int(read.size() - got.size()));
    }
    QCOMPARE(got, read);

    QVERIFY(device.WriteByte(0xFF));
    QVERIFY(device.WriteByte('x'));
    QTRY_COMPARE(peer->bytesAvailable(), qint64(answered.size()));
    QCOMPARE(peer->readAll(), answered);
    device.Close();
  }

  void TelnetOpenFailureNamesTheAddress() {
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const std::string address = "telnet:127.0.0.1:" + std::to_string(closed.serverPort());
    closed.close();
    Map(address);
    MappedSerialDevice device(*settings_);
    const OpenResult result = device.Open(1, kPortQueueSize, kPortQueueSize);
    QCOMPARE(result.code, int(kOpenUnavailable));
    QVERIFY2(result.detail.rfind(address + ": ", 0) == 0, result.detail.c_str());
    QVERIFY(result.detail.size() > address.size() + 2);  // the system's reason follows
  }

  // The window's line and the command-line tool's share one lock: each
  // side's lock keeps the other off the line. The window's library reads
  // ours as a running program's, and leaves it even when it is older than
  // the age at which that library takes a lock for one left over.
  void LineLocksAreSharedWithTheCommandLineTool() {
    const int pty = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(pty >= 0 && ::grantpt(pty) == 0 && ::unlockpt(pty) == 0);
    const std::string line = ::ptsname(pty);
    Result<UucpLock> ours = UucpLock::Take(line, SystemLockFolders());
    QVERIFY2(ours.ok(), ours.status().text().c_str());
    if (ours->path().empty()) QSKIP("no lock folder can be written in here");
    const timespec long_ago[2] = {{std::time(nullptr) - 600, 0}, {std::time(nullptr) - 600, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, ours->path().c_str(), long_ago, 0), 0);

    QtSerialDevice window(line);
    QCOMPARE(window.Open(1, kPortQueueSize, kPortQueueSize).code, int(kOpenInUse));
    QLockFile as_the_library_sees_it(QString::fromStdString(ours->path()));
    QVERIFY(!as_the_library_sees_it.tryLock());
    qint64 pid = 0;
    QString host, program;
    QVERIFY(as_the_library_sees_it.getLockInfo(&pid, &host, &program));
    QCOMPARE(pid, qint64(::getpid()));
    QCOMPARE(program, QCoreApplication::applicationFilePath().section('/', -1));
    ours->Release();

    QVERIFY(window.Open(1, kPortQueueSize, kPortQueueSize).ok());
    Result<UucpLock> refused = UucpLock::Take(line, SystemLockFolders());
    QVERIFY(!refused.ok());
    const std::string holder = "process " + std::to_string(::getpid()) + " holds its lock ";
    QVERIFY2(refused.status().text().starts_with(holder), refused.status().text().c_str());
    window.Close();
    QVERIFY(UucpLock::Take(line, SystemLockFolders()).ok());
    ::close(pty);
  }
};

QTEST_MAIN(QtSerialDeviceTest)
#include "qt_serial_device_test.moc"
