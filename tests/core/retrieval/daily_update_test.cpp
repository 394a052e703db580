// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/daily_update.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/config/symbol_list.h"
#include "core/pricedata/data_sequence.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/price_file.h"
#include "core/retrieval/retrieval_summary.h"
#include "pellanor_test/fixtures.h"
#include "pellanor_test/hostile_files.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

class ScriptedDate : public OperativeDatePrompt {
 public:
  explicit ScriptedDate(std::optional<std::string> answer) : answer_(std::move(answer)) {}
  std::optional<std::string> AskOperativeDate(const std::string& default_date) override {
    offered.push_back(default_date);
    return answer_;
  }
  std::vector<std::string> offered;

 private:
  std::optional<std::string> answer_;
};

std::string Fixture(const std::string& name) { return test::FixturePath("captures/" + name); }

TEST(ParseQuoteLine, CutsTheNameAtColumn25AndTakesFourNumbers) {
  const struct {
    std::string line;
    Quote quote;
  } cases[] = {
      {"DIGITAL EQUIPMENT          12000       38.5     37.25    38",
       {"DIGITAL EQUIPMENT", "12000", "38.5", "37.25", "38", true}},
      {"INTL BUSINESS MACHINES     1,234,500   45   44   45",
       {"INTL BUSINESS MACHINES", "1234500", "45", "44", "45", true}},
      {"A VERY LONG COMPANY NAME THAT RUNS ON 100 2 1 1.5",
       {"A VERY LONG COMPANY NAME", "THAT", "RUNS", "ON", "100", true}},
      {"SHORT                      NA", {"SHORT", "NA", "", "", "", false}},
      // A tab parts numbers as a space does; inside one it would split the record.
      {"TABBED                   1200\t45\t44 \t45", {"TABBED", "1200", "45", "44", "45", true}},
      {"X", {"X", "", "", "", "", false}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseQuoteLine(c.line), c.quote) << c.line;
}

TEST(BuildDailyRecord, WritesTheFilesOwnLayout) {
  const Quote quote{"N", "1200", "45", "44", "44.5", true};
  const struct {
    std::string sequence, record;
  } cases[] = {
      {"D0VHLC", "03/15/93,1200,45,44,44.5"},
      {"D3VHLC", "930315,1200,45,44,44.5"},
      {"DVHLC", "03/15/93,1200,45,44,44.5"},
      {"CD9", "44.5,34043"},
      {"D0VOHLCI", "03/15/93,1200,0,45,44,44.5,0"},  // open and open interest: 0
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildDailyRecord(c.sequence, "930315", quote).value(), c.record) << c.sequence;
  }
  // A serial-number file cannot hold a day after 1999: refused, naming it.
  const Result<std::string> refused = BuildDailyRecord("CD9", "000103", quote);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.status().text().find("'000103'"), std::string::npos);
}

class ProcessDailyCaptureTest : public ::testing::Test {
 protected:
  std::string PriceFile(const std::string& name, const std::string& text) {
    return dir_.Write(name, text);
  }
  static std::string Read(const std::string& path) { return test::ReadBytes(path); }
  test::TempDir dir_;
  test::ScriptedMessages messages_;
};

TEST_F(ProcessDailyCaptureTest, AppendsOneRecordPerSymbolInListOrder) {
  const std::string ibm = PriceFile("ibm.csv", "D0VHLC\r\n03/12/93,1,1,1,1");
  const std::string dec = PriceFile("dec.csv", "2\r\nD3VHLC\r\n930311,1,1,1,1\r\n930312,1,1,1,1");
  const std::string aapl = PriceFile("aapl.csv", "DVHLC");
  const std::string capture = dir_.File("CAPTURE.DAT");
  std::ofstream(capture, std::ios::binary) << Read(Fixture("basicquotes.cap"));
  ScriptedDate date("930315");
  const auto result = ProcessDailyCapture(
      capture, {{"IBM", "", ibm}, {"DEC", "", dec}, {"AAPL", "", aapl}, {"XTRA", "", aapl}},
      /*confirm=*/false, /*keep_files=*/true, "9303151407", date, messages_);
  EXPECT_EQ(date.offered, std::vector<std::string>{"930315"});
  EXPECT_EQ(Read(ibm), "D0VHLC\r\n03/12/93,1,1,1,1\r\n03/15/93,1234500,45.5,44.75,45");
  EXPECT_EQ(Read(dec),
            "2\r\nD3VHLC\r\n930311,1,1,1,1\r\n930312,1,1,1,1\r\n930315,12000,38.5,37.25,38");
  // The blank line ended the first table; the next one starts after its ruler.
  EXPECT_EQ(Read(aapl), "DVHLC\r\n03/15/93,5000,51,50,50.5");
  ASSERT_EQ(result.outcomes.size(), 4u);
  EXPECT_EQ(result.outcomes[3].kind, SymbolOutcome::kNoQuote);
  EXPECT_EQ(result.session_copy, dir_.File("93031514.07D"));
  EXPECT_EQ(Read(result.session_copy), Read(capture));
  EXPECT_TRUE(messages_.shown().empty());
}

// A home folder at a long path: the price files' names are as long as the
// settings line holds, and each is used as the list has it. Cut to a
// shorter length, one would have named the home folder itself.
TEST_F(ProcessDailyCaptureTest, UpdatesFilesNamedAsLongAsTheSettingsLineHolds) {
  // "IBM,I," and the path: the longest entry a line holds.
  const std::string home = dir_.DeepFolder(settings::kSymbolEntryLongest - 6 - 8);
  const std::string ibm = home + "/ibm.csv";
  const std::string dec = home + "/dec.csv";
  ASSERT_EQ(ibm.size(), 249u);
  test::WriteFileWithMode(ibm, "D0VHLC\r\n03/12/93,1,1,1,1", 0644);
  test::WriteFileWithMode(dec, "D3VHLC", 0644);
  SettingsFile settings(dir_.File("p.INI"));
  ASSERT_TRUE(
      WriteSymbolValues(settings, settings::kDailySymbols, {"IBM,I," + ibm, "DEC,D," + dec}).ok());
  const std::vector<SymbolEntry> symbols = ReadSymbolList(settings, settings::kDailySymbols);
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0].file_name, ibm);

  const std::string capture = PriceFile("CAPTURE.DAT", Read(Fixture("basicquotes.cap")));
  ScriptedDate date("930315");
  const auto result = ProcessDailyCapture(capture, symbols, /*confirm=*/false,
                                          /*keep_files=*/false, "9303151407", date, messages_);
  EXPECT_TRUE(result.status.ok()) << result.status.ToString();
  EXPECT_EQ(Read(ibm), "D0VHLC\r\n03/12/93,1,1,1,1\r\n03/15/93,1234500,45.5,44.75,45");
  EXPECT_EQ(Read(dec), "D3VHLC\r\n930315,12000,38.5,37.25,38");
  EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(ProcessDailyCaptureTest, ADeclinedQuoteGoesToTheNextSymbolAndAFailedFileTakesItsQuoteAlong) {
  const std::string a = PriceFile("a.csv", "DVHLC");
  const std::string b = PriceFile("b.csv", "DVHLC");
  const std::string c = PriceFile("c.csv", "DVHLC");
  const std::string capture =
      PriceFile("cap",
                "DATE\n930315\n-----\nFIRST                      1 1 1 1\nSECOND                   "
                "  2 2 2 2\nTHIRD                      3 3 3 3\n");
  messages_.Answer(MessageAnswer::kNo);   // a declines FIRST
  messages_.Answer(MessageAnswer::kYes);  // b takes FIRST
  messages_.Answer(MessageAnswer::kOk);  // kCannotOpenFile for the missing file, which takes SECOND
  messages_.Answer(MessageAnswer::kYes);  // c takes THIRD
  ScriptedDate date("930315");
  const auto result = ProcessDailyCapture(
      capture, {{"A", "", a}, {"B", "", b}, {"M", "", dir_.File("missing")}, {"C", "", c}}, true,
      false, "9303151407", date, messages_);
  EXPECT_EQ(Read(a), "DVHLC");
  EXPECT_EQ(Read(b), "DVHLC\r\n03/15/93,1,1,1,1");
  EXPECT_EQ(Read(c), "DVHLC\r\n03/15/93,3,3,3,3");
  EXPECT_EQ(messages_.shown()[0].text,
            "Update A with data from 'FIRST'?\n\nData: [03/15/93,1,1,1,1]");
  EXPECT_EQ(messages_.shown()[0].title, "BASICQUOTES Data Retrieval");
  EXPECT_EQ(messages_.shown()[2].text,
            "Can't open the file '" + dir_.File("missing") + "'\n\nNo such file or directory");
  EXPECT_EQ(result.outcomes[2].kind, SymbolOutcome::kCannotOpen);
  EXPECT_TRUE(result.session_copy.empty());
}

// A day is appended only after the file's latest date, compared as the
// program orders dates; otherwise the file stays byte for byte as it was and
// nothing is asked.
// Read as the update reads a head, a file that begins with a comment would
// take the comment for its sequence and get an empty record: it is refused
// and kept, and the quote goes on to the next symbol as for any file that
// cannot be read.
TEST_F(ProcessDailyCaptureTest, AFileThatBeginsWithACommentIsRefusedAndKept) {
  const std::string text = "; IBM since 1993\r\nD0VHLC\r\n03/12/93,1,1,1,1";
  const std::string ibm = PriceFile("ibm.csv", text);
  const std::string capture = dir_.File("CAPTURE.DAT");
  std::ofstream(capture, std::ios::binary) << Read(Fixture("basicquotes.cap"));
  ScriptedDate date("930315");
  const auto result = ProcessDailyCapture(capture, {{"IBM", "", ibm}}, /*confirm=*/false,
                                          /*keep_files=*/false, "9303151407", date, messages_);
  EXPECT_EQ(Read(ibm), text);
  ASSERT_EQ(result.outcomes.size(), 1u);
  EXPECT_EQ(result.outcomes[0].kind, SymbolOutcome::kCannotOpen);
  ASSERT_FALSE(messages_.shown().empty());
  EXPECT_NE(messages_.shown().back().text.find(kCommentForSequence), std::string::npos);
}

TEST_F(ProcessDailyCaptureTest, AppendsOnlyADayAfterTheFilesLatest) {
  const struct {
    std::string name, file, operative_date;
    std::string already_has;  // empty: the record below is appended
    std::string appended;
  } cases[] = {
      {"same day", "D0VHLC\r\n03/12/93,1,1,1,1\r\n03/15/93,1,1,1,1", "930315", "03/15/93", ""},
      {"earlier day", "D0VHLC\r\n03/16/93,1,1,1,1", "930315", "03/15/93", ""},
      {"a count line first", "1\r\nD3VHLC\r\n930315,1,1,1,1", "930315", "930315", ""},
      {"serial dates", "D9VHLC\r\n34043,1,1,1,1", "930315", "34043", ""},
      {"a year in full", "D0VHLC\r\n03/15/1993,1,1,1,1", "930315", "03/15/1993", ""},
      // A file that writes its years in full gets the new day so too.
      {"the next day, years in full", "D0VHLC\r\n03/15/1993,1,1,1,1", "930316", "",
       "03/16/1993,7,7,7,7"},
      {"years in full from 1950", "D2VHLC\r\n1950/01/03,1,1,1,1", "930316", "",
       "1993/03/16,7,7,7,7"},
      {"out of order", "D0VHLC\r\n03/16/93,1,1,1,1\r\n03/10/93,1,1,1,1", "930315", "03/15/93", ""},
      {"into the next century", "D0VHLC\r\n12/31/99,1,1,1,1", "000103", "", "01/03/00,7,7,7,7"},
      {"no records", "D0VHLC", "930315", "", "03/15/93,7,7,7,7"},
      {"the next day", "D0VHLC\r\n03/15/93,1,1,1,1", "930316", "", "03/16/93,7,7,7,7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedMessages messages;
    messages.Answer(MessageAnswer::kYes);
    const std::string file = PriceFile("p.csv", c.file);
    const std::string capture = PriceFile(
        "cap", "DATE\n" + c.operative_date + "\n-----\nFIRST                      7 7 7 7\n");
    ScriptedDate date(c.operative_date);
    const auto result = ProcessDailyCapture(capture, {{"P", "", file}}, /*confirm=*/true, false,
                                            "9303151407", date, messages);
    ASSERT_EQ(result.outcomes.size(), 1u);
    EXPECT_TRUE(result.status.ok());
    if (!c.already_has.empty()) {
      EXPECT_EQ(result.outcomes[0].kind, SymbolOutcome::kAlreadyHas);
      EXPECT_EQ(result.outcomes[0].date, c.already_has);
      EXPECT_EQ(Read(file), c.file);
      EXPECT_TRUE(messages.shown().empty());
    } else {
      EXPECT_EQ(result.outcomes[0].kind, SymbolOutcome::kAppended);
      EXPECT_EQ(Read(file), c.file + "\r\n" + c.appended);
      EXPECT_EQ(messages.shown().size(), 1u);
    }
  }
}

// The quote of a symbol whose file already has the day goes with it: the
// next symbol gets its own quote, not that one.
TEST_F(ProcessDailyCaptureTest, ASymbolThatAlreadyHasTheDayTakesItsQuoteAlong) {
  const std::string a = PriceFile("a.csv", "DVHLC\r\n03/15/93,1,1,1,1");
  const std::string b = PriceFile("b.csv", "DVHLC");
  const std::string capture = PriceFile("cap",
                                        "DATE\n930315\n-----\n"
                                        "FIRST                      1 1 1 1\n"
                                        "SECOND                     2 2 2 2\n");
  ScriptedDate date("930315");
  const auto result = ProcessDailyCapture(capture, {{"A", "", a}, {"B", "", b}}, false, false,
                                          "9303151407", date, messages_);
  EXPECT_EQ(result.outcomes[0].kind, SymbolOutcome::kAlreadyHas);
  EXPECT_EQ(Read(a), "DVHLC\r\n03/15/93,1,1,1,1");
  EXPECT_EQ(Read(b), "DVHLC\r\n03/15/93,2,2,2,2");
}

TEST_F(ProcessDailyCaptureTest, CancelledDateOrNoDateLineWritesNothing) {
  const std::string a = PriceFile("a.csv", "DVHLC");
  const std::string capture =
      PriceFile("cap", "DATE\n930315\n-----\nFIRST                      1 1 1 1\n");
  ScriptedDate cancel(std::nullopt);
  auto result = ProcessDailyCapture(capture, {{"A", "", a}, {"B", "", a}}, false, true,
                                    "9303151407", cancel, messages_);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(cancel.offered.size(), 1u);
  EXPECT_EQ(Read(a), "DVHLC");
  EXPECT_TRUE(result.session_copy.empty());

  const std::string no_date = PriceFile("cap2", "-----\nFIRST                      1 1 1 1\n");
  ScriptedDate never("930315");
  result =
      ProcessDailyCapture(no_date, {{"A", "", a}}, false, false, "9303151407", never, messages_);
  EXPECT_FALSE(result.cancelled);
  EXPECT_TRUE(never.offered.empty());
  EXPECT_EQ(Read(a), "DVHLC");

  // A capture cut off inside its last line gives that symbol nothing.
  const std::string cut = PriceFile("cap3",
                                    "DATE\n930315\n-----\nFIRST                      1 1 1 "
                                    "1\nSECOND                     2 2 2 2");
  const std::string b = PriceFile("b.csv", "DVHLC");
  result =
      ProcessDailyCapture(cut, {{"A", "", a}, {"B", "", b}}, false, false, "x", never, messages_);
  EXPECT_EQ(Read(a), "DVHLC\r\n03/15/93,1,1,1,1");
  EXPECT_EQ(Read(b), "DVHLC");
  EXPECT_EQ(result.outcomes[1].kind, SymbolOutcome::kIncomplete);

  result =
      ProcessDailyCapture(dir_.File("nope"), {{"A", "", a}}, false, false, "x", never, messages_);
  EXPECT_FALSE(result.capture_opened);
  EXPECT_EQ(messages_.shown().back().text,
            "Can't open the file '" + dir_.File("nope") + "'\n\nNo such file or directory");
}

// The appends of a run go to disk together, their files held open until
// then; a file that comes up again in the list, under the same name or
// another, must still get the day once and find it there the second time.
TEST_F(ProcessDailyCaptureTest, AFileListedTwiceGetsTheDayOnce) {
  const std::string a = dir_.File("a.csv");
  const std::string link = dir_.File("link.csv");
  ASSERT_EQ(::symlink(a.c_str(), link.c_str()), 0);
  const std::string capture = PriceFile("cap",
                                        "DATE\n930315\n-----\n"
                                        "FIRST                      1 1 1 1\n"
                                        "SECOND                     2 2 2 2\n");
  const struct {
    const char* name;
    std::string second;
  } cases[] = {
      {"the same name", a},
      {"a link to it", link},
      {"another path to it", dir_.path().string() + "/./a.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PriceFile("a.csv", "DVHLC");
    test::ScriptedMessages messages;
    ScriptedDate date("930315");
    const auto result = ProcessDailyCapture(capture, {{"A", "", a}, {"B", "", c.second}}, false,
                                            false, "9303151407", date, messages);
    EXPECT_TRUE(result.status.ok()) << result.status.ToString();
    ASSERT_EQ(result.outcomes.size(), 2u);
    EXPECT_EQ(result.outcomes[0].kind, SymbolOutcome::kAppended);
    EXPECT_EQ(result.outcomes[1].kind, SymbolOutcome::kAlreadyHas);
    EXPECT_EQ(Read(a), "DVHLC\r\n03/15/93,1,1,1,1");
    EXPECT_TRUE(messages.shown().empty());
  }
}

// A run over more files than the program may have open at once appends to
// every one of them: under a low limit, and with nearly all the
// descriptors it allows taken by something else.
TEST_F(ProcessDailyCaptureTest, AppendsToMoreFilesThanMayBeOpenAtOnce) {
  constexpr int kFiles = 120;
  std::vector<SymbolEntry> symbols;
  std::string capture_text = "DATE\n930315\n-----\n";
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "Q" + std::to_string(i);
    symbols.push_back({name, "", PriceFile(name + ".csv", "DVHLC")});
    capture_text += name + std::string(27 - name.size(), ' ') + std::to_string(i) + " 2 1 1\n";
  }
  const std::string capture = PriceFile("cap", capture_text);
  const struct {
    const char* name;
    int left_free;  // descriptors left free by taking the others; 0: none taken
  } cases[] = {{"a low limit", 0}, {"few descriptors left", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const SymbolEntry& entry : symbols) PriceFile(entry.symbol + ".csv", "DVHLC");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int in_use = ::dup(0);  // the lowest free descriptor: about as many are in use
    ASSERT_GE(in_use, 0);
    ::close(in_use);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(in_use + 40);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    if (c.left_free > 0) {
      for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
      for (int i = 0; i < c.left_free && !taken.empty(); ++i) {
        ::close(taken.back());
        taken.pop_back();
      }
    }
    test::ScriptedMessages messages;
    ScriptedDate date("930315");
    const auto result =
        ProcessDailyCapture(capture, symbols, false, false, "9303151407", date, messages);
    for (const int fd : taken) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_TRUE(result.status.ok()) << result.status.ToString();
    ASSERT_EQ(result.outcomes.size(), symbols.size());
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(result.outcomes[i].kind, SymbolOutcome::kAppended) << symbols[i].symbol;
      EXPECT_EQ(Read(symbols[i].file_name), "DVHLC\r\n03/15/93," + std::to_string(i) + ",2,1,1");
    }
    EXPECT_TRUE(messages.shown().empty());
  }
}

// With every append asked first, the files appended so far are in place
// and free for another window to open while the next question waits.
TEST_F(ProcessDailyCaptureTest, WhileTheNextAppendIsAskedTheEarlierFilesAreFree) {
  const std::string a = PriceFile("a.csv", "DVHLC");
  const std::string b = PriceFile("b.csv", "DVHLC");
  const std::string capture = PriceFile("cap",
                                        "DATE\n930315\n-----\n"
                                        "FIRST                      1 1 1 1\n"
                                        "SECOND                     2 2 2 2\n");
  class AnotherWindowOpensA : public MessageService {
   public:
    explicit AnotherWindowOpensA(std::string a) : a_(std::move(a)) {}
    MessageAnswer Show(BoxType, std::string_view text, std::string_view) override {
      if (text.find("Update B") != std::string_view::npos) {
        Result<pellanor::PriceFile> opened =
            pellanor::PriceFile::Open(a_, PriceFileAccess::kUpdate);
        opened_a = opened.ok();
        a_then = test::ReadBytes(a_);
      }
      return MessageAnswer::kYes;
    }
    bool opened_a = false;
    std::string a_then;

   private:
    std::string a_;
  } messages(a);
  ScriptedDate date("930315");
  const auto result = ProcessDailyCapture(capture, {{"A", "", a}, {"B", "", b}}, /*confirm=*/true,
                                          false, "9303151407", date, messages);
  EXPECT_TRUE(result.status.ok());
  EXPECT_TRUE(messages.opened_a);
  EXPECT_EQ(messages.a_then, "DVHLC\r\n03/15/93,1,1,1,1");
  EXPECT_EQ(Read(b), "DVHLC\r\n03/15/93,2,2,2,2");
}

// A daily capture holding one quote line per `numbers` (volume, high, low
// and close as the service wrote them), for the operative date 930315.
std::string DailyCapture(const std::vector<std::string>& numbers) {
  std::string capture = "DATE\n930315\nName   Volume High Low Close\n-------------------------\n";
  for (const std::string& quote : numbers)
    capture += "QUOTED NAME" + std::string(14, ' ') + quote + "\n";
  return capture;
}

// Whatever a symbol list names, a file whose first line names no date or
// whose records do not read under it is no price file to add to: refused
// with the line and the field, left as it was to its time of last change,
// and the run ends with errors. Its quote goes with it, so the next file
// gets its own.
TEST(DailyUpdateHostileFiles, AreRefusedAndLeftAsTheyWere) {
  for (const test::HostileFile& hostile : test::HostileFiles()) {
    SCOPED_TRACE(hostile.name);
    test::TempDir dir;
    test::ScriptedMessages messages;
    std::string target;
    const std::string named = test::PlaceHostileFile(dir, hostile, target);
    const std::string next = dir.Write("next.csv", "D0VHLC\r\n03/12/93,1,1,1,1");
    const std::string capture = dir.Write("cap", DailyCapture({"1 2 1 1", "3 4 3 3"}));
    test::AgeFile(target);
    const test::FileState before = test::StateOf(target);
    ScriptedDate date("930315");
    const DailyCaptureResult result =
        ProcessDailyCapture(capture, {{"IVRY", "", named}, {"NEXT", "", next}}, false, false,
                            "9303151407", date, messages);
    EXPECT_EQ(test::StateOf(target), before);
    EXPECT_EQ(hostile.through_link, std::filesystem::is_symlink(named));
    ASSERT_EQ(result.outcomes.size(), 2u);
    EXPECT_EQ(result.outcomes[0].kind, SymbolOutcome::kCannotOpen);
    EXPECT_EQ(test::ReadBytes(next), "D0VHLC\r\n03/12/93,1,1,1,1\r\n03/15/93,3,4,3,3");
    ASSERT_FALSE(messages.shown().empty());
    const std::string& shown = messages.shown()[0].text;
    EXPECT_EQ(shown.rfind("Can't open the file '" + named + "'\n\n", 0), 0u) << shown;
    EXPECT_NE(shown.find(hostile.daily_reason.empty() ? hostile.reason : hostile.daily_reason),
              std::string::npos)
        << shown;
    EXPECT_FALSE(result.status.ok());
    EXPECT_EQ(SummarizeDaily(result).last_word.text, kRetrievalFailedText);
    EXPECT_TRUE(DescribeOutcome(result.outcomes[0]).file_error);
  }
}

// A value the capture gives is written as given or refuses its symbol: never
// cut to fit, never read as another number. The refusal names the field and
// the value, its control bytes made visible; the file is as it was and the
// next symbol still gets its quote.
TEST(DailyUpdateHostileValues, RefuseTheirSymbolAndTheRestGoOn) {
  const struct {
    std::string name, numbers, refusal;
  } cases[] = {
      {"a number too large for any field", "1200 1e308 44 45",
       "the High '1e308' is not a number in a form the price files hold"},
      {"not a number", "nan 45 44 45", "the Volume 'nan' is not a whole number"},
      {"infinity", "1200 45 44 inf",
       "the Close 'inf' is not a number in a form the price files hold"},
      {"a negative price", "1200 45 -5 45", "the Low '-5' is negative, which a price cannot be"},
      {"a negative volume", "-5 45 44 45", "the Volume '-5' is negative, which a count cannot be"},
      {"a NUL inside a volume", std::string("1") + '\0' + "00 45 44 45",
       "the Volume '1^@00' holds a control byte"},
      {"an escape inside a price", "1200 4\x1b[2J5 44 45",
       "the High '4^[[2J5' holds a control byte"},
      {"a volume of twelve digits", "123,456,789,012 45 44 45",
       "the Volume '123456789012' is longer than the 11 characters its field holds"},
      {"a price of twelve characters", "1200 12345678.125 44 45",
       "the High '12345678.125' is longer than the 11 characters its field holds"},
      {"a fraction past 16 bits", "1200 45 40000/3 45",
       "the Low '40000/3' is not a fraction of two whole numbers up to 32767"},
      {"a denominator of 0", "1200 45 3/0 45", "the Low '3/0' has a denominator of 0"},
      {"a fractional volume", "12.5 45 44 45", "the Volume '12.5' is not a whole number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::ScriptedMessages messages;
    const std::string file = dir.Write("a.csv", "D0VHLC\r\n03/12/93,1,1,1,1");
    const std::string next = dir.Write("b.csv", "D3VHLC\r\n930312,1,1,1,1");
    const std::string capture = dir.Write("cap", DailyCapture({c.numbers, "3 4 3 3"}));
    test::AgeFile(file);
    const test::FileState before = test::StateOf(file);
    ScriptedDate date("930315");
    const DailyCaptureResult result = ProcessDailyCapture(
        capture, {{"A", "", file}, {"B", "", next}}, false, false, "9303151407", date, messages);
    EXPECT_EQ(test::StateOf(file), before);
    EXPECT_EQ(test::ReadBytes(next), "D3VHLC\r\n930312,1,1,1,1\r\n930315,3,4,3,3");
    ASSERT_EQ(result.outcomes.size(), 2u);
    EXPECT_EQ(result.outcomes[0].kind, SymbolOutcome::kRefused);
    EXPECT_EQ(result.outcomes[0].refusal, c.refusal);
    const SummaryLine line = DescribeOutcome(result.outcomes[0]);
    EXPECT_EQ(FormatSummaryLine(line),
              "A " + file + ": skipped, " + c.refusal + " (the file is as it was)");
    EXPECT_TRUE(line.got_nothing);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, file + ": " + c.refusal + ". The file is as it was.");
    EXPECT_EQ(SummarizeDaily(result).last_word.text, kRetrievalFailedText);
  }
}

// The operative date is written into every file: a day the calendar does not
// have refuses every symbol.
TEST(DailyUpdateHostileValues, ADayTheCalendarDoesNotHaveIsWrittenNowhere) {
  test::TempDir dir;
  test::ScriptedMessages messages;
  const std::string a = dir.Write("a.csv", "D0VHLC\r\n02/26/93,1,1,1,1");
  const std::string b = dir.Write("b.csv", "D3VHLC");
  const std::string capture = dir.Write("cap", DailyCapture({"1 2 1 1", "3 4 3 3"}));
  ScriptedDate date("930230");
  const DailyCaptureResult result = ProcessDailyCapture(capture, {{"A", "", a}, {"B", "", b}},
                                                        false, false, "9303151407", date, messages);
  EXPECT_EQ(test::ReadBytes(a), "D0VHLC\r\n02/26/93,1,1,1,1");
  EXPECT_EQ(test::ReadBytes(b), "D3VHLC");
  for (const SymbolOutcome& outcome : result.outcomes) {
    EXPECT_EQ(outcome.kind, SymbolOutcome::kRefused);
    EXPECT_EQ(outcome.refusal, "the Date '930230' is not a day of the calendar");
  }
}

// Symbols and file names come from the settings, quote names from the
// capture: none reaches a message or the summary with a control byte in it.
TEST(DailyUpdateHostileText, IsShownWithItsControlBytesVisible) {
  test::TempDir dir;
  test::ScriptedMessages messages;
  messages.Answer(MessageAnswer::kYes);
  const std::string a = dir.Write("a.csv", "D0VHLC");
  const std::string missing = dir.File("gone\x1b[2J.csv");
  const std::string capture =
      dir.Write("cap", "DATE\n930315\n-----\nBELL\x07NAME" + std::string(16, ' ') +
                           "1 2 1 1\n"
                           "OTHER" +
                           std::string(20, ' ') + "3 4 3 3\n");
  ScriptedDate date("930315");
  const DailyCaptureResult result =
      ProcessDailyCapture(capture, {{"E\x1b]0;X", "", a}, {"M\x1b[1m", "", missing}}, true, false,
                          "9303151407", date, messages);
  ASSERT_EQ(messages.shown().size(), 2u);
  EXPECT_EQ(messages.shown()[0].text,
            "Update E^[]0;X with data from 'BELL^GNAME'?\n\nData: [03/15/93,1,2,1,1]");
  EXPECT_EQ(messages.shown()[1].text,
            "Can't open the file '" + dir.File("gone^[[2J.csv") + "'\n\nNo such file or directory");
  ASSERT_EQ(result.outcomes.size(), 2u);
  EXPECT_EQ(FormatSummaryLine(DescribeOutcome(result.outcomes[0])),
            "E^[]0;X " + a + ": appended 03/15/93,1,2,1,1");
  EXPECT_EQ(FormatSummaryLine(DescribeOutcome(result.outcomes[1])),
            "M^[[1m " + dir.File("gone^[[2J.csv") +
                ": skipped, the price file could not be opened or read (it is as it was)");
}

// Generated files with records at the limits of their fields, in every date
// layout, some with a record spoilt, and quotes at the limits of theirs: the
// daily append either keeps every byte of the file and adds one record whose
// fields are the capture's words exactly, or refuses the symbol and leaves the
// file byte for byte.
TEST(DailyUpdateProperty, KeepsEveryByteAndAddsTheQuoteExactlyOrRefuses) {
  std::mt19937 random(20240613);
  auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  const std::vector<std::string> sequences = {"D0VHLC", "D3VOHLCI", "D2VHLC", "D4C",
                                              "D1VHLC", "D5VOHLCI", "DVHLC",  "D9VHLC"};
  const std::vector<std::string> volumes = {"0", "12345678901", "99999999999", "1200"};
  const std::vector<std::string> prices = {"45",  "1234567.125", "12345 15/16", "12345678:31",
                                           "3/8", ".5",          "99999999999", "0"};
  const std::vector<std::string> quote_volumes = {"12345678901", "0", "1", "1,234,500"};
  const std::vector<std::string> quote_prices = {"1234567.125", "32767/32767", "32767:31", ".5",
                                                 "45.",         "99999999999", "0",        "3/8"};
  const std::vector<std::string> spoilers = {"123456789012", "", "1e308", "a,b"};
  int appended = 0, refused = 0;
  for (int round = 0; round < 200; ++round) {
    test::TempDir dir;
    test::ScriptedMessages messages;
    const std::string sequence = pick(sequences);
    const SequenceShape shape = ParseSequenceShape(sequence);
    const char code = DateFormatChar(shape.date_format);
    std::string text = round % 3 == 0 ? "5\r\n" + sequence : sequence;
    const bool spoil = round % 4 == 0;
    const int records = std::uniform_int_distribution<int>(0, 6)(random);
    for (int r = 0; r < records; ++r) {
      DateRecord day{static_cast<std::int16_t>(90 + r / 2), static_cast<std::uint8_t>(1 + r % 12),
                     static_cast<std::uint8_t>(28)};
      std::string date;
      ASSERT_TRUE(AppendDateIn(day, "", '3', code, date).ok());
      if ((code == '0' || code == '2' || code == '4') && r % 2 == 1) {
        date = FormatDate(DateRecord{static_cast<std::int16_t>(1990 + r / 2), day.month, day.day},
                          code);
      }
      std::string record;
      for (int k = 0; k < shape.field_count; ++k) {
        if (k > 0) record += round % 5 == 0 ? "\t" : ",";
        const int field = shape.field_codes[static_cast<std::size_t>(k)];
        record += field == kDateField                                    ? date
                  : field == kVolumeField || field == kOpenInterestField ? pick(volumes)
                                                                         : pick(prices);
      }
      if (spoil && r == records - 1) record += "," + pick(spoilers);
      text += "\r\n" + record;
    }
    const std::string file = dir.Write("p.csv", text);
    test::AgeFile(file);
    const test::FileState before = test::StateOf(file);
    const std::vector<std::string> words = {pick(quote_volumes), pick(quote_prices),
                                            pick(quote_prices), pick(quote_prices)};
    const std::string capture = dir.Write(
        "cap", DailyCapture({words[0] + " " + words[1] + " " + words[2] + " " + words[3]}));
    ScriptedDate date("990315");
    const DailyCaptureResult result =
        ProcessDailyCapture(capture, {{"P", "", file}}, false, false, "9903151407", date, messages);
    ASSERT_EQ(result.outcomes.size(), 1u);
    const SymbolOutcome& outcome = result.outcomes[0];
    SCOPED_TRACE(text + " + " + words[0] + " " + words[1] + " " + words[2] + " " + words[3]);
    if (outcome.kind != SymbolOutcome::kAppended) {
      EXPECT_TRUE(spoil || outcome.kind == SymbolOutcome::kCannotHold) << outcome.kind;
      EXPECT_EQ(test::StateOf(file), before);
      ++refused;
      continue;
    }
    ++appended;
    const std::string after = test::ReadBytes(file);
    ASSERT_EQ(after.substr(0, text.size()), text);
    const std::string added = after.substr(text.size());
    ASSERT_EQ(added, "\r\n" + outcome.record);
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      const std::size_t comma = outcome.record.find(',', at);
      fields.push_back(outcome.record.substr(at, comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    ASSERT_EQ(fields.size(), static_cast<std::size_t>(shape.field_count));
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const std::string& field = fields[k];
      switch (shape.field_codes[k]) {
        case kDateField: {
          DateRecord read;
          ParseDate(field, code, read);
          EXPECT_EQ(read, (DateRecord{99, 3, 15})) << field;
          break;
        }
        case kVolumeField: {
          std::string volume = words[0];
          std::erase(volume, ',');
          EXPECT_EQ(field, volume);
          break;
        }
        case kHighField:
          EXPECT_EQ(field, words[1]);
          break;
        case kLowField:
          EXPECT_EQ(field, words[2]);
          break;
        case kCloseField:
          EXPECT_EQ(field, words[3]);
          break;
        default:
          EXPECT_EQ(field, "0");
      }
    }
  }
  // Both ways were taken.
  EXPECT_GT(appended, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace pellanor
