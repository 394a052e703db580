// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// URL templates, keys and Retry-After headers from outside. The input's
// lines are a template, a symbol, a key and a Retry-After value: the
// template is expanded and shown, and a fixed template is expanded with the
// symbol and key, which must stay inside their fields and never show.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/net/retry_rule.h"
#include "core/net/url_template.h"
#include "fuzz_support.h"

namespace pellanor {
namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (lines.size() < 4) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  lines.resize(4);
  return lines;
}

void CheckFixedTemplate(const std::string& symbol, const std::string& key) {
  UrlTemplateValues values;
  values.symbol = symbol;
  values.key = key;
  values.from = std::chrono::year_month_day{std::chrono::year(2024), std::chrono::month(1),
                                            std::chrono::day(5)};
  const Result<std::string> url =
      ExpandUrlTemplate("https://h.example/d/{symbol}.csv?k={key}&f={from:%Y%m%d}", values);
  if (symbol.empty() || key.empty()) {
    PELLANOR_FUZZ_CHECK(!url.ok(), "a missing symbol or key is refused");
    return;
  }
  PELLANOR_FUZZ_CHECK(url.ok(), "any symbol and key can be put in a URL");
  PELLANOR_FUZZ_CHECK(*url == "https://h.example/d/" + PercentEncode(symbol) +
                                  ".csv?k=" + PercentEncode(key) + "&f=20240105",
                      "the values stay inside their fields");
  const std::string shown = UrlForDisplay(*url, {key});
  PELLANOR_FUZZ_CHECK(shown.find(PercentEncode(key)) == std::string::npos, "the key never shows");
}

}  // namespace
}  // namespace pellanor

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  const std::vector<std::string> lines =
      Lines(std::string_view(reinterpret_cast<const char*>(data), size));
  UrlTemplateValues values;
  values.symbol = lines[1];
  values.key = lines[2];
  values.from = std::chrono::year_month_day{std::chrono::year(1999), std::chrono::month(12),
                                            std::chrono::day(31)};
  values.to = values.from;
  const Result<std::string> url = ExpandUrlTemplate(lines[0], values);
  if (url.ok() && !values.key.empty()) {
    PELLANOR_FUZZ_CHECK(
        UrlForDisplay(*url, {values.key}).find(PercentEncode(values.key)) == std::string::npos,
        "the key never shows, whatever the template");
  }
  CheckFixedTemplate(lines[1], lines[2]);
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  if (const auto wait = ParseRetryAfter(lines[3], now)) {
    PELLANOR_FUZZ_CHECK(wait->count() >= 0, "a wait is never negative");
  }
  return 0;
}
