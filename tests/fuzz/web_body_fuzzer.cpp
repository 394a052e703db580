// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A web source's answer: any text read as the answer for one symbol under a
// plain profile, one newest first and adjusted, and one with another date
// layout. What is taken is in date order, oldest first, one record per day;
// what is refused names the symbol and never shows the key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/retrieval/web_profile.h"
#include "fuzz_support.h"

namespace {

constexpr char kKey[] = "k3Y";

pellanor::WebProfile ProfileOf(int kind) {
  using pellanor::CsvField;
  pellanor::WebProfile profile;
  profile.url = "https://quotes.example/{symbol}?k={key}";
  profile.api_key = kKey;
  profile.Column(CsvField::kDate) = kind == 1 ? "timestamp" : "Date";
  profile.Column(CsvField::kOpen) = "Open";
  profile.Column(CsvField::kHigh) = "High";
  profile.Column(CsvField::kLow) = "Low";
  profile.Column(CsvField::kClose) = "Close";
  profile.Column(CsvField::kVolume) = "Volume";
  if (kind == 1) {
    profile.Column(CsvField::kAdjClose) = "adjusted_close";
    profile.adjusted = true;
  }
  if (kind == 2) profile.date_layout = "M/D/YYYY";
  return profile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int kind = 0; kind < 3; ++kind) {
    for (const char* sequence : {"D3VOHLC", "D0C"}) {
      const WebBodyRead read{"IBM", "text/csv", {2024, 3, 8, 12 * 60}, sequence};
      const auto quotes = ReadWebBody(text, ProfileOf(kind), read);
      if (!fuzz::Succeeded(quotes)) {
        const std::string why = quotes.status().text();
        PELLANOR_FUZZ_CHECK(why.starts_with("IBM: "), "a refusal names the symbol");
        PELLANOR_FUZZ_CHECK(why.find(kKey) == std::string::npos, "a refusal hides the key");
        continue;
      }
      PELLANOR_FUZZ_CHECK(quotes->records.size() + quotes->skipped == quotes->rows.size(),
                          "every row taken is written or counted as left out");
      for (std::size_t i = 1; i < quotes->rows.size(); ++i) {
        PELLANOR_FUZZ_CHECK(quotes->rows[i - 1].day < quotes->rows[i].day,
                            "the days are given oldest first, each once");
      }
      for (const WebRow& row : quotes->rows) {
        PELLANOR_FUZZ_CHECK(row.day <= "2024-03-08", "no day after today is taken");
      }
    }
  }
  return 0;
}
