// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The paths every part of the program works from: the program directory
// (where the settings file, templates, scripts and capture file live), the
// settings file and the help file; where the program directory is, and
// making it ready on first start.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/file_system.h"
#include "core/util/status.h"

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

// Where the program directory is: the first of these that applies.
enum class ProgramPlace {
  kNamedHome,      // $PELLANOR_HOME, when it is set and not empty
  kBesideProgram,  // the executable's folder, when the user may write in it
                   // and it is not an installed tree
  kUserConfig,     // pellanor in $XDG_CONFIG_HOME, or in $HOME/.config
  kNowhere,        // none of them: the executable's folder, which cannot be written
};

// What the choice looks at. An environment variable that is not set is
// nullopt.
struct ProgramPlaceFacts {
  std::string executable;
  std::optional<std::string> pellanor_home;    // $PELLANOR_HOME
  std::optional<std::string> xdg_config_home;  // $XDG_CONFIG_HOME
  std::optional<std::string> home;             // $HOME
  bool executable_folder_writable = false;
  // The executable is part of an installed tree: its templates are in the
  // share folder beside the executable's, or in the data folder the build
  // was configured with. An installed program keeps no files beside itself,
  // even where it may (the superuser may write in /usr/bin).
  bool installed = false;
  // The folder of the installed templates, ending with '/'; empty stands
  // for share/pellanor beside the executable's folder.
  std::string templates_folder = {};
};

struct ProgramDirectory {
  ProgramPlace place = ProgramPlace::kBesideProgram;
  ProgramPaths paths;
  // kUserConfig: the folder the installed templates are copied from (the
  // facts' templates folder); ends with '/'.
  std::string templates_from;
  friend bool operator==(const ProgramDirectory&, const ProgramDirectory&) = default;
};

// The templates an installed program brings along.
inline constexpr std::array<std::string_view, 2> kInstalledTemplates = {"DAILY.TPL", "HISTORY.TPL"};

// Chooses the program directory. A copy of the program in a folder the user
// may write keeps its files beside itself; an installed one keeps them in
// the user's configuration folder: $XDG_CONFIG_HOME/pellanor, or
// $HOME/.config/pellanor when XDG_CONFIG_HOME is not set, empty or not an
// absolute path. $PELLANOR_HOME, when set and not empty, goes before both.
ProgramDirectory ChooseProgramDirectory(const ProgramPlaceFacts& facts);

// Where an installed tree keeps its programs and its templates; both end
// with '/'.
struct InstalledLayout {
  std::string bin_folder;
  std::string data_folder;
};

// The layout the build was configured to install into (the install prefix's
// bin and share/pellanor, unless they were given apart).
InstalledLayout ConfiguredLayout();

// The facts as this process finds them: its environment, whether it may
// make files in the executable's folder, and whether the program is
// installed. It is when share/pellanor beside the executable's folder holds
// the templates (any installed tree, moved or not), or else when the
// executable is in the layout's bin folder and the layout's data folder
// holds them. A program in a build tree is not installed, even while an
// installed copy's templates are in place.
ProgramPlaceFacts LookAtSystem(std::string executable,
                               const InstalledLayout& layout = ConfiguredLayout());

// The folder of the templates the program comes with, ending with '/':
// share/pellanor beside the executable's folder when the program is
// installed, else the executable's own folder, where a build tree keeps them.
std::string ShippedTemplatesFolder(const ProgramPlaceFacts& facts);

// Whether this process may make files in `directory` (access(2): the
// superuser may everywhere).
bool FolderWritable(const std::string& directory);

// Makes the program directory ready for use. The user's configuration folder
// is made when missing (readable by its owner only, with any missing
// parents), and each installed template that is not there yet is copied
// into it; a template that is there, the user's own or one copied before,
// is left as it is. A copy appears whole or not at all. The other places
// are used as they are. Gives back what could not be done, each failure in
// words for the user; nothing when all is well.
std::vector<Status> PrepareProgramDirectory(const ProgramDirectory& where,
                                            FileSystem& fs = FileSystem::Current());

}  // namespace pellanor
