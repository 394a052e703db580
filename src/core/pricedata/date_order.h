// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The one rule by which this program puts dates in order. Stored texts keep
// their two-digit years, but a file that runs from 1999 into 2000 must still
// come out of a merge in date order, so wherever dates are ordered or
// compared a two-digit year is read the POSIX "%y" way (69-99 are 1969-1999,
// 00-68 are 2000-2068) and any other year as it stands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/pricedata/dates.h"

namespace pellanor {

// The years a two-digit year stands for (FullYear): a date outside them
// cannot be written in a layout that holds only two-digit years, and is
// refused there, never written as the same digits of another century.
inline constexpr int kFirstTwoDigitYear = 1969;
inline constexpr int kLastTwoDigitYear = 2068;

// The year with its century: 0-68 give 2000-2068, 69-99 give 1969-1999,
// every other year is returned unchanged.
int FullYear(int year);

// The year of `date`, read under date format `code`, with its century: a
// serial date counts its years from 1900, any other goes by FullYear.
int FullYearIn(const DateRecord& date, char code);

// Whether `year` (in full), `month` and `day` name a day of the Gregorian
// calendar (leap years counted).
bool IsCalendarDay(int year, int month, int day);

// The day written the ISO way, YYYY-MM-DD.
std::string IsoDate(int year, int month, int day);

// The days from 1 January 1970 to a calendar day (negative before it).
std::int64_t DayNumber(int year, int month, int day);

// A number that orders dates: a smaller key is an earlier date. Every
// DateRecord gets one, valid or not.
std::int32_t DateOrderKey(const DateRecord& date);

// Negative, zero or positive as `a` is earlier than, the same day as, or later
// than `b`.
int CompareDates(const DateRecord& a, const DateRecord& b);

// The ordering key of the date that starts `text` when it is written the
// YYMMDD way (date format '3'): a run of six to eight digits whose last four
// are month and day and whose others are the year, ending the text or
// followed by a non-digit. Nothing when the text does not start that way.
std::optional<std::int32_t> LeadingYymmddOrderKey(std::string_view text);

// Reads a leading YYMMDD date as LeadingYymmddOrderKey does: six digits give
// a two-digit year, seven or eight a year written in full, so that a date
// that FormatDate wrote under '3' with a wide year reads back whole.
std::optional<DateRecord> ReadLeadingYymmdd(std::string_view text);

}  // namespace pellanor
