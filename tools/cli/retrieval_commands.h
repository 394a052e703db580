// The retrieval commands of pellanor-data: generate a script from its
// template, and read a daily (BASICQUOTES) or historical (MQINT) capture
// into the price files of the symbol lists, through the same core flows as
// the program's Daily Update and Historical Data commands. The settings
// file gives the access values and the symbol lists, as it does the program.
#pragma once

#include <optional>
#include <string>

namespace pellanor::cli {

// The program's own settings file, which --settings defaults to:
// $PELLANOR_HOME/pellanor.INI when that is set, otherwise pellanor.INI in
// the folder of this executable (where the program itself is installed).
std::string DefaultSettingsPath();

int RunGenerate(const std::string& template_path, const std::string& script_path,
                const std::string& settings_path);

struct CaptureArguments {
  std::string capture;
  std::string settings;
  bool yes = false;
  std::optional<std::string> date;  // daily only: YYMMDD, checked by the caller
};

int RunDaily(const CaptureArguments& arguments);
int RunHistory(const CaptureArguments& arguments);

// The whole retrieval with no window: the script generated from the
// template, the session run on the mapped port, the capture processed.
struct FetchArguments {
  bool daily = true;  // else the historical retrieval
  std::string settings;
  bool yes = false;
  std::optional<std::string> date;  // daily only: YYMMDD, checked by the caller
  std::string log;                  // the session transcript; empty: none
};

int RunFetch(const FetchArguments& arguments);

}  // namespace pellanor::cli
