// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// One retrieval at a time in a program directory. Two runs there (a cron
// job's fetch and the window's update, or two fetches) would write the same
// script and capture over each other and read each other's quotes; the
// second is refused before it dials. The lock is an flock on a file in the
// program directory, which the system lets go when the process ends however
// it ends, so a killed run never leaves a lock behind; the file itself stays.
#pragma once

#include <string>
#include <string_view>

#include "core/util/status.h"

namespace pellanor {

inline constexpr std::string_view kRunLockName = ".pellanor.lock";

class RunLock {
 public:
  RunLock() = default;
  ~RunLock();
  RunLock(RunLock&& other) noexcept;
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Takes the lock of the program directory `directory`. Fails when another
  // run holds it, in a text of its own that names the folder and, when it
  // can be told, the process; and with kCannotCreateFile and the reason when
  // the lock file can be neither made nor opened, which a run that writes
  // its script into the same folder could not get past either.
  static Result<RunLock> Take(const std::string& directory);

 private:
  int fd_ = -1;
};

// Whether `status`, a failure of RunLock::Take, is another run holding the
// lock (rather than a lock file that could not be opened).
bool HeldByAnotherRun(const Status& status);

}  // namespace pellanor
