// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/year_width.h"

#include <optional>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/record_check.h"
#include "core/pricedata/record_codec.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

constexpr bool HasSeparators(char code) { return code == '0' || code == '2' || code == '4'; }
constexpr bool IsSeparator(char c) { return c == ',' || c == '\t'; }

// Where the `index`-th field of `line` lies, fields read as the codec reads
// them (a run of separators counts as one).
std::optional<std::pair<std::size_t, std::size_t>> FieldAt(std::string_view line,
                                                           std::size_t index) {
  std::size_t pos = 0;
  for (std::size_t k = 0;; ++k) {
    while (pos < line.size() && IsSeparator(line[pos])) ++pos;
    if (pos >= line.size()) return std::nullopt;
    std::size_t stop = pos;
    while (stop < line.size() && !IsSeparator(line[stop])) ++stop;
    if (k == index) return std::make_pair(pos, stop);
    pos = stop;
  }
}

// The slot of the date among the fields `sequence` names, or nothing.
std::optional<std::size_t> DateSlot(const SequenceShape& shape) {
  for (std::size_t k = 0; k < static_cast<std::size_t>(shape.field_count); ++k) {
    if (shape.field_codes[k] == kDateField) return k;
  }
  return std::nullopt;
}

// The date as a file of the width `full` writes it, or nothing when the
// text is to stay as it is.
std::optional<std::string> Rewritten(std::string_view text, char code, bool full) {
  DateRecord date;
  ParseDate(text, code, date);
  if (!IsValidDate(date)) return std::nullopt;
  const bool written_full = date.year >= 100;
  if (written_full == full) return std::nullopt;
  const int year = FullYear(date.year);
  // A year written in full outside the two-digit years never goes down to
  // two digits: the decision to go down was made on the whole file.
  if (!full && (year < kFirstTwoDigitYear || year > kLastTwoDigitYear)) return std::nullopt;
  date.year = static_cast<std::int16_t>(full ? year : year % 100);
  return FormatDate(date, code);
}

template <typename Lines, typename Replace>
Status Unify(Lines& records, std::size_t count, std::string_view sequence, Replace replace) {
  const SequenceShape shape = ParseSequenceShape(sequence);
  const char code = DateFormatChar(shape.date_format);
  const std::optional<std::size_t> slot = DateSlot(shape);
  if (!slot || !HasSeparators(code)) return Status::Ok();
  FileYears years;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view line = records[i];
    if (const auto at = FieldAt(line, *slot)) {
      NoteDateYear(line.substr(at->first, at->second - at->first), code, years);
    }
  }
  if (years.Uniform()) return Status::Ok();
  const bool full = years.outside_two_digit_years;
  // Worked out whole before anything is replaced, so that a refusal leaves
  // every record as it was.
  std::vector<std::pair<std::size_t, std::string>> changes;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view line = records[i];
    const auto at = FieldAt(line, *slot);
    if (!at) continue;
    const std::string_view text = line.substr(at->first, at->second - at->first);
    const std::optional<std::string> date = Rewritten(text, code, full);
    if (!date) continue;
    if (Status fits = CheckFieldText(kDateField, *date); !fits.ok()) return ForRecord(fits, i);
    std::string changed(line.substr(0, at->first));
    changed += *date;
    changed += line.substr(at->second);
    changes.emplace_back(i, std::move(changed));
  }
  for (auto& [index, line] : changes) replace(index, std::move(line));
  return Status::Ok();
}

}  // namespace

void NoteDateYear(std::string_view text, char code, FileYears& years) {
  DateRecord date;
  ParseDate(text, code, date);
  if (!IsValidDate(date)) return;
  const int year = FullYearIn(date, code);
  if (year < kFirstTwoDigitYear || year > kLastTwoDigitYear) years.outside_two_digit_years = true;
  if (NormalizeDateFormat(code) == '9') return;  // a day number has no year width
  if (date.year >= 100) {
    years.four_digit = true;
  } else {
    years.two_digit = true;
  }
}

void NoteRecordYear(std::string_view record, std::string_view sequence, FileYears& years) {
  const SequenceShape shape = ParseSequenceShape(sequence);
  const char code = DateFormatChar(shape.date_format);
  const std::optional<std::size_t> slot = DateSlot(shape);
  if (!slot || !HasSeparators(code)) return;
  if (const auto at = FieldAt(record, *slot)) {
    NoteDateYear(record.substr(at->first, at->second - at->first), code, years);
  }
}

void WriteYearInFull(std::string& record, std::string_view sequence) {
  const SequenceShape shape = ParseSequenceShape(sequence);
  const char code = DateFormatChar(shape.date_format);
  const std::optional<std::size_t> slot = DateSlot(shape);
  if (!slot || !HasSeparators(code)) return;
  const auto at = FieldAt(record, *slot);
  if (!at) return;
  const std::optional<std::string> date =
      Rewritten(std::string_view(record).substr(at->first, at->second - at->first), code, true);
  if (date) record.replace(at->first, at->second - at->first, *date);
}

FileYears YearsOfRecords(const RecordLines& records, std::string_view sequence, std::size_t skip) {
  const SequenceShape shape = ParseSequenceShape(sequence);
  const char code = DateFormatChar(shape.date_format);
  const std::optional<std::size_t> slot = DateSlot(shape);
  FileYears years;
  if (!slot || !HasSeparators(code)) return years;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == skip) continue;
    const std::string_view line = records[i];
    if (const auto at = FieldAt(line, *slot)) {
      NoteDateYear(line.substr(at->first, at->second - at->first), code, years);
    }
  }
  return years;
}

Status CheckTypedYearWidth(std::string_view record, std::string_view sequence,
                           const FileYears& file, bool& widen) {
  widen = false;
  const SequenceShape shape = ParseSequenceShape(sequence);
  const char code = DateFormatChar(shape.date_format);
  const std::optional<std::size_t> slot = DateSlot(shape);
  if (!slot || !HasSeparators(code)) return Status::Ok();
  const auto at = FieldAt(record, *slot);
  if (!at) return Status::Ok();
  const std::string_view text = record.substr(at->first, at->second - at->first);
  FileYears typed;
  NoteDateYear(text, code, typed);
  FileYears all = file;
  all.Add(typed);
  if (all.Uniform()) return Status::Ok();
  // A day outside the two-digit years, typed in full, takes the whole file
  // to full years; any other mix is the typed year's width, which the user
  // mends by typing it the file's way.
  if (typed.outside_two_digit_years && typed.four_digit) {
    widen = true;
    return Status::Ok();
  }
  const bool file_in_full = file.four_digit || file.outside_two_digit_years;
  return Status::Failure(
      "The date '" + VisibleText(text) + "' has its year written " +
      (typed.four_digit ? "in full" : "in two digits") + ", but this file writes every year " +
      (file_in_full ? "in full (1995)" : "in two digits (95)") + "; type it the same way.");
}

Status UnifyYearWidths(RecordLines& records, std::string_view sequence) {
  return Unify(records, records.size(), sequence,
               [&records](std::size_t i, std::string line) { records.Replace(i, line); });
}

Status UnifyYearWidths(std::vector<std::string>& records, std::string_view sequence) {
  return Unify(records, records.size(), sequence,
               [&records](std::size_t i, std::string line) { records[i] = std::move(line); });
}

}  // namespace pellanor
