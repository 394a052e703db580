// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/prices.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/util/text.h"

namespace pellanor {
namespace {

// A decimal integer read the way the standard conversion reads it (white
// space, a sign, digits to the first non-digit) and kept as a 16-bit signed
// value: larger numbers wrap, as a 16-bit integer would hold them.
std::int16_t ReadShort(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::uint16_t value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(text[pos] - '0'));
    ++pos;
  }
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

// "%lf": white space, then the longest decimal number (sign, digits, point,
// exponent). Nothing readable gives 0; so does a number too large for a
// double, which no price can be.
double ReadDecimal(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Only digits and a point may start the number: from_chars would also take
  // "inf" and "nan", which the format knows nothing of.
  if (pos >= text.size() || !((text[pos] >= '0' && text[pos] <= '9') || text[pos] == '.')) {
    return 0.0;
  }
  double value = 0.0;
  const auto result = std::from_chars(text.data() + pos, text.data() + text.size(), value,
                                      std::chars_format::general);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
  return negative ? -value : value;
}

}  // namespace

double ParseFraction(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  text.remove_prefix(pos);
  const std::size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    const std::int16_t denominator = ReadShort(text.substr(slash + 1));
    if (denominator == 0) return 0.0;
    return static_cast<double>(ReadShort(text)) / denominator;
  }
  return text.empty() ? 0.0 : ReadDecimal(text);
}

double ParsePrice(std::string_view text) {
  const std::string_view trimmed = TrimmedView(text);
  if (trimmed.find('.') != std::string_view::npos) return ReadDecimal(trimmed);
  const std::size_t colon = trimmed.find(':');
  if (colon != std::string_view::npos) {
    return ReadShort(trimmed.substr(0, colon)) + ReadShort(trimmed.substr(colon + 1)) * 0.03125;
  }
  const std::size_t blank = trimmed.find(' ');
  if (blank != std::string_view::npos) {
    return ReadShort(trimmed.substr(0, blank)) + ParseFraction(trimmed.substr(blank + 1));
  }
  return ParseFraction(trimmed);
}

}  // namespace pellanor
