// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// One retrieval at a time in a program directory: a second run is told who
// holds the folder, and a run that ends, however it ends, frees it.
#include "core/retrieval/run_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

class RunLockTest : public ::testing::Test {
 protected:
  std::string Refusal(long pid) const {
    return "Another retrieval is running in '" + home_ + "' (process " + std::to_string(pid) + ").";
  }
  test::TempDir dir_;
  const std::string home_ = dir_.path().string() + "/";
};

TEST_F(RunLockTest, ASecondRunIsRefusedNamingTheFolderAndTheProcess) {
  {
    Result<RunLock> first = RunLock::Take(home_);
    ASSERT_TRUE(first.ok()) << first.status().ToString();
    EXPECT_TRUE(std::filesystem::exists(home_ + ".pellanor.lock"));
    // The lock belongs to the open file, so even a second run in this same
    // process is refused.
    Result<RunLock> second = RunLock::Take(home_);
    ASSERT_FALSE(second.ok());
    EXPECT_TRUE(HeldByAnotherRun(second.status()));
    EXPECT_EQ(second.status().text(), Refusal(::getpid()));
  }
  EXPECT_TRUE(RunLock::Take(home_).ok());
}

// A run killed in the middle leaves the file but not the lock: nothing
// stale to clear by hand.
TEST_F(RunLockTest, AKilledRunLeavesNoLockBehind) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t run = ::fork();
  if (run == 0) {
    Result<RunLock> lock = RunLock::Take(home_);
    const char told = lock.ok() ? 'y' : 'n';
    static_cast<void>(::write(ready[1], &told, 1));
    for (;;) ::pause();
  }
  char told = 0;
  ASSERT_EQ(::read(ready[0], &told, 1), 1);
  ASSERT_EQ(told, 'y');
  Result<RunLock> refused = RunLock::Take(home_);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().text(), Refusal(run));

  ::kill(run, SIGKILL);
  ::waitpid(run, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(RunLock::Take(home_).ok());
  EXPECT_TRUE(std::filesystem::exists(home_ + ".pellanor.lock"));
}

TEST_F(RunLockTest, AFolderWhereTheLockCannotBeMadeIsAFileError) {
  const std::string missing = home_ + "missing/";
  Result<RunLock> lock = RunLock::Take(missing);
  ASSERT_FALSE(lock.ok());
  EXPECT_FALSE(HeldByAnotherRun(lock.status()));
  EXPECT_EQ(lock.status().message_id(), MessageId::kCannotCreateFile);
  EXPECT_EQ(lock.status().ToString(),
            "Can't create the file '" + missing + ".pellanor.lock': " + std::strerror(ENOENT));
}

}  // namespace
}  // namespace pellanor
