// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Converting a foreign text report (a plain-text table of quotes under a
// heading line that names its columns) into price records: the heading's
// words give the data sequence, and every data line below it one record
// whose fields are separated by tabs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/pricedata/record_lines.h"
#include "core/util/status.h"
#include "core/util/text.h"

namespace pellanor {

struct ConvertedReport {
  bool heading_seen = false;  // without a heading nothing is converted
  std::string sequence;       // built from the heading, e.g. "WVHLC"
  RecordLines records;        // fields separated by tabs
};

// The longest record a converted line may make: with its CR LF it must fit
// the 255 bytes a price file line is read in, or it would read back as two
// records.
inline constexpr std::size_t kLongestConvertedRecord = kMeaningfulLinePiece - 2;

// Reads the whole text of a report. Lines end at a line feed; trailing
// white space (a carriage return too) is removed and words are compared in
// upper case. A data line that makes a record longer than
// kLongestConvertedRecord is refused, naming its line, and nothing is
// converted.
Result<ConvertedReport> ConvertReport(std::string_view text);

// The data sequence a heading line gives (already upper case), with the
// date letter `frequency` (D, W or M).
std::string SequenceFromHeading(std::string_view heading, char frequency);

// Splits a data line into fields: columns are separated by a tab or by at
// least two blanks, and one single blank may stand inside a field (as in
// the mixed fraction "12 3/8").
std::vector<std::string_view> TokenizeReportLine(std::string_view line);

// A report field as a price field: commas removed, then cut at the first
// character that is not a digit, '.', '/', ':' or a blank ("45.5*" gives
// "45.5", "$45" gives nothing).
std::string CleanReportField(std::string_view field);

}  // namespace pellanor
