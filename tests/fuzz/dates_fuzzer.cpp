// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Dates: every field of the input (split at commas, tabs and line feeds, so
// that price files serve as seeds) read under each date format, written
// back, checked and ordered, and the leading YYMMDD readers of the sort list.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "fuzz_support.h"

namespace pellanor {
namespace {

constexpr std::string_view kCodes = "0123459x";

// The year a date names under `code`: serial dates count from 1900, two
// digits go by the century rule.
int DayYear(const DateRecord& date, char code) {
  return NormalizeDateFormat(code) == '9' ? 1900 + date.year : FullYear(date.year);
}

bool InCalendar(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month != 2 || day <= 28 || leap;
}

// A record's date moved from format `from` to `to` names the same day, or
// is refused.
void CheckMove(std::string_view field, char from, char to) {
  DateRecord date;
  ParseDate(field, from, date);
  std::string out = "x";
  if (!fuzz::Succeeded(AppendDateIn(date, field, from, to, out))) {
    PELLANOR_FUZZ_CHECK(out == "x", "a refused date appends nothing");
    return;
  }
  if (!IsValidDate(date)) {
    PELLANOR_FUZZ_CHECK(out == "x" + FormatDate(date, to), "no date is written as it reads");
    return;
  }
  const int year = DayYear(date, from);
  // A year that wrapped past 16 bits, or a day that no calendar has (which
  // the serial count moves into the next month), names no day to keep.
  if (date.year < 0 || !InCalendar(year, date.month, date.day)) return;
  DateRecord moved;
  ParseDate(std::string_view(out).substr(1), to, moved);
  PELLANOR_FUZZ_CHECK(
      DayYear(moved, to) == year && moved.month == date.month && moved.day == date.day,
      "a moved date names the same day");
}

void CheckField(std::string_view field, bool moves) {
  for (const char code : kCodes) {
    DateRecord date{};
    ParseDate(field, code, date);
    (void)IsValidDate(date);
    (void)SplitDate(date);
    (void)DateOrderKey(date);
    const std::string written = FormatDate(date, code);
    PELLANOR_FUZZ_CHECK(!written.empty(), "a date is never written as nothing");
    const char normal = NormalizeDateFormat(code);
    if ((normal == '0' || normal == '2' || normal == '4') && date.year >= 0) {
      // With separators every number is written in full, so a date reads
      // back exactly (a '-' reads as a separator, so a year that wrapped
      // below 0 cannot).
      DateRecord again{};
      ParseDate(written, code, again);
      PELLANOR_FUZZ_CHECK(again == date, "a date written with separators reads back");
    }
    std::string appended = "x";
    AppendFormattedDate(date, code, appended);
    PELLANOR_FUZZ_CHECK(appended == "x" + written, "appending writes what FormatDate writes");
  }

  for (const char from : kCodes) {
    for (const char to : kCodes) {
      if (moves) CheckMove(field, from, to);
    }
  }
  (void)CheckTypedDate(field, field.empty() ? '0' : field.back());

  const std::optional<DateRecord> yymmdd = ReadLeadingYymmdd(field);
  const std::optional<std::int32_t> key = LeadingYymmddOrderKey(field);
  PELLANOR_FUZZ_CHECK(yymmdd.has_value() == key.has_value(), "both YYMMDD readers agree");
  std::size_t digits = 0;
  while (digits < field.size() && field[digits] >= '0' && field[digits] <= '9') ++digits;
  if (digits == 6) {
    PELLANOR_FUZZ_CHECK(*key == DateOrderKey(*yymmdd),
                        "a two-digit year is ordered by its century");
  }
}

}  // namespace
}  // namespace pellanor

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckField(text.substr(0, 64), true);
  std::size_t fields = 0;
  while (!text.empty() && fields++ < 256) {
    const std::size_t end = text.find_first_of(",\t\n");
    // Moving a date between formats costs the most: the first fields only.
    CheckField(text.substr(0, end), fields <= 4);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  if (size >= sizeof(std::time_t)) {
    std::time_t now;
    std::memcpy(&now, data, sizeof now);
    // Session copies are named after the clock, which reads 1970 to 9999.
    now = static_cast<std::time_t>(static_cast<std::uint64_t>(now) % 253402300800ULL);
    const std::string stamp = MakeTimeStamp(now);
    PELLANOR_FUZZ_CHECK(stamp.empty() || stamp.size() == 10, "a time stamp has ten characters");
  }
  return 0;
}
