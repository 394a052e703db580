// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The status command of pellanor-data: where each price file of a symbol
// list stands, one line per symbol, so that a batch job can warn when an
// unattended fetch has left files behind.
#pragma once

#include <string>
#include <vector>

#include "core/retrieval/file_status.h"

namespace pellanor::cli {

struct StatusArguments {
  std::string settings;
  bool history = false;  // the historical list, else the daily one
};

// The lines for `statuses` under a heading line, in columns that line up:
// symbol, file, last day (YYYY-MM-DD), weekdays behind; "-" and "-" and the
// reason for a file with no day. Fields hold no blanks except a file name
// that has them and the reason at the end.
std::vector<std::string> FormatStatusLines(const std::vector<FileStatus>& statuses);

// Exit 0 when no file is behind, 1 when one is or has no day, 3 when the
// settings file or a price file cannot be read.
int RunStatus(const StatusArguments& arguments);

}  // namespace pellanor::cli
