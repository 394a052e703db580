// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The daily quotes reader: a captured session read through a LineReader
// over the input, the operative date answered (taken as offered, replaced,
// or cancelled), every quote line split and turned into the record of a
// price file under a data sequence chosen by the input's last bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/pricedata/data_sequence.h"
#include "core/retrieval/basic_quotes.h"
#include "core/util/line_reader.h"
#include "fuzz_support.h"

namespace pellanor {
namespace {

class Answer : public OperativeDatePrompt {
 public:
  explicit Answer(int choice) : choice_(choice) {}
  std::optional<std::string> AskOperativeDate(const std::string& default_date) override {
    PELLANOR_FUZZ_CHECK(default_date.size() <= kLongestOperativeDate, "the offered date is cut");
    switch (choice_) {
      case 0:
        return default_date;
      case 1:
        return "930315";
      case 2:
        return "19930315";
      default:
        return std::nullopt;
    }
  }

 private:
  int choice_;
};

}  // namespace
}  // namespace pellanor

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  FuzzedDataProvider provider(data, size);
  const int choice = provider.ConsumeIntegralInRange<int>(0, 3);
  const std::string sequence = fuzz::PickSequence(provider);
  const std::string text = provider.ConsumeRemainingBytesAsString();

  LineReader in(text);
  BasicQuotesReader reader(in);
  Answer answer(choice);
  std::size_t quotes = 0;
  while (const std::optional<Quote> quote = reader.Next(answer)) {
    PELLANOR_FUZZ_CHECK(reader.phase() == BasicQuotesReader::Phase::kReadQuotes,
                        "quotes come only after the date");
    PELLANOR_FUZZ_CHECK(quote->name.size() <= kQuoteNameColumns, "a name fits its columns");
    // One field for each field letter of the sequence, however the quote
    // line was written: a comma or a tab inside a number
    // would shift every field.
    const Result<std::string> built = BuildDailyRecord(sequence, reader.operative_date(), *quote);
    ++quotes;
    if (!built.ok()) continue;  // a date the file's format cannot hold is refused
    const std::string& record = *built;
    const std::string_view cut = std::string_view(sequence).substr(0, kLongestDailySequence);
    const auto letters = static_cast<std::size_t>(
        std::count_if(cut.begin(), cut.end(), [](char c) { return FieldCodeOf(c) != kNoField; }));
    PELLANOR_FUZZ_CHECK(fuzz::CountSeparators(record) == (letters == 0 ? 0 : letters - 1),
                        "one field for each field letter");
  }
  PELLANOR_FUZZ_CHECK(quotes <= text.size(), "no quote without a line");

  for (const std::string_view line : fuzz::SplitLines(text, 64)) {
    const Quote quote = ParseQuoteLine(line);
    for (const std::string* number : {&quote.volume, &quote.high, &quote.low, &quote.close}) {
      PELLANOR_FUZZ_CHECK(number->find(',') == std::string::npos,
                          "no comma is left inside a number");
    }
  }
  (void)SessionCopyName(std::string(text.substr(0, 64)), "9303151230");
  return 0;
}
