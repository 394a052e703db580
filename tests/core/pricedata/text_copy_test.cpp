// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/text_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

// An LF without CR gains one, a lone CR and a CR before CRLF are kept, a 0x1A byte ends the copy
// and drops what follows, NUL bytes pass through, and long lines come through whole.
TEST(TextCopyTest, TextModeLineEnds) {
  struct Case {
    std::string source;
    std::string copy;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"a\nb", "a\r\nb"},
      {"a\rb\r\r\n", "a\rb\r\r\n"},
      {"a\r\nb\x1a"
       "c\r\n",
       "a\r\nb"},
      {std::string("x\0y\n", 4), std::string("x\0y\r\n", 5)},
      {std::string(1000, 'l') + "\n", std::string(1000, 'l') + "\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TextModeCopy(c.source), c.copy);
}

TEST(TextCopyTest, CopiesWholeOrNotAtAll) {
  test::TempDir dir;
  const std::string source = dir.File("capture.txt");
  const std::string target = dir.File("95030114.05D");
  // Written in binary so the LF-only first line reaches the source as is and comes back as CRLF.
  std::ofstream(source, std::ios::binary) << "DATE\n930315\r\n";
  EXPECT_TRUE(CopyTextFile(source, target).ok());
  std::string copy;
  ASSERT_TRUE(test::ReadFileInto(target, copy));
  EXPECT_EQ(copy, "DATE\r\n930315\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The copy is created readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A missing source creates no target file.
  EXPECT_FALSE(CopyTextFile(dir.File("missing.txt"), dir.File("never.txt")).ok());
  EXPECT_FALSE(std::filesystem::exists(dir.File("never.txt")));
  EXPECT_FALSE(CopyTextFile(source, dir.File("no/such/folder.txt")).ok());
  // The source read as a folder fails too, and an existing target stays.
  EXPECT_FALSE(CopyTextFile(dir.path().string(), target).ok());
  // The refused copy left the target's earlier contents in place.
  ASSERT_TRUE(test::ReadFileInto(target, copy));
  EXPECT_EQ(copy, "DATE\r\n930315\r\n");
}

}  // namespace
}  // namespace pellanor
