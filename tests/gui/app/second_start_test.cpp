// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Two starts of the real program: the second brings the first forward and
// leaves with code 0, without touching the settings file.
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "core/util/program_paths.h"
#include "gui/platform/single_instance.h"

// Starts the program twice as real processes against one temporary home and checks that the second
// ends with code 0 while the first keeps running and the home stays as it was.
class SecondStartTest : public QObject {
  Q_OBJECT

 private slots:
  void SecondStartExitsWithoutTouchingSettings() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const auto paths = pellanor::DeriveProgramPaths(PELLANOR_EXE, home.path().toStdString());
    const QString settings = QString::fromStdString(paths.settings_file);
    {
      // A known settings file is written first, so its content and modification time can be
      // compared afterwards.
      QFile file(settings);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("[Modem]\nInit=ATZ\n");
    }
    const QDateTime written = QFileInfo(settings).lastModified();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // PELLANOR_HOME points both copies at the temporary home; the offscreen platform lets them run
    // without a display.
    env.insert("PELLANOR_HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(PELLANOR_EXE, {});
    QVERIFY(first.waitForStarted());

    // Wait until the first copy listens.
    const QString key = pellanor::gui::SingleInstance::Key(settings);
    // The second copy starts only once the first accepts a connection on the key derived from the
    // settings path, each probe waiting up to 100 ms, 10 seconds in all.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          QLocalSocket probe;
          probe.connectToServer(key);
          return probe.waitForConnected(100);
        }(),
        10000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(PELLANOR_EXE, {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[Modem]\nInit=ATZ\n"));
    QCOMPARE(QFileInfo(settings).lastModified(), written);
    // The settings file must be the only file in the home, so neither copy left another file
    // there.
    QCOMPARE(QDir(home.path()).entryList(QDir::Files),
             QStringList({QFileInfo(settings).fileName()}));

    first.terminate();
    QVERIFY(first.waitForFinished(5000));
  }
};

QTEST_MAIN(SecondStartTest)
#include "second_start_test.moc"
