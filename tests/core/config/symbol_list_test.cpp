// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/config/symbol_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/config/symbol_entry_check.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

TEST(ParseSymbolEntry, SplitsByTheReadingRule) {
  const struct {
    std::string value;
    SymbolEntry entry;
  } cases[] = {
      {"IBM,International Business Machines,/data/IBM.CSV",
       {"IBM", "International Business Machines", "/data/IBM.CSV"}},
      {"  IBM,Intl,/d/ibm.csv \r\n", {"IBM", "Intl", "/d/ibm.csv"}},
      // Two adjacent separators count as one: the file name moves up.
      {"IBM,,/d/ibm.csv", {"IBM", "/d/ibm.csv", ""}},
      {",,,IBM,,,x,,,y,,,z", {"IBM", "x", "y"}},
      {"IBM", {"IBM", "", ""}},
      {"IBM,desc", {"IBM", "desc", ""}},
      {"", {"", "", ""}},
      {std::string(20, ','), {"", "", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSymbolEntry(c.value), c.entry) << c.value;
}

TEST(SymbolList, ReadsUpToTheFirstGapAndRewritesTheWholeSection) {
  test::TempDir dir;
  SettingsFile settings(dir.File("p.INI"));
  std::ofstream(settings.path()) << "[Daily Symbols]\nsymbol1=A,a,/a\nSymbol2=B,b,/b\nSymbol3=\n"
                                    "Symbol4=D,d,/d\n[History Symbols]\nSymbol1=" +
                                        std::string(10000, 'H') + "\n";
  EXPECT_EQ(ReadSymbolList(settings, "daily symbols"),
            (std::vector<SymbolEntry>{{"A", "a", "/a"}, {"B", "b", "/b"}}));
  // An entry made longer than its line by hand is read whole: it ends in a
  // path, and a shorter path would be another file's.
  const auto history = ReadSymbolValues(settings, settings::kHistorySymbols);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].size(), 10000u);
  EXPECT_EQ(ReadSymbolValues(settings, settings::kHistorySymbols, 127)[0].size(), 127u);

  ASSERT_TRUE(WriteSymbolValues(settings, "Daily Symbols",
                                {"1,a,/1", "2,b,/2", "3,c,/3", "4,d,/4", "5,e,/5"})
                  .ok());
  ASSERT_TRUE(WriteSymbolValues(settings, "Daily Symbols", {"X,x,/x", "Y,y,/y", "Z,z,/z"}).ok());
  EXPECT_EQ(ReadSymbolValues(settings, "Daily Symbols"),
            (std::vector<std::string>{"X,x,/x", "Y,y,/y", "Z,z,/z"}));
  EXPECT_EQ(settings.ReadSetting("Daily Symbols", "Symbol4", "gone", 255), "gone");
  EXPECT_EQ(settings.ReadSetting("Daily Symbols", "Symbol5", "gone", 255), "gone");
}

// An entry fits its settings line with the commas, counted as the readers
// count it (blanks at its ends trimmed); the refusal names the entry and the
// limit, and a list holding such an entry is not written at all.
TEST(SymbolList, RefusesAnEntryLongerThanItsLine) {
  const std::string path = "/" + std::string(244, 'p') + "xyzw";
  const std::string fits = "IBM,d," + path;  // 255 characters
  const std::string too_long = fits + "v";
  ASSERT_EQ(fits.size(), settings::kSymbolEntryLongest);
  EXPECT_TRUE(CheckSymbolValueFits(fits).ok());
  EXPECT_TRUE(CheckSymbolValueFits("  " + fits + " \r\n").ok());
  const Status refused = CheckSymbolValueFits(too_long);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.ToString(),
            "The entry '" + too_long +
                "' is 256 characters long; a symbol list entry (symbol, description and file "
                "name with the commas between them) holds at most 255. Choose a shorter file "
                "name or description.");
  EXPECT_EQ(CheckSymbolEntryFits(ParseSymbolEntry(too_long)).ToString(), refused.ToString());

  test::TempDir dir;
  SettingsFile settings(dir.File("p.INI"));
  ASSERT_TRUE(WriteSymbolValues(settings, "Daily Symbols", {"A,a,/a"}).ok());
  const std::string before = test::ReadBytes(settings.path());
  EXPECT_EQ(WriteSymbolValues(settings, "Daily Symbols", {"B,b,/b", too_long}).ToString(),
            refused.ToString());
  EXPECT_EQ(test::ReadBytes(settings.path()), before);
  ASSERT_TRUE(WriteSymbolValues(settings, "Daily Symbols", {fits}).ok());
  EXPECT_EQ(ReadSymbolList(settings, "Daily Symbols"),
            (std::vector<SymbolEntry>{{"IBM", "d", path}}));
}

TEST(TakeSymbolFields, CutsTrimsAndKeepsTheFormReadable) {
  EXPECT_EQ(TakeSymbolFields(" ibm ", "Bonds, long term", " /Data/Ibm.csv "),
            (SymbolEntry{"ibm", "Bonds; long term", "/Data/Ibm.csv"}));
  const SymbolEntry cut =
      TakeSymbolFields(std::string(20, 'S'), std::string(80, 'D'), std::string(300, 'F'));
  EXPECT_EQ(cut.symbol.size(), 11u);
  EXPECT_EQ(cut.description.size(), 63u);
  // The file name is never cut: a shorter one would name another file.
  EXPECT_EQ(cut.file_name, std::string(300, 'F'));
  // An empty description must not let the file name slide into its place.
  const SymbolEntry bare = TakeSymbolFields("IBM", "  ", "/d/ibm.csv");
  EXPECT_EQ(ParseSymbolEntry(JoinSymbolEntry(bare)).file_name, "/d/ibm.csv");
}

TEST(CheckSymbolEntry, ChecksInOrderAndCreatesAMissingFileOnYes) {
  test::TempDir dir;
  const std::string existing = dir.File("IBM.CSV");
  std::ofstream(existing) << "DVHLC";
  const std::vector<SymbolEntry> list = {{"IBM", "x", existing}, {"DEC", "y", existing}};
  const std::string missing = dir.File("New.csv");
  const struct {
    SymbolEntry entry;
    std::optional<std::size_t> own;
    std::vector<MessageAnswer> answers;
    bool ok;
    std::string shown;  // first text shown, or empty
  } cases[] = {
      {{"", "d", existing}, {}, {}, false, "You must enter up to an 8 character symbol name."},
      {{"ibm", "d", existing}, {}, {}, false, "Symbol IBM is already in your list."},
      {{"IBM", "d", existing}, 0, {}, true, ""},  // Change meets not its own line
      {{"NEW", "d", ""}, {}, {}, false, "You must enter a valid filename for the symbol."},
      {{"NEW", "d", "a,b"}, {}, {}, false, "You must enter a valid filename for the symbol."},
      {{"NEW", "d", missing},
       {},
       {MessageAnswer::kNo},
       false,
       std::string(kFileVerificationQuestion)},
      {{"NEW", "d", dir.File("no/such/dir/x.csv")},
       {},
       {MessageAnswer::kYes},
       false,
       std::string(kFileVerificationQuestion)},
      // Too long for its line: refused before any file is made for it.
      {{"NEW", "d", missing + "/" + std::string(250, 'x')},
       {},
       {MessageAnswer::kYes},
       false,
       CheckSymbolEntryFits({"NEW", "d", missing + "/" + std::string(250, 'x')}).ToString("\n\n")},
      {{"NEW", "d", missing},
       {},
       {MessageAnswer::kYes},
       true,
       std::string(kFileVerificationQuestion)},
  };
  for (const auto& c : cases) {
    test::ScriptedMessages messages;
    for (MessageAnswer a : c.answers) messages.Answer(a);
    EXPECT_EQ(CheckSymbolEntry(c.entry, list, c.own, messages), c.ok) << c.entry.file_name;
    EXPECT_EQ(messages.shown().empty() ? "" : messages.shown()[0].text, c.shown);
  }
  std::string created;
  ASSERT_TRUE(test::ReadFileInto(missing, created));
  EXPECT_EQ(created, "DVHLC");

  // When the file cannot be made, kCannotCreateFile names it.
  test::ScriptedMessages messages;
  messages.Answer(MessageAnswer::kYes);
  const std::string bad = dir.File("no/such/dir/x.csv");
  EXPECT_FALSE(CheckSymbolEntry({"NEW", "d", bad}, list, {}, messages));
  ASSERT_EQ(messages.shown().size(), 2u);
  EXPECT_EQ(messages.shown()[0].title, "Symbol File Verification");
  EXPECT_EQ(messages.shown()[1].text,
            "Can't create the file '" + bad + "'\n\nNo such file or directory");
}

}  // namespace
}  // namespace pellanor
