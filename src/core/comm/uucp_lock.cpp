// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

namespace pellanor {
namespace {

// The most of a lock file that is read: the number, the program and the
// host, and the machine and boot identities the desktop program's library
// adds after them.
constexpr std::size_t kLongestLockText = 512;
// A lock that appears or goes while we look is looked at again, this often.
constexpr int kAttempts = 4;

std::string Reason(int error) { return std::strerror(error); }

std::string BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The file name of the program process `pid` runs; empty when the system
// will not tell (a process of another user, no /proc).
std::string ProgramNameOf(long pid) {
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string target(4096, '\0');
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length <= 0) return {};
  target.resize(static_cast<std::size_t>(length));
  // A program whose file was replaced while it ran is still that program.
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  return BaseName(target);
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// What a lock file says: the process number on its first line (right-aligned
// in ten columns in the classic form, plain in the library's), and on the
// second line, when there is one, the file name of that process's program.
struct LockText {
  long pid = 0;  // 0: there is no number to read
  std::string program;
};

LockText ParseLockText(std::string_view text) {
  LockText lock;
  const std::size_t line_end = text.find('\n');
  std::string_view first = text.substr(0, line_end);
  while (!first.empty() && first.front() == ' ') first.remove_prefix(1);
  if (first.empty() || first.size() > 10) return lock;
  long pid = 0;
  for (const char c : first) {
    if (c < '0' || c > '9') return lock;
    pid = pid * 10 + (c - '0');
  }
  if (pid <= 0 || pid > INT_MAX) return lock;
  lock.pid = pid;
  if (line_end != std::string_view::npos) {
    std::string_view second = text.substr(line_end + 1);
    lock.program = std::string(second.substr(0, second.find('\n')));
  }
  return lock;
}

// Whether the process a lock names still runs. A number the system has
// since given to another program (its program is not the one the lock
// names) counts as gone; a process we may not look at counts as running.
bool Running(const LockText& lock) {
  if (::kill(static_cast<pid_t>(lock.pid), 0) != 0 && errno == ESRCH) return false;
  if (lock.program.empty()) return true;
  const std::string running = ProgramNameOf(lock.pid);
  return running.empty() || running == BaseName(lock.program);
}

Status HeldBy(long pid, const std::string& path) {
  // A holder still writing its lock has not put its number in yet.
  const std::string holder = pid > 0 ? "process " + std::to_string(pid) : "another program";
  return Status::Failure(holder + " holds its lock " + path);
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool SameFile(int fd, const std::string& path) {
  struct stat open_file {};
  struct stat named {};
  return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// Looks at the lock at `path`. Ok when no live process holds the line by
// it: there is none, or its process is gone, and then it is removed where
// we may remove it.
Status ClearStaleLock(const std::string& path) {
  // Not blocking, so that a pipe in a lock's place cannot hold the run.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    const int error = errno;
    struct stat named {};
    // No lock, or a folder that is not there or that we may not look into
    // (no program of ours could have left a lock in it).
    if (error == ENOENT || error == ENOTDIR || ::stat(path.c_str(), &named) != 0) {
      return Status::Ok();
    }
    return Status::Failure("its lock " + path + " cannot be read: " + Reason(error), error);
  }
  // The desktop program's library holds an flock on its lock for as long as
  // it has the line, and so do we: a lock held so is in use, whatever its
  // text says, even while its holder is still writing it.
  const bool flocked = ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  struct stat info {};
  std::string text(kLongestLockText, '\0');
  ssize_t length = -1;
  if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode)) {
    do {
      length = ::read(fd.get(), text.data(), text.size());
    } while (length < 0 && errno == EINTR);
  }
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  const LockText lock = ParseLockText(text);
  if (flocked) return HeldBy(lock.pid, path);
  // A lock without a number may be one being written, or one left by a
  // program that died before it could write: which, cannot be told, and
  // taking a line that is in use is the worse mistake.
  if (lock.pid == 0) {
    return Status::Failure("its lock " + path +
                           " names no process: remove it if no program is using the line");
  }
  if (lock.pid != ::getpid() && Running(lock)) return HeldBy(lock.pid, path);
  // Its process is gone. It is removed only while it is still the file
  // looked at: another program may have taken it over meanwhile. One we
  // may not remove (another user's, in a folder that keeps each user's
  // files to their owner) is left where it is.
  if (SameFile(fd.get(), path)) static_cast<void>(::unlink(path.c_str()));
  return Status::Ok();
}

}  // namespace

const std::vector<std::string>& SystemLockFolders() {
  static const std::vector<std::string> folders = {
      "/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
      "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock",
  };
  return folders;
}

std::string UucpLockName(std::string_view device_path) {
  constexpr std::string_view kDevices = "/dev/";
  if (device_path.starts_with(kDevices)) device_path.remove_prefix(kDevices.size());
  std::string name = "LCK.." + std::string(device_path);
  for (std::size_t at = 5; at < name.size(); ++at) {
    if (name[at] == '/') name[at] = '_';
  }
  return name;
}

UucpLock::UucpLock(UucpLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {
  other.path_.clear();
}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

Result<UucpLock> UucpLock::Take(std::string_view device_path,
                                const std::vector<std::string>& folders) {
  const std::string name = UucpLockName(device_path);
  const std::string text = [] {
    char pid[16];
    std::snprintf(pid, sizeof pid, "%10ld\n", static_cast<long>(::getpid()));
    // The program's name, so that the desktop program's library sees a
    // lock of a running program and not one whose number was given to
    // another; the host, as that library writes it.
    return pid + ProgramNameOf(::getpid()) + "\n" + HostName() + "\n";
  }();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Every folder is looked in: a program run by another user may have
    // found another one it could write in.
    for (const std::string& folder : folders) {
      PELLANOR_RETURN_IF_ERROR(ClearStaleLock(folder + "/" + name));
    }
    bool raced = false;
    for (const std::string& folder : folders) {
      const std::string path = folder + "/" + name;
      Descriptor fd(::open(path.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644));
      if (fd.get() < 0) {
        // Another program took the line between our look and now.
        if (errno == EEXIST) {
          raced = true;
          break;
        }
        continue;  // a folder that is not there, or not ours to write in
      }
      // Until the flock is ours the empty file already says "in use" to
      // anyone who looks, so a short wait for it (another program looking)
      // is safe.
      bool written = ::flock(fd.get(), LOCK_EX) == 0 && ::fchmod(fd.get(), 0644) == 0;
      for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
      }
      if (!written) {
        // A lock without its number would keep every program off the
        // line; the next folder may do better.
        static_cast<void>(::unlink(path.c_str()));
        continue;
      }
      UucpLock lock;
      lock.fd_ = fd.release();
      lock.path_ = path;
      return lock;
    }
    if (!raced) return UucpLock();
  }
  return Status::Failure("its lock " + folders.front() + "/" + name +
                         " kept being taken and given up while we looked");
}

void UucpLock::Release() {
  if (fd_ < 0) return;
  // Only our own file: one another program made after ours was taken
  // away is theirs.
  if (SameFile(fd_, path_)) static_cast<void>(::unlink(path_.c_str()));
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace pellanor
