// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// CSV import, its preview and the data-quality check: any text read as a
// headered CSV under a few sequences; the preview says what the import then
// does, and what is imported is exported and read back, and checked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/pricedata/price_check.h"
#include "core/pricedata/price_csv.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto preview = CsvPreview::Read(text);
  if (fuzz::Succeeded(preview)) {
    const std::string proposed = preview->ProposedSequence("D0VHLC");
    PELLANOR_FUZZ_CHECK(preview->OutcomeFor(proposed).dropped.empty(),
                        "the sequence proposed takes every column it can");
  }
  for (const char* sequence : {"D0VOHLCI", "D3C", "D9HLC", "W4VC"}) {
    for (const bool adjusted : {false, true}) {
      const auto imported = ImportCsv(text, {sequence, adjusted});
      if (!fuzz::Succeeded(preview)) {
        PELLANOR_FUZZ_CHECK(!fuzz::Succeeded(imported), "a text the preview cannot read imports");
      } else {
        const CsvOutcome outcome = preview->OutcomeFor(sequence, adjusted);
        if (!outcome.refusal.ok()) {
          PELLANOR_FUZZ_CHECK(!fuzz::Succeeded(imported), "the import refuses as the preview said");
        }
        // Except that an adjusted import may stop earlier at a price that,
        // scaled, no field holds, it stops where the preview said.
        if (!adjusted) {
          PELLANOR_FUZZ_CHECK(fuzz::Succeeded(imported) == outcome.refusal.ok() &&
                                  imported.status().text() == outcome.refusal.text(),
                              "the import refuses where the preview said, in its words");
        }
        if (fuzz::Succeeded(imported)) {
          PELLANOR_FUZZ_CHECK(
              imported->records.size() == outcome.kept && imported->skipped == outcome.left_out,
              "the import keeps and leaves out the rows the preview said");
        }
      }
      if (!fuzz::Succeeded(imported)) continue;
      RecordLines records;
      for (const std::string& record : imported->records) {
        PELLANOR_FUZZ_CHECK(record.find_first_of("\r\n\t") == std::string::npos,
                            "a record is one line of comma-separated fields");
        records.Add(record);
      }
      const auto exported = ExportCsv(records, imported->sequence);
      PELLANOR_FUZZ_CHECK(exported.ok(), "what was imported exports");
      const auto again = ImportCsv(*exported, {sequence, false});
      PELLANOR_FUZZ_CHECK(again.ok() && again->records == imported->records,
                          "an export of an import imports back the same records");
      const auto findings = CheckPrices(records, imported->sequence, {},
                                        [](std::size_t i) { return std::to_string(i); });
      for (const Finding& finding : findings) {
        PELLANOR_FUZZ_CHECK(finding.index < records.size(), "a finding names a record");
      }
    }
  }
  return 0;
}
