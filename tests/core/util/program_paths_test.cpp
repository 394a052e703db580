// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/util/program_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/config/settings_file.h"
#include "pellanor_test/fault_file_system.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

using test::Fault;

// The directory is the executable's path up to and including its last slash, or the home folder
// with a slash added when it lacks one. An empty home counts as none. The settings and help names
// drop only the last dot-suffix of the file name, so "my.prog.v2" gives "my.prog.INI", and a name
// without a dot gets the suffix appended.
TEST(DeriveProgramPaths, ReplacesOnlyTheFileNamesExtension) {
  const struct {
    std::string exe;
    std::optional<std::string> home;
    std::string dir, settings, help;
  } cases[] = {
      {"/opt/tools/QUOTES.EXE",
       {},
       "/opt/tools/",
       "/opt/tools/QUOTES.INI",
       "/opt/tools/QUOTES.HLP"},
      {"/usr/bin/pellanor", {}, "/usr/bin/", "/usr/bin/pellanor.INI", "/usr/bin/pellanor.HLP"},
      // A dot in a folder name is not an extension.
      {"/home/a.b/bin.d/pellanor",
       {},
       "/home/a.b/bin.d/",
       "/home/a.b/bin.d/pellanor.INI",
       "/home/a.b/bin.d/pellanor.HLP"},
      {"/x/my.prog.v2", {}, "/x/", "/x/my.prog.INI", "/x/my.prog.HLP"},
      // The home folder replaces the executable's, with or without its slash.
      {"/usr/bin/pellanor", std::string("/data/pl"), "/data/pl/", "/data/pl/pellanor.INI",
       "/data/pl/pellanor.HLP"},
      {"/usr/bin/pellanor", std::string("/data/pl/"), "/data/pl/", "/data/pl/pellanor.INI",
       "/data/pl/pellanor.HLP"},
      {"/usr/bin/pellanor", std::string(""), "/usr/bin/", "/usr/bin/pellanor.INI",
       "/usr/bin/pellanor.HLP"},
  };
  for (const auto& c : cases) {
    // The string_view views c.home, which outlives the call.
    std::optional<std::string_view> home;
    if (c.home) home = *c.home;
    const ProgramPaths paths = DeriveProgramPaths(c.exe, home);
    EXPECT_EQ(paths.executable, c.exe);
    EXPECT_EQ(paths.directory, c.dir) << c.exe;
    EXPECT_EQ(paths.settings_file, c.settings) << c.exe;
    EXPECT_EQ(paths.help_file, c.help) << c.exe;
  }
  // ProgramFile joins the derived directory and a bare file name.
  EXPECT_EQ(ProgramFile(DeriveProgramPaths("/p/pellanor"), "DAILY.SCR"), "/p/DAILY.SCR");
}

// The order the cases trace: a non-empty PELLANOR_HOME wins; otherwise a writable executable
// folder keeps the files beside the program. Otherwise the files go into pellanor/ under an
// absolute, non-empty XDG_CONFIG_HOME, or under HOME/.config. With neither, the place is kNowhere
// and the directory falls back to the executable's. Only the configuration-folder place fills
// templates_from.
TEST(ChooseProgramDirectory, FollowsTheRuleInOrder) {
  constexpr bool kWritable = true, kReadOnly = false;
  using P = ProgramPlace;
  const std::optional<std::string> unset;
  const struct {
    const char* name;
    std::optional<std::string> pellanor_home, xdg, home;
    bool writable;
    ProgramPlace place;
    std::string directory, templates_from;
  } cases[] = {
      {"a copy in a folder of its own keeps its files beside itself", unset, "/cfg", "/home/u",
       kWritable, P::kBesideProgram, "/usr/bin/", ""},
      {"installed: the configuration folder XDG_CONFIG_HOME names", unset, "/cfg", "/home/u",
       kReadOnly, P::kUserConfig, "/cfg/pellanor/", "/usr/share/pellanor/"},
      {"XDG_CONFIG_HOME with its slash", unset, "/cfg/", "/home/u", kReadOnly, P::kUserConfig,
       "/cfg/pellanor/", "/usr/share/pellanor/"},
      {"XDG_CONFIG_HOME unset: ~/.config", unset, unset, "/home/u", kReadOnly, P::kUserConfig,
       "/home/u/.config/pellanor/", "/usr/share/pellanor/"},
      {"XDG_CONFIG_HOME empty: ~/.config", unset, "", "/home/u/", kReadOnly, P::kUserConfig,
       "/home/u/.config/pellanor/", "/usr/share/pellanor/"},
      {"a relative XDG_CONFIG_HOME is ignored", unset, "cfg", "/home/u", kReadOnly, P::kUserConfig,
       "/home/u/.config/pellanor/", "/usr/share/pellanor/"},
      {"PELLANOR_HOME goes first", "/data/pl", "/cfg", "/home/u", kReadOnly, P::kNamedHome,
       "/data/pl/", ""},
      {"PELLANOR_HOME goes before a writable folder too", "/data/pl/", unset, unset, kWritable,
       P::kNamedHome, "/data/pl/", ""},
      {"an empty PELLANOR_HOME counts as unset", "", unset, "/home/u", kWritable, P::kBesideProgram,
       "/usr/bin/", ""},
      {"an empty PELLANOR_HOME, installed", "", unset, "/home/u", kReadOnly, P::kUserConfig,
       "/home/u/.config/pellanor/", "/usr/share/pellanor/"},
      {"no HOME and no XDG_CONFIG_HOME: nowhere to go", unset, unset, unset, kReadOnly, P::kNowhere,
       "/usr/bin/", ""},
      {"a relative HOME names no folder", unset, "", "home", kReadOnly, P::kNowhere, "/usr/bin/",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The braces fill ProgramPlaceFacts in order: executable, PELLANOR_HOME, XDG_CONFIG_HOME,
    // HOME, whether the executable's folder is writable.
    const ProgramDirectory where =
        ChooseProgramDirectory({"/usr/bin/pellanor", c.pellanor_home, c.xdg, c.home, c.writable});
    EXPECT_EQ(where.place, c.place);
    EXPECT_EQ(where.paths.directory, c.directory);
    // Even for kNowhere, the settings file sits in the chosen directory under the executable's
    // name.
    EXPECT_EQ(where.paths.settings_file, c.directory + "pellanor.INI");
    EXPECT_EQ(where.paths.executable, "/usr/bin/pellanor");
    EXPECT_EQ(where.templates_from, c.templates_from);
  }

  // An installed program goes to the configuration folder even where it may
  // write beside itself, as the superuser may in /usr/bin.
  ProgramPlaceFacts root{"/usr/bin/pellanor", {}, {}, "/root", kWritable};
  root.installed = true;
  // Being installed outweighs the writable folder, so HOME "/root" leads to
  // "/root/.config/pellanor/".
  EXPECT_EQ(ChooseProgramDirectory(root).paths.directory, "/root/.config/pellanor/");
  root.pellanor_home = "/data/pl";
  // PELLANOR_HOME still goes before the installed rule.
  EXPECT_EQ(ChooseProgramDirectory(root).paths.directory, "/data/pl/");

  // The share folder is the one beside the executable's, wherever that is.
  const auto installed_in = [](std::string exe) {
    // A read-only folder with no PELLANOR_HOME, so each call lands in the configuration folder and
    // fills templates_from. The path is handled as text: "/opt/pl/bin/" loses "bin", while the
    // root folder and a trailing ".." get a further ".." instead.
    return ChooseProgramDirectory({std::move(exe), {}, {}, "/home/u", false}).templates_from;
  };
  EXPECT_EQ(installed_in("/opt/pl/bin/pellanor"), "/opt/pl/share/pellanor/");
  EXPECT_EQ(installed_in("/pellanor"), "/../share/pellanor/");
  EXPECT_EQ(installed_in("/x/../pellanor"), "/x/../../share/pellanor/");
  // Unless the facts found them elsewhere.
  ProgramPlaceFacts apart{"/opt/pl/bin/pellanor", {}, {}, "/home/u", false};
  // A templates folder already found by the facts is used as given.
  apart.templates_folder = "/srv/pl-data/pellanor/";
  EXPECT_EQ(ChooseProgramDirectory(apart).templates_from, "/srv/pl-data/pellanor/");
}

// Sets environment variables for as long as it lives.
class ScopedEnvironment {
 public:
  // Records each variable's previous value, or nullopt when it was unset, before setting it. A
  // nullopt value unsets the variable.
  ScopedEnvironment(
      std::initializer_list<std::pair<const char*, std::optional<std::string>>> vars) {
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name);
      // getenv's pointer is copied into a string before setenv runs, because setenv may invalidate
      // it.
      old_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      Set(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : old_) Set(name, value);
  }

 private:
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // The names are kept as pointers, so they must outlive this object; the string literals used
  // here do.
  std::vector<std::pair<const char*, std::optional<std::string>>> old_;
};

TEST(LookAtSystem, ReadsTheEnvironmentAndTheFolder) {
  test::TempDir dir;
  ScopedEnvironment env{{"PELLANOR_HOME", ""}, {"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}};
  // The executable need not exist: only its name and its folder are looked at.
  const ProgramPlaceFacts facts = LookAtSystem(dir.File("pellanor"));
  EXPECT_EQ(facts.executable, dir.File("pellanor"));
  // An empty PELLANOR_HOME is passed on as "" rather than as nullopt; deciding that empty means
  // unset is left to ChooseProgramDirectory.
  EXPECT_EQ(facts.pellanor_home, "");
  EXPECT_EQ(facts.xdg_config_home, "/cfg");
  EXPECT_EQ(facts.home, "/home/u");
  EXPECT_TRUE(facts.executable_folder_writable);
  EXPECT_FALSE(facts.installed);
  // This second scope is destroyed first, restoring the values set by env, and env then restores
  // the originals.
  ScopedEnvironment unset{{"PELLANOR_HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}};
  EXPECT_EQ(LookAtSystem(dir.File("pellanor")).xdg_config_home, std::nullopt);
  EXPECT_EQ(LookAtSystem(dir.File("pellanor")).pellanor_home, std::nullopt);
}

// Each case builds a small tree under a fresh temporary root and passes LookAtSystem a layout
// naming root/usr/bin/ and root/data/pellanor/. Per the cases, a program counts as installed when
// DAILY.TPL is found in share/pellanor beside its bin folder, or in the layout's data folder when
// it runs from the layout's bin folder. Where both hold, the folder beside it wins.
TEST(LookAtSystem, FindsTheInstalledTemplatesBesideOrWhereConfigured) {
  // A tree installed under one prefix and moved (relocated), the configured
  // layout with its data folder apart (usr/bin, data/pellanor), and a build
  // tree (build) while the configured layout is installed.
  const struct {
    const char* name;
    std::vector<std::string> templates;  // folders that hold DAILY.TPL
    std::string executable_folder;
    bool installed;
    std::string templates_folder;  // "" when not installed
  } cases[] = {
      {"share/pellanor beside the bin folder",
       {"relocated/share/pellanor"},
       "relocated/bin",
       true,
       "relocated/share/pellanor/"},
      {"beside goes before the configured folder",
       {"relocated/share/pellanor", "data/pellanor"},
       "relocated/bin",
       true,
       "relocated/share/pellanor/"},
      {"the configured data folder, run from the configured bin folder",
       {"data/pellanor"},
       "usr/bin",
       true,
       "data/pellanor/"},
      {"a build tree is no installed program", {"data/pellanor"}, "build", false, ""},
      {"the configured bin folder without the templates", {}, "usr/bin", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // The trailing slash lets the paths below be built by plain concatenation.
    const std::string root = dir.path().string() + "/";
    for (const std::string& folder : c.templates) {
      std::filesystem::create_directories(root + folder);
      std::ofstream(root + folder + "/DAILY.TPL") << "template\n";
    }
    std::filesystem::create_directories(root + c.executable_folder);
    const InstalledLayout layout{root + "usr/bin/", root + "data/pellanor/"};
    const ProgramPlaceFacts facts = LookAtSystem(root + c.executable_folder + "/pellanor", layout);
    EXPECT_EQ(facts.installed, c.installed);
    // When found, templates_folder is the full folder with a trailing slash; otherwise it is
    // empty.
    EXPECT_EQ(facts.templates_folder, c.installed ? root + c.templates_folder : "");
  }
}

// The build was configured with full paths, which the package's man pages
// name too.
TEST(ConfiguredLayout, NamesFullFolders) {
  // Both folders must be absolute and end in a slash, and the data folder must end in
  // "/pellanor/".
  const InstalledLayout layout = ConfiguredLayout();
  for (const std::string& folder : {layout.bin_folder, layout.data_folder}) {
    SCOPED_TRACE(folder);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_EQ(folder.back(), '/');
  }
  EXPECT_TRUE(layout.data_folder.ends_with("/pellanor/"));
}

// An installed program's templates come from share/pellanor beside its bin folder; otherwise they
// come from the executable's own folder.
TEST(ShippedTemplatesFolder, IsTheShareFolderOnlyForAnInstalledProgram) {
  const struct {
    const char* executable;
    bool installed;
    const char* folder;
  } cases[] = {
      {"/usr/bin/pellanor", true, "/usr/share/pellanor/"},
      {"/opt/pl/bin/pellanor", true, "/opt/pl/share/pellanor/"},
      // A build tree: the templates are copied beside the program.
      {"/src/pellanor/build/pellanor", false, "/src/pellanor/build/"},
  };
  for (const auto& c : cases) {
    ProgramPlaceFacts facts{c.executable, {}, {}, "/home/u", true};
    facts.installed = c.installed;
    EXPECT_EQ(ShippedTemplatesFolder(facts), c.folder) << c.executable;
  }
}

// A missing folder counts as not writable. The mode is put back to 0755 afterwards, since a failed
// EXPECT does not stop the test.
TEST(FolderWritable, SaysNoForAFolderTheUserMayNotWrite) {
  test::TempDir dir;
  EXPECT_TRUE(FolderWritable(dir.path().string()));
  EXPECT_FALSE(FolderWritable(dir.File("missing")));
  // The superuser may write in every folder, so only another user sees the
  // difference.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write in a read-only folder";
  ::chmod(dir.path().c_str(), 0555);
  EXPECT_FALSE(FolderWritable(dir.path().string()));
  ::chmod(dir.path().c_str(), 0755);
}

// The same bits as above, for a std::filesystem::path.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// A sorted set, so comparisons ignore the order of the listing.
std::set<std::string> NamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// An installed program: its executable in root/usr/bin (which it may not
// write), the templates in root/usr/share/pellanor, and a user whose
// configuration folder, root/home/.config, does not exist yet.
class InstalledProgram : public ::testing::Test {
 protected:
  // A fixed umask of 022 makes the modes checked below predictable; TearDown puts the caller's
  // back.
  void SetUp() override {
    old_umask_ = ::umask(022);
    std::filesystem::create_directories(root_.path() / "usr/bin");
    std::filesystem::create_directories(share_);
    std::filesystem::create_directories(root_.path() / "home");
    Share("DAILY.TPL", "DIAL {PHONE}\n");
    Share("HISTORY.TPL", "SEND {PASSWORD}\n");
  }
  void TearDown() override { ::umask(old_umask_); }

  void Share(const std::string& name, const std::string& text) {
    std::ofstream(share_ / name, std::ios::binary) << text;
  }
  // Read-only, with only HOME set to root/home, so the place is the configuration folder
  // root/home/.config/pellanor/.
  ProgramDirectory Where() const {
    return ChooseProgramDirectory(
        {root_.File("usr/bin/pellanor"), {}, {}, root_.File("home"), false});
  }
  std::filesystem::path Config() const { return root_.path() / "home/.config/pellanor"; }

  test::TempDir root_;
  // Initialised from root_, which is declared earlier and so is constructed first.
  std::filesystem::path share_ = root_.path() / "usr/share/pellanor";
  mode_t old_umask_ = 0;
};

TEST_F(InstalledProgram, FirstStartMakesAnOwnerOnlyFolderWithTheTemplates) {
  const ProgramDirectory where = Where();
  ASSERT_EQ(where.paths.directory, Config().string() + "/");
  // Every failure comes back as a Status in the list; an empty list means everything was done.
  const std::vector<Status> failures = PrepareProgramDirectory(where);
  // The streamed message is evaluated only when the assertion fails, so front() is never reached
  // on an empty list.
  ASSERT_TRUE(failures.empty()) << failures.front().ToString();
  EXPECT_EQ(ModeOf(Config()), 0700u);
  // The missing ~/.config is made with 0700 as well, even under umask 022.
  EXPECT_EQ(ModeOf(Config().parent_path()), 0700u);  // ~/.config made too
  EXPECT_EQ(test::ReadBytes(Config() / "DAILY.TPL"), "DIAL {PHONE}\n");
  EXPECT_EQ(test::ReadBytes(Config() / "HISTORY.TPL"), "SEND {PASSWORD}\n");
  EXPECT_EQ(NamesIn(Config()), (std::set<std::string>{"DAILY.TPL", "HISTORY.TPL"}));

  // The settings file made there holds the password: the owner's alone.
  ASSERT_TRUE(SettingsFile(where.paths.settings_file).WriteSetting("A", "Password", "x").ok());
  // A settings file created in the prepared folder gets 0600.
  EXPECT_EQ(ModeOf(where.paths.settings_file), 0600u);

  // A later start copies only what is missing: the user's own template
  // stays, a deleted one comes back, the folder's mode is the user's.
  std::ofstream(Config() / "DAILY.TPL", std::ios::binary) << "my own";
  std::filesystem::remove(Config() / "HISTORY.TPL");
  ::chmod(Config().c_str(), 0750);
  Share("DAILY.TPL", "a newer release");
  // The second run copies only missing templates, leaves the user's DAILY.TPL alone and does not
  // reset the folder's mode.
  EXPECT_TRUE(PrepareProgramDirectory(where).empty());
  EXPECT_EQ(test::ReadBytes(Config() / "DAILY.TPL"), "my own");
  EXPECT_EQ(test::ReadBytes(Config() / "HISTORY.TPL"), "SEND {PASSWORD}\n");
  EXPECT_EQ(ModeOf(Config()), 0750u);
}

TEST_F(InstalledProgram, TellsWhatCouldNotBeDone) {
  // No share folder: the folder is made, each template told.
  std::filesystem::remove_all(share_);
  // With no share folder, the configuration folder is still made, and there is one failure per
  // template, DAILY.TPL first.
  std::vector<Status> failures = PrepareProgramDirectory(Where());
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].ToString(),
            "The template DAILY.TPL could not be copied into '" + Config().string() +
                "/', where retrievals look for it: Can't open the file '" +
                (share_ / "DAILY.TPL").string() + "': No such file or directory");
  EXPECT_NE(failures[1].text().find("HISTORY.TPL"), std::string::npos);
  EXPECT_EQ(ModeOf(Config()), 0700u);
  EXPECT_TRUE(NamesIn(Config()).empty());

  // A file where the configuration folder should be.
  std::filesystem::remove_all(root_.path() / "home/.config");
  std::ofstream(root_.path() / "home/.config") << "x";
  // A regular file at .config stops the folder being made, so there is a single failure and no
  // copies are tried.
  failures = PrepareProgramDirectory(Where());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].ToString(), "The folder for the settings, scripts and captures, '" +
                                        Config().string() +
                                        "/', could not be made: Can't create the folder '" +
                                        Config().string() + "': Not a directory");

  // Nowhere to go at all.
  ProgramDirectory nowhere =
      ChooseProgramDirectory({root_.File("usr/bin/pellanor"), {}, {}, {}, false});
  // With no HOME the place is kNowhere, and the failure tells the user to set PELLANOR_HOME.
  failures = PrepareProgramDirectory(nowhere);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].text().find("Set PELLANOR_HOME"), std::string::npos);

  // The other places are used as they are.
  EXPECT_TRUE(PrepareProgramDirectory(
                  ChooseProgramDirectory(
                      {root_.File("usr/bin/pellanor"), root_.File("none"), {}, {}, false}))
                  .empty());
  // A named home that does not exist is neither created nor reported.
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "none"));
}

// Every step of the first start failed in turn: the failure is told, and a
// template is there whole or not at all, with no temporary file beside it.
TEST_F(InstalledProgram, ACopyIsWholeOrAbsentWhateverFails) {
  test::FaultFileSystem faults;
  // A clean first run counts how often each kind of operation happens, so the loop below can fail
  // each occurrence in turn.
  ASSERT_TRUE(PrepareProgramDirectory(Where(), faults).empty());
  std::map<Fault, int> steps;
  for (Fault f : {Fault::kOpen, Fault::kRead, Fault::kWrite, Fault::kShortWrite, Fault::kSync,
                  Fault::kRename}) {
    steps[f] = faults.count(f);
  }
  // At least one rename must happen, so the copies go through a temporary name.
  EXPECT_GT(steps[Fault::kRename], 0);
  for (const auto& [fault, count] : steps) {
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE(std::string(test::FaultName(fault)) + " #" + std::to_string(n));
      std::filesystem::remove_all(root_.path() / "home/.config");
      // Each round starts without the configuration folder and makes the nth call of this kind
      // fail.
      faults.FailAt(fault, n);
      const std::vector<Status> failures = PrepareProgramDirectory(Where(), faults);
      // fired() shows the nth call was really reached, so the round tested something.
      ASSERT_TRUE(faults.fired());
      EXPECT_FALSE(failures.empty()) << "the failure was not told";
      // When the folder itself could not be made, there is nothing left to check.
      if (!std::filesystem::exists(Config())) continue;
      for (const std::string& name : NamesIn(Config())) {
        const std::string shared = test::ReadBytes((share_ / name).string());
        EXPECT_TRUE(name == "DAILY.TPL" || name == "HISTORY.TPL") << "left behind: " << name;
        // Every entry left must be one of the two templates and hold exactly the shared bytes,
        // never part of a copy.
        EXPECT_EQ(test::ReadBytes((Config() / name).string()), shared) << name;
      }
    }
  }
}

}  // namespace
}  // namespace pellanor
