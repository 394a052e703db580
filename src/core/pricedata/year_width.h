// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// One year width for a whole price file. Two-digit years stand for 1969 to
// 2068 only, so a file that reaches outside those years writes every year in
// full; a file that mixes the two widths would read back fine but is hard
// for anything else to read, so it is never written. Every writer of a whole
// file (import, merge, Apply Changes!, the history merge) passes its records
// through UnifyYearWidths before they are written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/pricedata/record_lines.h"
#include "core/util/status.h"

namespace pellanor {

// What the dates of a file's records say about its year width.
struct FileYears {
  bool outside_two_digit_years = false;  // a day before 1969 or after 2068
  bool two_digit = false;                // a date written with a two-digit year
  bool four_digit = false;               // a date written with its year in full
  // Whether a file with these dates, in a layout with separators, has its
  // years written one way throughout: in full when a day lies outside the
  // two-digit years, otherwise all one width.
  bool Uniform() const { return outside_two_digit_years ? !two_digit : !(two_digit && four_digit); }
  // Whether a date added to a file with these years, in a layout with
  // separators, is written with its year in full: the file reaches outside
  // the two-digit years, or writes every year in full already.
  bool AddsYearsInFull() const { return outside_two_digit_years || (four_digit && !two_digit); }
  void Add(const FileYears& other) {
    outside_two_digit_years = outside_two_digit_years || other.outside_two_digit_years;
    two_digit = two_digit || other.two_digit;
    four_digit = four_digit || other.four_digit;
  }
};

// Notes the date `text` written under date format `code` in `years`. A text
// that reads as no date (month or day out of range) counts for nothing.
void NoteDateYear(std::string_view text, char code, FileYears& years);

// Notes the year of `record`'s date (under `sequence`, fields separated by
// commas or tabs) in `years`.
void NoteRecordYear(std::string_view record, std::string_view sequence, FileYears& years);

// `record` (under `sequence`) with its date's two-digit year written in
// full, naming the same day, for a file that writes its years so. A record
// in a layout without separators, or whose year is in full already, stays
// as it is.
void WriteYearInFull(std::string& record, std::string_view sequence);

// The years of `records` (under `sequence`) but the one at `skip` (none
// when it is past them), as NoteDateYear notes them.
FileYears YearsOfRecords(const RecordLines& records, std::string_view sequence,
                         std::size_t skip = static_cast<std::size_t>(-1));

// Whether a record typed under `sequence` may join a file whose other
// records have `file`'s years and still leave the file one year width.
// Ok when it may as it stands; `widen` is then set when the record's date
// takes the file outside the two-digit years, so that every other year must
// be written in full (UnifyYearWidths does it). Refused, naming the width
// the file writes, when the date's year is written the other way.
Status CheckTypedYearWidth(std::string_view record, std::string_view sequence,
                           const FileYears& file, bool& widen);

// Rewrites the dates of `records` (under `sequence`, fields separated by
// commas or tabs, which each record keeps) so that the file has one year width: in the layouts with
// separators, once any date falls outside 1969-2068 every year is written
// in full; otherwise a file that mixes the widths gets two-digit years
// throughout; a file already of one width is left as it is, byte for byte.
// The day each date stands for never changes. The layouts without
// separators and the Serialized layout have one width already and are
// left alone (their writers refuse a day they cannot hold). Refused, and
// `records` left as they were, when a date would not fit its field.
Status UnifyYearWidths(RecordLines& records, std::string_view sequence);
Status UnifyYearWidths(std::vector<std::string>& records, std::string_view sequence);

}  // namespace pellanor
