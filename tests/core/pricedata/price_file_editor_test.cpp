// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/price_file_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "core/pricedata/verification.h"
#include "pellanor_test/fixtures.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Rows(const PriceFileEditor& editor) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < editor.records().size(); ++i) rows.emplace_back(editor.records()[i]);
  return rows;
}

std::string ReadFileOrEmpty(const std::string& path) {
  Result<std::string> text = ReadWholeFile(path);
  return text.ok() ? *text : std::string();
}

std::string ReportFixture(const std::string& name) {
  return test::FixturePath(std::string("reports/") + name);
}

// Every change the editor tells of, one line each.
class RecordingWatcher : public RecordsWatcher {
 public:
  std::vector<std::string> told;
  std::size_t replaced_rows = 0;  // how many records the last replacement handed back

  void RecordsAboutToBeReplaced() override { told.push_back("replacing"); }
  void RecordsReplaced(RecordLines replaced) override {
    replaced_rows = replaced.size();
    told.push_back("replaced");
  }
  void RecordAboutToBeInserted(std::size_t row) override { Tell("inserting", row); }
  void RecordInserted(std::size_t row) override { Tell("inserted", row); }
  void RecordAboutToBeDeleted(std::size_t row) override { Tell("deleting", row); }
  void RecordDeleted(std::size_t row) override { Tell("deleted", row); }
  void RecordChanged(std::size_t row) override { Tell("changed", row); }

 private:
  void Tell(const std::string& what, std::size_t row) {
    told.push_back(what + " " + std::to_string(row));
  }
};

const char kThreeRecords[] =
    "03/01/95,1200,45.5,44.25,45\r\n03/02/95,900,45.75,45,45.5\r\n03/03/95,1000,46,45,45.75\r\n";

struct RoundTrip {
  const char* name;
  std::string file;
  // What happens between Open and the save (nothing when empty).
  std::function<void(PriceFileEditor&)> edit;
  const char* sequence_text;  // after the edit
  const char* applied;
  bool with_count;
  const char* first_row;
  std::string saved;
};

// A file opened as the editor shows it, maybe given a new sequence, and
// saved back: what the editor holds on the way and the bytes it writes.
TEST(PriceFileEditorTest, OpenApplyAndSaveRoundTrips) {
  const RoundTrip trips[] = {
      {"without a count line",
       std::string("D0VHLC\r\n") + kThreeRecords,
       {},
       "D0VHLC",
       "D0VHLC",
       false,
       "03/01/95\t1200\t45.5\t44.25\t45",
       std::string("D0VHLC\r\n") + kThreeRecords},
      {"with a count line",
       std::string("3\r\nD0VHLC\r\n") + kThreeRecords,
       {},
       "D0VHLC",
       "D0VHLC",
       true,
       "03/01/95\t1200\t45.5\t44.25\t45",
       std::string("3\r\nD0VHLC\r\n") + kThreeRecords},
      {"the count line dropped before the save", std::string("3\r\nD0VHLC\r\n") + kThreeRecords,
       [](PriceFileEditor& e) { e.set_with_count(false); }, "D0VHLC", "D0VHLC", false,
       "03/01/95\t1200\t45.5\t44.25\t45", std::string("D0VHLC\r\n") + kThreeRecords},
      {"a lower-case sequence",
       std::string("d0vhlc\r\n") + kThreeRecords,
       {},
       "D0VHLC",
       "D0VHLC",
       false,
       "03/01/95\t1200\t45.5\t44.25\t45",
       std::string("D0VHLC\r\n") + kThreeRecords},
      // The field shows all of it; the records are written in its first 14.
      {"a sequence longer than the field's 14",
       std::string("d0vhlc 12345678901\r\n") + kThreeRecords,
       {},
       "D0VHLC 12345678901",
       "D0VHLC 1234567",
       false,
       "03/01/95\t1200\t45.5\t44.25\t45",
       std::string("D0VHLC 1234567\r\n") + kThreeRecords},
      {"the date format chosen and applied", std::string("2\r\nD0VHLC\r\n") + kThreeRecords,
       [](PriceFileEditor& e) {
         e.ChooseDateFormat(3);  // yymmdd
         ASSERT_TRUE(e.sequence_pending());
         ASSERT_TRUE(e.Apply().ok());
       },
       "D3VHLC", "D3VHLC", true, "950301\t1200\t45.5\t44.25\t45",
       "3\r\nD3VHLC\r\n950301,1200,45.5,44.25,45\r\n950302,900,45.75,45,45.5\r\n"
       "950303,1000,46,45,45.75\r\n"},
      {"a typed sequence that adds and drops fields", std::string("D0VHLC\r\n") + kThreeRecords,
       [](PriceFileEditor& e) {
         e.set_sequence_text("d0ohlc");
         ASSERT_TRUE(e.Apply().ok());
       },
       "d0ohlc", "D0OHLC", false, "03/01/95\t0\t45.5\t44.25\t45",
       "D0OHLC\r\n03/01/95,0,45.5,44.25,45\r\n03/02/95,0,45.75,45,45.5\r\n"
       "03/03/95,0,46,45,45.75\r\n"},
      // Save writes the applied sequence; an edit not applied stays pending.
      {"an edit of the sequence not applied", std::string("D0VHLC\r\n") + kThreeRecords,
       [](PriceFileEditor& e) { e.ChooseFrequency(1); }, "W0VHLC", "D0VHLC", false,
       "03/01/95\t1200\t45.5\t44.25\t45", std::string("D0VHLC\r\n") + kThreeRecords},
  };
  for (const RoundTrip& trip : trips) {
    SCOPED_TRACE(trip.name);
    test::TempDir dir;
    const std::string path = dir.Write("a.csv", trip.file);
    PriceFileEditor editor;
    ASSERT_TRUE(editor.Open(path).ok());
    EXPECT_EQ(editor.file_name(), path);
    EXPECT_FALSE(editor.needs_name());
    if (trip.edit) trip.edit(editor);
    EXPECT_EQ(editor.sequence_text(), trip.sequence_text);
    EXPECT_EQ(editor.applied_sequence(), trip.applied);
    EXPECT_EQ(editor.sequence_pending(),
              PriceFileEditor::SequenceOfFieldText(trip.sequence_text) != trip.applied);
    EXPECT_EQ(editor.with_count(), trip.with_count);
    EXPECT_EQ(editor.records().size(), 3u);
    EXPECT_EQ(editor.records()[0], trip.first_row);
    const std::string saved = dir.File("saved.csv");
    ASSERT_TRUE(editor.SaveUnder(saved).ok());
    EXPECT_EQ(test::ReadBytes(saved), trip.saved);
    EXPECT_EQ(editor.file_name(), saved);
    EXPECT_FALSE(editor.modified());
  }
}

// The file on disk is known as it was opened or saved: another writer's
// change since then shows, the editor's own save does not, and a file that
// is not on disk as shown (untitled, converted, imported, gone) has nothing
// to lose.
TEST(PriceFileEditorTest, KnowsWhenTheFileChangedOnDiskSinceItWasOpened) {
  test::TempDir dir;
  const std::string path = dir.Write("a.csv", std::string("D0VHLC\r\n") + kThreeRecords);
  PriceFileEditor editor;
  EXPECT_FALSE(editor.ChangedOnDisk(path));  // untitled
  ASSERT_TRUE(editor.Open(path).ok());
  EXPECT_FALSE(editor.ChangedOnDisk(path));
  dir.Write("a.csv", std::string("D0VHLC\r\n") + kThreeRecords + "\r\n03/06/95,1,2,1,1.5");
  EXPECT_TRUE(editor.ChangedOnDisk(path));
  EXPECT_FALSE(editor.ChangedOnDisk(dir.File("other.csv")));  // Save As elsewhere
  ASSERT_TRUE(editor.SaveUnder(path).ok());
  EXPECT_FALSE(editor.ChangedOnDisk(path));
  // Replaced by another file of the same size and time is still a change.
  const std::string twin = dir.Write("b.csv", ReadFileOrEmpty(path));
  ASSERT_EQ(std::rename(twin.c_str(), path.c_str()), 0);
  EXPECT_TRUE(editor.ChangedOnDisk(path));
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_FALSE(editor.ChangedOnDisk(path));  // gone: nothing to lose
  editor.New();
  EXPECT_FALSE(editor.ChangedOnDisk(path));
}

TEST(PriceFileEditorTest, RadioChoicesRewriteTheSequenceText) {
  const struct {
    const char* text;
    char code;
    const char* with_format;
  } formats[] = {
      {"D0VHLC", '3', "D3VHLC"},    {"DVHLC", '9', "D9VHLC"},  // no code yet: one is put in
      {"W7VOHLC", '0', "W0VOHLC"},   // any digit after the letter is the old code
      {"D1VHLCM", '2', "D2VHLCM2"},  // every date letter takes it
      {"VHLC", '3', "VHLC"},
  };
  for (const auto& c : formats) {
    EXPECT_EQ(PriceFileEditor::WithDateFormat(c.text, c.code), c.with_format) << c.text;
  }
  EXPECT_EQ(PriceFileEditor::WithFrequency("VD0HLCM", 'Q'), "VQ0HLCM");  // the first only
  EXPECT_EQ(PriceFileEditor::WithFrequency("VHLC", 'W'), "VHLC");

  const struct {
    const char* sequence;
    int date_format;
    int frequency;
  } choices[] = {
      {"D0VHLC", 0, 0}, {"W9VHLC", 6, 1}, {"VM3HLC", 3, 2},
      {"Y", 0, 4},      {"Q7VC", 0, 3},   {"VHLC", -1, -1},
  };
  for (const auto& c : choices) {
    const PriceFileEditor::Choices got = PriceFileEditor::ChoicesOf(c.sequence);
    EXPECT_EQ(got.date_format, c.date_format) << c.sequence;
    EXPECT_EQ(got.frequency, c.frequency) << c.sequence;
  }
}

TEST(PriceFileEditorTest, InsertChangeDeleteAndTheModifiedState) {
  EditorDocument document;  // the window's outlives its editor
  document.modified = true;
  document.file_name = "left over";
  PriceFileEditor editor(document);
  RecordingWatcher watcher;
  editor.set_watcher(&watcher);
  editor.New();
  EXPECT_FALSE(document.modified);
  EXPECT_TRUE(document.file_name.empty());
  EXPECT_TRUE(editor.save_needs_name());

  // Fields past the applied sequence's are not used; each is kept whole.
  TypedRecord typed = editor.Insert(0, {"03/02/95", "900", "45.75", "45", "45.5", "99", "99"});
  ASSERT_TRUE(typed.ok());
  EXPECT_TRUE(document.modified);
  typed = editor.Insert(0, {"03/01/95", "12345678901", "45.5", "44.25", "45"});
  ASSERT_TRUE(typed.ok());
  EXPECT_THAT(Rows(editor), ElementsAre("03/01/95\t12345678901\t45.5\t44.25\t45",
                                        "03/02/95\t900\t45.75\t45\t45.5"));

  // A record that fails its check changes nothing.
  typed = editor.Change(0, {"03/01/95", "1200", "45.5", "44.25", "46"});
  EXPECT_EQ(typed.verify_message, MessageId::kHighTooLow);
  typed = editor.Insert(9, {"03/03/95", "", "46", "45", "45.75"});
  EXPECT_EQ(typed.verify_message, MessageId::kEmptyField);
  EXPECT_EQ(editor.records()[0], "03/01/95\t12345678901\t45.5\t44.25\t45");
  ASSERT_TRUE(editor.Change(0, {"03/01/95", "1200", "45.5", "44.25", "45.25"}).ok());
  EXPECT_EQ(editor.records()[0], "03/01/95\t1200\t45.5\t44.25\t45.25");

  // A sequence edit not applied does not shape a typed record.
  editor.set_sequence_text("D0VOHLC");
  ASSERT_TRUE(editor.Insert(9, {"03/03/95", "1000", "46", "45", "45.75", "7"}).ok());
  EXPECT_EQ(editor.records()[2], "03/03/95\t1000\t46\t45\t45.75");

  editor.Delete(1);
  editor.Delete(5);  // no such record
  EXPECT_THAT(Rows(editor),
              ElementsAre("03/01/95\t1200\t45.5\t44.25\t45.25", "03/03/95\t1000\t46\t45\t45.75"));
  EXPECT_THAT(watcher.told, ElementsAre("replacing", "replaced", "inserting 0", "inserted 0",
                                        "inserting 0", "inserted 0", "changed 0", "inserting 2",
                                        "inserted 2", "deleting 1", "deleted 1"));

  // Under mmddyy a year typed in full would read back as another day.
  editor.set_sequence_text("D1VHLC");
  ASSERT_TRUE(editor.Apply().ok());
  typed = editor.Change(1, {"03032000", "1000", "46", "45", "45.75"});
  EXPECT_EQ(typed.status.text(),
            "Record 2: The date '03032000' does not fit the mmddyy date format, which has two "
            "digits each for month, day and year.");
  EXPECT_EQ(editor.records()[1], "030395\t1000\t46\t45\t45.75");

  // A save that fails keeps the changes unsaved and the file untitled.
  test::TempDir dir;
  EXPECT_FALSE(editor.SaveUnder(dir.File("no/such/folder.csv")).ok());
  EXPECT_TRUE(document.modified);
  EXPECT_TRUE(editor.save_needs_name());
  ASSERT_TRUE(editor.SaveUnder(dir.File("n.csv")).ok());
  EXPECT_EQ(test::ReadBytes(dir.File("n.csv")),
            "D1VHLC\r\n030195,1200,45.5,44.25,45.25\r\n030395,1000,46,45,45.75\r\n");
  EXPECT_FALSE(document.modified);
  EXPECT_EQ(document.file_name, dir.File("n.csv"));
  editor.Delete(0);
  EXPECT_TRUE(document.modified);
  editor.Close();
  EXPECT_FALSE(document.modified);
}

TEST(PriceFileEditorTest, AConvertedReportNeedsANameAndIsModified) {
  test::TempDir dir;
  PriceFileEditor editor;
  const std::string report = ReportFixture("weekly.txt");
  const Result<bool> converted = editor.OpenReport(report, PriceFileAccess::kReadOnly);
  ASSERT_TRUE(converted.ok()) << converted.status().text();
  EXPECT_TRUE(*converted);
  EXPECT_EQ(editor.sequence_text(), "WVHLC");
  EXPECT_EQ(editor.applied_sequence(), "WVHLC");
  EXPECT_THAT(Rows(editor),
              ElementsAre("03/01/95\t1200\t45 1/2\t44 1/4\t45", "03/08/95\t950\t46\t45 1/8\t45.5"));
  EXPECT_EQ(editor.file_name(), report);
  EXPECT_TRUE(editor.modified());
  EXPECT_TRUE(editor.needs_name());
  EXPECT_TRUE(editor.save_needs_name());
  EXPECT_EQ(MessageText(MessageId::kVerifyConverted).rfind("Verify and change", 0), 0u);

  // A merge does not make it the report's own file.
  const std::string other = dir.Write("other.csv", "WVHLC\r\n03/15/95,10,47,46,46.5\r\n");
  ASSERT_TRUE(editor.Merge(other).ok());
  EXPECT_EQ(editor.records().size(), 3u);
  EXPECT_TRUE(editor.needs_name());
  ASSERT_TRUE(editor.SaveUnder(dir.File("acme.csv")).ok());
  EXPECT_FALSE(editor.save_needs_name());
  EXPECT_EQ(test::ReadBytes(dir.File("acme.csv")),
            "WVHLC\r\n03/01/95,1200,45 1/2,44 1/4,45\r\n03/08/95,950,46,45 1/8,45.5\r\n"
            "03/15/95,10,47,46,46.5\r\n");

  // Without a heading nothing is converted, and the sequence text as it
  // stands is what the empty file is written in.
  editor.set_sequence_text("d1vhlc");
  const std::string plain = dir.Write("plain.txt", "03/01/95  1200  45\n");
  const Result<bool> headless = editor.OpenReport(plain);
  ASSERT_TRUE(headless.ok());
  EXPECT_FALSE(*headless);
  EXPECT_EQ(editor.applied_sequence(), "D1VHLC");
  EXPECT_EQ(editor.records().size(), 0u);
  EXPECT_TRUE(editor.needs_name());
}

// Opening, converting, applying, adjusting and merging that fail leave the
// document as it was.
// Change and Insert keep each field as typed, up to the longest value its
// field holds, and refuse a longer one by record and field instead of
// cutting it (a low 1438.359985 used to be stored as 1438.35998).
TEST(PriceFileEditorTest, TypedFieldsAreKeptWholeOrRefused) {
  PriceFileEditor editor;
  editor.New();
  editor.set_sequence_text("D0VOHLCI");
  ASSERT_TRUE(editor.Apply().ok());
  ASSERT_TRUE(editor.Insert(0, {"12/30/99", "100", "2", "3", "1", "2", "5"}).ok());
  const struct {
    std::vector<std::string> fields;
    const char* refusal;  // nullptr: stored exactly
  } cases[] = {
      {{"12/31/99", "12345678901", "1438.359985", "1450.25", "1438.359985", "1440", "99999999999"},
       nullptr},
      {{"12/31/99", "100", "12345 15/16", "12346 1/2", "12345 1/4", "12345 15/16", "5"}, nullptr},
      {{"12/31/99", "12345678901", "99:31", "100:1", "99:30", "99:31", "5"}, nullptr},
      {{"12/31/1999", "100", "2", "3", "1", "2", "5"},
       "Record 2: The date '12/31/1999' has its year written in full, but this file writes every "
       "year in two digits (95); type it the same way."},
      {{"12/31/99", "123456789012", "2", "3", "1", "2", "5"},
       "Record 2: Volume '123456789012' is longer than the 11 characters a volume can hold"},
      {{"12/31/99", "100", "2", "3", "1438.3599851", "2", "5"},
       "Record 2: Low '1438.3599851' is longer than the 11 characters a low can hold"},
      {{"12/31/19995", "100", "2", "3", "1", "2", "5"},
       "Record 2: Date '12/31/19995' is longer than the 10 characters a date can hold"},
      // Saved, a comma would end the close there and make a field of the rest.
      {{"12/31/99", "100", "2", "3", "1", "2,5", "5"},
       "Record 2: Close '2,5' holds a comma, tab, line end or double quote, which a price file "
       "does not keep in a field"},
      // A saved line is read back trimmed, and one that begins with ';' is
      // a comment: the record would come back without its blank, or not at
      // all.
      {{" 12/31/99", "100", "2", "3", "1", "2", "5"},
       "Record 2: Date ' 12/31/99' begins with a blank, which a price file does not keep at the "
       "start of a record"},
      {{";12/31/99", "100", "2", "3", "1", "2", "5"},
       "Record 2: Date ';12/31/99' begins with ';', which a price file does not keep at the "
       "start of a record"},
      {{"12/31/99", "100", "2", "3", "1", "2", "5 "},
       "Record 2: OpenInt '5 ' ends with a blank, which a price file does not keep at the end of "
       "a record"},
      {{"12/31/99", "100", "2", "3", "1", "2", "5\x1b[2J1234567"},
       "Record 2: OpenInt '5^[[2J1234567' is longer than the 11 characters an open interest can "
       "hold"},
  };
  for (const auto& c : cases) {
    std::string expected;
    for (const std::string& field : c.fields) expected += (expected.empty() ? "" : "\t") + field;
    for (const bool insert : {true, false}) {
      SCOPED_TRACE(expected + (insert ? " insert" : " change"));
      editor.New();
      editor.set_sequence_text("D0VOHLCI");
      ASSERT_TRUE(editor.Apply().ok());
      ASSERT_TRUE(editor.Insert(0, {"12/30/99", "100", "2", "3", "1", "2", "5"}).ok());
      if (!insert) {
        ASSERT_TRUE(editor.Insert(1, {"12/31/99", "1", "2", "3", "1", "2", "5"}).ok());
      }
      const std::vector<std::string> before = Rows(editor);
      const TypedRecord typed = insert ? editor.Insert(1, c.fields) : editor.Change(1, c.fields);
      if (c.refusal == nullptr) {
        EXPECT_TRUE(typed.ok()) << typed.status.text();
        ASSERT_EQ(editor.records().size(), 2u);
        EXPECT_EQ(editor.records()[1], expected);
      } else {
        EXPECT_EQ(typed.status.text(), c.refusal);
        EXPECT_EQ(Rows(editor), before);
      }
    }
  }
}

// A typed day outside the two-digit years (1969-2068), its year in full,
// takes every date of the file to its year in full, each the same day, so
// that the file keeps one year width and passes its own Verify; a year typed
// in two digits in such a file is refused.
TEST(PriceFileEditorTest, ADayOutsideTheTwoDigitYearsWidensEveryYear) {
  PriceFileEditor editor;
  editor.New();
  ASSERT_TRUE(editor.Insert(0, {"12/30/99", "100", "3", "1", "2"}).ok());
  ASSERT_TRUE(editor.Insert(1, {"01/03/00", "100", "3", "1", "2"}).ok());
  const TypedRecord typed = editor.Insert(0, {"01/03/1950", "100", "3", "1", "2"});
  ASSERT_TRUE(typed.ok()) << typed.status.text();
  EXPECT_EQ(Rows(editor),
            (std::vector<std::string>{"01/03/1950\t100\t3\t1\t2", "12/30/1999\t100\t3\t1\t2",
                                      "01/03/2000\t100\t3\t1\t2"}));
  EXPECT_EQ(editor.Verify().index, -1);
  const std::vector<std::string> before = Rows(editor);
  const TypedRecord two_digits = editor.Insert(3, {"01/04/00", "100", "3", "1", "2"});
  EXPECT_EQ(two_digits.status.text(),
            "Record 4: The date '01/04/00' has its year written in two digits, but this file "
            "writes every year in full (1995); type it the same way.");
  EXPECT_EQ(Rows(editor), before);
}

// Change with a record's own fields leaves every byte of it as it was.
TEST(PriceFileEditorTest, ChangeWithTheRecordsOwnFieldsChangesNoByte) {
  for (const char* name : {"d0.csv", "d1.csv", "d2.csv", "d3.csv", "d4.csv", "d5.csv", "d9.csv",
                           "century.csv", "comments-quotes.csv"}) {
    SCOPED_TRACE(name);
    PriceFileEditor editor;
    ASSERT_TRUE(editor.Open(test::FixturePath(std::string("price-files/") + name)).ok());
    const std::vector<std::string> before = Rows(editor);
    for (std::size_t row = 0; row < before.size(); ++row) {
      std::vector<std::string> fields;
      std::string_view rest = before[row];
      for (std::size_t tab; (tab = rest.find('\t')) != std::string_view::npos;
           rest.remove_prefix(tab + 1)) {
        fields.emplace_back(rest.substr(0, tab));
      }
      fields.emplace_back(rest);
      const TypedRecord typed = editor.Change(row, fields);
      // A record its own check refuses stays as it was too.
      EXPECT_EQ(editor.records()[row], before[row]) << typed.status.text();
    }
    EXPECT_EQ(Rows(editor), before);
  }
}

TEST(PriceFileEditorTest, FailuresLeaveTheDocumentAsItWas) {
  test::TempDir dir;
  const std::string path =
      dir.Write("y.csv", "2\r\nD0VHLC\r\n12/31/99,1,2,1,1.5\r\n01/03/00,1,2,1,1.5\r\n");
  const std::string too_long =
      dir.Write("long.txt", "DATE  VOLUME  CLOSE\n03/01/95  " + std::string(300, '1') + "  45\n");
  RecordingWatcher watcher;
  PriceFileEditor editor;
  editor.set_watcher(&watcher);
  ASSERT_TRUE(editor.Open(path).ok());
  ASSERT_TRUE(editor.Insert(2, {"01/04/00", "1", "2", "1", "1.5"}).ok());
  const std::vector<std::string> rows = Rows(editor);
  const std::size_t told = watcher.told.size();
  const std::function<Status()> failures[] = {
      [&] { return editor.Open(dir.File("missing.csv")); },
      [&] { return editor.OpenReport(dir.File("missing.txt")).status(); },
      [&] { return editor.OpenReport(too_long).status(); },
      [&] {
        editor.set_sequence_text("D9VHLC");  // serialized days end in 1999
        return editor.Apply();
      },
      [&] {
        editor.set_sequence_text("");
        return editor.Apply();
      },
      [&] {
        // A factor that would make a price too large to write.
        return editor.Adjust(std::get<Adjustment>(CheckAdjustment("991201", "000131", "1e-320")));
      },
      [&] { return editor.Merge(dir.File("missing.csv")); },
  };
  for (const auto& fail : failures) {
    EXPECT_FALSE(fail().ok());
    EXPECT_EQ(Rows(editor), rows);
    EXPECT_EQ(editor.applied_sequence(), "D0VHLC");
    EXPECT_EQ(editor.file_name(), path);
    EXPECT_TRUE(editor.modified());
    EXPECT_FALSE(editor.needs_name());
    EXPECT_TRUE(editor.with_count());
  }
  EXPECT_EQ(watcher.told.size(), told);  // nothing shown was replaced
}

// Everything an edit can change and a save would show: the records, the
// bytes the save writes, the sequence field and the document's name and
// flags.
struct EditorState {
  std::vector<std::string> rows;
  std::string saved;
  std::string applied;
  std::string sequence_text;
  std::string file_name;
  bool modified = false;
  bool needs_name = false;
  friend bool operator==(const EditorState&, const EditorState&) = default;
};

std::ostream& operator<<(std::ostream& out, const EditorState& state) {
  out << state.file_name << (state.modified ? " modified" : "")
      << (state.needs_name ? " needs a name" : "") << ", " << state.applied << " (field "
      << state.sequence_text << "):\n"
      << state.saved;
  return out;
}

EditorState StateOf(const PriceFileEditor& editor, const test::TempDir& dir) {
  const std::string path = dir.File("saved-as.csv");
  EXPECT_TRUE(
      SavePriceFile(path, editor.records(), editor.applied_sequence(), editor.with_count()).ok());
  return {Rows(editor),           ReadFileOrEmpty(path), editor.applied_sequence(),
          editor.sequence_text(), editor.file_name(),    editor.modified(),
          editor.needs_name()};
}

struct UndoCase {
  const char* name;
  // The edit, on a file of two-digit years opened just now; false when it
  // was refused.
  std::function<bool(PriceFileEditor&, const test::TempDir&)> edit;
};

bool Typed(const TypedRecord& typed) { return typed.ok(); }

const UndoCase kUndoCases[] = {
    {"Insert in the middle",
     [](PriceFileEditor& e, auto&) {
       return Typed(e.Insert(1, {"03/01/95", "1", "2", "1", "1.5"}));
     }},
    {"Insert past the end",
     [](PriceFileEditor& e, auto&) {
       return Typed(e.Insert(99, {"03/06/95", "1", "2", "1", "1.5"}));
     }},
    {"Insert of a day that writes every year in full",
     [](PriceFileEditor& e, auto&) {
       return Typed(e.Insert(0, {"01/03/1950", "1", "2", "1", "1.5"}));
     }},
    {"Change",
     [](PriceFileEditor& e, auto&) {
       return Typed(e.Change(2, {"03/03/95", "1000", "47", "45", "45.75"}));
     }},
    {"Change to a day that writes every year in full",
     [](PriceFileEditor& e, auto&) {
       return Typed(e.Change(0, {"02/27/1950", "1200", "45.5", "44.25", "45"}));
     }},
    {"Change with the record's own fields",
     [](PriceFileEditor& e, auto&) {
       return Typed(e.Change(0, {"03/01/95", "1200", "45.5", "44.25", "45"}));
     }},
    {"Delete of the first record",
     [](PriceFileEditor& e, auto&) {
       e.Delete(0);
       return true;
     }},
    {"Delete of the last record",
     [](PriceFileEditor& e, auto&) {
       e.Delete(2);
       return true;
     }},
    {"Apply of another sequence",
     [](PriceFileEditor& e, auto&) {
       e.set_sequence_text("d3vhlc");
       return e.Apply().ok();
     }},
    {"Adjust",
     [](PriceFileEditor& e, auto&) {
       return e.Adjust(std::get<Adjustment>(CheckAdjustment("950302", "950303", "3"))).ok();
     }},
    {"Merge",
     [](PriceFileEditor& e, const test::TempDir& dir) {
       return e.Merge(dir.Write("more.csv", "D0VHLC\r\n02/28/95,5,6,4,5\r\n03/06/95,5,6,4,5\r\n"))
           .ok();
     }},
    {"Import of CSV text",
     [](PriceFileEditor& e, auto&) {
       return e
           .ImportCsvText("Date,Open,High,Low,Close,Volume\n2024-01-02,2,3,1,2,100\n", "D0VOHLC",
                          false)
           .ok();
     }},
};

// Each edit taken back gives the document as it was before it, to the
// byte a save writes; made again, as it was after it; and so on, both ways.
TEST(PriceFileEditorTest, EachEditTakenBackAndMadeAgainIsExact) {
  for (const UndoCase& c : kUndoCases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string path = dir.Write("a.csv", std::string("3\r\nD0VHLC\r\n") + kThreeRecords);
    RecordingWatcher watcher;
    PriceFileEditor editor;
    editor.set_watcher(&watcher);
    editor.set_keeps_steps(true);
    ASSERT_TRUE(editor.Open(path).ok());
    EXPECT_TRUE(editor.TakeStep().empty());
    const EditorState before = StateOf(editor, dir);
    ASSERT_TRUE(c.edit(editor, dir));
    EditStep step = editor.TakeStep();
    ASSERT_FALSE(step.empty());
    EXPECT_TRUE(editor.TakeStep().empty());  // taken once
    const EditorState after = StateOf(editor, dir);
    ASSERT_NE(after, before);
    for (int round = 0; round < 2; ++round) {
      editor.Undo(step);
      EXPECT_EQ(StateOf(editor, dir), before);
      EXPECT_FALSE(editor.modified());
      editor.Redo(step);
      EXPECT_EQ(StateOf(editor, dir), after);
    }
    // Whatever shows the records heard of every change: what it shows is
    // what the editor holds.
    EXPECT_FALSE(watcher.told.empty());
  }
}

// Every edit made one after another, then all taken back in turn, passes
// through each state again, back to the file as opened; then all made again.
TEST(PriceFileEditorTest, EditsTakenBackInTurnRetraceEveryState) {
  test::TempDir dir;
  const std::string path = dir.Write("a.csv", std::string("D0VHLC\r\n") + kThreeRecords);
  PriceFileEditor editor;
  editor.set_keeps_steps(true);
  ASSERT_TRUE(editor.Open(path).ok());
  std::vector<EditorState> states = {StateOf(editor, dir)};
  std::vector<EditStep> steps;
  for (const UndoCase& c : kUndoCases) {
    SCOPED_TRACE(c.name);
    if (!c.edit(editor, dir)) continue;  // one that the edits before it made impossible
    steps.push_back(editor.TakeStep());
    states.push_back(StateOf(editor, dir));
  }
  ASSERT_GT(steps.size(), std::size(kUndoCases) / 2);
  for (std::size_t i = steps.size(); i-- > 0;) {
    editor.Undo(steps[i]);
    EXPECT_EQ(StateOf(editor, dir), states[i]) << "after taking back step " << i;
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    editor.Redo(steps[i]);
    EXPECT_EQ(StateOf(editor, dir), states[i + 1]) << "after making step " << i << " again";
  }
}

// A refused edit, and whatever is not an edit, leaves no step; so does
// every edit while steps are not kept (pellanor-data keeps none).
TEST(PriceFileEditorTest, OnlyEditsMadeLeaveAStep) {
  test::TempDir dir;
  const std::string path = dir.Write("a.csv", std::string("D0VHLC\r\n") + kThreeRecords);
  PriceFileEditor editor;
  editor.set_keeps_steps(true);
  ASSERT_TRUE(editor.Open(path).ok());
  EXPECT_FALSE(editor.Change(0, {"03/01/95", "1200", "45.5", "44.25", "46"}).ok());
  EXPECT_TRUE(editor.TakeStep().empty());
  editor.Delete(3);
  EXPECT_TRUE(editor.TakeStep().empty());
  editor.set_sequence_text("");
  EXPECT_FALSE(editor.Apply().ok());
  EXPECT_TRUE(editor.TakeStep().empty());
  editor.Delete(0);
  EXPECT_TRUE(editor.SaveUnder(dir.File("b.csv")).ok());
  EXPECT_TRUE(editor.TakeStep().empty());  // a save ends what can be taken back

  editor.set_keeps_steps(false);
  editor.Delete(0);
  EXPECT_TRUE(editor.TakeStep().empty());
}

}  // namespace
}  // namespace pellanor
