// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Keeps one running copy per settings file. The first copy holds a lock file
// and listens on a local socket; a second start finds the lock taken, asks the
// running copy to bring its window forward, and leaves without touching
// anything else.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace pellanor::gui {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // `settings_file` names the data set that this copy works on; copies on
  // different settings files may run side by side.
  explicit SingleInstance(const QString& settings_file, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Takes the lock and starts listening; false when another copy holds it.
  bool TryBecomePrimary();
  // Asks the running copy to come forward; false when it cannot be reached.
  bool ActivatePrimary(int timeout_ms = 3000);

  // The name of the lock and the socket for a settings file.
  static QString Key(const QString& settings_file);

 signals:
  void ActivationRequested();

 private:
  QString key_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace pellanor::gui
