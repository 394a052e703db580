// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/util/file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pellanor_test/fault_file_system.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

std::size_t EntriesIn(const test::TempDir& dir) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(ReplaceFile, PermissionsOfNewAndRewrittenFiles) {
  const struct {
    const char* name;
    mode_t umask;
    int existing;  // -1: the file is new
    ReplaceOptions options;
    mode_t expected;
  } cases[] = {
      {"new file honours the umask", 022, -1, {.new_file_mode = 0644}, 0644},
      {"owner-only umask", 077, -1, {.new_file_mode = 0644}, 0600},
      {"new secret", 0, -1, {.new_file_mode = 0644, .owner_only = true}, 0600},
      {"rewrite keeps the bits", 077, 0664, {.new_file_mode = 0600}, 0664},
      {"a secret written into an open file closes it",
       022,
       0644,
       {.new_file_mode = 0600, .owner_only = true},
       0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.File("a.txt");
    if (c.existing >= 0) {
      ASSERT_TRUE(test::WriteFileWithMode(path, "old", static_cast<unsigned>(c.existing)));
    }
    {
      Umask mask(c.umask);
      ASSERT_TRUE(ReplaceFile(path, "new", c.options).ok());
    }
    EXPECT_EQ(test::ReadBytes(path), "new");
    EXPECT_EQ(ModeOf(path), c.expected);
    EXPECT_EQ(EntriesIn(dir), 1u);
  }
}

TEST(ReplaceFile, KeepsTheOwnerOfAFileRewrittenByTheSuperuser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to give a file away";
  test::TempDir dir;
  const std::string path = dir.Write("a.csv", "old");
  ASSERT_EQ(::chown(path.c_str(), 4321, 4321), 0);
  ASSERT_TRUE(ReplaceFile(path, "new").ok());
  struct stat info {};
  ::stat(path.c_str(), &info);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4321u);
}

TEST(ReplaceFile, ReplacesTheTargetOfALinkAndKeepsTheLink) {
  test::TempDir dir;
  const std::string target = dir.Write("target.ini", "old");
  const std::string link = dir.File("link.ini");
  std::filesystem::create_symlink(target, link);
  ASSERT_TRUE(ReplaceFile(link, "new").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test::ReadBytes(target), "new");
}

TEST(ReplaceFile, AFailedWriteLeavesTheOldFileWholeAndSaysWhy) {
  test::TempDir dir;
  const std::string path = dir.Write("file.txt", "precious");

  // A file-size limit makes the write fail half-way, even for the superuser.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 4;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const Status status = ReplaceFile(path, "this will not fit");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);

  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.system_error(), EFBIG);
  EXPECT_EQ(status.ToString(), "Can't create the file '" + path + "': File too large");
  EXPECT_EQ(test::ReadBytes(path), "precious");
  EXPECT_EQ(EntriesIn(dir), 1u);

  EXPECT_FALSE(ReplaceFile(dir.File("no/such/folder/x"), "x").ok());
}

// Makes the file at `path` look, to `faults`, as if it had last changed
// `seconds` ago: a leftover of a save killed that long ago.
void MakeOlder(test::FaultFileSystem& faults, const std::string& path, int seconds) {
  faults.AlterInfoOf(path, [seconds](FileInfo& info) {
    info.changed_ns -= std::int64_t{seconds} * 1000 * 1000 * 1000;
  });
}

// What a save of a.csv removes beside it: only what a killed save of that
// same file can have left, and only when it cannot be another save's live
// temporary file or anything that is not the program's.
TEST(ReplaceFile, RemovesOnlyTheOldLeftoversOfTheSameFile) {
  test::TempDir dir;
  test::FaultFileSystem faults;
  const std::string path = dir.Write("a.csv", "old");
  const struct {
    std::string name;
    int age;  // seconds since it last changed
    bool removed;
  } cases[] = {
      {".a.csv.Ab3dE9", 61, true},  // a killed save's
      {".a.csv.9zZ000", 3600, true},
      {".a.csv.Ab3dE8", 5, false},  // may be another save's, being written
      {".a.csv.notours", 3600, false},
      {".a.csv.Ab3dE", 3600, false},    // five characters
      {".a.csv.Ab3dE9x", 3600, false},  // seven
      {".a.csv.Ab3-E9", 3600, false},
      {"a.csv.Ab3dE9", 3600, false},
      {"..a.csv.Ab3dE9", 3600, false},
      {".b.csv.Ab3dE9", 3600, false},  // another file's
      {".a.csv.Ab3dE9.Ab3dE9", 3600, false},
  };
  for (const auto& c : cases) {
    dir.Write(c.name, "half a save");
    MakeOlder(faults, dir.File(c.name), c.age);
  }
  // Old and rightly named, but a link, a folder or another user's file.
  ASSERT_EQ(::symlink("a.csv", dir.File(".a.csv.Link00").c_str()), 0);
  ASSERT_TRUE(std::filesystem::create_directory(dir.File(".a.csv.Fold00")));
  dir.Write(".a.csv.Other0", "someone else's");
  for (const char* name : {".a.csv.Link00", ".a.csv.Fold00", ".a.csv.Other0"}) {
    MakeOlder(faults, dir.File(name), 3600);
  }
  faults.AlterInfoOf(dir.File(".a.csv.Other0"), [](FileInfo& info) {
    info.changed_ns -= std::int64_t{3600} * 1000 * 1000 * 1000;
    info.owner = ::geteuid() + 1;
  });

  ASSERT_TRUE(ReplaceFile(path, "new", {}, faults).ok());
  EXPECT_EQ(test::ReadBytes(path), "new");
  for (const auto& c : cases) {
    EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), !c.removed) << c.name;
  }
  for (const char* name : {".a.csv.Link00", ".a.csv.Fold00", ".a.csv.Other0"}) {
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir.File(name)))) << name;
  }
}

// A leftover too young to go at one save goes at a later one, even when the
// folder has not changed since and is not listed again.
TEST(ReplaceFile, RemovesAYoungLeftoverAtALaterSaveOnceItIsOld) {
  test::TempDir dir;
  test::FaultFileSystem faults;
  const std::string path = dir.Write("a.csv", "old");
  const std::string leftover = dir.Write(".a.csv.Ab3dE9", "half a save");
  ASSERT_TRUE(ReplaceFile(path, "new", {}, faults).ok());
  EXPECT_TRUE(std::filesystem::exists(leftover));
  MakeOlder(faults, leftover, 61);
  ASSERT_TRUE(ReplaceFile(path, "newer", {}, faults).ok());
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_EQ(test::ReadBytes(path), "newer");
}

// A save lists the folder only when it has changed since the program last
// looked, so what another program's killed save leaves between two saves
// must still be found by the next one, whichever file it is for.
TEST(ReplaceFile, RemovesTheTemporariesLeftBetweenTwoSaves) {
  test::TempDir dir;
  test::FaultFileSystem faults;
  const std::string a = dir.Write("a.csv", "old");
  const std::string b = dir.Write("b.csv", "old");
  ASSERT_TRUE(ReplaceFile(a, "new", {}, faults).ok());
  ASSERT_TRUE(ReplaceFile(b, "new", {}, faults).ok());
  // A file system clock that ticks coarsely could give these the time of the
  // saves' own changes; let it move on first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  dir.Write(".a.csv.Ab3dE9", "half a save");
  dir.Write(".b.csv.Zz9yX8", "half another");
  MakeOlder(faults, dir.File(".a.csv.Ab3dE9"), 61);
  MakeOlder(faults, dir.File(".b.csv.Zz9yX8"), 61);
  ASSERT_TRUE(ReplaceFile(b, "newer", {}, faults).ok());
  EXPECT_TRUE(std::filesystem::exists(dir.File(".a.csv.Ab3dE9")));
  EXPECT_FALSE(std::filesystem::exists(dir.File(".b.csv.Zz9yX8")));
  ASSERT_TRUE(ReplaceFile(a, "newer", {}, faults).ok());
  EXPECT_FALSE(std::filesystem::exists(dir.File(".a.csv.Ab3dE9")));
  EXPECT_EQ(EntriesIn(dir), 2u);
}

TEST(CreateNewFile, MakesAFileOnlyWhereThereIsNone) {
  test::TempDir dir;
  Umask mask(022);
  const std::string path = dir.File("DAILY.TPL");
  ASSERT_TRUE(CreateNewFile(path, "template", 0644).ok());
  EXPECT_EQ(test::ReadBytes(path), "template");
  EXPECT_EQ(ModeOf(path), 0644u);

  // A file of that name, even a link to nothing, is never replaced.
  const Status again = CreateNewFile(path, "other");
  EXPECT_EQ(again.system_error(), EEXIST);
  EXPECT_EQ(again.ToString(), "Can't create the file '" + path + "': File exists");
  EXPECT_EQ(test::ReadBytes(path), "template");
  ASSERT_EQ(::symlink("nowhere", dir.File("link").c_str()), 0);
  EXPECT_EQ(CreateNewFile(dir.File("link"), "x").system_error(), EEXIST);
  EXPECT_FALSE(std::filesystem::exists(dir.File("nowhere")));
  EXPECT_EQ(EntriesIn(dir), 2u);  // no temporary file stays behind
}

TEST(MakeDirectories, MakesTheMissingFoldersAndLeavesTheOthers) {
  test::TempDir dir;
  Umask mask(022);
  ::chmod(dir.path().c_str(), 0755);
  const std::string deep = dir.File("a/b/c");
  ASSERT_TRUE(MakeDirectories(deep + "/", 0700).ok());
  EXPECT_EQ(ModeOf(dir.File("a")), 0700u);
  EXPECT_EQ(ModeOf(deep), 0700u);
  EXPECT_EQ(ModeOf(dir.path().string()), 0755u);
  ASSERT_TRUE(MakeDirectories(deep, 0700).ok());  // all there: nothing to do

  // A file where a folder should be stops it.
  dir.Write("file", "x");
  EXPECT_EQ(MakeDirectories(dir.File("file"), 0700).ToString(),
            "Can't create the folder '" + dir.File("file") + "': Not a directory");
  EXPECT_EQ(MakeDirectories(dir.File("file/sub"), 0700).system_error(), ENOTDIR);
}

TEST(ReadWholeFile, RefusesWhatIsNotARegularFileOfSensibleSize) {
  test::TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = dir.Write("big", std::string(100, 'x'));
  const struct {
    std::string path;
    std::uint64_t largest;
    std::string reason;
  } cases[] = {
      {fifo, kLargestFile, "it is not a regular file"},  // must not wait for a writer
      {"/dev/zero", kLargestFile, "it is not a regular file"},
      {dir.path().string(), kLargestFile, "Is a directory"},
      {big, 99, "it is larger than the program reads"},
      {dir.File("missing"), kLargestFile, "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Result<std::string> read = ReadWholeFile(c.path, c.largest);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.status().message_id(), MessageId::kCannotOpenFile);
    EXPECT_EQ(read.status().reason(), c.reason);
  }
  EXPECT_EQ(*ReadWholeFile(big, 100), std::string(100, 'x'));
}

}  // namespace
}  // namespace pellanor
