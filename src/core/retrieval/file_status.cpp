// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/file_status.h"

#include <cstdint>

#include "core/pricedata/merge_form.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_check.h"
#include "core/util/line_reader.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::weekday;
using std::chrono::year_month_day;

bool IsWeekday(sys_days day) {
  const unsigned number = weekday(day).iso_encoding();  // Monday 1 ... Sunday 7
  return number <= 5;
}

// Unpacks an ordering key built as year*65536 + month*256 + day. For example, 1993*65536 + 3*256 +
// 15 gives year 1993, month 3 and day 15. The result is not checked here, so callers test ok() on
// it.
year_month_day DayOfOrderKey(std::int32_t key) {
  return year_month_day{std::chrono::year(key / 65536),
                        std::chrono::month(static_cast<unsigned>((key / 256) % 256)),
                        std::chrono::day(static_cast<unsigned>(key % 256))};
}

// A file that could not be opened or read. When the failure carries no reason of its own, its full
// text is used instead.
FileStatus Unread(const SymbolEntry& entry, const Status& failure) {
  FileStatus status{entry.symbol, entry.file_name, FileStatus::kCannotRead, {}, 0, {}};
  // The file is named beside the reason wherever a status is shown.
  status.reason = failure.reason().empty() ? failure.ToString() : failure.reason();
  return status;
}

FileStatus Undated(const SymbolEntry& entry, std::string reason) {
  return {entry.symbol, entry.file_name, FileStatus::kNoDate, {}, 0, std::move(reason)};
}

}  // namespace

// Steps back one day on a weekday before the cut-off, then back over any weekend. With a cut-off
// of 18:00, Monday at 09:00 goes to Sunday, then Saturday, then Friday. Saturday at any hour gives
// Friday, since the first step applies only on a weekday.
year_month_day ExpectedDay(const LocalMoment& now, int cut_off_minutes) {
  const sys_days today{year_month_day{std::chrono::year(now.year),
                                      std::chrono::month(static_cast<unsigned>(now.month)),
                                      std::chrono::day(static_cast<unsigned>(now.day))}};
  sys_days day = today;
  if (IsWeekday(today) && now.minute < cut_off_minutes) day -= days(1);
  while (!IsWeekday(day)) day -= days(1);
  return year_month_day{day};
}

Result<year_month_day> ExpectedDayFor(const SettingsFile& settings, const LocalMoment& now) {
  const std::string cut_off = LoadWebProfile(settings, AccessKind::kDaily).cut_off;
  const std::optional<int> minutes = ReadCutOffMinutes(cut_off);
  if (!minutes) {
    const settings::Key& key = settings::kDailyWeb.cut_off;
    return Status::Failure("The cut-off time '" + VisibleText(cut_off) + "' (" +
                           std::string(key.key) + " in [" + std::string(key.section) +
                           "]) does not read as HH:MM.");
  }
  return ExpectedDay(now, *minutes);
}

long WeekdaysAfter(year_month_day last, year_month_day until) {
  const sys_days from{last};
  const sys_days to{until};
  if (from >= to) return 0;
  const long span = static_cast<long>((to - from).count());
  // Every whole week holds five weekdays; the days left over are looked at.
  long count = span / 7 * 5;
  // The loop starts the day after the last whole week. From a Friday to the Monday ten days later:
  // one week gives 5, then days 8 to 10 (Saturday, Sunday, Monday) add 1, so the result is 6.
  for (sys_days day = from + days(span / 7 * 7 + 1); day <= to; day += days(1)) {
    if (IsWeekday(day)) ++count;
  }
  return count;
}

FileStatus ReadFileStatus(const SymbolEntry& entry, year_month_day expected) {
  OpenOptions options;
  options.lock = FileLock::kShared;
  Result<LineReader> in = LineReader::Open(entry.file_name, options);
  if (!in.ok()) return Unread(entry, in.status());

  // The head the way ReadPlainPriceFileHead reads it (the first piece, or
  // the second when the first is a record count), here by hand so that an
  // empty file can be told from one without a sequence.
  std::string piece;
  // failed() tells a read error from an empty file; only the empty file is kNoDate.
  if (!in->ReadPiece(piece, kMeaningfulLinePiece)) {
    if (in->failed()) return Unread(entry, in->status());
    return Undated(entry, "the file is empty");
  }
  TrimBlanks(piece);
  // A first piece that reads as a nonzero number is taken for the record count; one that reads as
  // 0 is taken for the sequence itself.
  if (ReadLeadingLong(piece) != 0) {
    // A count line: the sequence follows (none when nothing does).
    static_cast<void>(in->ReadPiece(piece, kMeaningfulLinePiece));
    TrimBlanks(piece);
  }
  const std::string sequence = piece;
  // This check covers both reads above, so a read error on the sequence line is reported as
  // unreadable rather than as a missing sequence.
  if (in->failed()) return Unread(entry, in->status());
  if (sequence.empty()) return Undated(entry, "it has no data sequence line");
  if (IsCommentLine(sequence)) return Undated(entry, kCommentForSequence);
  if (!CheckSequenceNamesDate(sequence).ok()) {
    return Undated(entry, "its data sequence '" + VisibleText(sequence) + "' names no date");
  }

  // Every record is read, as ReadDailyTarget reads them, for the latest day.
  std::optional<RecordDate> latest;
  long records = 0;
  std::string line;
  // Records whose date does not read under the sequence are counted but skipped. Among equal keys
  // the first record is kept, since only a larger key replaces it.
  while (ReadMeaningfulLine(*in, line)) {
    ++records;
    std::optional<RecordDate> date = ReadRecordDate(line, sequence);
    if (date && (!latest || date->order_key > latest->order_key)) latest = std::move(date);
  }
  // The loop stops on a read error as well as at the end of the file; this check keeps a partly
  // read file from being reported as dated.
  if (in->failed()) return Unread(entry, in->status());
  if (records == 0) return Undated(entry, "it holds no records");
  if (!latest) return Undated(entry, "none of its records has a date that reads");
  const year_month_day last = DayOfOrderKey(latest->order_key);
  // A key that unpacks to no real day, such as a thirteenth month, is reported with the date text
  // as the file writes it.
  if (!last.ok()) {
    return Undated(entry, "its latest date '" + VisibleText(latest->text) + "' is no calendar day");
  }
  return {
      entry.symbol, entry.file_name, FileStatus::kDated, last, WeekdaysAfter(last, expected), {}};
}

// Gives one status per entry, in the list's order; each file is opened and read in turn.
std::vector<FileStatus> ReadFileStatuses(const std::vector<SymbolEntry>& entries,
                                         year_month_day expected) {
  std::vector<FileStatus> statuses;
  statuses.reserve(entries.size());
  for (const SymbolEntry& entry : entries) statuses.push_back(ReadFileStatus(entry, expected));
  return statuses;
}

}  // namespace pellanor
