// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/price_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/pricedata/dates.h"
#include "core/pricedata/prices.h"
#include "core/pricedata/record_codec.h"
#include "pellanor_test/fault_file_system.h"
#include "pellanor_test/fixtures.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

std::string Fixture(const std::string& name) {
  return test::FixturePath(std::string("price-files/") + name);
}

std::string Contents(const std::string& path) {
  std::string text;
  EXPECT_TRUE(test::ReadFileInto(path, text)) << path;
  return text;
}

void Write(const std::string& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> Lines(const RecordLines& records) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < records.size(); ++i) lines.emplace_back(records[i]);
  return lines;
}

struct HeadCase {
  const char* text;
  bool has_count;
  const char* sequence;
};

// The first-line rule, through the meaningful-line reader, the plain reader
// and the whole-file reader alike.
TEST(PriceFileTest, TellsTheCountLineFromTheSequence) {
  const HeadCase cases[] = {
      {"D0VHLC\r\n1,2\r\n", false, "D0VHLC"},
      {"2\r\nD0VHLC\r\n1,2\r\n", true, "D0VHLC"},
      {"  +7 records\r\nD3VC\r\n", true, "D3VC"},
      {"-1\r\nDVC\r\n", true, "DVC"},
      {"0\r\nD0VHLC\r\n", false, "0"},  // a count of 0 reads as the sequence
      {"99999999999999999999999\r\nDVC\r\n", true, "DVC"},
      {"DVHLC", false, "DVHLC"},
      {"", false, ""},
      {"2\r\n", true, ""},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.text);
    LineReader meaningful{std::string_view(c.text)};
    PriceFileHead head = ReadPriceFileHead(meaningful);
    EXPECT_EQ(head.has_count, c.has_count);
    EXPECT_EQ(head.sequence, c.sequence);
    LineReader plain{std::string_view(c.text)};
    head = ReadPlainPriceFileHead(plain);
    EXPECT_EQ(head.has_count, c.has_count);
    EXPECT_EQ(head.sequence, c.sequence);
    const PriceFileContents whole = ParsePriceFileText(c.text);
    EXPECT_EQ(whole.head.has_count, c.has_count);
    EXPECT_EQ(whole.head.sequence, c.sequence);
  }
  // The two readers differ where the meaningful reader skips comments.
  LineReader meaningful{std::string_view("; note\r\nD0VHLC\r\n")};
  EXPECT_EQ(ReadPriceFileHead(meaningful).sequence, "D0VHLC");
  LineReader plain{std::string_view("; note\r\nD0VHLC\r\n")};
  EXPECT_EQ(ReadPlainPriceFileHead(plain).sequence, "; note");
}

// Every date layout, with and without the count line: the same two records.
TEST(PriceFileTest, LoadsFixturesInEveryLayout) {
  for (const char* name : {"d0.csv", "d0-count.csv", "count-disagrees.csv", "d1.csv", "d2.csv",
                           "d3.csv", "d4.csv", "d5.csv", "d9.csv"}) {
    SCOPED_TRACE(name);
    const Result<PriceFileContents> file = LoadPriceFile(Fixture(name), PriceFileAccess::kReadOnly);
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(file->records.size(), 2u);
    std::vector<std::string> as_d0;
    for (std::size_t i = 0; i < file->records.size(); ++i) {
      SequenceLayout layout;
      ParseRecord(layout, file->records[i], file->head.sequence);
      ASSERT_TRUE(ResequenceRecord(layout, "D0VHLC").ok());
      std::string line;
      JoinRecord(layout, line, ',');
      as_d0.push_back(line);
    }
    EXPECT_THAT(as_d0, ElementsAre("03/01/95,1200,45.5,44.25,45", "03/02/95,900,45.75,45,45.5"));
  }
  EXPECT_FALSE(LoadPriceFile(Fixture("d0.csv"), PriceFileAccess::kReadOnly)->head.has_count);
  EXPECT_EQ(LoadPriceFile(Fixture("count-disagrees.csv"), PriceFileAccess::kReadOnly)->head.count,
            5);
}

TEST(PriceFileTest, SkipsCommentsBlankLinesAndQuotes) {
  const Result<PriceFileContents> file =
      LoadPriceFile(Fixture("comments-quotes.csv"), PriceFileAccess::kReadOnly);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file->head.sequence, "D0VHLC");
  EXPECT_THAT(Lines(file->records),
              ElementsAre("03/01/95,1200,45.5,44.25,45", "03/02/95,900,45.75,45, 45.5",
                          "03/03/95 , 1000 ,46,45, 45"));
  SequenceLayout layout;
  ParseRecord(layout, file->records[2], "D0VHLC");
  EXPECT_EQ(FieldTextOf(layout, kCloseField), " 45");
  EXPECT_DOUBLE_EQ(ParsePrice(FieldTextOf(layout, kCloseField)), 45);
  // After a save the comments and blank lines are gone.
  test::TempDir dir;
  const std::string saved = dir.File("saved.csv");
  EXPECT_TRUE(SavePriceFile(saved, file->records, file->head.sequence, false).ok());
  EXPECT_EQ(Contents(saved),
            "D0VHLC\r\n03/01/95,1200,45.5,44.25,45\r\n03/02/95,900,45.75,45, 45.5\r\n"
            "03/03/95 , 1000 ,46,45, 45\r\n");
}

TEST(PriceFileTest, SavesTheDocumentedBytes) {
  test::TempDir dir;
  const std::string path = dir.File("x.csv");
  const std::vector<std::string> records = {"03/01/95\t1200\t45.5\t44.25\t45",
                                            "03/02/95,900,45.75,45,45.5"};
  EXPECT_TRUE(SavePriceFile(path, records, "D0VHLC", true).ok());
  EXPECT_EQ(Contents(path), Contents(Fixture("d0-count.csv")));
  EXPECT_TRUE(SavePriceFile(path, records, "D0VHLC", false).ok());
  EXPECT_EQ(Contents(path), Contents(Fixture("d0.csv")));
  // No records: a count line "0" would read back as the sequence, so none is
  // written and the file reads back as it was meant.
  EXPECT_TRUE(SavePriceFile(path, std::vector<std::string>{}, "D0VHLC", true).ok());
  EXPECT_EQ(Contents(path), "D0VHLC\r\n");
  EXPECT_EQ(LoadPriceFile(path)->head.sequence, "D0VHLC");
  EXPECT_TRUE(SavePriceFile(path, records, std::string(200, 'V'), false).ok());
  EXPECT_EQ(Contents(path).find("\r\n"), kLongestSavedSequence);
}

// A file that was read and then saved is written partly from its own loaded
// text and partly from copies: whatever mix the edits make, the bytes must
// be the sequence and every record with CR LF, tabs in records as commas.
TEST(PriceFileTest, SavesALoadedAndEditedFileByteForByte) {
  std::string text = "D0VHLC\r\n";
  for (int i = 0; i < 40000; ++i) {
    text += "03/01/95," + std::to_string(i) + ",45.5,44.25,45\r\n";
    if (i == 7) text += "; a comment\r\n\r\n";
    if (i == 9) text += std::string(254, '7') + "\r8,8\r\n";  // cut after 255, at the CR
    if (i == 30000) text += "03/02/95\t1\t2,3,4\r\n";         // past the first megabyte
    if (i == 30001) text += "  03/03/95,1,2,3,4  \r\n";
  }
  const struct {
    const char* name;
    bool ends_with_line_end;
    std::function<void(RecordLines&)> edit;
  } cases[] = {
      {"as read", true, [](RecordLines&) {}},
      {"no line end at the end", false, [](RecordLines&) {}},
      {"edited here and there", true,
       [](RecordLines& records) {
         records.Replace(5, "03/09/95,9\t9,9");
         records.Insert(1000, "03/10/95,1,1,1,1");
         records.Erase(20000);
         records.Replace(records.size() - 1, "03/11/95,2,2,2,2");
       }},
      {"shown with tabs", true, [](RecordLines& records) { records.ReplaceChar(',', '\t'); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.File("x.csv");
    Write(path, c.ends_with_line_end ? text : text.substr(0, text.size() - 2));
    Result<PriceFileContents> file = LoadPriceFile(path);
    ASSERT_TRUE(file.ok());
    c.edit(file->records);
    // Mapped rather than read (the file is over a megabyte), the same
    // records, and an edit made in them never reaches the file.
    const std::string on_disk = Contents(path);
    Result<PriceFileContents> mapped =
        LoadPriceFile(path, PriceFileAccess::kReadOnly, ReadWay::kMap);
    ASSERT_TRUE(mapped.ok());
    c.edit(mapped->records);
    EXPECT_EQ(Lines(mapped->records), Lines(file->records));
    EXPECT_TRUE(Contents(path) == on_disk);
    std::string expected = "D0VHLC\r\n";
    for (std::size_t i = 0; i < file->records.size(); ++i) {
      std::string record(file->records[i]);
      std::replace(record.begin(), record.end(), '\t', ',');
      expected += record + "\r\n";
    }
    ASSERT_TRUE(SavePriceFile(path, file->records, "D0VHLC", false).ok());
    EXPECT_TRUE(Contents(path) == expected);
    EXPECT_TRUE(PriceFileText(file->records, "D0VHLC", false) == expected);
  }
}

// A large file is taken apart while a second thread reads it: the records
// are those of the whole text however the reads fall; a file that grows or
// shrinks meanwhile is read again, and a failed read fails the load.
TEST(PriceFileTest, ALargeFileIsTakenApartWhileItIsRead) {
  std::string text = "; made for the test\r\n12\r\nD0VHLC\r\n";
  for (int i = 0; text.size() < (std::size_t{6} << 20); ++i) {
    text += "03/01/95," + std::to_string(i) + ",45.5,44.25,45\r\n";
    if (i % 9000 == 7) text += "; a comment\r\n\r\n\"03/02/95\",1,2,3,4\r\n";
    if (i % 9000 == 9) text += std::string(254, '7') + "\r8,8\r\n";
  }
  const std::string grown = text + "03/04/95,1,2,3,4\r\n";
  const std::string shrunk = text.substr(0, text.size() / 2 + 11);
  test::TempDir dir;
  const std::string path = dir.File("large.csv");
  const struct {
    const char* name;
    int nth_read;            // when the file changes, or the read that fails
    const std::string* now;  // what the file becomes then; null: that read fails
  } cases[] = {
      {"left alone", 0, nullptr},
      {"grows before its last read", 7, &grown},
      {"shrinks while it is read", 3, &shrunk},
      {"first read fails", 1, nullptr},
      {"a read in the middle fails", 4, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(path, text);
    test::FaultFileSystem faults;
    const ScopedFileSystem scoped(faults);
    const bool fails = c.nth_read > 0 && c.now == nullptr;
    if (fails) faults.FailAt(test::Fault::kRead, c.nth_read);
    if (c.now != nullptr) faults.BeforeRead(c.nth_read, [&] { Write(path, *c.now); });
    const Result<PriceFileContents> file = LoadPriceFile(path);
    if (fails) {
      EXPECT_FALSE(file.ok());
      continue;
    }
    ASSERT_TRUE(file.ok());
    const PriceFileContents expected = ParsePriceFileText(c.now ? *c.now : text);
    EXPECT_EQ(file->head.sequence, expected.head.sequence);
    EXPECT_EQ(file->head.count, expected.head.count);
    EXPECT_EQ(Lines(file->records), Lines(expected.records));
  }
}

TEST(PriceFileTest, SaveKeepsPermissionsAndReplacesWhole) {
  test::TempDir dir;
  const std::string path = dir.File("x.csv");
  Write(path, "DVHLC");
  ::chmod(path.c_str(), 0640);
  EXPECT_TRUE(SavePriceFile(path, std::vector<std::string>{"1,2"}, "DV", false).ok());
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Contents(path), "DV\r\n1,2\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
}

TEST(PriceFileTest, FailedSavesLeaveTheOldFileIntact) {
  test::TempDir dir;
  const std::string path = dir.File("x.csv");
  const std::string old_text = Contents(Fixture("d0-count.csv"));
  Write(path, old_text);

  // The disk fills half-way: a file-size limit stops the write.
  std::vector<std::string> many(20000, "03/01/95,1200,45.5,44.25,45");
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status failed = SavePriceFile(path, many, "D0VHLC", true);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.ToMessage(), (Message{MessageId::kCannotCreateFile, {path}, kErrorBox}));
  EXPECT_EQ(failed.system_error(), EFBIG);
  EXPECT_EQ(Contents(path), old_text);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);

  // A folder that does not exist, a read-only file, a folder in its place.
  EXPECT_EQ(SavePriceFile(dir.File("no/such.csv"), many, "DV", false).message_id(),
            MessageId::kCannotCreateFile);
  ::chmod(path.c_str(), 0444);
  EXPECT_EQ(SavePriceFile(path, many, "DV", false).ToMessage(), CannotCreateMessage(path));
  EXPECT_EQ(Contents(path), old_text);
  std::filesystem::create_directory(dir.File("folder"));
  EXPECT_FALSE(SavePriceFile(dir.File("folder"), many, "DV", false).ok());
}

TEST(PriceFileTest, AppendWritesLineEndThenRecord) {
  test::TempDir dir;
  const std::string path = dir.File("x.csv");
  Write(path, Contents(Fixture("new-file.csv")));
  {
    Result<PriceFile> file = PriceFile::Open(path, PriceFileAccess::kUpdate);
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(AppendRecord(*file, "03/01/95,1200,45.5,44.25,45").ok());
    EXPECT_TRUE(file->AppendRecord("03/02/95,900,45.75,45,45.5").ok());
  }
  EXPECT_EQ(Contents(path), "DVHLC\r\n03/01/95,1200,45.5,44.25,45\r\n03/02/95,900,45.75,45,45.5");

  // A saved file ends with CR LF: the append leaves a blank line that readers
  // skip, and the count line is not touched.
  Write(path, Contents(Fixture("d0-count.csv")));
  {
    Result<PriceFile> file = PriceFile::Open(path, PriceFileAccess::kUpdate);
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(file->AppendRecord("03/03/95,800,46,45.5,46").ok());
  }
  EXPECT_EQ(Contents(path), Contents(Fixture("d0-count.csv")) + "\r\n03/03/95,800,46,45.5,46");
  const Result<PriceFileContents> back = LoadPriceFile(path);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->head.count, 2);
  EXPECT_THAT(Lines(back->records),
              ElementsAre("03/01/95,1200,45.5,44.25,45", "03/02/95,900,45.75,45,45.5",
                          "03/03/95,800,46,45.5,46"));
}

TEST(PriceFileTest, FailedAppendIsReportedAndLeavesNoHalfRecord) {
  test::TempDir dir;
  const std::string path = dir.File("x.csv");
  const std::string old_text = "DVHLC\r\n" + std::string(4000, '1');
  Write(path, old_text);
  Result<PriceFile> file = PriceFile::Open(path, PriceFileAccess::kUpdate);
  ASSERT_TRUE(file.ok());
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status appended = file->AppendRecord(std::string(200, '2'));
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(appended.ok());
  EXPECT_EQ(Contents(path), old_text);
}

TEST(PriceFileTest, UpdateLocksKeepOtherOpenersOut) {
  test::TempDir dir;
  const std::string path = dir.File("x.csv");
  Write(path, Contents(Fixture("d0.csv")));
  {
    Result<PriceFile> first = PriceFile::Open(path, PriceFileAccess::kUpdate);
    ASSERT_TRUE(first.ok());
    // Another window of this same program is refused, for update and for
    // Merge's read, and so is a save.
    EXPECT_FALSE(PriceFile::Open(path, PriceFileAccess::kUpdate).ok());
    EXPECT_FALSE(PriceFile::Open(path, PriceFileAccess::kReadOnly).ok());
    EXPECT_FALSE(LoadPriceFile(path).ok());
    EXPECT_EQ(SavePriceFile(path, std::vector<std::string>{}, "DV", false).ToMessage(),
              CannotCreateMessage(path));
    EXPECT_EQ(Contents(path), Contents(Fixture("d0.csv")));
    // The lock belongs to the open file, not the process.
    Result<PriceFile> moved = std::move(first);
    EXPECT_FALSE(PriceFile::Open(path, PriceFileAccess::kUpdate).ok());
  }
  EXPECT_TRUE(PriceFile::Open(path, PriceFileAccess::kUpdate).ok());
  {
    // Readers share; an updater waits for them all to close.
    Result<PriceFile> reader = PriceFile::Open(path, PriceFileAccess::kReadOnly);
    ASSERT_TRUE(reader.ok());
    EXPECT_TRUE(PriceFile::Open(path, PriceFileAccess::kReadOnly).ok());
    EXPECT_FALSE(PriceFile::Open(path, PriceFileAccess::kUpdate).ok());
  }
  EXPECT_EQ(CannotOpenMessage(path), (Message{MessageId::kCannotOpenFile, {path}, kErrorBox}));
}

TEST(PriceFileTest, ReadOnlyFilesOpenOnlyForReading) {
  test::TempDir dir;
  const std::string path = dir.File("x.csv");
  Write(path, Contents(Fixture("d0.csv")));
  ::chmod(path.c_str(), 0444);
  EXPECT_FALSE(PriceFile::Open(path, PriceFileAccess::kUpdate).ok());
  const Result<PriceFileContents> merged = LoadPriceFile(path, PriceFileAccess::kReadOnly);
  ASSERT_TRUE(merged.ok());
  EXPECT_EQ(merged->records.size(), 2u);
  EXPECT_FALSE(PriceFile::Open(dir.File("missing.csv"), PriceFileAccess::kReadOnly).ok());
  EXPECT_FALSE(PriceFile::Open(dir.path().string(), PriceFileAccess::kReadOnly).ok());
}

TEST(PriceFileTest, BadInputNeverOverruns) {
  // Empty, no sequence line, binary bytes with NULs, a line longer than 255.
  EXPECT_EQ(ParsePriceFileText("").records.size(), 0u);
  EXPECT_EQ(ParsePriceFileText("").head.sequence, "");
  const std::string binary("D0VHLC\r\n\0\0\xff,\x80\r\n\x1a\x01\r\n", 16);
  const PriceFileContents parsed = ParsePriceFileText(binary);
  ASSERT_EQ(parsed.records.size(), 2u);
  EXPECT_EQ(parsed.records[0], std::string_view("\0\0\xff,\x80", 5));
  const std::string long_line = "D0VHLC\r\n" + std::string(600, 'x') + "\r\n";
  const PriceFileContents pieces = ParsePriceFileText(long_line);
  ASSERT_EQ(pieces.records.size(), 3u);  // 255 + 255 + 90
  EXPECT_EQ(pieces.records[0].size(), 255u);
  EXPECT_EQ(pieces.records[2].size(), 90u);
}

// Each record's line must be the one the user sees in an editor: count and
// sequence lines, comments, CR-only blanks, quoted lines and long lines that
// the reader cuts into pieces all shift or share a line number.
TEST(PriceFileTest, RecordLineNumbersCountEveryLineOfTheFile) {
  const std::string long_record = "03/05/95," + std::string(300, '1');
  struct Case {
    std::string text;
    std::vector<long> lines;  // of records 0, 1, ...
  };
  const std::vector<Case> cases = {
      {"D0VHLC\r\n03/01/95,1,2,1,2\r\n03/02/95,1,2,1,2", {2, 3}},
      {"2\r\nD0VHLC\r\n03/01/95,1,2,1,2\r\n03/02/95,1,2,1,2\r\n", {3, 4}},
      {"; broker\r\nD0VHLC\r\n\r\n  ; note\r\n03/01/95,1,2,1,2\r\n\r\n\"03/02/95\",1,2,1,2\r\n",
       {5, 7}},
      {"D0VHLC\n03/01/95,1,2,1,2\n" + long_record + "\n03/06/95,1,2,1,2\n", {2, 3, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const PriceFileContents parsed = ParsePriceFileText(c.text);
    ASSERT_EQ(parsed.records.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(RecordLineNumber(c.text, i), c.lines[i]) << "record " << i;
    }
    EXPECT_EQ(RecordLineNumber(c.text, c.lines.size()), 0);
  }
}

}  // namespace
}  // namespace pellanor
