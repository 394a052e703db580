// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The historical quotes reader: a captured session read through a
// LineReader over the input, each quote put in the common merge form, and
// every line parsed as a quote line of some symbol.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/retrieval/mqint.h"
#include "core/util/line_reader.h"
#include "fuzz_support.h"
#include "pellanor_test/scripted_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LineReader in(text);
  test::ScriptedMessages messages;
  MqintReader reader(in, messages);
  while (const std::optional<MqintQuote> quote = reader.Next()) {
    PELLANOR_FUZZ_CHECK(!quote->symbol.empty(), "a quote belongs to a symbol");
    PELLANOR_FUZZ_CHECK(
        quote->date.size() == 6 && quote->date.find_first_not_of("0123456789") == std::string::npos,
        "a quote's date is YYMMDD");
    // The merge reads the common line by its commas and tabs: seven fields,
    // always.
    const std::string line = MqintCommonLine(*quote);
    PELLANOR_FUZZ_CHECK(fuzz::CountSeparators(line) == 6, "a common line has seven fields");
  }
  for (const std::string_view line : fuzz::SplitLines(text, 64)) {
    (void)ParseMqintLine(line, "XYZ");
  }
  return 0;
}
