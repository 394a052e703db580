// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/config/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pellanor_test/fault_file_system.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string FileText() const {
    std::string text;
    test::ReadFileInto(path_, text);
    return text;
  }

  test::TempDir dir_;
  std::string path_ = dir_.File("pellanor.INI");
  SettingsFile settings_{path_};
};

TEST_F(SettingsFileTest, ReadsValuesByTheRules) {
  SetFile(
      "; hand-written comment\r\n"
      "[DailyAccess]\r\n"
      "Confirm=\r\n"
      "Phone=" +
      std::string(80, '5') +
      "\r\n"
      "[modem]\r\n"
      "OK=OK\r\n"
      "Init = AT&F \r\n"
      "[Modem]\r\n"
      "OK=second section is never read\r\n");
  const struct {
    std::string section, key, default_value;
    std::size_t longest;
    std::string expected;
  } cases[] = {
      {"DailyAccess", "Confirm", "1", 255, ""},     // present and empty: not the default
      {"DailyAccess", "KeepFiles", "1", 255, "1"},  // missing: the default
      {"DailyAccess", "Phone", "", 63, std::string(63, '5')},
      {"MODEM", "Ok", "", 127, "OK"},        // case does not matter
      {"Modem", "Init", "", 255, " AT&F "},  // the key's blanks go, the value's stay
      {"Modem", "Init", "", 3, " AT"},
      {"Nowhere", "Key", "dflt", 255, "dflt"},
      {"Modem", "HangUp", "+++~~ATH", 95, "+++~~ATH"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(settings_.ReadSetting(c.section, c.key, c.default_value, c.longest), c.expected)
        << c.section << "/" << c.key;
  }
  EXPECT_EQ(settings_.ReadSetting(settings::kDaily.keep_files), "1");
  EXPECT_EQ(SettingsFile(dir_.File("missing.INI")).ReadSetting(settings::kTerminalWindow),
            "0,0,575,300");
}

TEST_F(SettingsFileTest, AValueReadsBackAsItWasWritten) {
  // Blanks at either end are part of a modem string or a password.
  for (const std::string value : {" ATZ^M ", "secret ", "  ", "a = b"}) {
    ASSERT_TRUE(settings_.WriteSetting("DailyAccess", "Password", value).ok());
    EXPECT_EQ(SettingsFile(path_).ReadSetting(settings::kDaily.password), value) << value;
  }
}

TEST_F(SettingsFileTest, WritesKeepEveryOtherLineInItsPlace) {
  SetFile(
      "; keep me\n"
      "[Modem]\n"
      "Init=ATZ\n"
      "Unknown=kept\n"
      "\n"
      "[Misc]\n"
      "DataDir=/data/\n");
  ASSERT_TRUE(settings_.WriteSetting("modem", "init", "AT&F1").ok());
  ASSERT_TRUE(settings_.WriteSetting("Modem", "Dial", "ATDT").ok());
  ASSERT_TRUE(settings_.WriteSetting("Ports", "COM1", "/dev/ttyUSB0").ok());
  EXPECT_EQ(FileText(),
            "; keep me\n"
            "[Modem]\n"
            "init=AT&F1\n"
            "Unknown=kept\n"
            "Dial=ATDT\n"
            "\n"
            "[Misc]\n"
            "DataDir=/data/\n"
            "\n"
            "[Ports]\n"
            "COM1=/dev/ttyUSB0\n");
  // A value cannot smuggle in lines of its own.
  ASSERT_TRUE(settings_.WriteSetting("Misc", "DataDir", "x\n[Modem]\nInit=evil").ok());
  EXPECT_EQ(settings_.ReadSetting("Modem", "Init", "", 255), "AT&F1");
}

TEST_F(SettingsFileTest, AWriteThatChangesNothingLeavesTheFileAlone) {
  SetFile("[Misc]\r\nDataDir=/data/\r\n");
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  ASSERT_TRUE(settings_.WriteSetting("Misc", "DataDir", "/data/").ok());
  ASSERT_TRUE(settings_.ReplaceSection("Misc", {{"DataDir", "/data/"}}).ok());
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // a save would have put a new file in its place
  // A changed value is written as ever.
  ASSERT_TRUE(settings_.WriteSetting("Misc", "DataDir", "/other/").ok());
  EXPECT_EQ(FileText(), "[Misc]\r\nDataDir=/other/\r\n");
}

TEST_F(SettingsFileTest, CreatesTheFileOwnerOnlyAndFollowsItsLineEnds) {
  ASSERT_TRUE(settings_.WriteSetting("DailyAccess", "Password", "secret").ok());
  EXPECT_EQ(FileText(), "[DailyAccess]\nPassword=secret\n");
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  SetFile("[A]\r\nx=1");  // CR LF file whose last line has no end
  ASSERT_TRUE(settings_.WriteSetting("A", "y", "2").ok());
  ASSERT_TRUE(settings_.WriteSetting("B", "z", "3").ok());
  EXPECT_EQ(FileText(), "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n");

  // A file made by hand readable by all is closed to others at its first
  // change: it is about to hold the password.
  ::chmod(path_.c_str(), 0644);
  ASSERT_TRUE(settings_.WriteSetting("DailyAccess", "Password", "secret").ok());
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SettingsFileTest, ALoadedFileAnswersFromOneReadingAndKeepsUpWithWrites) {
  SetFile("[A]\nx=1\n");
  ASSERT_TRUE(settings_.Load().ok());
  SetFile("[A]\nx=changed behind its back\n");
  EXPECT_EQ(settings_.ReadSetting("A", "x", "", 255), "1");
  // A write starts from the file as it is now, and keeps what changed.
  ASSERT_TRUE(settings_.WriteSetting("A", "y", "2").ok());
  EXPECT_EQ(settings_.ReadSetting("A", "y", "", 255), "2");
  EXPECT_EQ(settings_.ReadSetting("A", "x", "", 255), "changed behind its back");

  SettingsFile missing(dir_.File("none.INI"));
  EXPECT_TRUE(missing.Load().ok());  // a missing file loads as empty
  SettingsFile folder(dir_.path().string());
  EXPECT_FALSE(folder.Load().ok());
}

// A file whose reads fail gives the defaults to every read, which a caller
// would take for settings never made: CheckReadable is how it learns of the
// failure, with the file's name and the system's reason.
TEST_F(SettingsFileTest, CheckReadableTellsAFileThatCannotBeReadFromOneThatIsMissing) {
  struct Case {
    const char* name;
    bool exists;
    bool load_first;  // loaded while it could still be read
    bool reads_fail;
    bool readable;
  };
  const Case cases[] = {
      {"a file that reads", true, false, false, true},
      {"a missing file reads as empty", false, false, false, true},
      {"a file whose reads fail", true, false, true, false},
      {"a missing file with a failing disk", false, false, true, true},
      {"loaded before its reads failed", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(path_.c_str());
    if (c.exists) SetFile("[DailyAccess]\nType=1\n");
    SettingsFile settings(path_);
    if (c.load_first) {
      ASSERT_TRUE(settings.Load().ok());
    }
    test::FaultFileSystem faults;
    ScopedFileSystem scope(faults);
    if (c.reads_fail) faults.FailEveryReadOf(path_);
    const Status readable = settings.CheckReadable();
    EXPECT_EQ(readable.ok(), c.readable) << readable.ToString();
    if (!c.readable) {
      EXPECT_EQ(readable.ToString(), "Can't open the file '" + path_ + "': " + std::strerror(EIO));
      // What the reads meanwhile give is the default, not the file's value.
      EXPECT_EQ(settings.ReadSetting("DailyAccess", "Type", "0", 255), "0");
    }
  }
}

TEST_F(SettingsFileTest, ASymbolListWrittenAnewLeavesNoOldEntries) {
  std::vector<std::pair<std::string, std::string>> five, three;
  for (int i = 1; i <= 5; ++i)
    five.push_back({"Symbol" + std::to_string(i), "S" + std::to_string(i)});
  for (int i = 1; i <= 3; ++i)
    three.push_back({"Symbol" + std::to_string(i), "T" + std::to_string(i)});
  SetFile("[Daily Symbols]\nSymbol9=stale\n[Misc]\nScriptDir=/s/\n[daily symbols]\nSymbol4=dup\n");
  ASSERT_TRUE(settings_.ReplaceSection("Daily Symbols", five).ok());
  ASSERT_TRUE(settings_.RemoveSection("Daily Symbols").ok());
  for (const auto& [key, value] : three)
    ASSERT_TRUE(settings_.WriteSetting("Daily Symbols", key, value).ok());
  EXPECT_EQ(FileText(),
            "[Misc]\nScriptDir=/s/\n\n[Daily Symbols]\nSymbol1=T1\nSymbol2=T2\nSymbol3=T3\n");
  ASSERT_TRUE(settings_.ReplaceSection("Daily Symbols", five).ok());
  EXPECT_EQ(settings_.ReadSetting("Daily Symbols", "Symbol5", "", 255), "S5");
}

TEST_F(SettingsFileTest, BadFilesNeverCrashAndKeepTheirBytes) {
  std::string binary = "[Modem]\nInit=A\0T\xff\xfe\n";
  binary[13] = '\0';
  const std::string huge(100 * 1024, 'q');
  const std::string text = "\x01\x02garbage\n[Modem]\nOK=first\nOK=second\n" + binary + huge +
                           "\n[Misc]\nx=" + huge;  // no final line end
  SetFile(text);
  EXPECT_EQ(settings_.ReadSetting("Modem", "OK", "", 255), "first");
  EXPECT_EQ(settings_.ReadSetting("Misc", "x", "", 255), std::string(255, 'q'));
  ASSERT_TRUE(settings_.WriteSetting("Modem", "OK", "new").ok());
  std::string expected = text;
  expected.replace(expected.find("OK=first"), 8, "OK=new");
  EXPECT_EQ(FileText(), expected);
}

}  // namespace
}  // namespace pellanor
