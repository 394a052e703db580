#include "core/net/url_template.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

namespace pellanor {
namespace {

constexpr std::string_view kMask = "********";
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsUnreserved(unsigned char c) {
  return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  if (text.size() < static_cast<std::size_t>(width)) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  }
  return text;
}

Status TemplateError(std::string what) {
  return Status::Failure("The URL template " + std::move(what) + ".");
}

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

Result<std::string> TokenValue(std::string_view token, const UrlTemplateValues& values) {
  const std::size_t colon = token.find(':');
  const std::string_view name = token.substr(0, colon);
  if (colon != std::string_view::npos) {
    const std::string_view format = token.substr(colon + 1);
    if (name == "from") return FormatDate(token, format, values.from);
    if (name == "to") return FormatDate(token, format, values.to);
  } else if (name == "symbol" || name == "key") {
    const std::string& value = name == "symbol" ? values.symbol : values.key;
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

// The forms a secret can take in a URL: as written, percent-encoded with
// capital or small hex digits, and form-encoded (space as '+').
std::vector<std::string> EncodedForms(const std::string& secret) {
  std::string upper = PercentEncode(secret);
  std::string lower = upper;
  for (std::size_t at = lower.find('%'); at != std::string::npos; at = lower.find('%', at + 1)) {
    for (std::size_t i = at + 1; i < at + 3; ++i) {
      lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
    }
  }
  std::string plus = upper;
  for (std::size_t at = plus.find("%20"); at != std::string::npos; at = plus.find("%20", at)) {
    plus.replace(at, 3, "+");
  }
  return {secret, std::move(upper), std::move(lower), std::move(plus)};
}

}  // namespace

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
    const std::size_t open = url_template.find_first_of("{}", at);
    url.append(url_template.substr(at, open - at));
    if (open == std::string_view::npos) break;
    if (url_template[open] == '}') {
      return TemplateError("has a '}' at character " + std::to_string(open + 1) +
                           " that closes no token");
    }
    const std::size_t close = url_template.find_first_of("{}", open + 1);
    if (close == std::string_view::npos || url_template[close] == '{') {
      return TemplateError("has a '{' at character " + std::to_string(open + 1) +
                           " that is not closed");
    }
    Result<std::string> value = TokenValue(url_template.substr(open + 1, close - open - 1), values);
    if (!value.ok()) return value.status();
    url += PercentEncode(*value);
    at = close + 1;
  }
  return url;
}

std::string UrlForDisplay(std::string_view url, const std::vector<std::string>& secrets) {
  std::vector<std::string> forms;
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (std::string& form : EncodedForms(secret)) {
      if (std::ranges::find(forms, form) == forms.end()) forms.push_back(std::move(form));
    }
  }
  // The longer form first, so that one holding another is hidden whole.
  std::ranges::sort(forms,
                    [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::string shown(url);
  for (const std::string& form : forms) {
    for (std::size_t at = shown.find(form); at != std::string::npos;
         at = shown.find(form, at + kMask.size())) {
      shown.replace(at, form.size(), kMask);
    }
  }
  return shown;
}

}  // namespace pellanor
