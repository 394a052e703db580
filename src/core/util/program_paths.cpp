#include "core/util/program_paths.h"

namespace pellanor {

ProgramPaths DeriveProgramPaths(std::string_view executable, std::optional<std::string_view> home) {
  ProgramPaths paths;
  paths.executable = std::string(executable);
  const std::size_t slash = executable.rfind('/');
  const std::string_view exe_dir =
      slash == std::string_view::npos ? std::string_view() : executable.substr(0, slash + 1);
  std::string_view name =
      slash == std::string_view::npos ? executable : executable.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);

  if (home && !home->empty()) {
    paths.directory = std::string(*home);
    if (paths.directory.back() != '/') paths.directory.push_back('/');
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

}  // namespace pellanor
