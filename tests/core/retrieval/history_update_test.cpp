#include "core/retrieval/history_update.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/pricedata/price_file.h"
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

}  // namespace
}  // namespace pellanor
