// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/history_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "core/config/symbol_list.h"
#include "core/pricedata/data_sequence.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/merge_form.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_codec.h"
#include "core/retrieval/retrieval_summary.h"
#include "pellanor_test/hostile_files.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

class HistoryTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const std::string& text) {
    return dir_.Write(name, text);
  }
  static std::string Read(const std::string& path) { return test::ReadBytes(path); }
  test::TempDir dir_;
  SettingsFile settings_{dir_.File("p.INI")};
  test::ScriptedMessages messages_;
};

TEST_F(HistoryTest, ParsesQuoteLinesIntoLowAndCloseBelowTheHigh) {
  EXPECT_EQ(ParseMqintLine("930315 12000 45.5 1.25 0.5", "XYZ"),
            (MqintQuote{"XYZ", "930315", "12000", "45.5", "44.250", "45.000"}));
  EXPECT_EQ(ParseMqintLine("930315 12000 45.5 1.25", "XYZ"), std::nullopt);
  // The service's prompt with the next request, inside the section before it.
  EXPECT_EQ(ParseMqintLine("Enter command: MQINT GLEN D,921201,930315", "XYZ"), std::nullopt);
  EXPECT_EQ(ParseMqintLine("931315 12000 45.5 1.25 0.5", "XYZ"), std::nullopt);
  // Six characters that only begin like a date are no date.
  for (const char* line : {"93031; 12000 45.5 1.25 0.5", "+10315 12000 45.5 1.25 0.5",
                           "9303\t5 12000 45.5 1.25 0.5"}) {
    EXPECT_EQ(ParseMqintLine(line, "XYZ"), std::nullopt) << line;
  }
  EXPECT_EQ(MqintCommonLine(*ParseMqintLine("930315 12000 45.5 1.25 0.5", "X")),
            "930315,12000,0,45.5,44.250,45.000,0");
  // Thousands separators go and tabs part words: the merge reads the common
  // line by its commas and tabs.
  EXPECT_EQ(MqintCommonLine(*ParseMqintLine("930315 1,234,500 1,045.5 1.25 0.5", "X")),
            "930315,1234500,0,1045.5,1044.250,1045.000,0");
  EXPECT_EQ(MqintCommonLine(*ParseMqintLine("930315\t12000 45.5\t1.25 \t0.5", "X")),
            "930315,12000,0,45.5,44.250,45.000,0");
}

TEST_F(HistoryTest, MergesInDateOrderKeepingEveryFieldAndTellsOfSplits) {
  const std::string xyz =
      File("xyz.csv", "2\r\nD0VOHLCI\r\n03/12/93,100,44,46,43,45,7\r\n03/16/93,100,45,47,44,46,8");
  const std::string other = File("other.csv", "D3VHLC\r\n991230,1,2,1,2");
  const std::string capture = File("cap",
                                   "junk before any symbol 1 2 3 4\r\n"
                                   ":XYZ,Xyz Corp\r\n"
                                   "S2.000\r\n"
                                   "930315 12000 45.5 1.25 0.5\r\n"
                                   "930312 900 44 1 0\r\n"
                                   ":NOTLISTED\r\n"
                                   "930315 1 1 0 0\r\n"
                                   ":OTHER\r\n"
                                   "000103 5 3 1 0.5\r\n"
                                   "too short\r\n");
  const auto result =
      MergeHistoryCapture(capture, {{"XYZ", "x", xyz}, {"OTHER", "o", other}}, /*confirm=*/false,
                          /*keep_files=*/false, "9303151407", messages_);
  // The count line goes; open and open interest stay; the quote of a date
  // already held is left out and the old record kept.
  EXPECT_EQ(Read(xyz),
            "D0VOHLCI\r\n03/12/93,100,44,46,43,45,7\r\n"
            "03/15/93,12000,0,45.5,44.250,45.000,0\r\n03/16/93,100,45,47,44,46,8\r\n");
  // Across the century the new year's quote comes after the old year's.
  EXPECT_EQ(Read(other), "D3VHLC\r\n991230,1,2,1,2\r\n000103,5,3,2.000,2.500\r\n");
  ASSERT_EQ(messages_.shown().size(), 1u);
  EXPECT_EQ(messages_.shown()[0].title, "MQINT Historical Update");
  EXPECT_EQ(
      messages_.shown()[0].text,
      "A split/div adjustment for 'XYZ' has occurred in the data.\n\nExisting historical data "
      "prior to '930315' may need to be adjusted by the factor '2.000'.  Please make a note "
      "of this.");
  ASSERT_EQ(result.outcomes.size(), 3u);
  EXPECT_EQ(result.outcomes[0].quotes, 1u);
  EXPECT_EQ(result.outcomes[0].skipped, 1u);
  EXPECT_EQ(result.outcomes[1].kind, HistoryOutcome::kNotInList);
}

// A home folder at a long path: the price file's name is as long as the
// settings line holds, and the merge uses it as the list has it.
TEST_F(HistoryTest, MergesIntoAFileNamedAsLongAsTheSettingsLineHolds) {
  // "XYZ,X," and the path: the longest entry a line holds.
  const std::string home = dir_.DeepFolder(settings::kSymbolEntryLongest - 6 - 8);
  const std::string xyz = home + "/xyz.csv";
  ASSERT_EQ(xyz.size(), 249u);
  test::WriteFileWithMode(xyz, "D3VHLC\r\n930312,1,1,1,1", 0644);
  ASSERT_TRUE(WriteSymbolValues(settings_, settings::kHistorySymbols, {"XYZ,X," + xyz}).ok());
  const std::vector<SymbolEntry> symbols = ReadSymbolList(settings_, settings::kHistorySymbols);
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0].file_name, xyz);

  const std::string capture = File("cap", ":XYZ\r\n930315 12000 45.5 1.25 0.5\r\n");
  const auto result = MergeHistoryCapture(capture, symbols, false, false, "9303151407", messages_);
  EXPECT_TRUE(result.status.ok()) << result.status.ToString();
  EXPECT_EQ(Read(xyz), "D3VHLC\r\n930312,1,1,1,1\r\n930315,12000,45.5,44.250,45.000\r\n");
  EXPECT_TRUE(messages_.shown().empty());
}

// A quote is merged only for a day the file does not hold yet, compared as
// the program orders dates; the record already there is kept. A file that
// gets nothing new is not written at all (its count line would go).
TEST_F(HistoryTest, MergesOnlyDaysTheFileDoesNotHold) {
  const struct {
    std::string name, file, quotes;
    std::size_t merged, skipped;
    std::string after;  // empty: the file as it was
  } cases[] = {
      {"same day", "1\r\nD0VHLC\r\n03/15/93,1,1,1,1", "930315 5 3 1 0.5\n", 0, 1, ""},
      {"every day held", "D3VHLC\r\n930312,1,1,1,1\r\n930315,1,1,1,1",
       "930312 5 3 1 0.5\n930315 5 3 1 0.5\n", 0, 2, ""},
      {"serial dates", "D9VHLC\r\n34043,1,1,1,1", "930315 5 3 1 0.5\n", 0, 1, ""},
      {"a year in full", "D0VHLC\r\n03/15/1993,1,1,1,1", "930315 5 3 1 0.5\n", 0, 1, ""},
      {"some held", "D3VHLC\r\n930312,1,1,1,1\r\n930315,1,1,1,1",
       "930312 5 3 1 0.5\n930313 5 3 1 0.5\n930315 5 3 1 0.5\n930316 5 3 1 0.5\n", 2, 2,
       "D3VHLC\r\n930312,1,1,1,1\r\n930313,5,3,2.000,2.500\r\n930315,1,1,1,1\r\n"
       "930316,5,3,2.000,2.500\r\n"},
      {"earlier day", "D0VHLC\r\n03/15/93,1,1,1,1", "930301 5 3 1 0.5\n", 1, 0,
       "D0VHLC\r\n03/01/93,5,3,2.000,2.500\r\n03/15/93,1,1,1,1\r\n"},
      {"into the next century", "D0VHLC\r\n12/31/99,1,1,1,1", "000103 5 3 1 0.5\n", 1, 0,
       "D0VHLC\r\n12/31/99,1,1,1,1\r\n01/03/00,5,3,2.000,2.500\r\n"},
      {"no records", "D0VHLC", "930315 5 3 1 0.5\n930316 5 3 1 0.5\n", 2, 0,
       "D0VHLC\r\n03/15/93,5,3,2.000,2.500\r\n03/16/93,5,3,2.000,2.500\r\n"},
      {"a day twice in the capture", "D0VHLC", "930315 5 3 1 0.5\n930315 6 4 1 0.5\n", 1, 1,
       "D0VHLC\r\n03/15/93,5,3,2.000,2.500\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = File("p.csv", c.file);
    const std::string capture = File("cap", ":P\n" + c.quotes);
    const auto result =
        MergeHistoryCapture(capture, {{"P", "", file}}, false, false, "9303151407", messages_);
    ASSERT_EQ(result.outcomes.size(), 1u);
    EXPECT_EQ(result.outcomes[0].kind, HistoryOutcome::kMerged);
    EXPECT_EQ(result.outcomes[0].quotes, c.merged);
    EXPECT_EQ(result.outcomes[0].skipped, c.skipped);
    EXPECT_EQ(Read(file), c.after.empty() ? c.file : c.after);
  }
  EXPECT_TRUE(messages_.shown().empty());
}

TEST_F(HistoryTest, ALineCutOffAtTheEndOfTheCaptureIsNotMerged) {
  const std::string a = File("a.csv", "D3VHLC\r\n930301,1,1,1,1");
  const std::string capture = File("cap", ":A\n930315 1 2 0 0\n930316 1 2 0 0.2");
  MergeHistoryCapture(capture, {{"A", "", a}}, false, false, "9303151407", messages_);
  EXPECT_EQ(Read(a), "D3VHLC\r\n930301,1,1,1,1\r\n930315,1,2,2.000,2.000\r\n");
}

TEST_F(HistoryTest, DeclinedAndLockedFilesStayAsTheyWere) {
  const std::string a = File("a.csv", "DVHLC\r\n930301,1,1,1,1");
  const std::string b = File("b.csv", "DVHLC\r\n930301,1,1,1,1");
  const std::string capture = File("cap", ":A\n930315 1 1 0 0\n:B\n930315 1 1 0 0\n");
  auto hold = PriceFile::Open(b, PriceFileAccess::kUpdate);
  ASSERT_TRUE(hold.ok());
  messages_.Answer(MessageAnswer::kNo);   // A declined
  messages_.Answer(MessageAnswer::kYes);  // B wanted, but held elsewhere
  const auto result = MergeHistoryCapture(capture, {{"A", "", a}, {"B", "", b}}, true, true,
                                          "9303151407", messages_);
  EXPECT_EQ(Read(a), "DVHLC\r\n930301,1,1,1,1");
  EXPECT_EQ(Read(b), "DVHLC\r\n930301,1,1,1,1");
  EXPECT_EQ(messages_.shown()[0].text, "Do you want to update your historical data for A?");
  EXPECT_EQ(messages_.shown()[2].text,
            "Can't open the file '" + b + "'\n\nanother program or window is using it");
  EXPECT_EQ(result.outcomes[1].kind, HistoryOutcome::kCannotOpen);
  // The session copy has CR LF line ends, as every text copy does.
  EXPECT_EQ(Read(result.session_copy), ":A\r\n930315 1 1 0 0\r\n:B\r\n930315 1 1 0 0\r\n");
}

// A file that begins with a comment, read as the updates read a head, would
// have the comment for its sequence and its records written back empty: it
// is refused and kept, however the comment stands.
TEST_F(HistoryTest, AFileThatBeginsWithACommentIsRefusedAndKept) {
  for (const std::string head : {"; prices of A\r\n", "2\r\n  ,; note\r\n"}) {
    const std::string text = head + "DVHLC\r\n930301,1,1,1,1\r\n930302,2,2,2,2";
    const std::string a = File("a.csv", text);
    const std::string capture = File("cap", ":A\n930315 1 1 0 0\n");
    const auto result =
        MergeHistoryCapture(capture, {{"A", "", a}}, false, false, "9303151407", messages_);
    EXPECT_EQ(Read(a), text);
    ASSERT_EQ(result.outcomes.size(), 1u);
    EXPECT_EQ(result.outcomes[0].kind, HistoryOutcome::kCannotOpen);
    ASSERT_FALSE(messages_.shown().empty());
    EXPECT_NE(messages_.shown().back().text.find(kCommentForSequence), std::string::npos);
  }
}

TEST_F(HistoryTest, ParametersRoundTripAndDatesAreChecked) {
  EXPECT_TRUE(settings_.WriteSetting("HistoryParams", "Range", "0,930101,").ok());
  EXPECT_TRUE(settings_.WriteSetting("HistoryParams", "Frequency", "1").ok());
  HistoryParams params = LoadHistoryParams(settings_);
  EXPECT_EQ(params, (HistoryParams{1, 0, "0", "930101", ""}));
  ASSERT_EQ(SaveHistoryParams(settings_, params), std::nullopt);
  EXPECT_EQ(settings_.ReadSetting("HistoryParams", "Range", "", 255), "0,930101,");

  EXPECT_EQ(LoadHistoryParams(SettingsFile(dir_.File("none.INI"))),
            (HistoryParams{0, 1, "0", "", ""}));

  const struct {
    std::string from, to;
    std::string error;  // empty: saved
  } cases[] = {
      {"930301", "930201", "Ending date is invalid and must follow the beginning date!"},
      {"930301", "930301", ""},
      {"991201", "000131", ""},  // a range across the century
      {"", "930101", "Beginning date is invalid and must be entered!"},
      {"931301", "", "Beginning date is invalid and must be entered!"},
      {"930101", "931232", "Ending date is invalid and must follow the beginning date!"},
  };
  for (const auto& c : cases) {
    const auto error = SaveHistoryParams(settings_, {0, 0, "", c.from, c.to});
    EXPECT_EQ(error ? error->text : "", c.error) << c.from << "-" << c.to;
    if (error) {
      EXPECT_EQ(error->title, "Date Entry Error");
    }
  }
  ASSERT_EQ(SaveHistoryParams(settings_, {2, 1, " 50 ", "", ""}), std::nullopt);
  EXPECT_EQ(settings_.ReadSetting("HistoryParams", "Range", "", 255), "1,50");
  EXPECT_EQ(settings_.ReadSetting("HistoryParams", "Frequency", "", 255), "2");
}

// Whatever the historical list names, a file whose first line names no date
// or whose records do not read under it is not rewritten: refused with the
// line and the field, left as it was to its time of last change, and the
// run ends with errors. The next symbol is still merged.
TEST(HistoryHostileFiles, AreRefusedAndLeftAsTheyWere) {
  for (const test::HostileFile& hostile : test::HostileFiles()) {
    SCOPED_TRACE(hostile.name);
    test::TempDir dir;
    test::ScriptedMessages messages;
    std::string target;
    const std::string named = test::PlaceHostileFile(dir, hostile, target);
    const std::string next = dir.Write("next.csv", "D3VHLC\r\n930312,1,1,1,1\r\n");
    const std::string capture =
        dir.Write("cap", ":IVRY\n930315 1 2 0 0\n930316 1 2 0 0\n:NEXT\n930315 3 4 1 0\n");
    test::AgeFile(target);
    const test::FileState before = test::StateOf(target);
    const HistoryMergeResult result = MergeHistoryCapture(
        capture, {{"IVRY", "", named}, {"NEXT", "", next}}, false, false, "9303151407", messages);
    EXPECT_EQ(test::StateOf(target), before);
    EXPECT_EQ(hostile.through_link, std::filesystem::is_symlink(named));
    ASSERT_EQ(result.outcomes.size(), 2u);
    EXPECT_EQ(result.outcomes[0].kind, HistoryOutcome::kCannotOpen);
    EXPECT_EQ(result.outcomes[0].quotes, 0u);
    EXPECT_EQ(test::ReadBytes(next), "D3VHLC\r\n930312,1,1,1,1\r\n930315,3,4,3.000,4.000\r\n");
    ASSERT_FALSE(messages.shown().empty());
    const std::string& shown = messages.shown()[0].text;
    EXPECT_EQ(shown.rfind("Can't open the file '" + named + "'\n\n", 0), 0u) << shown;
    EXPECT_NE(shown.find(hostile.reason), std::string::npos) << shown;
    EXPECT_EQ(SummarizeHistory(result).last_word.text, kRetrievalFailedText);
    EXPECT_TRUE(DescribeOutcome(result.outcomes[0]).file_error);
  }
}

// Every value of a historical quote goes in as the capture gave it (the low
// and the close exactly as worked out from it) or the whole symbol is
// refused: its file as it was, the summary naming the day, the field and the
// value. The symbols after it are still merged.
TEST(HistoryHostileValues, RefuseTheirSymbolAndTheRestGoOn) {
  const struct {
    std::string name, quote, refusal;
  } cases[] = {
      {"a high too large for any field", "930315 1200 1e308 1 0",
       "the quote of 930315: the High '1e308' is not a number in a form the price files hold"},
      {"not a number", "930315 nan 45 1 0",
       "the quote of 930315: the Volume 'nan' is not a whole number"},
      {"a negative volume", "930315 -5 45 1 0",
       "the quote of 930315: the Volume '-5' is negative, which a count cannot be"},
      {"a day the calendar does not have", "930230 1200 45 1 0",
       "the quote of 930230: the Date '930230' is not a day of the calendar"},
      {"a NUL inside a volume", std::string("930315 1") + '\0' + "00 45 1 0",
       "the quote of 930315: the Volume '1^@00' holds a control byte"},
      {"a volume of twelve digits", "930315 123,456,789,012 45 1 0",
       "the quote of 930315: the Volume '123456789012' is longer than the 11 characters its field "
       "holds"},
      {"a high of twelve characters", "930315 1200 12345678.125 1 0",
       "the quote of 930315: the High '12345678.125' is longer than the 11 characters its field "
       "holds"},
      {"a distance that is no number", "930315 1200 45 inf 0",
       "the quote of 930315: the Low's distance below the High 'inf' is not a number in a form the "
       "price files hold"},
      {"a low below 0", "930315 1200 1 5 0",
       "the quote of 930315: the Low worked out from the High '-4.000' is negative, which a price "
       "cannot be"},
      {"a close too long once worked out", "930315 1200 99999999999 1 0",
       "the quote of 930315: the Low worked out from the High '99999999998.000' is longer than the "
       "11 characters its field holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::ScriptedMessages messages;
    const std::string file = dir.Write("a.csv", "D0VHLC\r\n03/12/93,1,1,1,1\r\n");
    const std::string next = dir.Write("b.csv", "D3VHLC\r\n930312,1,1,1,1\r\n");
    // A good quote before the bad one: the part is refused whole.
    const std::string capture = dir.Write(
        "cap", ":A\n930311 5 6 1 0\n" + c.quote + "\n930317 5 6 1 0\n:B\n930315 3 4 1 0\n");
    test::AgeFile(file);
    const test::FileState before = test::StateOf(file);
    const HistoryMergeResult result = MergeHistoryCapture(
        capture, {{"A", "", file}, {"B", "", next}}, false, false, "9303151407", messages);
    EXPECT_EQ(test::StateOf(file), before);
    EXPECT_EQ(test::ReadBytes(next), "D3VHLC\r\n930312,1,1,1,1\r\n930315,3,4,3.000,4.000\r\n");
    ASSERT_EQ(result.outcomes.size(), 2u);
    EXPECT_EQ(result.outcomes[0].kind, HistoryOutcome::kRefused);
    EXPECT_EQ(result.outcomes[0].refusal, c.refusal);
    const SummaryLine line = DescribeOutcome(result.outcomes[0]);
    EXPECT_EQ(FormatSummaryLine(line),
              "A " + file + ": skipped, " + c.refusal + " (the file is as it was)");
    EXPECT_TRUE(line.got_nothing);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, file + ": " + c.refusal + ". The file is as it was.");
    EXPECT_EQ(SummarizeHistory(result).last_word.text, kRetrievalFailedText);
  }
}

// Symbols come from the capture and split factors with them: neither reaches
// a message or the summary with a control byte in it, and the factor is told
// whole, since the user adjusts the data by it.
TEST(HistoryHostileText, IsShownWithItsControlBytesVisible) {
  test::TempDir dir;
  test::ScriptedMessages messages;
  const std::string a = dir.Write("a.csv", "D3VHLC\r\n930312,1,1,1,1\r\n");
  const std::string capture = dir.Write("cap",
                                        ":\x1b]0;owned\x07\n930315 1 2 0 0\n"
                                        ":A\nS2.5\x1b[2J 1:2.5 split\n930315 1 2 0 0\n");
  const HistoryMergeResult result =
      MergeHistoryCapture(capture, {{"A", "", a}}, false, false, "9303151407", messages);
  ASSERT_EQ(result.outcomes.size(), 2u);
  EXPECT_EQ(FormatSummaryLine(DescribeOutcome(result.outcomes[0])),
            "^[]0;owned^G: skipped, not in the historical symbol list");
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_EQ(messages.shown()[0].text,
            "A split/div adjustment for 'A' has occurred in the data.\n\nExisting historical data "
            "prior to '930315' may need to be adjusted by the factor '2.5^[[2J 1:2.5 split'.  "
            "Please make a note of this.");
}

// Generated files with records at the limits of their fields, in every date
// layout, some out of order or with a record spoilt, merged with quotes at
// the limits of theirs: the history merge either keeps every existing
// record's field texts (joined by commas) and adds each new quote with the
// capture's volume and high exactly, all in date order, or refuses the
// symbol and leaves the file byte for byte.
TEST(HistoryMergeProperty, KeepsEveryRecordAndAddsTheQuotesExactlyOrRefuses) {
  std::mt19937 random(19930315);
  auto pick = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  const std::vector<std::string> sequences = {"D0VHLC", "D3VOHLCI", "D2VHLC", "D4C",
                                              "D1VHLC", "D5VOHLCI", "DVHLC",  "D9VHLC"};
  const std::vector<std::string> volumes = {"0", "12345678901", "99999999999", "1200"};
  const std::vector<std::string> prices = {"45",  "1234567.125", "12345 15/16", "12345678:31",
                                           "3/8", ".5",          "99999999999", "0"};
  const std::vector<std::string> quote_volumes = {"12345678901", "0", "1", "1,234,500"};
  const std::vector<std::string> quote_highs = {"1234567.125", "32767/32767", "32767:31",
                                                "45.",         "9999999",     "3/8"};
  const std::vector<std::string> spoilers = {"123456789012", "", "1e308", "a,b"};
  int merged = 0, refused = 0;
  for (int round = 0; round < 200; ++round) {
    test::TempDir dir;
    test::ScriptedMessages messages;
    const std::string sequence = pick(sequences);
    const SequenceShape shape = ParseSequenceShape(sequence);
    const char code = DateFormatChar(shape.date_format);
    std::string text = round % 3 == 0 ? "5\r\n" + sequence : sequence;
    const bool spoil = round % 4 == 0;
    const bool shuffled = round % 5 == 1;
    std::vector<std::string> records;
    const int count = std::uniform_int_distribution<int>(0, 6)(random);
    for (int r = 0; r < count; ++r) {
      const DateRecord day{static_cast<std::int16_t>(93), 3, static_cast<std::uint8_t>(1 + 2 * r)};
      std::string date;
      ASSERT_TRUE(AppendDateIn(day, "", '3', code, date).ok());
      if ((code == '0' || code == '2' || code == '4') && r % 2 == 1) {
        date = FormatDate(DateRecord{1993, day.month, day.day}, code);
      }
      std::string record;
      for (int k = 0; k < shape.field_count; ++k) {
        if (k > 0) record += ",";
        const int field = shape.field_codes[static_cast<std::size_t>(k)];
        record += field == kDateField                                    ? date
                  : field == kVolumeField || field == kOpenInterestField ? pick(volumes)
                                                                         : pick(prices);
      }
      if (spoil && r == count - 1) record += "," + pick(spoilers);
      records.push_back(record);
    }
    if (shuffled) std::shuffle(records.begin(), records.end(), random);
    for (const std::string& record : records) text += "\r\n" + record;
    const std::string file = dir.Write("p.csv", text);
    test::AgeFile(file);
    const test::FileState before = test::StateOf(file);
    // Quotes on every day of 1 to 14 March: the odd ones the file may hold.
    std::string capture = ":P\n";
    std::vector<std::vector<std::string>> quotes;
    for (int d = 1; d <= 14; ++d) {
      char date[8];
      std::snprintf(date, sizeof date, "9303%02d", d);
      quotes.push_back({date, pick(quote_volumes), pick(quote_highs)});
      capture += quotes.back()[0] + " " + quotes.back()[1] + " " + quotes.back()[2] + " 0 0\n";
    }
    const HistoryMergeResult result = MergeHistoryCapture(
        dir.Write("cap", capture), {{"P", "", file}}, false, false, "9303151407", messages);
    ASSERT_EQ(result.outcomes.size(), 1u);
    const HistoryOutcome& outcome = result.outcomes[0];
    SCOPED_TRACE(text + "\n+\n" + capture);
    if (outcome.kind != HistoryOutcome::kMerged) {
      EXPECT_TRUE(spoil) << outcome.kind;
      EXPECT_EQ(test::StateOf(file), before);
      ++refused;
      continue;
    }
    ++merged;
    // Split the file written back into its lines.
    const std::string after = test::ReadBytes(file);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < after.size();) {
      const std::size_t end = after.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
      lines.push_back(after.substr(at, end - at));
      at = end + 2;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], sequence);
    // Every record as it stood (a separator at its end, which holds no field,
    // aside), and every quote of a day the file did not hold.
    std::multiset<std::string> expected;
    for (std::string record : records) {
      while (!record.empty() && record.back() == ',') record.pop_back();
      expected.insert(record);
    }
    EXPECT_EQ(lines.size(), 1 + records.size() + outcome.quotes);
    std::vector<std::int32_t> keys;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const std::optional<RecordDate> date = ReadRecordDate(lines[i], sequence);
      ASSERT_TRUE(date.has_value()) << lines[i];
      keys.push_back(date->order_key);
      if (const auto kept = expected.find(lines[i]); kept != expected.end()) {
        expected.erase(kept);
        continue;
      }
      // A new quote: its day is one of the capture's, its volume and high
      // exactly the capture's words there.
      DateRecord day;
      ParseDate(date->text, code, day);
      ASSERT_EQ(day.month, 3) << lines[i];
      const std::vector<std::string>& quote = quotes[static_cast<std::size_t>(day.day - 1)];
      std::string volume = quote[1];
      std::erase(volume, ',');
      SequenceLayout layout;
      ASSERT_TRUE(ParseRecord(layout, lines[i], sequence));
      std::string field;
      if (GetFieldText(layout, kVolumeField, field)) {
        EXPECT_EQ(field, volume) << lines[i];
      }
      if (GetFieldText(layout, kHighField, field)) {
        EXPECT_EQ(field, quote[2]) << lines[i];
      }
    }
    EXPECT_TRUE(expected.empty()) << "records lost: " << expected.size();
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  }
  EXPECT_GT(merged, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace pellanor
