// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/date_order.h"

#include <charconv>

namespace pellanor {

int FullYear(int year) {
  if (year >= 0 && year <= 68) return 2000 + year;
  if (year >= 69 && year <= 99) return 1900 + year;
  return year;
}

bool IsCalendarDay(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && !leap) return day <= 28;
  return day <= kDays[month - 1];
}

std::string IsoDate(int year, int month, int day) {
  std::string out;
  auto put = [&out](int value, int width) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    for (auto n = result.ptr - digits; n < width; ++n) out += '0';
    out.append(digits, result.ptr);
  };
  put(year, 4);
  out += '-';
  put(month, 2);
  out += '-';
  put(day, 2);
  return out;
}

std::int64_t DayNumber(int year, int month, int day) {
  // Counted in 400-year eras of 146097 days, each year starting in March so
  // that the leap day falls last.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t of_era = y - era * 400;
  const std::int64_t of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
  return era * 146097 + of_cycle - 719468;
}

int FullYearIn(const DateRecord& date, char code) {
  return NormalizeDateFormat(code) == '9' ? 1900 + date.year : FullYear(date.year);
}

std::int32_t DateOrderKey(const DateRecord& date) {
  // Year in the high half, month and day below it: month and day are bytes,
  // so even an invalid date keeps a key that never collides with another.
  return static_cast<std::int32_t>(FullYear(date.year)) * 65536 + date.month * 256 + date.day;
}

int CompareDates(const DateRecord& a, const DateRecord& b) {
  const std::int32_t ka = DateOrderKey(a);
  const std::int32_t kb = DateOrderKey(b);
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

std::optional<DateRecord> ReadLeadingYymmdd(std::string_view text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits < 6 || digits > 8) return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const std::size_t year_digits = digits - 4;
  DateRecord date;
  date.year = static_cast<std::int16_t>(number(0, year_digits));
  date.month = static_cast<std::uint8_t>(number(year_digits, 2));
  date.day = static_cast<std::uint8_t>(number(year_digits + 2, 2));
  return date;
}

std::optional<std::int32_t> LeadingYymmddOrderKey(std::string_view text) {
  // The common case, six digits and a comma, without building a record: the
  // sort list computes this for every line it is given.
  if (text.size() >= 6) {
    const char* p = text.data();
    bool six = true;
    for (int i = 0; i < 6; ++i) six = six && p[i] >= '0' && p[i] <= '9';
    if (six && (text.size() == 6 || p[6] < '0' || p[6] > '9')) {
      const int yy = (p[0] - '0') * 10 + (p[1] - '0');
      const int mm = (p[2] - '0') * 10 + (p[3] - '0');
      const int dd = (p[4] - '0') * 10 + (p[5] - '0');
      return FullYear(yy) * 65536 + mm * 256 + dd;
    }
  }
  const std::optional<DateRecord> date = ReadLeadingYymmdd(text);
  if (!date) return std::nullopt;
  // Written in full, so no century is read into it.
  return static_cast<std::int32_t>(date->year) * 65536 + date->month * 256 + date->day;
}

}  // namespace pellanor
