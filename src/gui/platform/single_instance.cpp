// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/platform/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace pellanor::gui {
namespace {
constexpr char kActivate[] = "activate\n";
}

QString SingleInstance::Key(const QString& settings_file) {
  const QByteArray hash =
      QCryptographicHash::hash(QDir::cleanPath(settings_file).toUtf8(), QCryptographicHash::Sha1)
          .toHex()
          .left(16);
  return QString("pellanor-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

SingleInstance::SingleInstance(const QString& settings_file, QObject* parent)
    : QObject(parent), key_(Key(settings_file)) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::TryBecomePrimary() {
  lock_ = std::make_unique<QLockFile>(QDir::temp().filePath(key_ + ".lock"));
  // A lock left by a copy that died is taken over (its process is gone).
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    lock_.reset();
    return false;
  }
  // We hold the lock, so a socket left behind by a crash is ours to remove.
  QLocalServer::removeServer(key_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->readAll().contains("activate")) emit ActivationRequested();
        socket->disconnectFromServer();
      });
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  server_->listen(key_);
  return true;
}

bool SingleInstance::ActivatePrimary(int timeout_ms) {
  // The running copy may be between taking its lock and listening; try again
  // for a little while.
  QDeadlineTimer deadline(timeout_ms);
  while (!deadline.hasExpired()) {
    QLocalSocket socket;
    socket.connectToServer(key_);
    if (socket.waitForConnected(200)) {
      socket.write(kActivate);
      const bool sent = socket.waitForBytesWritten(1000);
      socket.waitForDisconnected(500);
      return sent;
    }
    QThread::msleep(50);
  }
  return false;
}

}  // namespace pellanor::gui
