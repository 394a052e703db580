// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The lock file that says a serial line is in use, in the form serial
// programs on this system share: a file LCK..NAME in a lock folder holding
// the holder's process number. The desktop program's serial library takes
// one for every line it opens (holding an flock on it as well, and naming
// its program and host on the lines after the number); the command-line
// tool honours those and takes one of its own in the same form, so that the
// two never share a line, whoever runs them, the superuser included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/util/status.h"

namespace pellanor {

// The folders serial programs keep line locks in, in the order in which the
// desktop program's serial library looks for one it may write in.
const std::vector<std::string>& SystemLockFolders();

// The lock file name of a device path as the desktop program's serial
// library makes it: "LCK..ttyS0" for /dev/ttyS0, "LCK..pts_3" for
// /dev/pts/3, "LCK.._home_me_modem" for /home/me/modem.
std::string UucpLockName(std::string_view device_path);

class UucpLock {
 public:
  UucpLock() = default;
  ~UucpLock() { Release(); }
  UucpLock(UucpLock&& other) noexcept;
  UucpLock& operator=(UucpLock&& other) noexcept;
  UucpLock(const UucpLock&) = delete;
  UucpLock& operator=(const UucpLock&) = delete;

  // Takes the line of `device_path`. A lock in any of `folders` that a live
  // process holds refuses it, saying which process and which file; one
  // whose process is gone is taken over. Ours goes into the first folder
  // that takes it. A line no folder will take a lock for (none is there, or
  // none may be written) is still given: a lock folder we cannot use tells
  // nothing about the line, and no other program could leave a lock there
  // either.
  static Result<UucpLock> Take(std::string_view device_path,
                               const std::vector<std::string>& folders);

  // The lock file held; empty when none could be made.
  const std::string& path() const { return path_; }
  // Removes the lock file. Also done when the lock is destroyed.
  void Release();

 private:
  int fd_ = -1;  // holds an flock on the file while we hold the line
  std::string path_;
};

}  // namespace pellanor
