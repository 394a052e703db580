// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/record_check.h"

#include <string>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/record_codec.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsDateMark(char c) { return c == '/' || c == '.' || c == '-'; }
// Both commas and tabs end a field; two in a row mark an empty field between them.
constexpr bool IsSeparator(char c) { return c == ',' || c == '\t'; }

// "a high", "an open interest": the field as a sentence names what it holds.
std::string FieldNoun(int field_code) {
  // Any code outside these cases reads as "a field".
  switch (field_code) {
    case kDateField:
      return "a date";
    case kVolumeField:
      return "a volume";
    case kOpenField:
      return "an open";
    case kHighField:
      return "a high";
    case kLowField:
      return "a low";
    case kCloseField:
      return "a close";
    case kOpenInterestField:
      return "an open interest";
    default:
      return "a field";
  }
}

// A text for a message: a very long one is shown by its start, since a
// message that runs off the screen tells nothing more.
std::string Quoted(std::string_view text) {
  // A 100-character text shows as its first 40 characters, then "...' (100 characters)".
  constexpr std::size_t kShown = 40;
  if (text.size() <= kShown) return "'" + VisibleText(text) + "'";
  return "'" + VisibleText(text.substr(0, kShown)) + "...' (" + std::to_string(text.size()) +
         " characters)";
}

// The number of the digits at `pos` of `text` (moving `pos` past them), and
// how many there were.
int TakeDigits(std::string_view text, std::size_t& pos, int& count) {
  int value = 0;
  count = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    // Only the first nine digits build the value, so it stays within an int. Later digits are
    // still passed over and counted, so a caller can refuse a number by its digit count.
    if (count < 9) value = value * 10 + (text[pos] - '0');
    ++pos;
    ++count;
  }
  return value;
}

// Month, day and year of a layout with separators, in the order of `code`;
// false when the text is not three numbers joined by date marks.
bool ReadSlashParts(std::string_view text, char code, int& month, int& day, int& year,
                    int& year_digits) {
  int values[3] = {};
  int digits[3] = {};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      // Each number after the first must follow a date mark.
      if (pos >= text.size() || !IsDateMark(text[pos])) return false;
      ++pos;
    }
    values[i] = TakeDigits(text, pos, digits[i]);
    // A number with no digits refuses the date: '3//26' fails at the middle number.
    if (digits[i] == 0) return false;
  }
  // Text after the third number, as in '3/8/26x', refuses the whole date.
  if (pos != text.size()) return false;
  int month_at = 0, day_at = 1, year_at = 2;
  // Code '2' reads year, month, day; '4' reads day, month, year; any other code reads month, day,
  // year.
  if (code == '2') {
    year_at = 0, month_at = 1, day_at = 2;
  } else if (code == '4') {
    day_at = 0, month_at = 1, year_at = 2;
  }
  // Month and day take at most two digits, so '012/5/26' is refused even though its month reads as
  // 12.
  if (digits[month_at] > 2 || digits[day_at] > 2) return false;
  month = values[month_at];
  day = values[day_at];
  year = values[year_at];
  year_digits = digits[year_at];
  return true;
}

}  // namespace

Status CheckSequenceNamesDate(std::string_view sequence) {
  // One date letter anywhere in the sequence is enough; an empty sequence is refused.
  for (const char c : sequence) {
    if (IsDateLetter(c)) return Status::Ok();
  }
  return Status::Failure("The data sequence " + Quoted(sequence) +
                         " names no date field (D, W, M, Q or Y).");
}

Status CheckFieldText(int field_code, std::string_view text) {
  const FieldValueLimit limit = FieldValueLimitOf(field_code);
  if (field_code == kNoField) return Status::Ok();
  // A separator would end the field early and move the ones after it, a
  // line end would start another record, and a double quote reads as a
  // blank: none comes back from the file as it was written.
  if (text.find_first_of(",\t\r\n\"") != std::string_view::npos) {
    return Status::Failure(std::string(FieldCaption(field_code)) + " " + Quoted(text) +
                           " holds a comma, tab, line end or double quote, which a price file "
                           "does not keep in a field");
  }
  // A text exactly `limit.longest` characters long passes.
  if (text.size() <= limit.longest) return Status::Ok();
  return Status::Failure(std::string(FieldCaption(field_code)) + " " + Quoted(text) +
                         " is longer than the " + std::to_string(limit.longest) + " characters " +
                         FieldNoun(field_code) + " can hold");
}

Status CheckStoredDate(std::string_view text, char code) {
  // The code is normalized first, so the comparisons below and the format name in any message both
  // use that form.
  code = NormalizeDateFormat(code);
  auto refused = [&](std::string_view why) {
    return Status::Failure("Date " + Quoted(text) + " does not read as a date in the " +
                           std::string(DateFormatName(code)) + " date format" + std::string(why));
  };
  if (text.empty()) return refused(" (it is empty)");
  if (code == '9') {
    std::size_t pos = 0;
    int count = 0;
    const int serial = TakeDigits(text, pos, count);
    // At most five digits and within 61 to 36525: '61' passes, while '60' and '036525' (six
    // digits) are refused. A non-digit leaves pos short of the end and is refused too.
    if (pos != text.size() || count > 5 || serial < 61 || serial > 36525) {
      return refused(", which holds the day numbers 61 (1 March 1900) to 36525 (31 December 1999)");
    }
    return Status::Ok();
  }
  int month = 0, day = 0, year = 0, year_digits = 0;
  if (code == '0' || code == '2' || code == '4') {
    if (!ReadSlashParts(text, code, month, day, year, year_digits)) return refused("");
    // A year of three digits or more than four is refused, and a four-digit year must fall in
    // 1900-2099. '1/2/905' and '1/2/2100' fail, while '1/2/05' and '1/2/5' pass.
    if (year_digits == 3 || year_digits > 4 || (year_digits == 4 && (year < 1900 || year > 2099))) {
      return refused(": a year has two digits, or four from 1900 to 2099");
    }
  } else {
    for (const char c : text) {
      if (!IsDigit(c)) return refused(", which has two digits each for month, day and year");
    }
    // The six-digit layouts need exactly six characters, all of them digits; '01022' and '0102a6'
    // get the same refusal.
    if (text.size() != 6) return refused(", which has two digits each for month, day and year");
    DateRecord date;
    // ParseDate splits the digits by the format, and only month and day are kept. The year of a
    // six-digit date is not judged further.
    ParseDate(text, code, date);
    month = date.month;
    day = date.day;
  }
  // Each month gets the same 1-31 bound, so '2/31/26' passes.
  if (month < 1 || month > 12 || day < 1 || day > 31) {
    return refused(": the month must be 1 to 12 and the day 1 to 31");
  }
  return Status::Ok();
}

Status CheckRecordReads(std::string_view line, std::string_view sequence) {
  // Works out the shape for this one call; callers that check many records pass a shape they
  // computed once.
  return CheckRecordReads(line, ParseSequenceShape(sequence), sequence);
}

Status CheckRecordReads(std::string_view line, const SequenceShape& shape,
                        std::string_view sequence) {
  const std::size_t named = static_cast<std::size_t>(shape.field_count);
  // Separators at the very end leave only empty fields behind them, which
  // the reader skips without moving anything.
  std::size_t end = line.size();
  while (end > 0 && IsSeparator(line[end - 1])) --end;
  // Trailing separators are dropped first: 'a,b,,' reads as two fields, while 'a,,b' still holds
  // an empty middle field.
  const std::string_view fields = line.substr(0, end);

  std::size_t k = 0;
  std::size_t begin = 0;
  while (true) {
    std::size_t stop = begin;
    while (stop < fields.size() && !IsSeparator(fields[stop])) ++stop;
    const std::string_view text = fields.substr(begin, stop - begin);
    // An extra field is caught before it is judged, so it is reported as lost even when it is
    // empty.
    if (k >= named) {
      const std::string after =
          named == 0 ? std::string()
                     : " after " + std::string(FieldCaption(shape.field_codes[named - 1]));
      return Status::Failure("The record has more fields than the " + std::to_string(named) +
                             " the data sequence " + Quoted(sequence) +
                             " names: " + Quoted(fields.substr(begin)) + after + " would be lost");
    }
    const int code = shape.field_codes[k];
    // An empty line under a sequence that names any field fails here, as an empty first field.
    if (text.empty()) {
      return Status::Failure("The " + std::string(FieldCaption(code)) +
                             " field is empty, which would move the fields after it");
    }
    PELLANOR_RETURN_IF_ERROR(CheckFieldText(code, text));
    if (code == kDateField) {
      PELLANOR_RETURN_IF_ERROR(CheckStoredDate(text, DateFormatChar(shape.date_format)));
    }
    ++k;
    // A record that runs out of fields ends the loop early; the count check below names the first
    // missing one.
    if (stop >= fields.size()) break;
    begin = stop + 1;
  }
  if (k < named) {
    // Under a five-field sequence, a three-field record is refused as having no fourth field: "it
    // has 3 of the 5".
    return Status::Failure("The record has no " + std::string(FieldCaption(shape.field_codes[k])) +
                           " field: it has " + std::to_string(k) + " of the " +
                           std::to_string(named) + " fields the data sequence " + Quoted(sequence) +
                           " names");
  }
  return Status::Ok();
}

Status RecordCutStatus(std::string_view line, std::string_view sequence) {
  const SequenceShape shape = ParseSequenceShape(sequence);
  std::size_t k = 0;
  std::size_t pos = 0;
  // Only the fields the sequence names are measured; anything after them is left to the
  // line-length check.
  while (pos < line.size() && k < static_cast<std::size_t>(shape.field_count)) {
    while (pos < line.size() && IsSeparator(line[pos])) ++pos;
    if (pos >= line.size()) break;
    std::size_t stop = pos;
    while (stop < line.size() && !IsSeparator(line[stop])) ++stop;
    const std::string_view text = line.substr(pos, stop - pos);
    if (text.size() > kLongestFieldText) {
      // The first field longer than kLongestFieldText ends the scan, and CheckFieldText's answer
      // for that field is returned as it is.
      return CheckFieldText(shape.field_codes[k], text);
    }
    ++k;
    pos = stop;
  }
  // The line's own length is judged only when no field was found too long.
  if (line.size() > kLongestRecordLine) {
    return Status::Failure("The record is " + std::to_string(line.size()) +
                           " characters long, longer than the " +
                           std::to_string(kLongestRecordLine) + " a record line holds");
  }
  return Status::Ok();
}

}  // namespace pellanor
