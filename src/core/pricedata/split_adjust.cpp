// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/split_adjust.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/date_order.h"
#include "core/pricedata/prices.h"
#include "core/pricedata/record_check.h"
#include "core/pricedata/record_codec.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The longest text a number field or the factor field is read to.
constexpr std::size_t kNumberFieldLongest = 31;
// Dates are read to this many characters, as the date fields keep them.
constexpr std::size_t kDateTextLongest = 11;

// A decimal number at the start of `text` (after a sign); the position past
// it, or nothing when no digit starts it.
std::optional<double> ReadDecimalAt(std::string_view text, std::size_t& used) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos >= text.size() || !(IsDigit(text[pos]) || text[pos] == '.')) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(text.data() + pos, text.data() + text.size(), value,
                                      std::chars_format::general);
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  used = static_cast<std::size_t>(result.ptr - text.data());
  return negative ? -value : value;
}

// "%01.<decimals>lf" without the formatted-print machinery: the same
// correctly rounded digits, several times faster over a million records.
// The buffer takes every finite double with its decimals.
std::string_view Fixed(double value, int decimals, char (&buffer)[400]) {
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// The shortest text that reads back as exactly `value` ("2", "1e+57").
std::string Shortest(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// A number for a message: a whole number of up to fifteen digits as it
// stands, any other exactly (a factor) or to six digits (a result).
std::string MessageNumber(double value, bool exact) {
  char buffer[32];
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    return std::string(buffer, static_cast<std::size_t>(result.ptr - buffer));
  }
  if (exact) return Shortest(value);
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// The factor field's text: six decimals ("%1.6lf"). A factor so large that
// its six decimals would not fit the characters the field is read back
// from is written the shortest exact way instead, so that Adjust Data!
// reads the factor that was worked out.
std::string FactorText(double factor) {
  char buffer[400];
  const std::string_view fixed = Fixed(factor, 6, buffer);
  if (fixed.size() <= kNumberFieldLongest) return std::string(fixed);
  return Shortest(factor);
}

// A field's value for adjusting. Plain decimal numbers are read in full:
// the price reader keeps whole parts in 16 bits, which would wrap a volume
// of 100000 into a negative number and write that back multiplied. Other
// notations (fractions, thirty-seconds) go through the price reader.
// Nothing when the text is written as a plain number that is no finite
// double ("1e999"): such a value cannot be adjusted, and reading it the
// price reader's way would adjust another number.
std::optional<double> AdjustableValue(std::string_view text) {
  const std::string_view trimmed = TrimmedView(text);
  std::size_t used = 0;
  const std::optional<double> plain = ReadDecimalAt(trimmed, used);
  if (plain && used == trimmed.size()) return *plain;
  const std::size_t digits = trimmed.find_first_not_of("+-");
  if (digits != std::string_view::npos && digits <= 1) {
    double value = 0;
    const char* const end = trimmed.data() + trimmed.size();
    const auto result =
        std::from_chars(trimmed.data() + digits, end, value, std::chars_format::general);
    if (result.ptr == end && (result.ec == std::errc::result_out_of_range ||
                              (result.ec == std::errc() && !std::isfinite(value)))) {
      return std::nullopt;
    }
  }
  return ParsePrice(text);
}

// Whether the record's date, read under date format `code`, lies in the
// range. A day number counts its years from 1900, so its year goes into
// the ordering key in full: read by the two-digit century rule, 1906 would
// be taken for 2006.
bool InRange(const DateRecord& date, char code, const Adjustment& adjustment) {
  DateRecord day = date;
  day.year = static_cast<std::int16_t>(FullYearIn(date, code));
  const std::int32_t key = DateOrderKey(day);
  return key >= DateOrderKey(adjustment.start) && key <= DateOrderKey(adjustment.end);
}

bool ValidYymmdd(std::string_view text, DateRecord& date) {
  if (text.empty()) return false;
  ParseDate(text.substr(0, kDateTextLongest), '3', date);
  return IsValidDate(date);
}

}  // namespace

double LeadingDecimal(std::string_view text) {
  std::size_t used = 0;
  return ReadDecimalAt(TrimmedView(text.substr(0, kNumberFieldLongest)), used).value_or(0.0);
}

std::optional<double> ReadFactor(std::string_view text) {
  const std::string_view trimmed = TrimmedView(text.substr(0, kNumberFieldLongest));
  std::size_t used = 0;
  const std::optional<double> value = ReadDecimalAt(trimmed, used);
  if (!value || used != trimmed.size()) return std::nullopt;
  return value;
}

FactorUpdate ComputeFactor(AdjustmentType type, std::string_view first, std::string_view second) {
  const double a = LeadingDecimal(first);
  const double b = LeadingDecimal(second);
  if (type == AdjustmentType::kFactorEntry || a == 0 || b == 0) return {};
  const double factor = type == AdjustmentType::kSplit ? b / a : a / (a - b);
  if (!std::isfinite(factor)) return FactorUpdate{FactorUpdate::kClear, {}};
  return FactorUpdate{FactorUpdate::kSet, FactorText(factor)};
}

std::variant<Adjustment, AdjustmentError> CheckAdjustment(std::string_view start_text,
                                                          std::string_view end_text,
                                                          std::string_view factor_text) {
  Adjustment adjustment;
  adjustment.start_text.assign(TrimmedView(start_text.substr(0, kDateTextLongest)));
  adjustment.end_text.assign(TrimmedView(end_text.substr(0, kDateTextLongest)));
  if (!ValidYymmdd(adjustment.start_text, adjustment.start)) {
    return AdjustmentError{std::string(kStartDateError), std::string(kDateEntryErrorTitle), 0};
  }
  if (!ValidYymmdd(adjustment.end_text, adjustment.end) ||
      CompareDates(adjustment.end, adjustment.start) < 0) {
    return AdjustmentError{std::string(kEndDateError), std::string(kDateEntryErrorTitle), 1};
  }
  const std::optional<double> factor = ReadFactor(factor_text);
  if (!factor || !(*factor > 0)) {
    return AdjustmentError{std::string(kFactorError), std::string(kFactorErrorTitle), 2};
  }
  adjustment.factor = *factor;
  return adjustment;
}

Result<bool> AdjustRecord(std::string_view record, std::string_view sequence,
                          const Adjustment& adjustment, std::string& out) {
  SequenceLayout layout;
  ParseRecord(layout, record, sequence);
  std::string date_text;
  if (!GetFieldText(layout, kDateField, date_text)) return false;
  // A record the codec had to cut would be written back cut.
  if (layout.cut) return RecordCutStatus(record, sequence);
  char buffer[400];
  const char date_code = DateFormatChar(layout.date_format);
  DateRecord date;
  ParseDate(date_text, date_code, date);
  if (!InRange(date, date_code, adjustment)) return false;

  for (std::size_t k = 0; k < kMaxFields && layout.field_codes[k] != kNoField; ++k) {
    const std::int16_t code = layout.field_codes[k];
    const bool multiplied = code == kVolumeField || code == kOpenInterestField;
    const bool divided =
        code == kOpenField || code == kHighField || code == kLowField || code == kCloseField;
    if (!multiplied && !divided) continue;
    const std::string_view old_text = layout.field_texts[k].view();
    const std::optional<double> value = AdjustableValue(old_text);
    if (!value) {
      return Status::Failure("The " + std::string(FieldCaption(code)) + " '" +
                             VisibleText(old_text) +
                             "' is not a finite number, so it cannot be adjusted.");
    }
    if (*value == 0) continue;
    const double adjusted = multiplied ? *value * adjustment.factor : *value / adjustment.factor;
    // Volumes are whole, prices have three decimals; a result that does not
    // fit the field at that precision is refused, since cutting even a
    // decimal off would write a number the adjustment did not make.
    std::string_view text;
    if (std::isfinite(adjusted)) text = Fixed(adjusted, multiplied ? 0 : 3, buffer);
    // Zeros at the end of the decimals say nothing; a result that needs
    // the room goes without them.
    if (text.size() > kLongestFieldText && text.find('.') != std::string_view::npos) {
      while (text.back() == '0') text.remove_suffix(1);
      if (text.back() == '.') text.remove_suffix(1);
    }
    if (text.empty() || text.size() > kLongestFieldText) {
      const std::string what = "Adjusting by the factor " +
                               MessageNumber(adjustment.factor, /*exact=*/true) +
                               " would turn the " + std::string(FieldCaption(code)) + " " +
                               VisibleText(old_text) + " into ";
      return Status::Failure(
          text.empty() ? what + "a number too large to write."
                       : what + MessageNumber(adjusted, /*exact=*/false) + ", longer than the " +
                             std::to_string(kLongestFieldText) + " characters a field holds.");
    }
    layout.field_texts[k].Assign(text);
  }
  JoinRecord(layout, out, '\t');
  return true;
}

Result<RecordLines> AdjustRecords(const RecordLines& records, std::string_view sequence,
                                  const Adjustment& adjustment, std::size_t* adjusted) {
  RecordLines result;
  result.Reserve(records.size());
  std::string line;
  std::size_t count = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    Result<bool> in_range = AdjustRecord(records[i], sequence, adjustment, line);
    if (!in_range.ok()) return ForRecord(in_range.status(), i);
    if (*in_range) {
      result.Add(line);
      ++count;
    } else {
      result.Add(records[i]);
    }
  }
  if (adjusted != nullptr) *adjusted = count;
  return result;
}

}  // namespace pellanor
