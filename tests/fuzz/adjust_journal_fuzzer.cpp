// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The adjustment journal: any text read as a journal is refused or written
// back to the same entries; and a price file adjusted over a range and by a
// factor the input's last bytes choose is journalled so that its entry,
// written and read back, gives the file's bytes before exactly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/pricedata/adjust_journal.h"
#include "core/pricedata/split_adjust.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  static constexpr const char* kDates[] = {"000101", "991231", "930315", "950301", "950303",
                                           "690101", "680101", "951231", "040101", "101231"};
  static constexpr const char* kFactors[] = {"2",   "0.5",  "3",   "0.333333333333",
                                             "1.5", "1e-5", "100", "1"};
  FuzzedDataProvider provider(data, size);
  const bool as_journal = provider.ConsumeBool();
  const char* from = provider.PickValueInArray(kDates);
  const char* to = provider.PickValueInArray(kDates);
  const char* factor = provider.PickValueInArray(kFactors);
  const std::string text = provider.ConsumeRemainingBytesAsString();

  if (as_journal) {
    const Result<std::vector<JournalEntry>> entries = ParseJournal(text, "fuzz.adj");
    if (!entries.ok()) return 0;
    const std::string written = JournalText(*entries);
    const Result<std::vector<JournalEntry>> again = ParseJournal(written, "fuzz.adj");
    PELLANOR_FUZZ_CHECK(again.ok(), "a journal written from read entries reads back");
    PELLANOR_FUZZ_CHECK(JournalText(*again) == written, "the entries read back are the same");
    // Taking an entry back from any text refuses or gives what it recorded.
    for (const JournalEntry& entry : *entries) {
      const Result<std::string> before = RestoreBefore(text, entry);
      PELLANOR_FUZZ_CHECK(!before.ok() || MarkOf(*before) == entry.before,
                          "a restored file is the one the entry recorded");
    }
    return 0;
  }

  auto checked = CheckAdjustment(from, to, factor);
  if (!std::holds_alternative<Adjustment>(checked)) return 0;
  const Adjustment& adjustment = std::get<Adjustment>(checked);
  const Result<AdjustedText> adjusted = AdjustPriceFileText(text, adjustment);
  if (!adjusted.ok() || adjusted->text == text) return 0;
  const JournalEntry entry =
      MakeJournalEntry(text, adjusted->text,
                       AdjustmentDescription{"2024-08-30T14:05:09Z", adjusted->first_date,
                                             adjusted->last_date, AdjustmentType::kFactorEntry,
                                             factor, adjustment.factor, adjusted->sequence});
  const std::vector<JournalEntry> one{entry};
  const Result<std::vector<JournalEntry>> read = ParseJournal(JournalText(one), "fuzz.adj");
  PELLANOR_FUZZ_CHECK(read.ok() && read->size() == 1, "an entry written reads back");
  const Result<std::string> before = RestoreBefore(adjusted->text, read->front());
  PELLANOR_FUZZ_CHECK(before.ok(), "an adjustment just made is taken back");
  PELLANOR_FUZZ_CHECK(*before == text, "taking it back gives the bytes before exactly");
  return 0;
}
