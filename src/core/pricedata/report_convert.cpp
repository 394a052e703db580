// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/report_convert.h"

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/record_check.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// ASCII only; each line is upper-cased before any test, so "Weekly" and "Date" match the
// capitalised keys below.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Tests capitals only, since lines reach it already upper-cased; any line with a letter left, such
// as a title or a footnote, is then no data.
bool HasLetter(std::string_view line) {
  for (const char c : line) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

// Words of a heading or frequency line: separated by tabs and blanks.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
    if (pos > start) words.push_back(line.substr(start, pos - start));
  }
  return words;
}

// The frequency a line that mentions weeks or months gives: the first word
// that names one decides.
char FrequencyOf(std::string_view line, char current) {
  // "WEEKS ENDING" gives 'W'; a line naming neither keeps `current`.
  for (const std::string_view word : Words(line)) {
    if (Contains(word, "WEEK")) return 'W';
    if (Contains(word, "MONTH")) return 'M';
  }
  return current;
}

}  // namespace

std::string SequenceFromHeading(std::string_view heading, char frequency) {
  std::string sequence;
  // Each word takes the first key it contains, so the order of the tests decides: "VOLUME" is 'V'
  // before "OPEN" is tried, and a word with no key adds nothing. "DATE OPEN HIGH LOW CLOSE VOLUME"
  // with 'D' gives "DOHLCV".
  for (const std::string_view word : Words(heading)) {
    if (Contains(word, "DATE") || Contains(word, "ENDING")) {
      sequence.push_back(frequency);
    } else if (Contains(word, "VOL")) {
      sequence.push_back('V');
    } else if (Contains(word, "OPEN")) {
      sequence.push_back('O');
    } else if (Contains(word, "HIGH")) {
      sequence.push_back('H');
    } else if (Contains(word, "LOW")) {
      sequence.push_back('L');
    } else if (Contains(word, "CL")) {
      sequence.push_back('C');
    }
  }
  return sequence;
}

std::vector<std::string_view> TokenizeReportLine(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  // Blanks split fields, but one space between two non-blanks is kept once per field, so "12345
  // 15/16" stays one price while "1 2 3" gives "1 2" and "3". A tab never joins.
  for (;;) {
    while (pos < line.size() && IsBlank(line[pos])) ++pos;
    if (pos >= line.size()) break;
    const std::size_t start = pos;
    bool has_blank = false;
    for (;;) {
      while (pos < line.size() && !IsBlank(line[pos])) ++pos;
      // One single blank between two non-blanks stays inside the field,
      // once.
      if (pos + 1 < line.size() && line[pos] == ' ' && !IsBlank(line[pos + 1]) && !has_blank) {
        has_blank = true;
        ++pos;
        continue;
      }
      break;
    }
    fields.push_back(line.substr(start, pos - start));
  }
  return fields;
}

// Commas are dropped as thousands marks, and the text ends at the first other character outside
// digits and ". / : space": "1,234.5*" gives "1234.5".
std::string CleanReportField(std::string_view field) {
  std::string clean;
  for (const char c : field) {
    if (c == ',') continue;
    if (!((c >= '0' && c <= '9') || c == '.' || c == '/' || c == ':' || c == ' ')) break;
    clean.push_back(c);
  }
  return clean;
}

Result<ConvertedReport> ConvertReport(std::string_view text) {
  ConvertedReport report;
  char frequency = '\0';
  std::string line;
  std::string record;
  std::size_t pos = 0;
  std::size_t line_number = 0;
  while (pos < text.size()) {
    // Counts from 1 and includes skipped lines, so messages name the report's own line.
    ++line_number;
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line.assign(text.substr(pos, end - pos));
    pos = end + 1;

    for (char& c : line) c = Upper(c);
    while (!line.empty() && IsBlank(line.back())) line.pop_back();

    // Tested before the heading test, so a line naming both weeks and a date sets only the
    // frequency.
    if (!report.heading_seen && (Contains(line, "MONTH") || Contains(line, "WEEKS"))) {
      frequency = FrequencyOf(line, frequency);
      continue;
    }
    if (!report.heading_seen && (Contains(line, "DATE") || Contains(line, "ENDING"))) {
      // With no frequency line before the heading, the date field is daily.
      if (frequency == '\0') frequency = 'D';
      report.sequence = SequenceFromHeading(line, frequency);
      report.heading_seen = true;
      continue;
    }
    // Rules of dashes and empty lines are skipped anywhere, even after the heading.
    if (Contains(line, "--") || line.empty()) continue;
    if (!report.heading_seen) continue;
    if (HasLetter(line)) continue;

    record.clear();
    Status refused;
    const SequenceShape shape = ParseSequenceShape(report.sequence);
    std::size_t k = 0;
    for (const std::string_view field : TokenizeReportLine(line)) {
      if (k > 0) record.push_back('\t');
      const std::string clean = CleanReportField(field);
      // Only the fields the sequence names are checked, and only the first refusal is kept; extra
      // tokens are still joined in.
      if (k < static_cast<std::size_t>(shape.field_count) && refused.ok()) {
        refused = CheckFieldText(shape.field_codes[k], clean);
      }
      record.append(clean);
      ++k;
    }
    // Tested before the refusal, so a line that is both too long and refused reports its length.
    if (record.size() > kLongestConvertedRecord) {
      return Status::Failure(
          "Line " + std::to_string(line_number) + " of the report makes a record of " +
          std::to_string(record.size()) + " characters, more than the " +
          std::to_string(kLongestConvertedRecord) + " a line of a price file holds.");
    }
    // Reading the record back would keep only the start of a longer value.
    if (!refused.ok()) {
      return Status::Failure("Line " + std::to_string(line_number) +
                             " of the report: " + refused.text());
    }
    report.records.Add(record);
  }
  return report;
}

}  // namespace pellanor
