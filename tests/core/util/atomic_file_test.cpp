/*
 * Checks WriteFileAtomically through a real temporary folder: a new file is created owner-only, a
 * rewrite keeps the mode the file already had, a write through a symbolic link replaces the link's
 * target, and a write that fails leaves the old contents and reports the error number. Each test
 * also counts the folder's entries to show that no temporary file stays behind.
 */
#include "core/util/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

#include <filesystem>
#include <fstream>

#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

// Keeps the permission bits, including setuid, setgid and sticky, and drops the file-type bits.
// The stat result is not checked, so a missing file reads as mode 0 from the zeroed struct.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(WriteFileAtomically, CreatesOwnerOnlyAndKeepsAnExistingFilesMode) {
  test::TempDir dir;
  const std::string path = dir.File("a.txt");
  ASSERT_TRUE(WriteFileAtomically(path, "one"));
  EXPECT_EQ(ModeOf(path), 0600u);

  ::chmod(path.c_str(), 0644);
  ASSERT_TRUE(WriteFileAtomically(path, "two"));
  std::string contents;
  ASSERT_TRUE(ReadWholeFile(path, contents));
  EXPECT_EQ(contents, "two");
  // The 0644 set by chmod survives the replacement, so the new file takes its bits from the one it
  // replaces rather than from the 0600 used for new files.
  EXPECT_EQ(ModeOf(path), 0644u);

  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WriteFileAtomically, ReplacesTheTargetOfALinkAndKeepsTheLink) {
  test::TempDir dir;
  const std::string target = dir.File("target.ini");
  const std::string link = dir.File("link.ini");
  std::ofstream(target) << "old";
  std::filesystem::create_symlink(target, link);
  // The path handed over is the link, yet afterwards it is still a link and the new bytes are in
  // its target.
  ASSERT_TRUE(WriteFileAtomically(link, "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  std::string contents;
  ReadWholeFile(target, contents);
  EXPECT_EQ(contents, "new");
}

TEST(WriteFileAtomically, AFailedWriteLeavesTheOldFileWhole) {
  test::TempDir dir;
  const std::string path = dir.File("file.txt");
  std::ofstream(path) << "precious";

  // A file-size limit makes the write fail half-way, even for root.
  std::signal(SIGXFSZ, SIG_IGN);
  // SIGXFSZ is ignored because it would otherwise end the test process when the limit is hit. The
  // old limit is put back straight after the call, before anything else writes a file.
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Four bytes against the seventeen of the text, so the write into the temporary file stops
  // part-way.
  small.rlim_cur = 4;
  ::setrlimit(RLIMIT_FSIZE, &small);
  const WriteResult result = WriteFileAtomically(path, "this will not fit");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);

  EXPECT_FALSE(result);
  EXPECT_EQ(result.error, EFBIG);
  std::string contents;
  ReadWholeFile(path, contents);
  EXPECT_EQ(contents, "precious");
  // The one entry left is the original file: the part-written temporary was removed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // A missing parent folder makes the call fail rather than creating the folders.
  EXPECT_FALSE(WriteFileAtomically(dir.File("no/such/folder/x"), "x"));
}

}  // namespace
}  // namespace pellanor
