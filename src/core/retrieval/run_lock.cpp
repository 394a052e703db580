// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace pellanor {
namespace {

// The holder's process number, as it wrote it; 0 when there is none yet.
long HolderOf(int fd) {
  char text[24] = {};
  ssize_t length = -1;
  do {
    length = ::pread(fd, text, sizeof text - 1, 0);
  } while (length < 0 && errno == EINTR);
  long pid = 0;
  for (ssize_t at = 0; at < length && text[at] >= '0' && text[at] <= '9' && pid < 1L << 40; ++at) {
    pid = pid * 10 + (text[at] - '0');
  }
  return pid;
}

}  // namespace

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

RunLock::RunLock(RunLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Result<RunLock> RunLock::Take(const std::string& directory) {
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kRunLockName;
  const int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0644);
  // A lock file another user made (the superuser's cron job in a shared
  // home) can still be locked through a descriptor that only reads.
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | flags);
  if (fd < 0) return Status::Error(MessageId::kCannotCreateFile, {path}, errno);
  RunLock lock;
  lock.fd_ = fd;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) return Status::Error(MessageId::kCannotCreateFile, {path}, error);
    const long holder = HolderOf(fd);
    std::string text = "Another retrieval is running in '" + directory + "'";
    if (holder > 0) text += " (process " + std::to_string(holder) + ")";
    return Status::Failure(text + ".");
  }
  // Who holds it, for the run that is refused. A descriptor that only reads
  // cannot say: the lock holds all the same.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    static_cast<void>(::pwrite(fd, pid.data(), pid.size(), 0));
  }
  return lock;
}

bool HeldByAnotherRun(const Status& status) {
  return !status.ok() && status.message_id() == MessageId::kNone;
}

}  // namespace pellanor
