// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/net/url_template.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

namespace pellanor {
namespace {

// The mask is the same eight characters whatever the secret's length, so a shown URL does not
// reveal how long a key is.
constexpr std::string_view kMask = "********";
// Indexed by month number minus one for %b; FormatDate checks the date with ok() first, so the
// month is 1 to 12 and the index stays inside the array.
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// These are the characters PercentEncode passes through unchanged. Taking the byte as unsigned
// char keeps std::isalnum defined for bytes whose char value is negative.
bool IsUnreserved(unsigned char c) {
  return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

// Left-pads the decimal text with zeros to at least `width`; a longer number is kept whole.
// Example: Digits(7, 4) gives "0007", and Digits(123, 2) gives "123".
std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  if (text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  }
  return text;
}

// Every template error reads "The URL template <what>.", so callers pass a phrase that starts with
// a verb.
Status TemplateError(std::string what) {
  return Status::Failure("The URL template " + std::move(what) + ".");
}

// Writes `date` by the token's layout, one % letter at a time, copying other characters as they
// are. The year is held to 0 through 9999, so %Y always yields exactly four digits. Example: the
// layout "%Y%m%d" with year 7, month 3 and day 5 gives "00070305".
Result<std::string> FormatDate(std::string_view token, std::string_view format,
                               const std::optional<std::chrono::year_month_day>& date) {
  if (!date.has_value()) {
    return TemplateError("uses {" + std::string(token) + "} but this request has no such date");
  }
  if (!date->ok() || static_cast<int>(date->year()) < 0 || static_cast<int>(date->year()) > 9999) {
    return TemplateError("uses {" + std::string(token) + "} with a date it cannot write");
  }
  const int year = static_cast<int>(date->year());
  const int month = static_cast<int>(static_cast<unsigned>(date->month()));
  const int day = static_cast<int>(static_cast<unsigned>(date->day()));
  std::string text;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      text += format[i];
      continue;
    }
    // A % as the layout's last character has no letter after it, so the layout is refused.
    if (++i == format.size()) {
      return TemplateError("ends the layout of {" + std::string(token) + "} with a lone %");
    }
    switch (format[i]) {
      case 'Y':
        text += Digits(year, 4);
        break;
      case 'y':
        text += Digits(year % 100, 2);
        break;
      case 'm':
        text += Digits(month, 2);
        break;
      case 'd':
        text += Digits(day, 2);
        break;
      case 'b':
        text += kMonths[static_cast<std::size_t>(month - 1)];
        break;
      case '%':
        text += '%';
        break;
      default:
        return TemplateError("has %" + std::string(1, format[i]) + " in the layout of {" +
                             std::string(token) + "}; the layout takes %Y %y %m %d %b and %%");
    }
  }
  return text;
}

// Splits the token at its first colon. A layout is taken only for from and to, and symbol and key
// must come bare. A token like {symbol:x}, or any other name, falls through to the unknown-token
// error.
Result<std::string> TokenValue(std::string_view token, const UrlTemplateValues& values) {
  const std::size_t colon = token.find(':');
  const std::string_view name = token.substr(0, colon);
  if (colon != std::string_view::npos) {
    const std::string_view format = token.substr(colon + 1);
    if (name == "from") return FormatDate(token, format, values.from);
    if (name == "to") return FormatDate(token, format, values.to);
  } else if (name == "symbol" || name == "key") {
    const std::string& value = name == "symbol" ? values.symbol : values.key;
    // An empty symbol or key is refused, so no URL is built with an empty field where a value
    // belongs.
    if (value.empty()) {
      return TemplateError("uses {" + std::string(name) + "} but no " + std::string(name) +
                           " is given");
    }
    return value;
  } else if (name == "from" || name == "to") {
    return TemplateError("has {" + std::string(name) + "} without a date layout; write {" +
                         std::string(name) + ":%Y-%m-%d} or the provider's layout");
  }
  return TemplateError("has an unknown token {" + std::string(token) +
                       "}; it takes {symbol}, {from:...}, {to:...} and {key}");
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// How many characters of `url` from `at` spell `secret`, each byte of it
// written as itself, as %XX (either case of hex digits) or, for a space, as
// '+'; 0 when they do not. Matching byte by byte, instead of against a few
// encoded forms, also catches a key encoded only in part or by another tool.
std::size_t SpelledLength(std::string_view url, std::size_t at, std::string_view secret) {
  std::size_t i = at;
  for (const char wanted : secret) {
    if (i >= url.size()) return 0;
    // The %XX form is tried first, so "%41" matches a wanted 'A' as one byte of the secret.
    // Failing that, the character must be the byte itself, or '+' standing for a space.
    if (url[i] == '%' && i + 2 < url.size() && HexValue(url[i + 1]) >= 0 &&
        HexValue(url[i + 2]) >= 0 &&
        static_cast<char>(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2])) == wanted) {
      i += 3;
    } else if (url[i] == wanted || (url[i] == '+' && wanted == ' ')) {
      ++i;
    } else {
      return 0;
    }
  }
  // This is the count of URL characters used, which can exceed the secret's length: a secret "a b"
  // found as "a%20b" spans five characters.
  return i - at;
}

}  // namespace

// The output grows by three characters for each reserved byte, and the reserve covers only the
// case where there are none. Example: "A/B" gives "A%2FB", and a space gives "%20".
std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

Result<std::string> ExpandUrlTemplate(std::string_view url_template,
                                      const UrlTemplateValues& values) {
  std::string url;
  std::size_t at = 0;
  while (at < url_template.size()) {
    // Both braces are searched for together, so a '}' met before any '{' is caught as a stray
    // close. When no brace remains, npos makes substr take the rest of the template.
    const std::size_t open = url_template.find_first_of("{}", at);
    url.append(url_template.substr(at, open - at));
    if (open == std::string_view::npos) break;
    if (url_template[open] == '}') {
      return TemplateError("has a '}' at character " + std::to_string(open + 1) +
                           " that closes no token");
    }
    const std::size_t close = url_template.find_first_of("{}", open + 1);
    // A second '{' before any '}' also counts as unclosed, because tokens do not nest. Positions
    // in the messages are 1-based.
    if (close == std::string_view::npos || url_template[close] == '{') {
      return TemplateError("has a '{' at character " + std::to_string(open + 1) +
                           " that is not closed");
    }
    Result<std::string> value = TokenValue(url_template.substr(open + 1, close - open - 1), values);
    if (!value.ok()) return value.status();
    // Only the token's value is encoded; the template's own text is copied as written. Example:
    // "q/{symbol}.csv" with symbol "A/B" gives "q/A%2FB.csv".
    url += PercentEncode(*value);
    at = close + 1;
  }
  return url;
}

// Scans the URL once, trying every secret at each position; empty secrets are skipped so they
// cannot match everywhere. Text that spells a secret is replaced by the mask, and the scan resumes
// just after it.
std::string UrlForDisplay(std::string_view url, const std::vector<std::string>& secrets) {
  std::string shown;
  std::size_t at = 0;
  while (at < url.size()) {
    // The longest secret spelled here, so that one holding another is hidden whole.
    std::size_t longest = 0;
    for (const std::string& secret : secrets) {
      if (!secret.empty()) longest = std::max(longest, SpelledLength(url, at, secret));
    }
    if (longest > 0) {
      shown += kMask;
      at += longest;
    } else {
      shown += url[at++];
    }
  }
  return shown;
}

}  // namespace pellanor
