// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "tools/cli/status_command.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

#include "core/config/settings_file.h"
#include "core/config/settings_keys.h"
#include "core/config/symbol_list.h"
#include "core/pricedata/date_order.h"
#include "core/util/file_system.h"
#include "core/util/text.h"
#include "tools/cli/exit_codes.h"
#include "tools/cli/retrieval_commands.h"
#include "tools/cli/terminal_answers.h"

namespace pellanor::cli {
namespace {

std::string Iso(std::chrono::year_month_day day) {
  return IsoDate(static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
                 static_cast<int>(static_cast<unsigned>(day.day())));
}

// A line already at or past `width` is left as it is, so an overlong field pushes the later
// columns right instead of being cut.
void PadTo(std::string& line, std::size_t width) {
  if (line.size() < width) line.append(width - line.size(), ' ');
}

}  // namespace

std::vector<std::string> FormatStatusLines(const std::vector<FileStatus>& statuses) {
  struct Row {
    std::string symbol, file, last, behind, reason;
  };
  // The heading row is measured with the data rows, so each column is at least as wide as its
  // title; the reason column has no title.
  std::vector<Row> rows = {{"SYMBOL", "FILE", "LAST", "BEHIND", ""}};
  for (const FileStatus& status : statuses) {
    Row row{VisibleText(status.symbol), VisibleText(status.file_name), "-", "-", ""};
    // A file that is unreadable or has no day keeps "-" under LAST and BEHIND, and only its reason
    // is filled in.
    if (status.kind == FileStatus::kDated) {
      row.last = Iso(status.last);
      row.behind = std::to_string(status.behind);
    } else {
      row.reason = (status.kind == FileStatus::kCannotRead ? "cannot be read: " : "no day: ") +
                   VisibleText(status.reason);
    }
    rows.push_back(std::move(row));
  }
  std::size_t symbol_width = 0;
  std::size_t file_width = 0;
  std::size_t behind_width = 0;
  for (const Row& row : rows) {
    symbol_width = std::max(symbol_width, row.symbol.size());
    file_width = std::max(file_width, row.file.size());
    behind_width = std::max(behind_width, row.behind.size());
  }
  std::vector<std::string> lines;
  for (const Row& row : rows) {
    std::string line = row.symbol;
    PadTo(line, symbol_width + 2);
    line += row.file;
    PadTo(line, symbol_width + 2 + file_width + 2);
    line += row.last;
    // LAST takes a fixed 10 characters (YYYY-MM-DD) plus a two-blank gap; with widest symbol
    // "SYMBOL" (6) and widest file 8, FILE starts at 8, LAST at 18 and BEHIND at 30.
    PadTo(line, symbol_width + 2 + file_width + 2 + 10 + 2);
    line += row.behind;
    if (!row.reason.empty()) {
      // `line.size() - row.behind.size()` is where BEHIND began, so the reason starts two blanks
      // past the widest BEHIND entry: "-" at 30 with width 6 puts the reason at 38. Rows without a
      // reason end right after BEHIND.
      PadTo(line, line.size() - row.behind.size() + behind_width + 2);
      line += row.reason;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

int RunStatus(const StatusArguments& arguments) {
  TerminalMessages messages(false, false);
  const std::optional<SettingsFile> settings = ReadSettings(arguments.settings, messages);
  if (!settings) return kExitFileError;
  // The day each file should have reached comes from the settings and the local time now; if it
  // cannot be worked out, nothing is listed.
  const Result<std::chrono::year_month_day> expected =
      ExpectedDayFor(*settings, LocalMomentOf(std::time(nullptr)));
  if (!expected.ok()) {
    messages.Note("pellanor-data status: " + expected.status().ToString());
    return kExitFileError;
  }
  const std::string_view section =
      arguments.history ? settings::kHistorySymbols : settings::kDailySymbols;
  const std::vector<SymbolEntry> entries = ReadSymbolList(*settings, section);
  if (entries.empty()) {
    messages.Note("pellanor-data status: the list [" + std::string(section) + "] of " +
                  VisibleText(arguments.settings) + " holds no symbols");
    return kExitCheckFailed;
  }
  const std::vector<FileStatus> statuses = ReadFileStatuses(entries, *expected);
  for (const std::string& line : FormatStatusLines(statuses)) std::printf("%s\n", line.c_str());
  int exit = kExitDone;
  // Every file is checked, and WorseExit keeps the more serious of the statuses seen so far.
  for (const FileStatus& status : statuses) {
    if (status.kind == FileStatus::kCannotRead) exit = WorseExit(exit, kExitFileError);
    if (status.kind == FileStatus::kNoDate || IsStale(status)) {
      exit = WorseExit(exit, kExitCheckFailed);
    }
  }
  return exit;
}

}  // namespace pellanor::cli
