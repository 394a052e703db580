// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/script_generator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/config/symbol_list.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

// The fixture gives every test a settings file with modem values, daily phone and password access
// settings, and a string that receives the generated script.
class ScriptGeneratorTest : public ::testing::Test {
 protected:
  // These values feed the MODEM_INIT, MODEM_OK, CIS_DAILY_PHONE and CIS_DAILY_PASSWORD tokens
  // below. No dial value is written, so MODEM_DIAL expands to nothing and yields kNullTokenText.
  void SetUp() override {
    EXPECT_TRUE(settings_.WriteSetting("Modem", "Init", "ATZ").ok());
    EXPECT_TRUE(settings_.WriteSetting("Modem", "OK", "OK").ok());
    access_.daily.phone = "555-1212";
    access_.daily.password = "s3cret";
  }
  // Writes entries "S1,desc,/f" to "Sn,desc,/f"; only the symbol part reaches the script. A count
  // of 0 writes an empty list.
  void DailyList(int count) {
    std::vector<std::string> values;
    for (int i = 1; i <= count; ++i) values.push_back("S" + std::to_string(i) + ",desc,/f");
    EXPECT_TRUE(WriteSymbolValues(settings_, "Daily Symbols", values).ok());
  }
  std::optional<TitledMessage> Generate(std::string_view text) {
    return GenerateScriptText(text, access_, settings_, script_);
  }

  test::TempDir dir_;
  SettingsFile settings_{dir_.File("p.INI")};
  AllAccessSettings access_;
  std::string script_;
};

// "&&" yields one literal '&', an unmatched '&' is copied, surrounding blanks are trimmed, and a
// bare newline gives an empty line.
TEST_F(ScriptGeneratorTest, ExpandsTextLines) {
  const struct {
    std::string line, out;
  } cases[] = {
      {"AT&&F", "AT&F"},
      {"AT&F", "AT&F"},  // no closing '&': copied as it stands
      {"A & B", "A & B"},
      {"  DIAL &CIS_DAILY_PHONE&  ", "DIAL 555-1212"},
      {"INIT &modem_init&^M", "INIT ATZ^M"},  // names other than SYMBOL ignore case
      {"OK is &MODEM_OK&", "OK is OK"},       // "OK" in the file answers for "Ok"
      {"\n", ""},
      {"PW &CIS_DAILY_PASSWORD&&&", "PW s3cret&"},
  };
  // script_ is compared whole after each case, so it holds only the latest output, every line
  // ended by CR LF.
  for (const auto& c : cases) {
    ASSERT_EQ(Generate(c.line), std::nullopt) << c.line;
    EXPECT_EQ(script_, c.out + "\r\n") << c.line;
  }
}

TEST_F(ScriptGeneratorTest, BlocksRepeatUntilTheListIsUsedUp) {
  // SYMBOL5 takes up to five symbols per pass, joined by commas. The block repeats until the list
  // runs out, so 7 symbols give lines of 5 and 2.
  const std::string block = "&BLOCKDAILY\nSEND &SYMBOL5&\n&ENDBLOCK\nBYE\n";
  DailyList(7);
  ASSERT_EQ(Generate(block), std::nullopt);
  EXPECT_EQ(script_, "SEND S1,S2,S3,S4,S5\r\nSEND S6,S7\r\nBYE\r\n");

  // With an empty list the block emits nothing and only the line after it remains.
  DailyList(0);
  ASSERT_EQ(Generate(block), std::nullopt);
  EXPECT_EQ(script_, "BYE\r\n");

  // SYMBOL with no count, 0 and more than 20.
  DailyList(24);
  // Block keywords ignore case. SYMBOL0 and bare SYMBOL each take one symbol, so the first line
  // reads "S S1 S2".
  ASSERT_EQ(Generate("&blockdaily\nS &SYMBOL0& &SYMBOL&\n&EndBlock"), std::nullopt);
  EXPECT_EQ(script_.substr(0, 9), "S S1 S2\r\n");
  DailyList(25);
  // A count above 20 is held to 20, so 25 symbols make two lines.
  ASSERT_EQ(Generate("&BLOCKDAILY\nS &SYMBOL99&\n&ENDBLOCK"), std::nullopt);
  EXPECT_EQ(std::count(script_.begin(), script_.end(), '\n'), 2);  // 20 then 5
}

TEST_F(ScriptGeneratorTest, EveryErrorEndsGenerationWithItsMessage) {
  DailyList(3);
  // Frequency 7 and a 60-character user id set up the frequency and line-length errors.
  EXPECT_TRUE(settings_.WriteSetting("HistoryParams", "Frequency", "7").ok());
  access_.daily.user_id = std::string(60, 'u');
  const struct {
    std::string text;
    std::string message;
    std::string title;
  } cases[] = {
      {"&BLOCKDAILY\nS &SYMBOL& &SYMBOL&\n&ENDBLOCK", kNullTokenText, "Script Error"},
      {"SEND &symbol&", "Unrecognized Token [symbol]", "Script Error"},
      {"AT&F&D2", "Unrecognized Token [F]", "Script Error"},
      {"&MODEM_INIT& then text", "Unrecognized Command [&MODEM_INIT& THEN TEXT]", "Script Error"},
      {"DIAL &MODEM_DIAL&", kNullTokenText, "Script Error"},
      {"&BLOCKDAILY\nno symbol here\n&ENDBLOCK",
       "Block without a SYMBOL token never ends [&ENDBLOCK]", "Script Error"},
      {"&ENDBLOCK", "ENDBLOCK without a block before it [&ENDBLOCK]", "Script Error"},
      {"S &SYMBOL&", "SYMBOL token outside a block [SYMBOL]", "Script Error"},
      {"H &HISTORY_SELECT&", "History frequency [7] is not 0, 1 or 2", "Script Error"},
      {std::string(200, 'x') + "&CIS_DAILY_USERID&",
       "Line longer than 257 characters once expanded [" + std::string(200, 'x') +
           "&CIS_DAILY_USERID&]",
       "Script Error"},
  };
  // Generation stops at the first error, and every case carries the "Script Error" title.
  for (const auto& c : cases) {
    const auto error = Generate(c.text);
    ASSERT_TRUE(error.has_value()) << c.text;
    EXPECT_EQ(error->text, c.message) << c.text;
    EXPECT_EQ(error->title, c.title);
  }
}

// Frequency 0, 1 or 2 becomes D, W or M, and an empty one becomes D. The Range's first field is
// dropped and the rest follows: "1,50" becomes "W,50".
TEST_F(ScriptGeneratorTest, HistorySelectJoinsFrequencyAndRange) {
  const struct {
    std::string frequency, range, out;
  } cases[] = {
      {"1", "1,50", "W,50"},
      {"0", "0,950101,950301", "D,950101,950301"},
      {"2", "0,950101,", "M,950101,"},
      {"", "1,10", "D,10"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(settings_.WriteSetting("HistoryParams", "Frequency", c.frequency).ok());
    EXPECT_TRUE(settings_.WriteSetting("HistoryParams", "Range", c.range).ok());
    ASSERT_EQ(Generate("H &HISTORY_SELECT&"), std::nullopt);
    EXPECT_EQ(script_, "H " + c.out + "\r\n");
  }
  // An empty Range leaves HISTORY_SELECT with nothing to expand.
  EXPECT_TRUE(settings_.WriteSetting("HistoryParams", "Range", "").ok());
  EXPECT_EQ(Generate("H &HISTORY_SELECT&")->text, kNullTokenText);
}

TEST_F(ScriptGeneratorTest, WritesTheScriptOwnerOnlyAndReportsFileErrors) {
  const std::string script = dir_.File("DAILY.SCR");
  EXPECT_EQ(TemplatePathFor(script), dir_.File("DAILY.TPL"));
  EXPECT_EQ(TemplatePathFor("/a.b/SCRIPT"), "/a.b/SCRIPT.TPL");
  const auto missing = GenerateScript(dir_.File("none.TPL"), script, access_, settings_);
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->text, "Unable to open template file " + dir_.File("none.TPL") +
                               "!\n\nNo such file or directory");
  EXPECT_EQ(missing->title, "File Error");

  std::ofstream(dir_.File("DAILY.TPL"))
      << "; log in\nSEND &CIS_DAILY_PASSWORD&\nSEND &MODEM_DIAL&\n";
  ::chmod(dir_.File("DAILY.TPL").c_str(), 0444);  // a read-only template still works
  // An older script that others could read is closed to them: it gets the password.
  ASSERT_TRUE(test::WriteFileWithMode(script, "old", 0644));
  // The template's comment line is copied as it stands. Generation stops at MODEM_DIAL, and the
  // lines before it stay in the script.
  const auto error = GenerateScript(dir_.File("DAILY.TPL"), script, access_, settings_);
  ASSERT_TRUE(error.has_value());  // no dial prefix: the part written so far stays
  std::string text;
  ASSERT_TRUE(test::ReadFileInto(script, text));
  EXPECT_EQ(text, "; log in\r\nSEND s3cret\r\n");
  struct stat info {};
  ::stat(script.c_str(), &info);
  // The old 0644 script ends up 0600, since it holds the password.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A script path in a missing folder fails with the system's error text.
  const auto no_dir =
      GenerateScript(dir_.File("DAILY.TPL"), dir_.File("x/DAILY.SCR"), access_, settings_);
  ASSERT_TRUE(no_dir.has_value());
  EXPECT_EQ(no_dir->text, "Unable to create script file " + dir_.File("x/DAILY.SCR") +
                              "!\n\nNo such file or directory");
}

}  // namespace
}  // namespace pellanor
