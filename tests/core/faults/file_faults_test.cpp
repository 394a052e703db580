// Every writer against a failure at every step. A clean run counts the
// operations of each kind it makes (opens, reads, writes, syncs, renames);
// then each of them is failed in turn, on a fresh copy of the files. After
// each failure the writer must have reported it, its file must be exactly
// the old or exactly the new version (a capture, which grows as it is
// written, at least a beginning of the new one), and no temporary file may
// be left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/comm/capture_file.h"
#include "core/config/settings_file.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/price_merge.h"
#include "core/pricedata/text_copy.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/mqint.h"
#include "core/retrieval/script_generator.h"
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
         Result<MergedPriceFile> merged =
             MergePriceFileText(*source, file->records, file->head.sequence, file->head.has_count);
         if (!merged.ok()) return merged.status();
         return ReplacePriceFile(dir.File("a.csv"), merged->text.view());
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

}  // namespace
}  // namespace pellanor
