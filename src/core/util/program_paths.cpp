// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/util/program_paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#if !defined(PELLANOR_INSTALLED_BIN_FOLDER) || !defined(PELLANOR_INSTALLED_DATA_FOLDER)
#error "cmake/PellanorInstall.cmake defines the installed bin and data folders"
#endif

namespace pellanor {
namespace {

// The folder part of a path, ending with '/'; empty when it has none.
std::string_view FolderOf(std::string_view path) {
  // "/usr/bin/pellanor" gives "/usr/bin/", and "pellanor" gives an empty folder.
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

bool Absolute(const std::optional<std::string>& path) {
  // Unset, empty or relative values count as absent, so a relative XDG_CONFIG_HOME or HOME is
  // ignored.
  return path && !path->empty() && path->front() == '/';
}

std::string WithSlash(std::string folder) {
  // Adds a slash only when one is missing.
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}

// The folder that holds the configuration folders of the user's programs.
std::optional<std::string> UserConfigFolder(const ProgramPlaceFacts& facts) {
  // XDG_CONFIG_HOME takes precedence over HOME/.config.
  if (Absolute(facts.xdg_config_home)) return WithSlash(*facts.xdg_config_home);
  if (Absolute(facts.home)) return WithSlash(*facts.home) + ".config/";
  return std::nullopt;
}

// share/pellanor beside the executable's folder ("/usr/bin/" gives
// "/usr/share/pellanor/").
std::string InstalledShareFolder(std::string_view exe_folder) {
  std::string_view folder = exe_folder;
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  const std::size_t slash = folder.rfind('/');
  const std::string_view last =
      slash == std::string_view::npos ? std::string_view() : folder.substr(slash + 1);
  // The executable's path comes from the system with its links resolved,
  // so its parent is the folder above by name; a path that is not plain
  // leaves that to the system.
  if (last.empty() || last == "." || last == "..") {
    return std::string(exe_folder) + "../share/pellanor/";
  }
  return std::string(folder.substr(0, slash + 1)) + "share/pellanor/";
}

bool HoldsTemplates(const std::string& folder) {
  // Only the first entry of kInstalledTemplates is looked for; it stands for the whole set.
  return ::access((folder + std::string(kInstalledTemplates[0])).c_str(), F_OK) == 0;
}

bool SameFolder(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code error;
  // When either path cannot be examined, the error code is set and the result is false.
  return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error);
}

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  // A variable that is set but empty gives an empty string, which the callers treat like an unset
  // one.
  return value ? std::optional<std::string>(value) : std::nullopt;
}

Status CopyFailure(std::string_view name, const std::string& folder, const Status& why) {
  // The cause's system error and reason are carried over into the new failure.
  return Status::Failure("The template " + std::string(name) + " could not be copied into '" +
                             folder + "', where retrievals look for it: " + why.text(),
                         why.system_error())
      .Because(why.reason());
}

}  // namespace

ProgramPaths DeriveProgramPaths(std::string_view executable, std::optional<std::string_view> home) {
  ProgramPaths paths;
  paths.executable = std::string(executable);
  const std::string_view exe_dir = FolderOf(executable);
  // The name is taken after the folder, so only a dot in the file name counts.
  // "/opt/p/pellanor.bin" gives "pellanor", and so "pellanor.INI".
  std::string_view name = executable.substr(exe_dir.size());
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);

  // A given home gets a trailing slash. Without one, the executable's folder is used, which is
  // empty, and so relative to the working folder, when the path has no slash.
  if (home && !home->empty()) {
    paths.directory = WithSlash(std::string(*home));
  } else {
    paths.directory = std::string(exe_dir);
  }
  paths.settings_file = paths.directory + std::string(name) + ".INI";
  paths.help_file = paths.directory + std::string(name) + ".HLP";
  return paths;
}

std::string ProgramFile(const ProgramPaths& paths, std::string_view file_name) {
  return paths.directory + std::string(file_name);
}

ProgramDirectory ChooseProgramDirectory(const ProgramPlaceFacts& facts) {
  ProgramDirectory where;
  // Order of precedence: a non-empty PELLANOR_HOME, then a writable folder of a program that is
  // not installed, then the user's config folder, and otherwise nowhere. Only the config case sets
  // `templates_from`, and it falls back to share/pellanor beside the executable when no templates
  // folder was found.
  if (facts.pellanor_home && !facts.pellanor_home->empty()) {
    where.place = ProgramPlace::kNamedHome;
    where.paths = DeriveProgramPaths(facts.executable, *facts.pellanor_home);
  } else if (facts.executable_folder_writable && !facts.installed) {
    where.place = ProgramPlace::kBesideProgram;
    where.paths = DeriveProgramPaths(facts.executable);
  } else if (const std::optional<std::string> config = UserConfigFolder(facts)) {
    where.place = ProgramPlace::kUserConfig;
    where.paths = DeriveProgramPaths(facts.executable, *config + "pellanor");
    where.templates_from = facts.templates_folder.empty()
                               ? InstalledShareFolder(FolderOf(facts.executable))
                               : facts.templates_folder;
  } else {
    where.place = ProgramPlace::kNowhere;
    where.paths = DeriveProgramPaths(facts.executable);
  }
  return where;
}

std::string ShippedTemplatesFolder(const ProgramPlaceFacts& facts) {
  const std::string_view folder = FolderOf(facts.executable);
  // A program that is not installed keeps its templates in its own folder.
  if (!facts.installed) return std::string(folder);
  return facts.templates_folder.empty() ? InstalledShareFolder(folder) : facts.templates_folder;
}

bool FolderWritable(const std::string& directory) {
  // An empty folder means the working folder. Both write and search permission are needed to
  // create files in it.
  return ::access(directory.empty() ? "." : directory.c_str(), W_OK | X_OK) == 0;
}

InstalledLayout ConfiguredLayout() {
  // Both macros come from the build, and the #error above stops a build that lacks either of them.
  return {PELLANOR_INSTALLED_BIN_FOLDER, PELLANOR_INSTALLED_DATA_FOLDER};
}

ProgramPlaceFacts LookAtSystem(std::string executable, const InstalledLayout& layout) {
  ProgramPlaceFacts facts;
  facts.pellanor_home = Environment("PELLANOR_HOME");
  facts.xdg_config_home = Environment("XDG_CONFIG_HOME");
  facts.home = Environment("HOME");
  const std::string folder(FolderOf(executable));
  // This permission is what lets ChooseProgramDirectory keep files beside a program that is not
  // installed.
  facts.executable_folder_writable = FolderWritable(folder);
  // The share folder beside goes first: a tree installed under one prefix
  // and moved keeps its own templates, not those of another installation.
  if (const std::string beside = InstalledShareFolder(folder); HoldsTemplates(beside)) {
    facts.installed = true;
    facts.templates_folder = beside;
  } else if (SameFolder(folder, layout.bin_folder) && HoldsTemplates(layout.data_folder)) {
    facts.installed = true;
    facts.templates_folder = layout.data_folder;
  }
  // Moved last because the lookups above read the path; `folder` is a copy of its folder part.
  facts.executable = std::move(executable);
  return facts;
}

std::vector<Status> PrepareProgramDirectory(const ProgramDirectory& where, FileSystem& fs) {
  std::vector<Status> failures;
  const std::string& folder = where.paths.directory;
  switch (where.place) {
    // These folders are used as they stand: nothing is made and no templates are copied.
    case ProgramPlace::kNamedHome:
    case ProgramPlace::kBesideProgram:
      return failures;
    case ProgramPlace::kNowhere:
      // Nowhere always yields exactly one failure, which tells the user how to name a folder.
      failures.push_back(Status::Failure(
          "There is no folder to keep the settings, scripts and captures in: the program's "
          "folder '" +
          folder +
          "' cannot be written, and neither XDG_CONFIG_HOME nor HOME names a folder. Set "
          "PELLANOR_HOME to a folder of your own."));
      return failures;
    case ProgramPlace::kUserConfig:
      break;
  }
  // The settings file holds the service password: the folder is the
  // owner's alone.
  if (Status made = MakeDirectories(folder, 0700, fs); !made.ok()) {
    // Without the folder no template can be copied, so this failure is the only one returned.
    failures.push_back(Status::Failure("The folder for the settings, scripts and captures, '" +
                                           folder + "', could not be made: " + made.text(),
                                       made.system_error())
                           .Because(made.reason()));
    return failures;
  }
  // Each template is copied only when it is absent. A failure is collected, and the loop moves on
  // to the next template.
  for (const std::string_view name : kInstalledTemplates) {
    const std::string target = ProgramFile(where.paths, name);
    Result<FileInfo> there = fs.Stat(target);
    if (there.ok()) continue;
    // A stat error other than "does not exist" is reported, and the file is left untouched rather
    // than overwritten.
    if (there.status().system_error() != ENOENT) {
      failures.push_back(CopyFailure(name, folder, there.status()));
      continue;
    }
    // The template is read whole from `templates_from`, limited to kLargestFile bytes.
    Result<std::string> text =
        ReadWholeFile(where.templates_from + std::string(name), kLargestFile, fs);
    if (!text.ok()) {
      failures.push_back(CopyFailure(name, folder, text.status()));
      continue;
    }
    // One that appeared meanwhile is kept.
    if (Status copied = CreateNewFile(target, *text, 0644, fs);
        !copied.ok() && copied.system_error() != EEXIST) {
      // Only a failure other than EEXIST is reported.
      failures.push_back(CopyFailure(name, folder, copied));
    }
  }
  // An empty list means the folder is ready.
  return failures;
}

}  // namespace pellanor
