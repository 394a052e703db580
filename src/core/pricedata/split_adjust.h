// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Split and dividend adjustment: the factor worked out from a split or a
// distribution, the checks of the dates and the factor that the user typed,
// and the adjustment itself, which divides the prices and multiplies the
// volume and open interest of every record in a date range.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/pricedata/dates.h"
#include "core/pricedata/record_lines.h"
#include "core/util/status.h"

namespace pellanor {

enum class AdjustmentType {
  kSplit,         // shares after divided by shares before
  kDistribution,  // close divided by (close less the distribution)
  kFactorEntry,   // typed by the user
};

// What leaving a number field does to the factor field.
struct FactorUpdate {
  enum Kind {
    kUnchanged,  // a number is still 0 (or empty): the factor field stays
    kClear,      // no factor can be made (a distribution equal to the
                 // close): the field is emptied, so no stale factor remains
    kSet,        // `text` is the new factor, six decimals
  };
  Kind kind = kUnchanged;
  std::string text;
};
FactorUpdate ComputeFactor(AdjustmentType type, std::string_view first, std::string_view second);

// A number field as the factor computation reads it: the decimal number at
// its start, 0 when there is none.
double LeadingDecimal(std::string_view text);
// The factor field: a finite decimal number and nothing else, or nothing.
std::optional<double> ReadFactor(std::string_view text);

// A checked request: a range of YYMMDD dates and a factor above 0.
struct Adjustment {
  std::string start_text;  // as typed, trimmed
  std::string end_text;
  DateRecord start;
  DateRecord end;
  double factor = 1.0;
};

// A refused request: the text and the title of its error box.
struct AdjustmentError {
  std::string text;
  std::string title;
  int field = 0;  // 0 start date, 1 end date, 2 factor
};

inline constexpr std::string_view kStartDateError =
    "Start date is invalid and must precede the ending date!";
inline constexpr std::string_view kEndDateError =
    "End date is invalid and must follow the starting date!";
inline constexpr std::string_view kDateEntryErrorTitle = "Date Entry Error";
inline constexpr std::string_view kFactorError = "The adjustment factor must be greater than zero!";
inline constexpr std::string_view kFactorErrorTitle = "Adjustment Factor Error";

// Checks what the user typed: both dates valid YYMMDD dates, the end not
// before the start (by the program's date order, so a range may run from
// 991201 to 000131), and a factor that is a number greater than 0.
std::variant<Adjustment, AdjustmentError> CheckAdjustment(std::string_view start_text,
                                                          std::string_view end_text,
                                                          std::string_view factor_text);

// Adjusts one record (fields separated by tabs or commas, under `sequence`)
// into `out`, joined by tabs, when its date lies in the range: open, high,
// low and close divided by the factor ("%01.3lf"), volume and open interest
// multiplied ("%01.lf"); a field of value 0, or one the record lacks, stays.
// True when adjusted; false, and `out` untouched, for a record outside the
// range. A value that would come out infinite, or whose whole number would
// not fit a field's 11 characters, is refused.
Result<bool> AdjustRecord(std::string_view record, std::string_view sequence,
                          const Adjustment& adjustment, std::string& out);

// Every record adjusted as AdjustRecord does; records outside the range are
// copied exactly. `adjusted` (when given) counts the records in the range. A
// refused value stops it, naming the record: nothing is adjusted then.
Result<RecordLines> AdjustRecords(const RecordLines& records, std::string_view sequence,
                                  const Adjustment& adjustment, std::size_t* adjusted = nullptr);

}  // namespace pellanor
