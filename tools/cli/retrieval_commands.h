// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The retrieval commands of pellanor-data: generate a script from its
// template, and read a daily (BASICQUOTES) or historical (MQINT) capture
// into the price files of the symbol lists, through the same core flows as
// the program's Daily Update and Historical Data commands. The settings
// file gives the access values and the symbol lists, as it does the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/util/messages.h"
#include "core/util/program_paths.h"

namespace pellanor::cli {

// The program's own directory, found as the program finds it with this
// tool's folder for the program's (the two are installed side by side):
// $PELLANOR_HOME when set, else this folder when it can be written, else
// the user's configuration folder (see ChooseProgramDirectory). Its
// settings file is the one --settings defaults to.
ProgramDirectory DefaultProgramDirectory();

// Makes `directory` ready as the program does at start (the configuration
// folder made, the templates copied); what could not be done is told on
// stderr. The command then finds what it needs or says what is missing.
void PrepareProgramDirectoryTelling(const ProgramDirectory& directory);

// The settings file at `path`, read once for the whole command; one that is
// not there or cannot be read is told through `messages` (nothing then).
std::optional<SettingsFile> ReadSettings(const std::string& path, MessageService& messages);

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
  // The access method of this run instead of the settings' (which stay
  // as they are).
  std::optional<AccessMethod> method;
  // Web only: ask for these symbols of the list, or for those the last
  // web run got nothing for.
  std::vector<std::string> only;
  bool only_failed = false;
};

int RunFetch(const FetchArguments& arguments);

}  // namespace pellanor::cli
