// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The record codec and resequencing: every record of a price file taken
// apart under its own data sequence (or another one), joined again, its
// fields read and replaced, and moved to a second sequence, one record at a
// time and as a whole list. The input is price file text; its last bytes
// choose the sequences and the separator.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_codec.h"
#include "core/pricedata/resequence_records.h"
#include "core/pricedata/year_width.h"
#include "fuzz_support.h"

namespace pellanor {
namespace {

bool SameLayout(const SequenceLayout& a, const SequenceLayout& b) {
  if (a.field_codes != b.field_codes || a.date_format != b.date_format) return false;
  for (std::size_t k = 0; k < kMaxFields; ++k) {
    if (a.field_texts[k].view() != b.field_texts[k].view()) return false;
  }
  return true;
}

void CheckShape(std::string_view sequence) {
  const SequenceShape shape = ParseSequenceShape(sequence);
  PELLANOR_FUZZ_CHECK(shape.field_count >= 0 && shape.field_count <= kMaxFields, "field count");
  for (int k = 0; k < shape.field_count; ++k) {
    PELLANOR_FUZZ_CHECK(!FieldCaption(shape.field_codes[static_cast<std::size_t>(k)]).empty(),
                        "every named field has a caption");
  }
  const char frequency = DataFrequency(sequence);
  PELLANOR_FUZZ_CHECK(frequency == '\0' || IsDateLetter(frequency), "frequency is a date letter");
}

// One record through every codec operation; its resequenced text, or
// nothing when the new sequence refuses its date.
std::optional<std::string> CodecRound(std::string_view record, std::string_view from,
                                      std::string_view to, char separator) {
  SequenceLayout layout;
  ParseRecord(layout, record, from);
  std::string joined;
  JoinRecord(layout, joined, ',');
  // Fields hold no separator and are never empty, so joining with commas
  // and reading again gives the same layout.
  SequenceLayout again;
  ParseRecord(again, joined, from);
  PELLANOR_FUZZ_CHECK(SameLayout(layout, again), "join then parse gives the same layout");

  std::string field;
  for (int code = kNoField; code <= kOpenInterestField + 1; ++code) {
    const bool present = GetFieldText(layout, code, field);
    PELLANOR_FUZZ_CHECK(field == FieldTextOf(layout, code), "get agrees with FieldTextOf");
    // A text that fits is set where get finds the field; a longer one is
    // refused, never cut, and the layout stays as it was.
    const std::string_view text = record.substr(0, 20);
    SequenceLayout edited = layout;
    const bool set = SetFieldText(edited, code, text);
    PELLANOR_FUZZ_CHECK(set == (present && text.size() <= kLongestFieldText),
                        "set finds what get finds, and takes only what fits");
    if (set) {
      PELLANOR_FUZZ_CHECK(FieldTextOf(edited, code) == text, "set keeps the text whole");
    } else {
      PELLANOR_FUZZ_CHECK(SameLayout(edited, layout), "a refused set changes nothing");
    }
  }

  const SequenceLayout before = layout;
  if (!fuzz::Succeeded(ResequenceRecord(layout, to))) {
    PELLANOR_FUZZ_CHECK(SameLayout(layout, before), "a refused record stays as it was");
    return std::nullopt;
  }
  const SequenceShape shape = ParseSequenceShape(to);
  for (std::size_t k = 0; k < kMaxFields; ++k) {
    PELLANOR_FUZZ_CHECK(layout.field_codes[k] == shape.field_codes[k],
                        "resequenced fields follow the new sequence");
  }
  std::string out;
  JoinRecord(layout, out, separator);
  return out;
}

}  // namespace
}  // namespace pellanor

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  FuzzedDataProvider provider(data, size);
  const bool own_sequence = provider.ConsumeIntegralInRange<int>(0, 3) != 0;
  const std::string picked_from = fuzz::PickSequence(provider);
  const std::string to = fuzz::PickSequence(provider);
  const char separator = provider.ConsumeBool() ? ',' : '\t';
  const std::string text = provider.ConsumeRemainingBytesAsString();

  const PriceFileContents contents = ParsePriceFileText(text);
  const std::string from = own_sequence ? contents.head.sequence : picked_from;
  CheckShape(from);
  CheckShape(to);
  const std::size_t checked = contents.records.size() < 200 ? contents.records.size() : 200;
  RecordLines records;
  for (std::size_t i = 0; i < checked; ++i) records.Add(contents.records[i]);

  const auto resequenced = ResequenceRecords(records, from, to, separator);
  if (fuzz::Succeeded(resequenced)) {
    PELLANOR_FUZZ_CHECK(resequenced->size() == records.size(), "one record out for each in");
    std::vector<std::string> alone;
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::optional<std::string> record = CodecRound(records[i], from, to, separator);
      PELLANOR_FUZZ_CHECK(record.has_value(), "each record of the list moves alone too");
      alone.push_back(std::move(*record));
    }
    // The list is a whole file, which takes one year width; a record alone
    // keeps the width it had.
    PELLANOR_FUZZ_CHECK(UnifyYearWidths(alone, to).ok(), "the records alone take one year width");
    for (std::size_t i = 0; i < records.size(); ++i) {
      PELLANOR_FUZZ_CHECK((*resequenced)[i] == alone[i],
                          "the list is resequenced as each record is, in one year width");
    }
  } else {
    // Refused as a whole only for a sequence that names no field or a
    // record that cannot be moved.
    bool some_refused = !fuzz::Succeeded(CheckNewSequence(to));
    for (std::size_t i = 0; i < records.size() && !some_refused; ++i) {
      some_refused = !CodecRound(records[i], from, to, separator);
    }
    PELLANOR_FUZZ_CHECK(some_refused, "a refusal names a reason");
  }
  return 0;
}
