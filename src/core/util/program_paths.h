// The paths every part of the program works from: the program directory
// (where the settings file, templates, scripts and capture file live), the
// settings file and the help file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellanor {

struct ProgramPaths {
  std::string executable;     // full path of the running program
  std::string directory;      // ends with '/'
  std::string settings_file;  // <directory><program name without extension>.INI
  std::string help_file;      // <directory><program name without extension>.HLP
  friend bool operator==(const ProgramPaths&, const ProgramPaths&) = default;
};

// Derives the paths from the executable's full path. `home`, when given and
// not empty, replaces the executable's directory (so several data sets can be
// kept apart). Only the file name's last '.' starts an extension: a '.' in a
// folder name does not.
ProgramPaths DeriveProgramPaths(std::string_view executable,
                                std::optional<std::string_view> home = std::nullopt);

// Appends a file name to the program directory.
std::string ProgramFile(const ProgramPaths& paths, std::string_view file_name);

}  // namespace pellanor
