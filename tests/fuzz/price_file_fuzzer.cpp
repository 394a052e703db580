// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Price file text: the in-memory reader (ParsePriceFileText) against the
// line-by-line one it must agree with (ReadPriceFileHead and
// ReadMeaningfulLine over a LineReader), the same file loaded from disk, the
// line numbers that name failing records, and the text a save writes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/pricedata/price_file.h"
#include "core/util/line_reader.h"
#include "core/util/text.h"
#include "fuzz_support.h"

namespace pellanor {
namespace {

void CheckSameAsLineReader(std::string_view text, const PriceFileContents& contents) {
  LineReader in(text);
  const PriceFileHead head = ReadPriceFileHead(in);
  PELLANOR_FUZZ_CHECK(head.has_count == contents.head.has_count, "count line seen alike");
  PELLANOR_FUZZ_CHECK(head.count == contents.head.count, "count alike");
  PELLANOR_FUZZ_CHECK(head.sequence == contents.head.sequence, "sequence alike");
  std::string line;
  std::size_t i = 0;
  while (ReadMeaningfulLine(in, line)) {
    PELLANOR_FUZZ_CHECK(i < contents.records.size(), "no record more than the line reader");
    PELLANOR_FUZZ_CHECK(contents.records[i] == line, "record alike");
    ++i;
  }
  PELLANOR_FUZZ_CHECK(i == contents.records.size(), "no record fewer than the line reader");
}

// A text with n line feeds has n + 1 lines, so "a\nb" has 2 and an empty text still has 1; every
// record's line number must fall in 1 to that count.
void CheckLineNumbers(std::string_view text, const PriceFileContents& contents) {
  const long lines = 1 + static_cast<long>(std::count(text.begin(), text.end(), '\n'));
  // At most 64 records are looked up, so a file with thousands of records costs no more than one
  // with 64.
  const std::size_t checked = contents.records.size() < 64 ? contents.records.size() : 64;
  for (std::size_t i = 0; i < checked; ++i) {
    const long number = RecordLineNumber(text, i);
    PELLANOR_FUZZ_CHECK(number >= 1 && number <= lines, "a record's line lies in the file");
  }
  // An index equal to the record count names no record, so the answer must be 0.
  PELLANOR_FUZZ_CHECK(RecordLineNumber(text, contents.records.size()) == 0,
                      "no line for a record past the last");
}

// Each input overwrites the same PRICES.CSV in the scratch folder; whatever the in-memory reader
// read must load from disk read-only with the same sequence and records.
void CheckLoadedFromDisk(std::string_view text, const PriceFileContents& contents) {
  const std::string path = fuzz::Scratch().Write("PRICES.CSV", text);
  const auto loaded = LoadPriceFile(path, PriceFileAccess::kReadOnly);
  // This aborts before loaded is dereferenced on the following lines.
  PELLANOR_FUZZ_CHECK(fuzz::Succeeded(loaded), "a readable file loads");
  PELLANOR_FUZZ_CHECK(loaded->head.sequence == contents.head.sequence, "loaded sequence alike");
  PELLANOR_FUZZ_CHECK(loaded->records.size() == contents.records.size(), "loaded count alike");
  for (std::size_t i = 0; i < contents.records.size(); ++i) {
    PELLANOR_FUZZ_CHECK(loaded->records[i] == contents.records[i], "loaded record alike");
  }
}

}  // namespace
}  // namespace pellanor

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PriceFileContents contents = ParsePriceFileText(text);
  CheckSameAsLineReader(text, contents);
  CheckLineNumbers(text, contents);
  CheckLoadedFromDisk(text, contents);

  // These readers run only to see that odd text does not crash them; their answers are thrown
  // away, and ReadLeadingLong sees at most the first 64 bytes.
  LineReader plain(text);
  (void)ReadPlainPriceFileHead(plain);
  (void)ReadLeadingLong(text.substr(0, 64));
  // The saved text, with and without a count line, is parsed again; the result is not compared,
  // only the parse is tried.
  for (const bool with_count : {false, true}) {
    const std::string saved = PriceFileText(contents.records, contents.head.sequence, with_count);
    (void)ParsePriceFileText(saved);
  }
  return 0;
}
