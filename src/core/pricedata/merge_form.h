// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The common form in which merges carry records through the sort list. It
// names every field a price file can hold, so a record comes out of a merge
// with all the fields it went in with (a source without open or open
// interest gives "0" for them), and it starts with the YYMMDD date, so the
// sort list gives the records in date order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/status.h"

namespace pellanor {

inline constexpr std::string_view kCommonMergeSequence = "D3VOHLCI";

// Re-expresses `line`, a record under `sequence` (commas or tabs between the
// fields), in the common form, joined by commas, into `out`. The common
// form holds every date: a year that two digits would put in another
// century (a serial date before 1969) is written in full.
void ToCommonForm(std::string_view line, std::string_view sequence, std::string& out);

// ToCommonForm for a merge whose records will be written in date format
// `target`: a date `target` cannot hold is refused here, naming the
// record's own date text, while the caller still knows which record it is
// (FromCommonForm would refuse it later, when it no longer does).
Status ToCommonFormFor(char target, std::string_view line, std::string_view sequence,
                       std::string& out);

// Re-expresses a common-form line under `sequence`, joined by `separator`,
// into `out`. A date written with a full year ("19950301") is read back
// whole rather than as year 19, month 95. A date `sequence`'s format cannot
// hold is refused, and `out` is then unspecified.
Status FromCommonForm(std::string_view common_line, std::string_view sequence, char separator,
                      std::string& out);

// The date of a record as the merges order it: the ordering key of its
// common-form date (date_order.h) and its text as the record writes it.
struct RecordDate {
  std::int32_t order_key = 0;
  std::string text;
};

// The date of `line`, a record under `sequence`; nothing when the record has
// no date field or its date reads as no date (month or day out of range).
std::optional<RecordDate> ReadRecordDate(std::string_view line, std::string_view sequence);

}  // namespace pellanor
