// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Every writer against a failure at every step. A clean run counts the
// operations of each kind it makes (opens, reads, writes, syncs, renames);
// then each of them is failed in turn, on a fresh copy of the files. After
// each failure the writer must have reported it, its file must be exactly
// the old or exactly the new version (a capture, which grows as it is
// written, at least a beginning of the new one), and no temporary file may
// be left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/comm/capture_file.h"
#include "core/config/settings_file.h"
#include "core/pricedata/merge/price_merge.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/text_copy.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/mqint.h"
#include "core/retrieval/script_generator.h"
#include "core/retrieval/web_profile.h"
#include "core/retrieval/web_update.h"
#include "pellanor_test/fake_http_client.h"
#include "pellanor_test/fault_file_system.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

using test::Fault;

constexpr char kPrices[] = "2\r\nD3VHLC\r\n930311,1,1,1,1\r\n930312,2,2,2,2";
constexpr char kDailyCapture[] =
    "DATE\r\n930315\r\n\r\nNAME      VOLUME   HIGH   LOW   CLOSE\r\n"
    "----------------------------------\r\nA CORP                     100   2   1   1.5\r\n";
constexpr char kSettings[] =
    "[Data Access]\r\nPhone=555-1234\r\nPassword=secret\r\n\r\n[Daily Symbols]\r\nSymbol1=A,a,"
    "a.csv\r\n";

// A price file long enough that a save writes most of it from where it was
// read.
std::string LongPriceFile() {
  std::string text = "D3VHLC\r\n";
  for (int i = 0; i < 500; ++i) text += "930301," + std::to_string(i) + ",1,1,1\r\n";
  return text;
}

class FixedDate : public OperativeDatePrompt {
 public:
  std::optional<std::string> AskOperativeDate(const std::string&) override { return "930315"; }
};

struct Writer {
  const char* name;
  // The files as they are before the run (name, bytes).
  std::vector<std::pair<std::string, std::string>> files;
  // The file whose versions are checked.
  std::string target;
  std::function<Status(const test::TempDir&)> run;
  bool grows = false;  // a capture: a failure may leave a beginning of the new text
};

// A web run for symbol A into a.csv (kPrices), on 16 March 1993, its source
// answering the day after the file's last one.
Status RunWeb(const test::TempDir& dir, test::ScriptedMessages& messages, bool daily) {
  WebProfile profile;
  profile.url = "https://quotes.example/{symbol}.csv";
  profile.Column(CsvField::kDate) = "Date";
  profile.Column(CsvField::kVolume) = "Volume";
  profile.Column(CsvField::kHigh) = "High";
  profile.Column(CsvField::kLow) = "Low";
  profile.Column(CsvField::kClose) = "Close";
  test::FakeHttpClient http;
  http.QueueBody("https://quotes.example/A.csv",
                 "Date,Volume,High,Low,Close\n1993-03-15,100,2,1,1.5\n");
  const std::vector<SymbolEntry> symbols{{"A", "", dir.File("a.csv")}};
  WebRunContext context{symbols, profile, http, {}, {}, {}, messages};
  context.clock.local = [](std::chrono::system_clock::time_point) {
    return LocalMoment{1993, 3, 16, 12 * 60};
  };
  HistoryParams range;
  range.selection = 0;
  range.from = "930301";
  return (daily ? RunWebDaily(context) : RunWebHistory(context, range)).status;
}

std::vector<Writer> Writers() {
  return {
      {"price save",
       {{"a.csv", kPrices}},
       "a.csv",
       [](const test::TempDir& dir) {
         return SavePriceFile(dir.File("a.csv"), std::vector<std::string>{"930315,3,3,3,3"},
                              "D3VHLC", true);
       }},
      {"price merge",
       {{"a.csv", kPrices}, {"b.csv", "D3VHLC\r\n930315,3,3,3,3\r\n930310,4,4,4,4"}},
       "a.csv",
       [](const test::TempDir& dir) {
         Result<PriceFileContents> file =
             LoadPriceFile(dir.File("a.csv"), PriceFileAccess::kReadOnly);
         if (!file.ok()) return file.status();
         Result<MergeSource> source = ReadMergeSource(dir.File("b.csv"));
         if (!source.ok()) return source.status();
         // b.csv is out of order: the merge begins in one pass, gives up
         // and starts the new version again, sorted.
         return ReplacePriceFileWriting(dir.File("a.csv"), [&](File& out) {
           FileTextOut text(out);
           return WriteMergedPriceFile(*source, file->records, file->head.sequence,
                                       file->head.has_count, text)
               .status();
         });
       }},
      {"price save of a file read and changed",
       {{"a.csv", LongPriceFile()}},
       "a.csv",
       [](const test::TempDir& dir) {
         // Written partly from the text as read, partly from copies.
         Result<PriceFileContents> file = LoadPriceFile(dir.File("a.csv"));
         if (!file.ok()) return file.status();
         file->records.Replace(3, "930305,9,9,9,9");
         return SavePriceFile(dir.File("a.csv"), file->records, file->head.sequence, false);
       }},
      {"price append",
       {{"a.csv", kPrices}},
       "a.csv",
       [](const test::TempDir& dir) {
         Result<PriceFile> file = PriceFile::Open(dir.File("a.csv"), PriceFileAccess::kUpdate);
         if (!file.ok()) return file.status();
         return AppendRecord(*file, "930315,3,3,3,3");
       }},
      {"settings write",
       {{"p.INI", kSettings}},
       "p.INI",
       [](const test::TempDir& dir) {
         return SettingsFile(dir.File("p.INI")).WriteSetting("Data Access", "Phone", "555-9876");
       }},
      {"web source save",
       {{"p.INI", kSettings}},
       "p.INI",
       [](const test::TempDir& dir) {
         // Many keys and a names section: all of them, or none.
         WebProfile profile;
         profile.url = "https://quotes.example/{symbol}";
         profile.api_key = "key";
         profile.Column(CsvField::kDate) = "Date";
         profile.Column(CsvField::kClose) = "Close";
         profile.names = {{"BRK.B", "BRK-B"}};
         SettingsFile settings(dir.File("p.INI"));
         return SaveWebProfile(settings, AccessKind::kDaily, profile);
       }},
      {"section rewrite",
       {{"p.INI", kSettings}},
       "p.INI",
       [](const test::TempDir& dir) {
         return SettingsFile(dir.File("p.INI"))
             .ReplaceSection("Daily Symbols", {{"Symbol1", "B,b,b.csv"}});
       }},
      {"capture",
       {{"CAPTURE.DAT", "old session\r\n"}},
       "CAPTURE.DAT",
       [](const test::TempDir& dir) {
         CaptureFile capture;
         PELLANOR_RETURN_IF_ERROR(capture.Open(dir.File("CAPTURE.DAT")));
         capture.Append("CONNECT 9600\nquotes follow\n");
         PELLANOR_RETURN_IF_ERROR(capture.Flush());
         capture.Append("A CORP  100 2 1 1.5\n");
         return capture.Close();
       },
       /*grows=*/true},
      {"script generation",
       {{"DAILY.TPL", "DIAL {PHONE}\nSEND {PASSWORD}\n"},
        {"p.INI", kSettings},
        {"DAILY.SCR", "old script\n"}},
       "DAILY.SCR",
       [](const test::TempDir& dir) {
         // The program loads the settings once, as here, and generates from that.
         SettingsFile settings(dir.File("p.INI"));
         PELLANOR_RETURN_IF_ERROR(settings.Load());
         const std::optional<TitledMessage> error = GenerateScript(
             dir.File("DAILY.TPL"), dir.File("DAILY.SCR"), LoadAccessSettings(settings), settings);
         return error ? Status::Failure(error->text) : Status::Ok();
       }},
      {"session copy",
       {{"DAILY.CAP", "one\ntwo\n"}, {"DAILY.old", "older copy"}},
       "DAILY.old",
       [](const test::TempDir& dir) {
         return CopyTextFile(dir.File("DAILY.CAP"), dir.File("DAILY.old"));
       }},
      {"daily update",
       {{"a.csv", kPrices}, {"DAILY.CAP", kDailyCapture}},
       "a.csv",
       [](const test::TempDir& dir) {
         test::ScriptedMessages messages;
         FixedDate date;
         return ProcessDailyCapture(dir.File("DAILY.CAP"), {{"A", "", dir.File("a.csv")}}, false,
                                    false, "", date, messages)
             .status;
       }},
      {"history merge",
       {{"a.csv", kPrices}, {"HISTORY.CAP", ":A\n930315 100 2 1 0.5\n"}},
       "a.csv",
       [](const test::TempDir& dir) {
         test::ScriptedMessages messages;
         return MergeHistoryCapture(dir.File("HISTORY.CAP"), {{"A", "", dir.File("a.csv")}}, false,
                                    false, "", messages)
             .status;
       }},
      {"web daily update",
       {{"a.csv", kPrices}},
       "a.csv",
       [](const test::TempDir& dir) {
         test::ScriptedMessages messages;
         return RunWeb(dir, messages, /*daily=*/true);
       }},
      {"web history merge",
       {{"a.csv", kPrices}},
       "a.csv",
       [](const test::TempDir& dir) {
         test::ScriptedMessages messages;
         return RunWeb(dir, messages, /*daily=*/false);
       }},
  };
}

void Prepare(const test::TempDir& dir, const Writer& writer) {
  for (const auto& [name, bytes] : writer.files) dir.Write(name, bytes);
}

std::set<std::string> Names(const test::TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(FileFaults, EveryWriterLeavesItsFileWholeAndReportsAFailureAtEveryStep) {
  for (const Writer& writer : Writers()) {
    SCOPED_TRACE(writer.name);
    test::FaultFileSystem faults;
    ScopedFileSystem use(faults);

    // The clean run: what the new version is, and how many steps of each kind.
    std::string old_bytes;
    std::string new_bytes;
    std::set<std::string> new_names;
    std::map<Fault, int> steps;
    {
      test::TempDir dir;
      Prepare(dir, writer);
      old_bytes = test::ReadBytes(dir.File(writer.target));
      faults.Clear();
      const Status clean = writer.run(dir);
      ASSERT_TRUE(clean.ok()) << clean.ToString();
      new_bytes = test::ReadBytes(dir.File(writer.target));
      ASSERT_NE(new_bytes, old_bytes);
      new_names = Names(dir);
      for (Fault f : {Fault::kOpen, Fault::kRead, Fault::kWrite, Fault::kShortWrite, Fault::kSync,
                      Fault::kRename}) {
        steps[f] = faults.count(f);
      }
    }
    EXPECT_GT(steps[Fault::kWrite], 0);
    EXPECT_GT(steps[Fault::kSync], 0);

    for (const auto& [fault, count] : steps) {
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(std::string(test::FaultName(fault)) + " #" + std::to_string(n));
        test::TempDir dir;
        Prepare(dir, writer);
        faults.FailAt(fault, n);
        const Status status = writer.run(dir);
        ASSERT_TRUE(faults.fired());
        EXPECT_FALSE(status.ok()) << "the failure was not reported";
        const std::string bytes = test::ReadBytes(dir.File(writer.target));
        if (writer.grows) {
          EXPECT_EQ(new_bytes.compare(0, bytes.size(), bytes), 0) << bytes;
        } else {
          EXPECT_TRUE(bytes == old_bytes || bytes == new_bytes) << bytes;
        }
        // Nothing but the files a clean run leaves (a failed session copy
        // or script may be missing, never an extra one).
        for (const std::string& name : Names(dir)) {
          EXPECT_TRUE(new_names.count(name)) << "left behind: " << name;
        }
      }
    }
  }
}

// A file that cannot be read is never rewritten: the updates report it and
// leave it byte for byte as it was, even when every read of it fails.
TEST(FileFaults, AnUnreadablePriceFileIsNeverWritten) {
  const struct {
    const char* name;
    std::function<Status(const test::TempDir&, test::ScriptedMessages&)> run;
  } cases[] = {
      {"daily update",
       [](const test::TempDir& dir, test::ScriptedMessages& messages) {
         dir.Write("DAILY.CAP", kDailyCapture);
         FixedDate date;
         return ProcessDailyCapture(dir.File("DAILY.CAP"), {{"A", "", dir.File("a.csv")}}, false,
                                    false, "", date, messages)
             .status;
       }},
      {"history merge",
       [](const test::TempDir& dir, test::ScriptedMessages& messages) {
         dir.Write("HISTORY.CAP", ":A\n930315 100 2 1 0.5\n");
         return MergeHistoryCapture(dir.File("HISTORY.CAP"), {{"A", "", dir.File("a.csv")}}, false,
                                    false, "", messages)
             .status;
       }},
      {"web daily update",
       [](const test::TempDir& dir, test::ScriptedMessages& messages) {
         return RunWeb(dir, messages, /*daily=*/true);
       }},
      {"web history merge",
       [](const test::TempDir& dir, test::ScriptedMessages& messages) {
         return RunWeb(dir, messages, /*daily=*/false);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.Write("a.csv", kPrices);
    test::FaultFileSystem faults;
    ScopedFileSystem use(faults);
    faults.FailEveryReadOf(dir.File("a.csv"));
    test::ScriptedMessages messages;
    const Status status = c.run(dir, messages);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(test::ReadBytes(dir.File("a.csv")), kPrices);
    bool told = false;
    for (const auto& shown : messages.shown()) {
      told |= shown.text.find("a.csv") != std::string::npos &&
              shown.text.find("Input/output error") != std::string::npos;
    }
    EXPECT_TRUE(told) << "the file and the reason were not shown";
  }
}

// The daily update over several files, whose appends go to disk together,
// against a failure at every step, both where the file system's sync
// covers the files and where each file is synced on its own: each file is
// either appended and told so, or exactly as it was (and, when it was its
// read or its write that failed, named in a message); and a run with a
// failure never counts as complete.
TEST(FileFaults, TheDailyUpdateGivesEachFileItsOwnFateAtEveryStep) {
  constexpr char kCapture[] =
      "DATE\r\n930315\r\n-----\r\n"
      "A CORP                     100   2   1   1.5\r\n"
      "B CORP                     200   3   2   2.5\r\n"
      "C CORP                     300   4   3   3.5\r\n";
  const std::vector<std::string> names = {"a.csv", "b.csv", "c.csv"};
  auto prepare = [&](const test::TempDir& dir) {
    for (const std::string& name : names) dir.Write(name, kPrices);
    dir.Write("DAILY.CAP", kCapture);
  };
  auto run = [&](const test::TempDir& dir, test::ScriptedMessages& messages) {
    FixedDate date;
    return ProcessDailyCapture(
        dir.File("DAILY.CAP"),
        {{"A", "", dir.File("a.csv")}, {"B", "", dir.File("b.csv")}, {"C", "", dir.File("c.csv")}},
        false, false, "", date, messages);
  };
  for (const File::FileSystemSync answer :
       {File::FileSystemSync::kCoversFiles, File::FileSystemSync::kEachFileSyncs}) {
    SCOPED_TRACE(answer == File::FileSystemSync::kCoversFiles ? "the file system sync covers"
                                                              : "each file synced on its own");
    test::FaultFileSystem faults;
    faults.AnswerFileSystemSync(answer);
    ScopedFileSystem use(faults);

    std::map<std::string, std::string> new_bytes;
    std::map<Fault, int> steps;
    {
      test::TempDir dir;
      prepare(dir);
      test::ScriptedMessages messages;
      faults.Clear();
      const DailyCaptureResult clean = run(dir, messages);
      ASSERT_TRUE(clean.status.ok()) << clean.status.ToString();
      for (const std::string& name : names) {
        new_bytes[name] = test::ReadBytes(dir.File(name));
        ASSERT_NE(new_bytes[name], kPrices) << name;
      }
      for (Fault f :
           {Fault::kOpen, Fault::kRead, Fault::kWrite, Fault::kShortWrite, Fault::kSync}) {
        steps[f] = faults.count(f);
      }
    }
    // The file system's sync and then one for each file: each of them is
    // failed below.
    EXPECT_EQ(steps[Fault::kSync], 1 + static_cast<int>(names.size()));

    for (const auto& [fault, count] : steps) {
      for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE(std::string(test::FaultName(fault)) + " #" + std::to_string(n));
        test::TempDir dir;
        prepare(dir);
        test::ScriptedMessages messages;
        faults.FailAt(fault, n);
        const DailyCaptureResult result = run(dir, messages);
        ASSERT_TRUE(faults.fired());
        EXPECT_FALSE(result.status.ok()) << "the failure was not reported";
        EXPECT_FALSE(messages.shown().empty()) << "the failure was not shown";
        for (std::size_t i = 0; i < names.size(); ++i) {
          const std::string bytes = test::ReadBytes(dir.File(names[i]));
          if (i < result.outcomes.size() && result.outcomes[i].kind == SymbolOutcome::kAppended) {
            EXPECT_EQ(bytes, new_bytes[names[i]]) << names[i];
            continue;
          }
          EXPECT_EQ(bytes, kPrices) << names[i];
          if (i < result.outcomes.size() &&
              (result.outcomes[i].kind == SymbolOutcome::kWriteFailed ||
               result.outcomes[i].kind == SymbolOutcome::kCannotOpen)) {
            bool named = false;
            for (const auto& shown : messages.shown()) {
              named |= shown.text.find(dir.File(names[i])) != std::string::npos;
            }
            EXPECT_TRUE(named) << names[i] << " failed without a message naming it";
          }
        }
      }
    }
  }
}

// An append that does not reach the disk, or is never committed, is cut
// off again only while its file still ends where the append left it: what
// another writer put after it stays.
TEST(FileFaults, AnAppendThatDoesNotReachTheDiskIsCutOffAloneAndOnlyItself) {
  const std::string ours = "\r\n930315,3,3,3,3";
  const std::string theirs = "\r\n930316,4,4,4,4";
  const struct {
    const char* name;
    bool committed;     // a commit whose sync of the file fails; else never committed
    bool others_write;  // another writer appends after ours before that
    std::string left;
  } cases[] = {
      {"failed sync", true, false, kPrices},
      {"failed sync, another writer after it", true, true, kPrices + ours + theirs},
      {"never committed", false, false, kPrices},
      {"never committed, another writer after it", false, true, kPrices + ours + theirs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.Write("a.csv", kPrices);
    test::FaultFileSystem faults;
    ScopedFileSystem use(faults);
    {
      PriceFileAppends appends;
      Result<PriceFile> file = PriceFile::Open(path, PriceFileAccess::kUpdate);
      ASSERT_TRUE(file.ok());
      ASSERT_TRUE(appends.Add(std::move(*file), "930315,3,3,3,3").ok());
      EXPECT_EQ(test::ReadBytes(path), kPrices + ours);
      if (c.others_write) std::ofstream(path, std::ios::binary | std::ios::app) << theirs;
      if (c.committed) {
        faults.FailAt(Fault::kSync, 2);  // the file's own, after its file system's
        const PriceFileAppends::Committed committed = appends.Commit();
        ASSERT_TRUE(faults.fired());
        ASSERT_EQ(committed.appends.size(), 1u);
        EXPECT_EQ(committed.appends[0].message_id(), MessageId::kCannotCreateFile);
        EXPECT_EQ(committed.appends[0].args(), std::vector<MessageArg>{path});
      }
    }
    EXPECT_EQ(test::ReadBytes(path), c.left);
  }
}

}  // namespace
}  // namespace pellanor
