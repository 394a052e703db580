// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The editor's operations in random order on random price files: open,
// change a record with its own fields, insert a typed record, delete, apply
// another data sequence, merge a second file, adjust a date range, and save
// and open again. After each one, either it kept every value exactly (or
// exactly as it defines: a date re-expressed in another format, a price
// divided by the factor) or it refused and changed nothing at all.
//
// The values are checked against a reading of the records made here, apart
// from the codec: the fields of a record are its runs of bytes between
// commas and tabs, taken by the sequence's field letters in order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/pricedata/merge/price_merge.h"
#include "core/pricedata/merge_form.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/price_file_editor.h"
#include "core/pricedata/split_adjust.h"
#include "core/util/text.h"
#include "fuzz_support.h"

namespace pellanor {
namespace {

constexpr std::string_view kFieldLetters = "DWMQYVOHLCI";
constexpr std::size_t kMostFields = 7;

// The field code of a letter as the records are read: every date letter is
// one field, 'D'.
char CodeOf(char letter) {
  switch (letter) {
    case 'D':
    case 'W':
    case 'M':
    case 'Q':
    case 'Y':
      return 'D';
    default:
      return kFieldLetters.find(letter) == std::string_view::npos ? '\0' : letter;
  }
}

// The field codes a sequence names, in record order.
std::vector<char> CodesOf(std::string_view sequence) {
  std::vector<char> codes;
  for (std::size_t i = 0; i < sequence.size() && codes.size() < kMostFields; ++i) {
    const char code = CodeOf(sequence[i]);
    if (code == '\0') continue;
    codes.push_back(code);
  }
  return codes;
}

std::vector<std::string_view> Tokens(std::string_view record) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < record.size()) {
    while (i < record.size() && (record[i] == ',' || record[i] == '\t')) ++i;
    const std::size_t begin = i;
    while (i < record.size() && record[i] != ',' && record[i] != '\t') ++i;
    if (i > begin) tokens.push_back(record.substr(begin, i - begin));
  }
  return tokens;
}

// One record read apart from the codec: the text of the first field of
// each code, and the day its date names (nothing when it names none).
struct Reading {
  std::map<char, std::string> texts;
  std::optional<std::int32_t> day;
  std::size_t tokens = 0;
  std::size_t fields = 0;
};

Reading Read(std::string_view record, std::string_view sequence) {
  Reading reading;
  const std::vector<std::string_view> tokens = Tokens(record);
  const std::vector<char> codes = CodesOf(sequence);
  reading.tokens = tokens.size();
  reading.fields = codes.size();
  for (std::size_t k = 0; k < codes.size() && k < tokens.size(); ++k) {
    reading.texts.emplace(codes[k], std::string(tokens[k]));
  }
  if (const std::optional<RecordDate> date = ReadRecordDate(record, sequence)) {
    reading.day = date->order_key;
  }
  return reading;
}

// Whether a record reads whole under its sequence: one field for each
// letter, none left over, none longer than a field holds or holding a
// control byte, and a date that names a day. Only such records must come through an operation
// exactly; others may just as well be refused.
bool ReadsWhole(const Reading& reading) {
  if (reading.tokens != reading.fields || !reading.day) return false;
  for (const auto& [code, text] : reading.texts) {
    if (text.size() > 11) return false;
    for (const char c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;  // no value has one
    }
  }
  return true;
}

// `record`'s values under `sequence`, as a text to compare: the day, then
// each field that `onto` names (the date left out), "0" for one the record
// does not have.
std::string Projection(std::string_view record, std::string_view sequence, std::string_view onto) {
  const Reading reading = Read(record, sequence);
  std::string out = reading.day ? std::to_string(*reading.day) : std::string("?");
  for (const char code : CodesOf(onto)) {
    if (code == 'D') continue;
    const auto found = reading.texts.find(code);
    out += '|';
    out += found == reading.texts.end() ? std::string("0") : found->second;
  }
  return out;
}

struct Snapshot {
  std::vector<std::string> records;
  std::string sequence;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const PriceFileEditor& editor) {
  Snapshot snapshot;
  snapshot.sequence = editor.applied_sequence();
  for (std::size_t i = 0; i < editor.records().size(); ++i) {
    snapshot.records.emplace_back(editor.records()[i]);
  }
  return snapshot;
}

std::vector<std::string> FieldsOf(std::string_view record) {
  std::vector<std::string> fields;
  for (const std::string_view token : Tokens(record)) fields.emplace_back(token);
  return fields;
}

// Values at the edges of what fields hold, and some past them.
constexpr const char* kValues[] = {
    "1438.359985", "12345678901", "123456789012", "12345 15/16",
    "99:31",       "0",           "45",           "45.5",
    "-5",          "1e308",       "nan",          "3/8",
    "12/31/1999",  "01/01/1900",  "12/31/2099",   "12/31/68",
    "01/01/69",    "12/31/99",    "01/03/00",     "02/29/2000",
    "950301",      "19950301",    "61",           "36525",
    "12/31/19995", "123/01/99",   "99/99/99",     "",
    "0000000045",  "1,200",
};

constexpr const char* kSequences[] = {
    "D0VHLC", "D0VOHLCI", "D1VHLC", "D2VOHLC", "D3VHLC", "D3VOHLCI", "D4VHLC",
    "D5VHLC", "D9VHLC",   "DVC",    "WVHLC",   "D0C",    "D3VHLCO",  "D2IVOHLC",
};

constexpr const char* kDates[] = {"000101", "991231", "930315", "680101", "690101",
                                  "950301", "991201", "000131", "681231"};
constexpr const char* kFactors[] = {"2", "0.5", "3", "1.5", "1e-300", "1e300", "7"};

// What the records were and are, for the report of a broken property.
void PrintSnapshots(const Snapshot& before, const PriceFileEditor& editor) {
  const auto print = [](const char* name, const Snapshot& snapshot) {
    std::fprintf(stderr, "%s: sequence [%s]\n", name, VisibleText(snapshot.sequence).c_str());
    for (const std::string& record : snapshot.records) {
      std::fprintf(stderr, "  [%s]\n", VisibleText(record).c_str());
    }
  };
  print("before", before);
  print("after", Take(editor));
}

// A property of one step, told with the records before and after it.
#define PELLANOR_EDITOR_CHECK(condition, what)        \
  do {                                                \
    if (!(condition)) PrintSnapshots(before, editor); \
    PELLANOR_FUZZ_CHECK(condition, what);             \
  } while (false)

void CheckRefusalChangedNothing(const Snapshot& before, const PriceFileEditor& editor,
                                const char* what) {
  PELLANOR_EDITOR_CHECK(Take(editor) == before, what);
}

}  // namespace
}  // namespace pellanor

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  FuzzedDataProvider provider(data, size);
  const std::string first = provider.ConsumeRandomLengthString(2048);
  const std::string second = provider.ConsumeRandomLengthString(2048);
  const fuzz::ScratchDir& scratch = fuzz::Scratch();
  scratch.Clear();
  const std::string first_path = scratch.Write("A.CSV", first);
  const std::string second_path = scratch.Write("B.CSV", second);
  const std::string saved_path = scratch.File("SAVED.CSV");

  PriceFileEditor editor;
  if (!editor.Open(first_path).ok()) editor.New();

  const int steps = provider.ConsumeIntegralInRange<int>(1, 12);
  for (int step = 0; step < steps && provider.remaining_bytes() > 0; ++step) {
    const Snapshot before = Take(editor);
    const std::size_t count = before.records.size();
    switch (provider.ConsumeIntegralInRange<int>(0, 6)) {
      case 0: {  // Change with the record's own fields, as the entry row shows them
        if (count == 0) break;
        const std::size_t row = provider.ConsumeIntegralInRange<std::size_t>(0, count - 1);
        const TypedRecord typed = editor.Change(row, FieldsOf(before.records[row]));
        if (!typed.ok()) {
          CheckRefusalChangedNothing(before, editor, "a refused Change changes nothing");
          break;
        }
        PELLANOR_EDITOR_CHECK(Take(editor) == before, "an unedited Change keeps every byte");
        break;
      }
      case 1: {  // Insert a record typed from values at the edges
        std::vector<std::string> fields;
        const std::size_t n = provider.ConsumeIntegralInRange<std::size_t>(0, kMostFields);
        for (std::size_t i = 0; i < n; ++i) fields.emplace_back(provider.PickValueInArray(kValues));
        const std::size_t row = provider.ConsumeIntegralInRange<std::size_t>(0, count);
        const TypedRecord typed = editor.Insert(row, fields);
        if (!typed.ok()) {
          CheckRefusalChangedNothing(before, editor, "a refused Insert changes nothing");
          break;
        }
        const Snapshot after = Take(editor);
        PELLANOR_EDITOR_CHECK(after.records.size() == count + 1, "Insert adds one record");
        // Every field of the inserted record is a typed field, whole.
        const std::vector<std::string> stored = FieldsOf(after.records[row]);
        for (std::size_t i = 0; i < stored.size(); ++i) {
          PELLANOR_EDITOR_CHECK(i < fields.size() && stored[i] == fields[i],
                                "Insert stores each typed field whole");
        }
        break;
      }
      case 2: {  // Delete
        if (count == 0) break;
        editor.Delete(provider.ConsumeIntegralInRange<std::size_t>(0, count - 1));
        PELLANOR_EDITOR_CHECK(editor.records().size() == count - 1, "Delete takes one record");
        break;
      }
      case 3: {  // Apply another data sequence
        const std::string sequence = provider.PickValueInArray(kSequences);
        editor.set_sequence_text(sequence);
        if (!editor.Apply().ok()) {
          CheckRefusalChangedNothing(before, editor, "a refused Apply changes nothing");
          editor.set_sequence_text(before.sequence);
          break;
        }
        const Snapshot after = Take(editor);
        PELLANOR_EDITOR_CHECK(after.records.size() == count, "Apply keeps every record");
        for (std::size_t i = 0; i < count; ++i) {
          const Reading old_reading = Read(before.records[i], before.sequence);
          if (!ReadsWhole(old_reading)) continue;
          PELLANOR_EDITOR_CHECK(Projection(before.records[i], before.sequence, after.sequence) ==
                                    Projection(after.records[i], after.sequence, after.sequence),
                                "Apply keeps each value and the day of each date");
        }
        break;
      }
      case 4: {  // Merge the second file
        // The second file as Merge reads it: its first line or two as plain
        // lines, so that a first line starting with a CR is its sequence
        // line there, where the editor's Open would skip it as blank.
        const Result<MergeSource> read = ReadMergeSource(second_path);
        if (!editor.Merge(second_path).ok()) {
          CheckRefusalChangedNothing(before, editor, "a refused Merge changes nothing");
          break;
        }
        PELLANOR_EDITOR_CHECK(read.ok(), "a file Merge took reads as a merge source");
        const MergeSource& other = *read;
        const Snapshot after = Take(editor);
        PELLANOR_EDITOR_CHECK(after.records.size() == count + other.records.size(),
                              "Merge keeps every record of both");
        std::vector<std::string> expected;
        bool whole = true;
        for (const std::string& record : before.records) {
          whole = whole && ReadsWhole(Read(record, before.sequence));
          expected.push_back(Projection(record, before.sequence, after.sequence));
        }
        for (std::size_t i = 0; i < other.records.size(); ++i) {
          whole = whole && ReadsWhole(Read(other.records[i], other.sequence));
          expected.push_back(Projection(other.records[i], other.sequence, after.sequence));
        }
        if (!whole) break;  // a record that does not read whole is refused or kept as defined
        std::vector<std::string> got;
        for (const std::string& record : after.records) {
          got.push_back(Projection(record, after.sequence, after.sequence));
        }
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        PELLANOR_EDITOR_CHECK(got == expected, "Merge keeps every value of both files");
        break;
      }
      case 5: {  // Adjust a date range
        const auto checked =
            CheckAdjustment(provider.PickValueInArray(kDates), provider.PickValueInArray(kDates),
                            provider.PickValueInArray(kFactors));
        const auto* adjustment = std::get_if<Adjustment>(&checked);
        if (adjustment == nullptr) break;
        if (!editor.Adjust(*adjustment).ok()) {
          CheckRefusalChangedNothing(before, editor, "a refused Adjust changes nothing");
          break;
        }
        const Snapshot after = Take(editor);
        PELLANOR_EDITOR_CHECK(after.records.size() == count, "Adjust keeps every record");
        for (std::size_t i = 0; i < count; ++i) {
          for (const std::string& field : FieldsOf(after.records[i])) {
            if (after.records[i] != before.records[i]) {
              PELLANOR_EDITOR_CHECK(field.size() <= 11, "an adjusted value fits its field");
            }
          }
        }
        break;
      }
      case 6: {  // Save and open again
        if (!editor.SaveUnder(saved_path).ok()) {
          CheckRefusalChangedNothing(before, editor, "a refused Save changes nothing");
          break;
        }
        PELLANOR_EDITOR_CHECK(editor.Open(saved_path).ok(), "a saved file opens");
        const Snapshot after = Take(editor);
        // A record that reads whole comes back byte for byte. (What does
        // not, such as a stray control byte at a record's end, may be
        // trimmed by the reader, and a blank one is no record at all.)
        bool whole = true;
        for (const std::string& record : before.records) {
          whole = whole && ReadsWhole(Read(record, before.sequence));
        }
        if (whole) {
          PELLANOR_EDITOR_CHECK(after.records == before.records,
                                "a saved file opens with the same records");
        }
        break;
      }
      default:
        break;
    }
  }
  return 0;
}
