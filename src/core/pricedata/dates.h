// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Dates as price records carry them: the in-memory date, the seven date
// layouts a data sequence can select, the serial day number, the validity test
// and the time stamp that names session copies. Stored date texts are read and
// written exactly as their layout says; no century is ever added or guessed
// here (ordering across centuries lives in date_order.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "core/util/status.h"

namespace pellanor {

// A date exactly as its text held it: a two-digit year stays two digits, a
// four-digit year stays four.
struct DateRecord {
  std::int16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  friend bool operator==(const DateRecord&, const DateRecord&) = default;
};

// The longest date text ParseDate looks at; the rest of a longer text is
// ignored so that no text can carry a number past what the layouts hold.
inline constexpr std::size_t kLongestDateText = 15;

// The date format code for a character: '0' to '5' and '9' stand for
// themselves, anything else (including '\0') means '0'.
char NormalizeDateFormat(char code);

// Reads `text` under date format `code` into `date`. An empty text leaves
// `date` as it was. '.' and '-' read as '/'; the numeric layouts scan like
// "%d/%d/%d" or "%2d%2d%2d", stopping at the first mismatch with the numbers
// not reached left 0; code '9' reads one serial day number (low 16 bits).
void ParseDate(std::string_view text, char code, DateRecord& date);

// Writes `date` under `code`: two digits at least per number ("%02d"), wider
// years in full, or the serial day number for code '9'.
std::string FormatDate(const DateRecord& date, char code);
// The same, appended to `out` (no allocation when `out` has room).
void AppendFormattedDate(const DateRecord& date, char code, std::string& out);

// The name of a date format as the editor's "Date Format:" buttons show it:
// "mm/dd/yy", "mmddyy", "yy/mm/dd", "yymmdd", "dd/mm/yy", "ddmmyy" or
// "Serialized".
std::string_view DateFormatName(char code);

// Writes `date`, read from the text `text` under date format `from`, under
// date format `to`, for a record moving from one format to another. The day
// stays the day the program reads it as: a serial date counts its years
// from 1900, a two-digit year goes by the century rule of date_order.h, a
// year written in full stands as written. Where `to` cannot hold that day
// the date is refused, naming `text`, and nothing is appended: the
// Serialized format holds 1 March 1900 to 31 December 1999 only, and the
// formats without separators hold two-digit years only (1969 to 2068). The
// formats with separators write a year outside the two-digit range in full.
// A text that reads as no date (month or day out of range) names no day and
// is written as FormatDate writes it.
Status AppendDateIn(const DateRecord& date, std::string_view text, char from, char to,
                    std::string& out);

// Writes the day `year` (in full), `month`, `day` under date format `to` by
// the same rules: a year from 1969 to 2068 in two digits, another one in
// full where the format has separators; refused, naming `text`, where `to`
// cannot hold the day. The day must be a valid date.
Status AppendDayIn(int year, int month, int day, std::string_view text, char to, std::string& out);

// Whether the date `text`, typed for a record under date format `code`, is
// held by that format as typed, since typed texts are stored as they are:
// a layout without separators reads two digits each for month, day and
// year, so a digit after those (a year typed in full) would be dropped on
// reading; a serial date must be a day number from 61 (1 March 1900) to
// 36525 (31 December 1999), since a larger one wraps or names a day past
// the format's range. Any other text that does not read as a date is left
// to verification.
Status CheckTypedDate(std::string_view text, char code);

// The serial day number of a date (the spreadsheet day count for 1 March 1900
// to 31 December 1999, year taken modulo 100), kept as 16 bits.
std::uint16_t DateToSerial(int year, int month, int day);

// The date of a serial day number; the year counts from 1900 and is not
// reduced modulo 100 (36526 gives year 100).
DateRecord SerialToDate(std::uint16_t serial);

struct SplitDateParts {
  int month = 0;
  int day = 0;
  int year = 0;
};
SplitDateParts SplitDate(const DateRecord& date);

// Month 1 to 12 and day 1 to 31; neither the year nor the length of the month
// is checked.
bool IsValidDate(const DateRecord& date);

// The date format code of a numeric date format: 0-5 and 9 map to their
// digit, everything else to '0'.
char DateFormatChar(int numeric_format);

// The ten-character local time stamp YYMMDDhhmm of `now`. Callers pass the
// clock's reading so that tests can fix it.
std::string MakeTimeStamp(std::time_t now);
// The time stamp of the current moment.
std::string MakeTimeStamp();

}  // namespace pellanor
