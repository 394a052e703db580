// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The serial line's lock file: what it is called, what it says, and when a
// lock found in a lock folder keeps the line from us and when it is left
// over by a process that is gone. Lock folders are temporary folders here.
#include "core/comm/uucp_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

std::string OurProgramName() {
  return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

std::string ClassicLock(long pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", pid);
  return text;
}

TEST(UucpLockNameTest, NamesTheLockAsTheWindowsSerialLibraryDoes) {
  const struct {
    const char* device;
    const char* name;
  } cases[] = {
      {"/dev/ttyS0", "LCK..ttyS0"},
      {"/dev/pts/3", "LCK..pts_3"},
      {"/dev/serial/by-id/usb-modem", "LCK..serial_by-id_usb-modem"},
      {"/home/me/modem", "LCK.._home_me_modem"},
      {"ttyUSB0", "LCK..ttyUSB0"},
  };
  for (const auto& c : cases) EXPECT_EQ(UucpLockName(c.device), c.name) << c.device;
}

class UucpLockTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const pid_t child : children_) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  }

  // A process that runs until the test ends (this test program, paused).
  pid_t LiveProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
      for (;;) ::pause();
    }
    children_.push_back(child);
    return child;
  }
  // The number of a process that has ended.
  static pid_t GoneProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }

  std::string Folder() const { return dir_.path().string(); }
  std::string LockPath() const { return dir_.File("LCK..ttyS0"); }

  test::TempDir dir_;
  std::vector<pid_t> children_;
};

TEST_F(UucpLockTest, AFreeLineIsLockedWithOurNumberUntilReleased) {
  {
    Result<UucpLock> lock = UucpLock::Take("/dev/ttyS0", {Folder()});
    ASSERT_TRUE(lock.ok()) << lock.status().text();
    EXPECT_EQ(lock->path(), LockPath());
    // The classic form's ten columns, then what the window's library needs
    // to see a running program's lock: the program's name and the host.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(test::ReadBytes(LockPath()),
              ClassicLock(::getpid()) + OurProgramName() + "\n" + host + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(LockPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);  // readable by every program that looks

    // Held: a second taker, even in this same process, is refused.
    Result<UucpLock> second = UucpLock::Take("/dev/ttyS0", {Folder()});
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.status().text(),
              "process " + std::to_string(::getpid()) + " holds its lock " + LockPath());

    lock->Release();
    EXPECT_FALSE(std::filesystem::exists(LockPath()));
    ASSERT_TRUE(UucpLock::Take("/dev/ttyS0", {Folder()}).ok());  // and gone again with it
  }
  EXPECT_FALSE(std::filesystem::exists(LockPath()));
}

// A lock another program left: whether it keeps the line from us, and what
// is then in the lock folder.
TEST_F(UucpLockTest, ALockOfALiveProcessRefusesTheLineAndOneOfAGoneProcessIsTakenOver) {
  const pid_t live = LiveProcess();
  const pid_t gone = GoneProcess();
  const std::string live_text = std::to_string(live);
  const std::string qt_tail = "\nhost\n0123456789abcdef\nboot-id\n";
  const struct {
    const char* name;
    std::string text;
    bool flocked;         // another open file holds an flock on it
    std::string refusal;  // empty: the lock is taken over
  } cases[] = {
      {"classic form, live", ClassicLock(live), false,
       "process " + live_text + " holds its lock " + LockPath()},
      {"the window's form, live", live_text + "\n" + OurProgramName() + qt_tail, false,
       "process " + live_text + " holds its lock " + LockPath()},
      {"the window's form, its program a path", live_text + "\n/usr/bin/" + OurProgramName() + "\n",
       false, "process " + live_text + " holds its lock " + LockPath()},
      {"held by an flock, number gone", ClassicLock(gone), true,
       "process " + std::to_string(gone) + " holds its lock " + LockPath()},
      {"held by an flock, not written yet", "", true,
       "another program holds its lock " + LockPath()},
      {"no number, no flock", "", false,
       "its lock " + LockPath() + " names no process: remove it if no program is using the line"},
      {"not a number", "ttyS0 busy\n", false,
       "its lock " + LockPath() + " names no process: remove it if no program is using the line"},
      {"classic form, gone", ClassicLock(gone), false, ""},
      {"the window's form, gone", std::to_string(gone) + "\npellanor" + qt_tail, false, ""},
      // The number now belongs to another program than the one that locked.
      {"the window's form, number reused", live_text + "\nsome-other-program" + qt_tail, false, ""},
      {"our own number", ClassicLock(::getpid()), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(LockPath());
    dir_.Write("LCK..ttyS0", c.text);
    const int holder = ::open(LockPath().c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    if (c.flocked) {
      ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    }
    Result<UucpLock> lock = UucpLock::Take("/dev/ttyS0", {Folder()});
    ::close(holder);
    if (c.refusal.empty()) {
      ASSERT_TRUE(lock.ok()) << lock.status().text();
      EXPECT_TRUE(test::ReadBytes(LockPath()).starts_with(ClassicLock(::getpid())));
    } else {
      ASSERT_FALSE(lock.ok());
      EXPECT_EQ(lock.status().text(), c.refusal);
      EXPECT_EQ(test::ReadBytes(LockPath()), c.text);  // left exactly as it was
    }
  }
}

// Being the superuser changes nothing: a live process's lock holds even
// when it belongs to another user and could be removed.
TEST_F(UucpLockTest, ALiveLockOfAnotherUserHoldsForTheSuperuserToo) {
  const pid_t live = LiveProcess();
  const std::string text = ClassicLock(live);
  dir_.Write("LCK..ttyS0", text);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(LockPath().c_str(), 65534, 65534), 0);
  }
  Result<UucpLock> lock = UucpLock::Take("/dev/ttyS0", {Folder()});
  ASSERT_FALSE(lock.ok());
  EXPECT_EQ(lock.status().text(),
            "process " + std::to_string(live) + " holds its lock " + LockPath());
  EXPECT_EQ(test::ReadBytes(LockPath()), text);
}

// Every lock folder is looked in, since a program run by another user may
// have found another one it could write in; ours goes into the first that
// takes it, and a line no folder takes a lock for is still ours.
TEST_F(UucpLockTest, EveryFolderIsLookedInAndOursGoesIntoTheFirstThatTakesIt) {
  const std::string first = dir_.File("first"), second = dir_.File("second");
  const std::string missing = dir_.File("missing"), a_file = dir_.Write("a-file", "");
  std::filesystem::create_directory(first);
  std::filesystem::create_directory(second);

  const pid_t live = LiveProcess();
  std::ofstream(second + "/LCK..ttyS0") << ClassicLock(live);
  Result<UucpLock> refused = UucpLock::Take("/dev/ttyS0", {first, second});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().text(),
            "process " + std::to_string(live) + " holds its lock " + second + "/LCK..ttyS0");
  EXPECT_FALSE(std::filesystem::exists(first + "/LCK..ttyS0"));
  std::filesystem::remove(second + "/LCK..ttyS0");

  const struct {
    const char* name;
    std::vector<std::string> folders;
    std::string taken;  // the lock file made; empty: none
  } cases[] = {
      {"the first", {first, second}, first + "/LCK..ttyS0"},
      {"past a missing folder", {missing, second}, second + "/LCK..ttyS0"},
      {"past a file", {a_file, second}, second + "/LCK..ttyS0"},
      {"none takes one", {missing, a_file}, ""},
      {"no folder at all", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<UucpLock> lock = UucpLock::Take("/dev/ttyS0", c.folders);
    ASSERT_TRUE(lock.ok()) << lock.status().text();
    EXPECT_EQ(lock->path(), c.taken);
    if (!c.taken.empty()) {
      EXPECT_TRUE(std::filesystem::exists(c.taken));
    }
  }
}

// A folder the user may not write in (as the superuser, every folder can be
// written in, so this is shown only for others).
TEST_F(UucpLockTest, AFolderThatCannotBeWrittenInTakesNoLockAndRefusesNothing) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write in every folder";
  const std::string closed = dir_.File("closed");
  std::filesystem::create_directory(closed);
  ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
  Result<UucpLock> lock = UucpLock::Take("/dev/ttyS0", {closed});
  ASSERT_TRUE(lock.ok()) << lock.status().text();
  EXPECT_EQ(lock->path(), "");
  ::chmod(closed.c_str(), 0755);
}

// A lock taken over from us (removed by hand, and then taken by another
// program) is not ours to remove.
TEST_F(UucpLockTest, ReleasingLeavesALockThatIsNoLongerOurs) {
  Result<UucpLock> lock = UucpLock::Take("/dev/ttyS0", {Folder()});
  ASSERT_TRUE(lock.ok());
  std::filesystem::remove(LockPath());
  const std::string theirs = ClassicLock(LiveProcess());
  dir_.Write("LCK..ttyS0", theirs);
  lock->Release();
  EXPECT_EQ(test::ReadBytes(LockPath()), theirs);
}

}  // namespace
}  // namespace pellanor
