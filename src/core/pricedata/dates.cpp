// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/dates.h"

#include <array>
#include <cstdio>

#include "core/pricedata/date_order.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

constexpr bool IsScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One "%d" (width 0) or "%2d" conversion of the standard formatted input:
// white space skipped (not counted in the width), an optional sign, at least
// one digit. The text is at most kLongestDateText long, so the value fits.
bool ScanNumber(std::string_view text, std::size_t& pos, std::size_t width, long long& value) {
  while (pos < text.size() && IsScanSpace(text[pos])) ++pos;
  std::size_t used = 0;
  auto room = [&] { return width == 0 || used < width; };
  bool negative = false;
  if (pos < text.size() && room() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
    ++used;
  }
  long long number = 0;
  std::size_t digits = 0;
  while (pos < text.size() && room() && IsDigit(text[pos])) {
    number = number * 10 + (text[pos] - '0');
    ++pos;
    ++used;
    ++digits;
  }
  if (digits == 0) return false;
  value = negative ? -number : number;
  return true;
}

// Reads a decimal integer the way the standard string-to-integer conversion
// does: leading white space, a sign, digits up to the first non-digit.
long long ReadLeadingInteger(std::string_view text) {
  std::size_t pos = 0;
  long long value = 0;
  return ScanNumber(text, pos, 0, value) ? value : 0;
}

void AppendTwoDigits(int value, std::string& out) {
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "%02d", value);
  out.append(buffer, static_cast<std::size_t>(n));
}

void AppendPadded(int value, std::string& out) {
  // The common case, 0 to 99, without a formatted-print call: a million
  // records are rewritten at a time.
  if (value >= 0 && value < 100) {
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
    return;
  }
  AppendTwoDigits(value, out);
}

// The days the serial format holds (the years two digits stand for are
// date_order.h's).
constexpr int kFirstSerialYear = 1900;
constexpr int kLastSerialYear = 1999;
constexpr long long kFirstSerialDay = 61;    // 1 March 1900
constexpr long long kLastSerialDay = 36525;  // 31 December 1999
// The years a price file holds at all, written in full where two digits
// would name another century.
constexpr int kFirstFullYear = 1900;
constexpr int kLastFullYear = 2099;

constexpr bool HasSeparators(char code) { return code == '0' || code == '2' || code == '4'; }

// "3 January 2000": the day a refusal is about, without any layout's
// ambiguity.
std::string DayText(int year, int month, int day) {
  static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
  return std::to_string(day) + " " + kMonths[month - 1] + " " + std::to_string(year);
}

}  // namespace

char NormalizeDateFormat(char code) {
  switch (code) {
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '9':
      return code;
    default:
      return '0';
  }
}

void ParseDate(std::string_view text, char code, DateRecord& date) {
  if (text.empty()) return;
  std::array<char, kLongestDateText> copy{};
  const std::size_t length = text.size() < copy.size() ? text.size() : copy.size();
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    copy[i] = (c == '.' || c == '-') ? '/' : c;
  }
  const std::string_view scanned(copy.data(), length);
  code = NormalizeDateFormat(code);

  long long month = 0;
  long long day = 0;
  long long year = 0;
  if (code == '9') {
    const DateRecord from_serial =
        SerialToDate(static_cast<std::uint16_t>(ReadLeadingInteger(scanned) & 0xFFFF));
    year = from_serial.year;
    month = from_serial.month;
    day = from_serial.day;
  } else {
    const bool slashes = code == '0' || code == '2' || code == '4';
    const std::size_t width = slashes ? 0 : 2;
    long long* order[3];
    if (code == '0' || code == '1') {
      order[0] = &month, order[1] = &day, order[2] = &year;
    } else if (code == '2' || code == '3') {
      order[0] = &year, order[1] = &month, order[2] = &day;
    } else {
      order[0] = &day, order[1] = &month, order[2] = &year;
    }
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && slashes) {
        if (pos >= scanned.size() || scanned[pos] != '/') break;
        ++pos;
      }
      if (!ScanNumber(scanned, pos, width, *order[i])) break;
    }
  }
  date.year = static_cast<std::int16_t>(static_cast<std::uint16_t>(year & 0xFFFF));
  date.month = static_cast<std::uint8_t>(month & 0xFF);
  date.day = static_cast<std::uint8_t>(day & 0xFF);
}

void AppendFormattedDate(const DateRecord& date, char code, std::string& out) {
  code = NormalizeDateFormat(code);
  if (code == '9') {
    char buffer[8];
    const int n =
        std::snprintf(buffer, sizeof buffer, "%u",
                      static_cast<unsigned>(DateToSerial(date.year, date.month, date.day)));
    out.append(buffer, static_cast<std::size_t>(n));
    return;
  }
  int first = date.month, second = date.day, third = date.year;
  if (code == '2' || code == '3') {
    first = date.year, second = date.month, third = date.day;
  } else if (code == '4' || code == '5') {
    first = date.day, second = date.month, third = date.year;
  }
  const bool slashes = code == '0' || code == '2' || code == '4';
  AppendPadded(first, out);
  if (slashes) out.push_back('/');
  AppendPadded(second, out);
  if (slashes) out.push_back('/');
  AppendPadded(third, out);
}

std::string FormatDate(const DateRecord& date, char code) {
  std::string text;
  AppendFormattedDate(date, code, text);
  return text;
}

std::string_view DateFormatName(char code) {
  switch (NormalizeDateFormat(code)) {
    case '1':
      return "mmddyy";
    case '2':
      return "yy/mm/dd";
    case '3':
      return "yymmdd";
    case '4':
      return "dd/mm/yy";
    case '5':
      return "ddmmyy";
    case '9':
      return "Serialized";
    default:
      return "mm/dd/yy";
  }
}

Status AppendDateIn(const DateRecord& date, std::string_view text, char from, char to,
                    std::string& out) {
  from = NormalizeDateFormat(from);
  to = NormalizeDateFormat(to);
  if (!IsValidDate(date)) {
    AppendFormattedDate(date, to, out);
    return Status::Ok();
  }
  if (HasSeparators(to) && from != '9') {
    // The year stays as it was written, two digits or in full.
    AppendFormattedDate(date, to, out);
    return Status::Ok();
  }
  const int year = from == '9' ? kFirstSerialYear + date.year : FullYear(date.year);
  return AppendDayIn(year, date.month, date.day, text, to, out);
}

Status AppendDayIn(int year, int month, int day, std::string_view text, char to, std::string& out) {
  to = NormalizeDateFormat(to);
  // Built only for a refusal: a million records pass through here at a time.
  auto refused = [&](std::string_view why) {
    // Where the day could go instead: the layouts with separators write any
    // year a price file holds in full.
    const bool in_full = year >= kFirstFullYear && year <= kLastFullYear;
    return Status::Failure(
        "The date '" + VisibleText(text) + "' (" + DayText(year, month, day) +
        ") cannot be written in the " + std::string(DateFormatName(to)) + " date format, " +
        std::string(why) +
        (in_full
             ? " The mm/dd/yy, yy/mm/dd and dd/mm/yy date formats hold it with its year in full."
             : ""));
  };
  DateRecord written{static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month),
                     static_cast<std::uint8_t>(day)};
  if (to == '9') {
    // A day number counts real days: 30 February would come out as a day
    // of March, another date than the text says.
    if (!IsCalendarDay(year, month, day)) {
      return Status::Failure("The date '" + VisibleText(text) + "' (" + DayText(year, month, day) +
                             ") cannot be written in the Serialized date format, which counts "
                             "days: the month has no such day.");
    }
    // January and February of 1900 fall before the first serial day.
    if (year < kFirstSerialYear || year > kLastSerialYear ||
        (year == kFirstSerialYear && month <= 2)) {
      return refused("which holds only 1 March 1900 to 31 December 1999.");
    }
    // DateToSerial takes the year modulo 100.
  } else if (year >= kFirstTwoDigitYear && year <= kLastTwoDigitYear) {
    written.year = static_cast<std::int16_t>(year % 100);
  } else if (!HasSeparators(to)) {
    return refused("whose two-digit years stand for 1969 to 2068 only.");
  } else if (year < 100) {
    // Written in full it would still be two digits, and read back as
    // another century.
    return refused("where a year before 100 would read as a two-digit year.");
  }
  // Otherwise two digits would name another century; the year in full
  // reads back.
  AppendFormattedDate(written, to, out);
  return Status::Ok();
}

Status CheckTypedDate(std::string_view text, char code) {
  code = NormalizeDateFormat(code);
  const std::string_view scanned = text.substr(0, kLongestDateText);
  if (code == '9') {
    const long long day = ReadLeadingInteger(scanned);
    if (day >= kFirstSerialDay && day <= kLastSerialDay) return Status::Ok();
    return Status::Failure("The date '" + std::string(text) +
                           "' does not fit the Serialized date format, which holds the day "
                           "numbers 61 (1 March 1900) to 36525 (31 December 1999) only.");
  }
  if (HasSeparators(code)) return Status::Ok();
  std::size_t pos = 0;
  long long number = 0;
  for (int i = 0; i < 3; ++i) {
    if (!ScanNumber(scanned, pos, 2, number)) return Status::Ok();  // no date: verification's
  }
  if (pos < scanned.size() && IsDigit(scanned[pos])) {
    return Status::Failure("The date '" + std::string(text) + "' does not fit the " +
                           std::string(DateFormatName(code)) +
                           " date format, which has two digits each for month, day and year.");
  }
  return Status::Ok();
}

std::uint16_t DateToSerial(int year, int month, int day) {
  // Years count from March so that the leap day ends a year; C++ division and
  // remainder truncate toward zero exactly as the format's arithmetic asks.
  std::int32_t m = 0;
  std::int32_t y = 0;
  if (month > 2) {
    m = month - 3;
    y = year;
  } else {
    m = month + 9;
    y = year - 1;
  }
  const std::int32_t a = (153 * m + 2) / 5;
  const std::int32_t b = ((y % 100) * 1461) / 4;
  return static_cast<std::uint16_t>(day + a + b + 60);
}

DateRecord SerialToDate(std::uint16_t serial) {
  // Serials below 60 wrap around to the far end of the 16-bit range, as the
  // arithmetic has it; they name no date of the range anyway.
  const std::int32_t t = 4 * static_cast<std::int32_t>(static_cast<std::uint16_t>(serial - 60));
  std::int32_t y = (t - 1) / 1461;
  const std::int32_t d = (t - 1461 * y + 3) / 4;
  const std::int32_t m = (5 * d - 3) / 153;
  const std::int32_t day = (5 * d - 153 * m + 2) / 5;
  std::int32_t month = 0;
  if (m < 10) {
    month = m + 3;
  } else {
    month = m - 9;
    y = y + 1;
  }
  DateRecord date;
  date.year = static_cast<std::int16_t>(y);
  date.month = static_cast<std::uint8_t>(month);
  date.day = static_cast<std::uint8_t>(day);
  return date;
}

SplitDateParts SplitDate(const DateRecord& date) { return {date.month, date.day, date.year}; }

bool IsValidDate(const DateRecord& date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31;
}

char DateFormatChar(int numeric_format) {
  if ((numeric_format >= 0 && numeric_format <= 5) || numeric_format == 9) {
    return static_cast<char>('0' + numeric_format);
  }
  return '0';
}

std::string MakeTimeStamp(std::time_t now) {
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return std::string();
  char buffer[16];
  const std::size_t n = std::strftime(buffer, sizeof buffer, "%y%m%d%H%M", &local);
  return std::string(buffer, n);
}

std::string MakeTimeStamp() { return MakeTimeStamp(std::time(nullptr)); }

}  // namespace pellanor
