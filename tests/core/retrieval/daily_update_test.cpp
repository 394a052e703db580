#include "core/retrieval/daily_update.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <deque>
#include <fstream>

#include "core/pricedata/price_file.h"
#include "pellanor_test/fixtures.h"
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
      {"a year in full", "D0VHLC\r\n03/15/1993,1,1,1,1", "930315", "03/15/93", ""},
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

}  // namespace
}  // namespace pellanor
