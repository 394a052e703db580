// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/adjust_journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "core/util/file_system.h"
#include "pellanor_test/fault_file_system.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

using ::testing::HasSubstr;

// Binary mode keeps CR LF and every byte as they are; a file that is not there reads as an empty
// string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Truncates first; the temporary stream is flushed and closed at the end of the statement, before
// the next line reads the file.
void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Dates are given as yymmdd. std::get throws if CheckAdjustment refused the input, so only valid
// from, to and factor strings belong here.
Adjustment Checked(const char* from, const char* to, const char* factor) {
  auto checked = CheckAdjustment(from, to, factor);
  return std::get<Adjustment>(checked);
}

// The factor string doubles as the typed text, and the time is fixed, so entries made by separate
// calls compare equal and messages can be matched on that time.
JournalledRequest Request(const std::string& path, const char* from, const char* to,
                          const char* factor) {
  JournalledRequest request;
  request.path = path;
  request.adjustment = Checked(from, to, factor);
  request.typed = factor;
  request.when = "2024-08-30T14:05:09Z";
  return request;
}

// A count line, a header line and two records dated 03/01/95 and 03/03/95, all with CR LF; most
// tests adjust it and take it back.
constexpr char kGood[] =
    "2\r\nD0VOHLCI\r\n03/01/95,1200,44.5,45.5,44.25,45,10\r\n03/03/95,900,45,45.75,45,45.5,12\r\n";

// Adjustments that each change some lines of a file; taking each back must
// give the file's bytes exactly.
struct RoundTrip {
  const char* name;
  std::string text;
  const char* from;
  const char* to;
  const char* factor;
  std::size_t adjusted;
};

// Built once, on the first call, as a function-local static, and shared by every later call.
const std::vector<RoundTrip>& RoundTrips() {
  static const std::vector<RoundTrip> cases = {
      {"a 1:2 split of the whole file with a count line", kGood, "950101", "951231", "2", 2},
      {"a dividend on the file's last record", kGood, "950303", "950303", "1.111111", 1},
      {"a plain factor on the file's first record", kGood, "950101", "950301", "3", 1},
      {"a factor that does not divide evenly", kGood, "950101", "951231", "0.333333333333", 2},
      {"a reverse split", kGood, "950101", "951231", "0.5", 2},
      {"fractions and thirty-seconds",
       "WVHLC\r\n03/01/95,1200,45 1/2,44 1/4,45\r\n03/08/95,950,46,45 1/8,45.5\r\n", "950301",
       "950301", "2", 1},
      {"mm/dd/yy with line feeds alone", "D0VC\n03/01/95,100,10\n03/02/95,100,11\n", "950301",
       "950301", "2", 1},
      {"mmddyy", "D1VC\n030195,100,10\n030295,100,11\n", "950302", "950302", "2", 1},
      {"yy/mm/dd", "D2VC\n95/03/01,100,10\n95/03/02,100,11\n", "950301", "950302", "2", 2},
      {"yymmdd", "D3VC\n950301,100,10\n950302,100,11\n", "950301", "950301", "4", 1},
      {"dd/mm/yy", "D4VC\n01/03/95,100,10\n02/03/95,100,11\n", "950302", "950302", "2", 1},
      {"ddmmyy", "D5VC\n010395,100,10\n020395,100,11\n", "950301", "950301", "2", 1},
      {"serialized days", "D9VC\n34759,100,10\n34760,100,11\n", "950301", "950301", "2", 1},
      {"four-digit years across the century", "D0VC\r\n12/31/1999,100,10\r\n01/03/2000,100,11\r\n",
       "991231", "000103", "2", 2},
      {"comments, blank lines and tabs kept as they stand",
       "; prices of ACME\nD0VC\n\n03/01/95\t100\t10\n; the split\n  03/02/95 , 100 , 11  \n\n",
       "950301", "950302", "2", 2},
      {"no line end after the last record", "D0VC\r\n03/01/95,100,10\r\n03/02/95,100,11", "950302",
       "950302", "2", 1},
      {"a record with double quotes and a lone carriage return",
       "D0VC\n03/01/95,\"100\",10\n03/02/95,100,1\r1\n", "950301", "950302", "2", 2},
      {"bytes that are not text", "D0VC\n03/01/95,100,10,\x01\xff\\x41\n", "950301", "950301", "2",
       1},
  };
  return cases;
}

// For each case: adjust, check that the count and the bytes changed and that the entry's before
// and after marks are MarkOf the bytes on either side, then undo and require the original bytes
// and no journal left.
TEST(AdjustJournalTest, AdjustThenUndoGivesTheOriginalBytes) {
  for (const RoundTrip& c : RoundTrips()) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.File("A.CSV");
    WriteBytes(path, c.text);

    const Result<JournalledAdjustment> adjusted =
        AdjustJournalled(Request(path, c.from, c.to, c.factor));
    ASSERT_TRUE(adjusted.ok()) << adjusted.status().ToString();
    EXPECT_EQ(adjusted->adjusted, c.adjusted);
    const std::string after = ReadBytes(path);
    EXPECT_NE(after, c.text);
    EXPECT_EQ(adjusted->entry.before, MarkOf(c.text));
    EXPECT_EQ(adjusted->entry.after, MarkOf(after));

    // Only the adjusted lines are journalled.
    std::size_t journalled = 0;
    // Each hunk's original holds the record lines it replaced; their sum must equal the adjusted
    // count, so untouched lines are never stored.
    for (const JournalHunk& hunk : adjusted->entry.hunks) journalled += hunk.original.size();
    EXPECT_EQ(journalled, c.adjusted);

    const Result<JournalEntry> undone = UndoLastAdjustment(path);
    ASSERT_TRUE(undone.ok()) << undone.status().ToString();
    EXPECT_EQ(ReadBytes(path), c.text);
    // Undoing the only entry removes the journal file rather than leaving an empty one.
    EXPECT_FALSE(std::filesystem::exists(JournalPathOf(path)));
  }
}

// Factor 2 over 950301 alone: that line's volume 100 becomes 200 and its 10 becomes 5.000 with
// three decimals, its tabs become commas and its LF stays; the comment, the blank line and the
// other record keep their bytes, CR LF included. The dates come back in the file's own layout.
TEST(AdjustJournalTest, OnlyTheAdjustedLinesChange) {
  const std::string text = "; ACME\nD0VC\n\n03/01/95\t100\t10\n03/02/95,100,11\r\n";
  const Result<AdjustedText> adjusted = AdjustPriceFileText(text, Checked("950301", "950301", "2"));
  ASSERT_TRUE(adjusted.ok());
  EXPECT_EQ(adjusted->text, "; ACME\nD0VC\n\n03/01/95,200,5.000\n03/02/95,100,11\r\n");
  EXPECT_EQ(adjusted->first_date, "03/01/95");
  EXPECT_EQ(adjusted->last_date, "03/01/95");
}

// every_byte holds all 256 byte values but LF, and the originals also include an empty line and a
// literal backslash-x text, so the written form must escape them and read every one back
// unchanged.
TEST(AdjustJournalTest, TheJournalTextReadsBackExactly) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) {
    if (c != '\n') every_byte += static_cast<char>(c);
  }
  JournalEntry entry;
  entry.when = "2024-08-30T14:05:09Z";
  entry.first_date = "03/01/95";
  entry.last_date = "12/29/95";
  entry.type = AdjustmentType::kDistribution;
  entry.typed = "50:5";
  entry.factor = 1.1111111111111112;
  entry.sequence = "D0VOHLCI";
  entry.before = MarkOf("before");
  entry.after = MarkOf("after");
  entry.hunks = {{3, 2, {every_byte, ""}}, {9, 1, {"\\x41 stays as typed"}}};
  // Two equal entries, so the parser must find where the first ends and the second begins; the
  // second is the one compared.
  const std::vector<JournalEntry> entries{entry, entry};
  // The name only appears in messages, as the damage test below shows.
  const Result<std::vector<JournalEntry>> read = ParseJournal(JournalText(entries), "A.CSV.adj");
  ASSERT_TRUE(read.ok()) << read.status().ToString();
  ASSERT_EQ(read->size(), 2u);
  const JournalEntry& back = (*read)[1];
  EXPECT_EQ(back.when, entry.when);
  EXPECT_EQ(back.first_date, entry.first_date);
  EXPECT_EQ(back.last_date, entry.last_date);
  EXPECT_EQ(back.type, entry.type);
  EXPECT_EQ(back.typed, entry.typed);
  // Compared exactly: the written factor must keep every bit of the double, not a rounded form.
  EXPECT_EQ(back.factor, entry.factor);
  EXPECT_EQ(back.sequence, entry.sequence);
  EXPECT_EQ(back.before, entry.before);
  EXPECT_EQ(back.after, entry.after);
  ASSERT_EQ(back.hunks.size(), 2u);
  EXPECT_EQ(back.hunks[0].line, 3u);
  EXPECT_EQ(back.hunks[0].after_count, 2u);
  EXPECT_EQ(back.hunks[0].original, entry.hunks[0].original);
  EXPECT_EQ(back.hunks[1].original, entry.hunks[1].original);
}

TEST(AdjustJournalTest, ADamagedJournalIsRefusedByItsLine) {
  JournalEntry entry;
  entry.when = "2024-08-30T14:05:09Z";
  entry.typed = "2";
  entry.factor = 2;
  entry.hunks = {{3, 1, {"03/01/95,1,2"}}};
  const std::string good = JournalText(std::vector<JournalEntry>{entry});
  struct Case {
    const char* name;
    std::string text;
    int line;
  } cases[] = {
      {"not a journal", "D0VC\n", 1},
      {"cut in the middle of a line", good.substr(0, good.size() - 2), 12},
      {"cut before its end line", good.substr(0, good.size() - 4), 12},
      {"an unknown escape",
       [&] {
         std::string text = good;
         // The first "=03" is where the hunk's original line begins; putting a backslash-q there
         // leaves an escape the parser does not know.
         text.replace(text.find("=03"), 3, "=\\q");
         return text;
       }(),
       11},
      {"a factor of zero",
       [&] {
         std::string text = good;
         text.replace(text.find("\nfactor 2\n"), 10, "\nfactor 0\n");
         return text;
       }(),
       6},
  };
  for (const Case& c : cases) {
    const Result<std::vector<JournalEntry>> read = ParseJournal(c.text, "A.CSV.adj");
    ASSERT_FALSE(read.ok()) << c.name;
    EXPECT_THAT(read.status().ToString(),
                HasSubstr("A.CSV.adj is damaged at line " + std::to_string(c.line)))
        << c.name;
  }
}

// kGood's records fall on 03/01/95 and 03/03/95, so both ranges below reach only 03/01/95; with
// the same factor 2, that makes the same adjustment whatever type and typed text are given.
TEST(AdjustJournalTest, TheSameAdjustmentTwiceIsRefusedUnlessAgain) {
  test::TempDir dir;
  const std::string path = dir.File("A.CSV");
  WriteBytes(path, kGood);
  ASSERT_TRUE(AdjustJournalled(Request(path, "950101", "950301", "2")).ok());
  const std::string once = ReadBytes(path);
  const std::string journal_once = ReadBytes(JournalPathOf(path));

  // The same range and factor, however typed: refused, nothing written.
  JournalledRequest same = Request(path, "950201", "950302", "2.000000");
  same.type = AdjustmentType::kSplit;
  same.typed = "1:2";
  const Result<JournalledAdjustment> refused = AdjustJournalled(same);
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.status().ToString(), HasSubstr("this adjustment was made already"));
  EXPECT_EQ(ReadBytes(path), once);
  EXPECT_EQ(ReadBytes(JournalPathOf(path)), journal_once);

  // Another factor over the same range is another adjustment.
  ASSERT_TRUE(AdjustJournalled(Request(path, "950101", "950301", "4")).ok());
  ASSERT_TRUE(UndoLastAdjustment(path).ok());
  EXPECT_EQ(ReadBytes(path), once);

  // again forces the repeat: two entries stand, and two undos step back through once to kGood.
  same.again = true;
  ASSERT_TRUE(AdjustJournalled(same).ok());
  const Result<JournalReport> report = ReadJournalAgainstFile(path);
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report->entries.size(), 2u);
  ASSERT_TRUE(UndoLastAdjustment(path).ok());
  EXPECT_EQ(ReadBytes(path), once);
  ASSERT_TRUE(UndoLastAdjustment(path).ok());
  EXPECT_EQ(ReadBytes(path), kGood);

  // Once taken back, it may be made again.
  EXPECT_TRUE(AdjustJournalled(Request(path, "950101", "950301", "2")).ok());
}

// Appending a record leaves the file unlike the last entry's after mark, so undo is refused and
// neither the price file nor the journal is touched.
TEST(AdjustJournalTest, AFileChangedElsewhereIsNotTakenBack) {
  test::TempDir dir;
  const std::string path = dir.File("A.CSV");
  WriteBytes(path, kGood);
  ASSERT_TRUE(AdjustJournalled(Request(path, "950101", "950301", "2")).ok());
  // A daily update appends a day.
  const std::string changed = ReadBytes(path) + "03/06/95,800,45,46,45,46,12\r\n";
  WriteBytes(path, changed);
  const std::string journal = ReadBytes(JournalPathOf(path));

  const Result<JournalEntry> undone = UndoLastAdjustment(path);
  ASSERT_FALSE(undone.ok());
  EXPECT_THAT(undone.status().ToString(),
              HasSubstr(path + " was changed after the adjustment of 2024-08-30T14:05:09Z"));
  EXPECT_THAT(undone.status().ToString(), HasSubstr("it cannot be taken back exactly"));
  EXPECT_EQ(ReadBytes(path), changed);
  EXPECT_EQ(ReadBytes(JournalPathOf(path)), journal);

  // Nor does the same adjustment count as standing any more.
  EXPECT_TRUE(AdjustJournalled(Request(path, "950101", "950301", "2")).ok());
}

TEST(AdjustJournalTest, NothingToTakeBack) {
  test::TempDir dir;
  const std::string path = dir.File("A.CSV");
  WriteBytes(path, kGood);
  const Result<JournalEntry> undone = UndoLastAdjustment(path);
  ASSERT_FALSE(undone.ok());
  EXPECT_THAT(undone.status().ToString(), HasSubstr("nothing to take back"));
  EXPECT_EQ(ReadBytes(path), kGood);
  EXPECT_FALSE(std::filesystem::exists(JournalPathOf(path)));
}

// A crash between the two writes leaves the journal one entry ahead of the
// file (an adjustment) or the file one step ahead of the journal (an undo):
// in both the last entry's `before` is the file, and it reads as not made.
TEST(AdjustJournalTest, ACrashBetweenTheWritesReadsAsNeverApplied) {
  // Two adjustments give a journal of two entries; writing once back then plays a crash in which
  // only the journal was written.
  test::TempDir dir;
  const std::string path = dir.File("A.CSV");
  WriteBytes(path, kGood);
  ASSERT_TRUE(AdjustJournalled(Request(path, "950101", "950301", "2")).ok());
  const std::string once = ReadBytes(path);
  ASSERT_TRUE(AdjustJournalled(Request(path, "950303", "950303", "3")).ok());
  const std::string twice = ReadBytes(path);
  const std::string journal_twice = ReadBytes(JournalPathOf(path));

  // The adjustment's journal written, the price file not: as before it.
  WriteBytes(path, once);
  Result<JournalReport> report = ReadJournalAgainstFile(path);
  ASSERT_TRUE(report.ok());
  // The file equals the last entry's before mark, so just the first entry is in effect and the
  // file does not count as changed elsewhere.
  EXPECT_EQ(report->state.in_effect, 1u);
  EXPECT_FALSE(report->state.changed_elsewhere);
  // The next adjustment drops the entry that never took effect.
  ASSERT_TRUE(AdjustJournalled(Request(path, "950303", "950303", "3")).ok());
  EXPECT_EQ(ReadBytes(path), twice);
  EXPECT_EQ(ReadBytes(JournalPathOf(path)), journal_twice);

  // An undo's price file written, the journal not: taken back all the same,
  // and the next undo takes back the one before.
  WriteBytes(path, once);
  report = ReadJournalAgainstFile(path);
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report->state.in_effect, 1u);
  ASSERT_TRUE(UndoLastAdjustment(path).ok());
  EXPECT_EQ(ReadBytes(path), kGood);
  EXPECT_FALSE(std::filesystem::exists(JournalPathOf(path)));
}

// Each step of an adjustment and of an undo failed in turn: the price file
// is exactly old or exactly new, the journal reads the same, the failure is
// told, and the next run goes on from there.
TEST(AdjustJournalTest, AFaultAtEachStepLeavesBothOldOrBothNew) {
  // For each fault kind, nth counts which matching file operation fails, 1, 2, 3 and so on; each
  // round starts afresh from one adjustment in effect.
  const test::Fault kinds[] = {test::Fault::kOpen,       test::Fault::kRead, test::Fault::kWrite,
                               test::Fault::kShortWrite, test::Fault::kSync, test::Fault::kRename};
  for (const bool undo : {false, true}) {
    for (const test::Fault kind : kinds) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(undo ? "undo, " : "adjust, ") + test::FaultName(kind) + " " +
                     std::to_string(nth));
        test::TempDir dir;
        const std::string path = dir.File("A.CSV");
        WriteBytes(path, kGood);
        ASSERT_TRUE(AdjustJournalled(Request(path, "950101", "950301", "2")).ok());
        const std::string old_text = ReadBytes(path);
        const std::string old_journal = ReadBytes(JournalPathOf(path));
        std::string new_text = kGood;
        // For the adjust case new_text is found by making and undoing the second adjustment first,
        // so the two allowed outcomes are known before the fault.
        if (!undo) {
          ASSERT_TRUE(AdjustJournalled(Request(path, "950303", "950303", "3")).ok());
          new_text = ReadBytes(path);
          ASSERT_TRUE(UndoLastAdjustment(path).ok());
        }

        test::FaultFileSystem faults;
        bool ok = false;
        {
          // File operations go through faults only inside this block; every check after it uses
          // the real file system.
          const ScopedFileSystem scoped(faults);
          faults.FailAt(kind, nth);
          ok = undo ? UndoLastAdjustment(path).ok()
                    : AdjustJournalled(Request(path, "950303", "950303", "3")).ok();
        }
        // Once nth is past the number of matching operations the fault never fires, the run must
        // succeed, and this kind is done.
        if (!faults.fired()) {
          EXPECT_TRUE(ok);
          break;
        }
        EXPECT_FALSE(ok);
        const std::string text = ReadBytes(path);
        ASSERT_TRUE(text == old_text || text == new_text);
        const Result<JournalReport> report = ReadJournalAgainstFile(path);
        ASSERT_TRUE(report.ok()) << report.status().ToString();
        EXPECT_FALSE(report->state.changed_elsewhere);
        // Left old: the journal is byte-identical, one entry stands, and an undo without faults
        // gets back to kGood.
        if (text == old_text) {
          EXPECT_EQ(report->state.in_effect, 1u);
          EXPECT_EQ(ReadBytes(JournalPathOf(path)), old_journal);
          // The next run, without faults, takes back the adjustment in effect.
          ASSERT_TRUE(UndoLastAdjustment(path).ok());
          EXPECT_EQ(ReadBytes(path), kGood);
        } else {
          // Left new: after a failed undo nothing stands, a further undo fails and the file is
          // kGood; after a failed adjust two stand and one undo gives old_text.
          EXPECT_EQ(report->state.in_effect, undo ? 0u : 2u);
          EXPECT_EQ(UndoLastAdjustment(path).ok(), !undo);
          EXPECT_EQ(ReadBytes(path), undo ? kGood : old_text);
        }
      }
    }
  }
}

// With out set, the source file and its journal stay as they were; B.CSV receives the adjusted
// text and the source's journal with the new entry, replacing the stale one, so two undos on it
// reach kGood.
TEST(AdjustJournalTest, OutputGetsTheSourcesJournalAndTheNewEntry) {
  test::TempDir dir;
  const std::string path = dir.File("A.CSV");
  const std::string out = dir.File("B.CSV");
  WriteBytes(path, kGood);
  ASSERT_TRUE(AdjustJournalled(Request(path, "950101", "950301", "2")).ok());
  const std::string once = ReadBytes(path);
  const std::string journal = ReadBytes(JournalPathOf(path));
  // A journal left from an older B.CSV describes a file that goes.
  WriteBytes(JournalPathOf(out), "stale");

  JournalledRequest request = Request(path, "950303", "950303", "3");
  request.out = out;
  ASSERT_TRUE(AdjustJournalled(request).ok());
  EXPECT_EQ(ReadBytes(path), once);
  EXPECT_EQ(ReadBytes(JournalPathOf(path)), journal);
  ASSERT_TRUE(UndoLastAdjustment(out).ok());
  EXPECT_EQ(ReadBytes(out), once);
  ASSERT_TRUE(UndoLastAdjustment(out).ok());
  EXPECT_EQ(ReadBytes(out), kGood);
}

// What the window uses at Save: the entries it made from the file's bytes
// before and after each adjustment, written with the file.
TEST(AdjustJournalTest, SaveWithJournalKeepsTheEntriesInEffect) {
  test::TempDir dir;
  const std::string path = dir.File("A.CSV");
  WriteBytes(path, kGood);
  ASSERT_TRUE(AdjustJournalled(Request(path, "950101", "950301", "2")).ok());
  const std::string once = ReadBytes(path);
  // The window saves its records in its own way: CR LF, no count line.
  const std::string saved =
      "D0VOHLCI\r\n03/01/95,2400,22.250,22.750,22.125,22.500,20\r\n"
      "03/03/95,2700,15.000,15.250,15.000,15.167,36\r\n";
  // The entry is made from the bytes on either side, once and saved, so undo restores once exactly
  // even though the window's text has no count line and other number layouts.
  AdjustmentDescription description;
  description.when = "2024-08-31T09:00:00Z";
  description.first_date = description.last_date = "03/03/95";
  description.factor = 1.0 / 3;
  description.typed = "0.333333";
  const JournalEntry entry = MakeJournalEntry(once, saved, description);
  ASSERT_TRUE(SaveWithJournal(path, saved, std::vector<JournalEntry>{entry}).ok());
  EXPECT_EQ(ReadBytes(path), saved);
  ASSERT_TRUE(UndoLastAdjustment(path).ok());
  EXPECT_EQ(ReadBytes(path), once);
  ASSERT_TRUE(UndoLastAdjustment(path).ok());
  EXPECT_EQ(ReadBytes(path), kGood);
}

// The window's save: one adjustment is described as pellanor-data
// describes it, so the same one is noticed either way; several are one
// entry, taken back whole.
TEST(AdjustJournalTest, TheWindowsSaveIsOneEntryTakenBackWhole) {
  test::TempDir dir;
  const std::string path = dir.File("A.CSV");
  WriteBytes(path, kGood);
  // SaveAdjusted with one adjustment writes it as an entry that EntrySummary tells by its type,
  // typed text, dates and factor.
  const SavedAdjustment split{Checked("950101", "950301", "2"), AdjustmentType::kSplit, "1:2"};
  const Result<AdjustedText> once = AdjustPriceFileText(kGood, split.adjustment);
  ASSERT_TRUE(once.ok());
  ASSERT_TRUE(SaveAdjusted(path, once->text, std::span(&split, 1), 0).ok());
  const Result<JournalReport> report = ReadJournalAgainstFile(path);
  ASSERT_TRUE(report.ok());
  const JournalEntry* standing = report->state.Standing(report->entries);
  ASSERT_NE(standing, nullptr);
  EXPECT_EQ(EntrySummary(*standing),
            "split 1:2 over 03/01/95 to 03/01/95 (factor 2), made 1970-01-01T00:00:00Z");
  // Another range reaching only 03/01/95 with factor 2 repeats the standing entry; one that also
  // reaches 03/03/95 does not.
  EXPECT_TRUE(RepeatsEntry(once->text, Checked("950201", "950302", "2"), *standing));
  EXPECT_FALSE(RepeatsEntry(once->text, Checked("950101", "950303", "2"), *standing));
  const Result<JournalledAdjustment> again =
      AdjustJournalled(Request(path, "950101", "950301", "2"));
  ASSERT_FALSE(again.ok());
  EXPECT_THAT(again.status().ToString(), HasSubstr("this adjustment was made already"));

  // Two more in one save, the first over a range that holds no record.
  const SavedAdjustment more[] = {
      {Checked("960101", "960301", "2"), AdjustmentType::kSplit, "1:2"},
      {Checked("950302", "950303", "3"), AdjustmentType::kFactorEntry, "3"},
  };
  // Only the second adjustment changes the text, since the first's range holds no record; the save
  // still lists both in one entry, dated by the record actually changed, and one undo takes both
  // back.
  const Result<AdjustedText> twice = AdjustPriceFileText(once->text, more[1].adjustment);
  ASSERT_TRUE(twice.ok());
  ASSERT_TRUE(SaveAdjusted(path, twice->text, more, 0).ok());
  const Result<JournalReport> both = ReadJournalAgainstFile(path);
  ASSERT_TRUE(both.ok());
  ASSERT_EQ(both->state.in_effect, 2u);
  EXPECT_EQ(both->entries[1].typed, "2 adjustments: split 1:2; factor 3");
  EXPECT_EQ(both->entries[1].first_date, "03/03/95");
  ASSERT_TRUE(UndoLastAdjustment(path).ok());
  EXPECT_EQ(ReadBytes(path), once->text);
  ASSERT_TRUE(UndoLastAdjustment(path).ok());
  EXPECT_EQ(ReadBytes(path), kGood);
  EXPECT_FALSE(std::filesystem::exists(JournalPathOf(path)));

  // A file not there yet has no before: no entry.
  const std::string fresh = dir.File("NEW.CSV");
  // With no earlier file there are no before bytes to diff against, so the file is written and no
  // journal is made.
  ASSERT_TRUE(SaveAdjusted(fresh, kGood, std::span(&split, 1), 0).ok());
  EXPECT_EQ(ReadBytes(fresh), kGood);
  EXPECT_FALSE(std::filesystem::exists(JournalPathOf(fresh)));
}

// A factor this large is refused at the first record, and neither the price file nor a journal is
// written.
TEST(AdjustJournalTest, ARefusedValueWritesNothing) {
  test::TempDir dir;
  const std::string path = dir.File("A.CSV");
  WriteBytes(path, kGood);
  const Result<JournalledAdjustment> adjusted =
      AdjustJournalled(Request(path, "950101", "951231", "1e300"));
  ASSERT_FALSE(adjusted.ok());
  EXPECT_THAT(adjusted.status().ToString(), HasSubstr("Record 1:"));
  EXPECT_EQ(ReadBytes(path), kGood);
  EXPECT_FALSE(std::filesystem::exists(JournalPathOf(path)));
}

}  // namespace
}  // namespace pellanor
