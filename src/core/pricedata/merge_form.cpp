// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/merge_form.h"

#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/record_codec.h"

namespace pellanor {
namespace {

// The YYMMDD date of the common form. A serial date counts its years from
// 1900, so one before 1969 keeps its century only when written in full; a
// date read from any other format keeps its year as written.
void AppendCommonDate(const DateRecord& date, char from, std::string& out) {
  DateRecord common = date;
  if (from == '9' && IsValidDate(date)) {
    const int year = 1900 + date.year;
    common.year = static_cast<std::int16_t>(FullYear(year % 100) == year ? year % 100 : year);
  }
  AppendFormattedDate(common, '3', out);
}

// Parses `line` and puts it in the common form; with `target`, refuses a
// date that format cannot hold.
Status Common(const char* target, std::string_view line, std::string_view sequence,
              std::string& out) {
  SequenceLayout layout;
  ParseRecord(layout, line, sequence);
  const char from = DateFormatChar(layout.date_format);
  const std::string_view date_text = FieldTextOf(layout, kDateField);
  DateRecord date;
  ParseDate(date_text, from, date);
  bool has_date = false;
  for (const std::int16_t code : layout.field_codes) has_date = has_date || code == kDateField;
  std::string common_date;
  if (!has_date) {
    // A record without a date has none to keep: its "0" is written as it reads.
    AppendFormattedDate(date, '3', common_date);
  } else {
    if (target != nullptr) {
      PELLANOR_RETURN_IF_ERROR(AppendDateIn(date, date_text, from, *target, common_date));
      common_date.clear();
    }
    AppendCommonDate(date, from, common_date);
  }
  MoveFields(layout, kCommonMergeSequence);
  SetFieldText(layout, kDateField, common_date);
  JoinRecord(layout, out, ',');
  return Status::Ok();
}

}  // namespace

void ToCommonForm(std::string_view line, std::string_view sequence, std::string& out) {
  Common(nullptr, line, sequence, out).Ignore();  // no target: nothing to refuse
}

Status ToCommonFormFor(char target, std::string_view line, std::string_view sequence,
                       std::string& out) {
  return Common(&target, line, sequence, out);
}

Status FromCommonForm(std::string_view common_line, std::string_view sequence, char separator,
                      std::string& out) {
  SequenceLayout layout;
  ParseRecord(layout, common_line, kCommonMergeSequence);
  // The YYMMDD layout reads two digits per number, which would take a year
  // written in full apart; the common form's own reader keeps it whole.
  const std::string date_text(FieldTextOf(layout, kDateField));
  const std::optional<DateRecord> wide = ReadLeadingYymmdd(date_text);
  const bool wide_year = wide && date_text.size() > 6 &&
                         date_text.find_first_not_of("0123456789") == std::string_view::npos;
  if (!wide_year) {
    PELLANOR_RETURN_IF_ERROR(ResequenceRecord(layout, sequence));
  } else {
    MoveFields(layout, sequence);
    std::string date;
    PELLANOR_RETURN_IF_ERROR(
        AppendDateIn(*wide, date_text, '3', DateFormatChar(layout.date_format), date));
    SetFieldText(layout, kDateField, date);
  }
  JoinRecord(layout, out, separator);
  return Status::Ok();
}

std::optional<RecordDate> ReadRecordDate(std::string_view line, std::string_view sequence) {
  SequenceLayout layout;
  ParseRecord(layout, line, sequence);
  bool has_date = false;
  for (const std::int16_t code : layout.field_codes) has_date = has_date || code == kDateField;
  if (!has_date) return std::nullopt;
  const char from = DateFormatChar(layout.date_format);
  RecordDate record_date;
  record_date.text = FieldTextOf(layout, kDateField);
  DateRecord date;
  ParseDate(record_date.text, from, date);
  if (!IsValidDate(date)) return std::nullopt;
  std::string common;
  AppendCommonDate(date, from, common);
  record_date.order_key = LeadingYymmddOrderKey(common).value_or(-1);
  return record_date;
}

}  // namespace pellanor
