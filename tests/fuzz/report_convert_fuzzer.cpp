// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Report conversion: a foreign text report read whole, and its heading and
// data lines taken apart one at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/pricedata/report_convert.h"
#include "core/util/text.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // When the whole report converts, records may exist only after a heading was seen, and each must
  // be a single line no longer than kLongestConvertedRecord.
  const auto converted = ConvertReport(text);
  if (fuzz::Succeeded(converted)) {
    const ConvertedReport& report = *converted;
    PELLANOR_FUZZ_CHECK(report.heading_seen || report.records.empty(),
                        "nothing is converted without a heading");
    for (std::size_t i = 0; i < report.records.size(); ++i) {
      const std::string_view record = report.records[i];
      PELLANOR_FUZZ_CHECK(record.find_first_of("\r\n") == std::string_view::npos,
                          "a record is one line");
      PELLANOR_FUZZ_CHECK(record.size() <= kLongestConvertedRecord,
                          "a record reads back as one record");
    }
  }

  // Each of the first 256 lines is taken apart on its own, whatever the whole report made of it:
  // tried as a heading under each frequency D, W and M, and split into tokens.
  for (const std::string_view line : fuzz::SplitLines(text)) {
    for (const char frequency : {'D', 'W', 'M'}) {
      const std::string sequence = SequenceFromHeading(line, frequency);
      PELLANOR_FUZZ_CHECK(sequence.find_first_not_of("DWMVOHLC") == std::string::npos,
                          "a heading gives only field letters");
    }
    // Each token must be non-empty with no blank at either end, and cleaning it must leave only
    // digits, '.', '/', ':' and spaces.
    for (const std::string_view field : TokenizeReportLine(line)) {
      PELLANOR_FUZZ_CHECK(!field.empty(), "a token is never empty");
      PELLANOR_FUZZ_CHECK(!IsBlank(field.front()) && !IsBlank(field.back()),
                          "a token has no blank at either end");
      const std::string clean = CleanReportField(field);
      PELLANOR_FUZZ_CHECK(clean.find_first_not_of("0123456789./: ") == std::string::npos,
                          "a cleaned field holds only number characters");
    }
  }
  return 0;
}
