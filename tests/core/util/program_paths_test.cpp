#include "core/util/program_paths.h"

#include <gtest/gtest.h>

namespace pellanor {
namespace {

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
    std::optional<std::string_view> home;
    if (c.home) home = *c.home;
    const ProgramPaths paths = DeriveProgramPaths(c.exe, home);
    EXPECT_EQ(paths.executable, c.exe);
    EXPECT_EQ(paths.directory, c.dir) << c.exe;
    EXPECT_EQ(paths.settings_file, c.settings) << c.exe;
    EXPECT_EQ(paths.help_file, c.help) << c.exe;
  }
  EXPECT_EQ(ProgramFile(DeriveProgramPaths("/p/pellanor"), "DAILY.SCR"), "/p/DAILY.SCR");
}

}  // namespace
}  // namespace pellanor
