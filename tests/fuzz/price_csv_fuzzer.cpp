// CSV import and the data-quality check: any text read as a headered CSV
// under a few sequences; what is imported is exported and read back, and
// checked.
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
  for (const char* sequence : {"D0VOHLCI", "D3C", "D9HLC", "W4VC"}) {
    for (const bool adjusted : {false, true}) {
      const auto imported = ImportCsv(text, {sequence, adjusted});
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
