// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// How far the price files of a symbol list have fallen behind: the last day
// each one holds, and how many weekdays are missing after it up to the
// latest day that should be there by now. An unattended fetch can fail for
// days without anyone noticing; this is what tells a batch job or the
// Symbols dialog.
//
// Weekdays are Monday to Friday. There is no holiday calendar: a market
// holiday counts as a missing weekday until the next day is added.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/settings_file.h"
#include "core/config/symbol_list.h"
#include "core/retrieval/web_profile.h"
#include "core/util/status.h"

namespace pellanor {

struct FileStatus {
  enum Kind {
    kDated,       // `last` and `behind` hold
    kNoDate,      // the file was read but holds no day to go by; `reason` says why
    kCannotRead,  // the file could not be opened or read; `reason` says why
  };
  std::string symbol;
  std::string file_name;
  Kind kind = kCannotRead;
  // The latest day among the file's records, as the daily update reads
  // them (the latest, not the last: a file may be out of date order).
  std::chrono::year_month_day last{};
  // The weekdays after `last` up to the expected day; 0 when `last` is that
  // day or later.
  long behind = 0;
  std::string reason;
};

// Stale: a file that misses at least one weekday. One with no day at all is
// not counted here: it has a reason of its own to show.
inline bool IsStale(const FileStatus& status) {
  return status.kind == FileStatus::kDated && status.behind > 0;
}

// The latest day whose quotes should be in the files at `now`: today when
// the time is at or after `cut_off_minutes` (the day's trading is over),
// else the weekday before today; on a Saturday or Sunday, the Friday.
std::chrono::year_month_day ExpectedDay(const LocalMoment& now, int cut_off_minutes);

// ExpectedDay with the cut-off of the daily web source in `settings`
// (default 18:00). A cut-off there that does not read is refused, naming
// it: guessing another would tell files behind or current on no ground.
Result<std::chrono::year_month_day> ExpectedDayFor(const SettingsFile& settings,
                                                   const LocalMoment& now);

// The weekdays after `last` up to and including `until`; 0 when `last` is
// not before `until`.
long WeekdaysAfter(std::chrono::year_month_day last, std::chrono::year_month_day until);

// Reads the price file of `entry` and tells where it stands against
// `expected`. The whole file is read (a piece at a time, so a file of any
// size takes little memory), since the latest day of a file out of date
// order need not be at its end. It is opened for reading with a shared
// lock: while an update appends to it, it is reported as in use rather than
// read half-written.
FileStatus ReadFileStatus(const SymbolEntry& entry, std::chrono::year_month_day expected);

// ReadFileStatus for every entry of a list, in its order.
std::vector<FileStatus> ReadFileStatuses(const std::vector<SymbolEntry>& entries,
                                         std::chrono::year_month_day expected);

}  // namespace pellanor
