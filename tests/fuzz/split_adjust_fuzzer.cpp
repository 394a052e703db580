// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Split and dividend adjustment: a price file's records adjusted over a
// date range that the input's last bytes choose (often the dates of two of
// its own records, so that ranges really cover records), by a factor from
// a table of awkward ones; and the factor and number readers on its fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_codec.h"
#include "core/pricedata/split_adjust.h"
#include "fuzz_support.h"

namespace pellanor {
namespace {

// The YYMMDD text of record `index`'s date, as the user would type it.
std::string RecordDate(const RecordLines& records, std::size_t index, std::string_view sequence) {
  // The layout is filled from the record itself, so the date field is found wherever this sequence
  // places it and read in the record's own date format.
  SequenceLayout layout;
  ParseRecord(layout, records[index], sequence);
  std::string text;
  // A record without a date field gives back the text as the failed read left it, so such ranges
  // still reach CheckAdjustment.
  if (!GetFieldText(layout, kDateField, text)) return text;
  DateRecord date;
  ParseDate(text, DateFormatChar(layout.date_format), date);
  return FormatDate(date, '3');
}

std::string PickDate(FuzzedDataProvider& provider, const RecordLines& records,
                     std::string_view sequence) {
  // Dates of wrong length, with blanks, trailing letters, a sign or out-of-range months and days,
  // so that CheckAdjustment sees inputs a user might type.
  static constexpr const char* kDates[] = {
      "",       "000101", "991231", "930315",  "680101",   "690101",  " 950301 ", "9503",
      "950399", "951301", "-10101", "0001010", "20000101", "950301x", "1e5",      "00000000",
  };
  // The emptiness test keeps size() - 1 from wrapping round to a huge range; with records, one
  // byte chooses between a record's own date and the table.
  if (!records.empty() && provider.ConsumeBool()) {
    return RecordDate(records, provider.ConsumeIntegralInRange<std::size_t>(0, records.size() - 1),
                      sequence);
  }
  return provider.PickValueInArray(kDates);
}

}  // namespace
}  // namespace pellanor

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  static constexpr const char* kFactors[] = {
      "2",    "0.5",        "1.5",   "3",      "1e-300", "1e300", "0",   "-2",
      "abc",  "nan",        "inf",   "0x10",   ".5",     "1/2",   " 2 ", "2.000000",
      "1e-5", "4294967296", "1e308", "5e-324", "+3",     "2.",    "",
  };
  FuzzedDataProvider provider(data, size);
  // Values 1 to 3 of 0..3, so three inputs in four use the file's own sequence.
  const bool own_sequence = provider.ConsumeIntegralInRange<int>(0, 3) != 0;
  const std::string picked = fuzz::PickSequence(provider);
  // Four bytes for each date, taken now and spent once the records are known.
  const std::uint32_t start_choice = provider.ConsumeIntegral<std::uint32_t>();
  const std::uint32_t end_choice = provider.ConsumeIntegral<std::uint32_t>();
  const std::string factor = provider.PickValueInArray(kFactors);
  const int type = provider.ConsumeIntegralInRange<int>(0, 2);
  const std::string text = provider.ConsumeRemainingBytesAsString();

  const PriceFileContents contents = ParsePriceFileText(text);
  const std::string sequence = own_sequence ? contents.head.sequence : picked;
  // Each date gets a provider over just its own four bytes, so a record index that takes many
  // bytes cannot starve the other date's choice.
  FuzzedDataProvider dates(reinterpret_cast<const std::uint8_t*>(&start_choice),
                           sizeof start_choice);
  FuzzedDataProvider end_dates(reinterpret_cast<const std::uint8_t*>(&end_choice),
                               sizeof end_choice);
  const std::string start = PickDate(dates, contents.records, sequence);
  const std::string end = PickDate(end_dates, contents.records, sequence);

  // Only a checked Adjustment is applied; any other alternative of the result ends the adjustment
  // part for this input.
  const auto checked = CheckAdjustment(start, end, factor);
  if (const auto* adjustment = std::get_if<Adjustment>(&checked)) {
    PELLANOR_FUZZ_CHECK(adjustment->factor > 0, "a checked factor is above 0");
    std::size_t adjusted = 0;
    // The list adjustment is compared, record by record, with AdjustRecord, whose boolean says
    // whether the record fell in the range and filled out.
    const auto result = AdjustRecords(contents.records, sequence, *adjustment, &adjusted);
    std::string out;
    if (fuzz::Succeeded(result)) {
      PELLANOR_FUZZ_CHECK(result->size() == contents.records.size(), "one record out for each in");
      std::size_t counted = 0;
      for (std::size_t i = 0; i < contents.records.size(); ++i) {
        const auto in_range = AdjustRecord(contents.records[i], sequence, *adjustment, out);
        PELLANOR_FUZZ_CHECK(fuzz::Succeeded(in_range), "each record is adjusted as the list is");
        if (*in_range) {
          ++counted;
          PELLANOR_FUZZ_CHECK((*result)[i] == out, "the list is adjusted as each record is");
        } else {
          PELLANOR_FUZZ_CHECK((*result)[i] == contents.records[i],
                              "a record outside stays as it is");
        }
      }
      PELLANOR_FUZZ_CHECK(counted == adjusted, "the count is of records in the range");
    } else {
      // When the list is refused, the loop stops at the first record refused on its own; none
      // refused fails the check.
      bool some_refused = false;
      for (std::size_t i = 0; i < contents.records.size() && !some_refused; ++i) {
        some_refused =
            !fuzz::Succeeded(AdjustRecord(contents.records[i], sequence, *adjustment, out));
      }
      PELLANOR_FUZZ_CHECK(some_refused, "the list is refused only for a refused record");
    }
  }

  // Every line is tried as factor text, and also as two fields split at its first comma: "2,1"
  // gives "2" and "1", and a line without a comma gives an empty second field.
  for (const std::string_view line : fuzz::SplitLines(text, 32)) {
    (void)LeadingDecimal(line);
    (void)ReadFactor(line);
    const std::size_t comma = line.find(',');
    const std::string_view first = line.substr(0, comma);
    const std::string_view second =
        comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
    // type is in 0..2 and is cast straight to AdjustmentType.
    const FactorUpdate update = ComputeFactor(static_cast<AdjustmentType>(type), first, second);
    // Only a kSet update carries a new factor text, so only that one must read back through
    // ReadFactor.
    if (update.kind == FactorUpdate::kSet) {
      PELLANOR_FUZZ_CHECK(ReadFactor(update.text).has_value(),
                          "a computed factor reads back as a factor");
    }
  }
  return 0;
}
