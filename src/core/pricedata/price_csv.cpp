// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/price_csv.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/price_file_editor.h"
#include "core/pricedata/prices.h"
#include "core/pricedata/record_codec.h"
#include "core/pricedata/year_width.h"

namespace pellanor {
namespace {

struct Column {
  FieldCode code;
  std::string_view name;
};
// The columns an export writes, in this order, each when the file has it.
constexpr std::array<Column, 7> kExportColumns = {{
    {kDateField, "Date"},
    {kOpenField, "Open"},
    {kHighField, "High"},
    {kLowField, "Low"},
    {kCloseField, "Close"},
    {kVolumeField, "Volume"},
    {kOpenInterestField, "OpenInterest"},
}};

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// ---- reading a CSV text -------------------------------------------------

struct RowCollector {
  std::vector<CsvRow> rows;
  CsvRow current;
  long line = 1;  // the line being fed
  bool in_row = false;
};

void OnField(void* data, std::size_t length, void* collector_ptr) {
  auto& collector = *static_cast<RowCollector*>(collector_ptr);
  if (!collector.in_row) {
    collector.in_row = true;
    collector.current.line = collector.line;
  }
  collector.current.fields.emplace_back(static_cast<const char*>(data), length);
}

void OnRowEnd(int, void* collector_ptr) {
  auto& collector = *static_cast<RowCollector*>(collector_ptr);
  if (!collector.in_row) collector.current.line = collector.line;
  collector.rows.push_back(std::move(collector.current));
  collector.current = CsvRow{};
  collector.in_row = false;
}

Status LineFailure(long line, std::string text) {
  return Status::Failure("line " + std::to_string(line) + ": " + std::move(text));
}

}  // namespace

// Fed to the parser a line at a time so that each row knows the line it
// starts on.
Result<std::vector<CsvRow>> ReadCsvRows(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    return Status::Failure("The CSV reader could not start: out of memory.");
  }
  struct Release {
    csv_parser* parser;
    ~Release() { csv_free(parser); }
  } release{&parser};
  RowCollector collector;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
    if (csv_parse(&parser, text.data(), length, OnField, OnRowEnd, &collector) != length) {
      return LineFailure(collector.line, "this line is not CSV as it is written (" +
                                             std::string(csv_strerror(csv_error(&parser))) +
                                             "): a quote inside a field that is not quoted?");
    }
    text.remove_prefix(length);
    ++collector.line;
  }
  if (csv_fini(&parser, OnField, OnRowEnd, &collector) != 0) {
    return LineFailure(collector.current.line,
                       "a quoted field is not closed before the end of the file.");
  }
  return std::move(collector.rows);
}

namespace {

// ---- the columns an import knows ----------------------------------------

enum class Known { kDate, kOpen, kHigh, kLow, kClose, kVolume, kOpenInterest, kAdjClose, kCount };

// A header name as the import compares names: "Adj_Close", "adj close"
// and "ADJ-CLOSE" are one name.
std::string HeaderKey(std::string_view header) {
  std::string name;
  for (char c : Trimmed(header)) {
    if (c == ' ' || c == '_' || c == '-' || c == '.') continue;
    name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return name;
}

std::optional<Known> KnownColumn(std::string_view header) {
  const std::string name = HeaderKey(header);
  if (name == "date") return Known::kDate;
  if (name == "open") return Known::kOpen;
  if (name == "high") return Known::kHigh;
  if (name == "low") return Known::kLow;
  if (name == "close") return Known::kClose;
  if (name == "volume") return Known::kVolume;
  if (name == "openinterest") return Known::kOpenInterest;
  if (name == "adjclose") return Known::kAdjClose;
  return std::nullopt;
}

Known KnownOf(FieldCode code) {
  switch (code) {
    case kDateField:
      return Known::kDate;
    case kOpenField:
      return Known::kOpen;
    case kHighField:
      return Known::kHigh;
    case kLowField:
      return Known::kLow;
    case kCloseField:
      return Known::kClose;
    case kVolumeField:
      return Known::kVolume;
    default:
      return Known::kOpenInterest;
  }
}

std::string_view KnownName(Known known) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "Date", "Open", "High", "Low", "Close", "Volume", "Open Interest", "Adj Close"};
  return kNames[static_cast<std::size_t>(known)];
}

bool IsMissing(std::string_view value) {
  if (value.empty()) return true;
  if (value.size() != 4) return false;
  std::string lower;
  for (char c : value) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "null";
}

// A day from an ISO (YYYY-MM-DD), M/D/YYYY or YYYYMMDD date.
struct Day {
  int year = 0;
  int month = 0;
  int day = 0;
};

std::optional<Day> ReadDay(std::string_view text) {
  auto number = [](std::string_view digits, int& out) {
    if (digits.empty() || digits.size() > 4) return false;
    for (char c : digits) {
      if (!IsDigitChar(c)) return false;
    }
    out = 0;
    for (char c : digits) out = out * 10 + (c - '0');
    return true;
  };
  Day day;
  bool read = false;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    read = number(text.substr(0, 4), day.year) && number(text.substr(5, 2), day.month) &&
           number(text.substr(8, 2), day.day);
  } else if (text.size() == 8 && text.find('/') == std::string_view::npos) {
    read = number(text.substr(0, 4), day.year) && number(text.substr(4, 2), day.month) &&
           number(text.substr(6, 2), day.day);
  } else if (const std::size_t first = text.find('/'); first != std::string_view::npos) {
    const std::size_t second = text.find('/', first + 1);
    if (second != std::string_view::npos && first <= 2 && second - first - 1 <= 2 &&
        text.size() - second - 1 == 4) {
      read = number(text.substr(0, first), day.month) &&
             number(text.substr(first + 1, second - first - 1), day.day) &&
             number(text.substr(second + 1), day.year);
    }
  }
  if (!read || !IsCalendarDay(day.year, day.month, day.day)) return std::nullopt;
  return day;
}

// A decimal number ("45.125", "-3", "1.5e3") read whole.
std::optional<double> ReadDecimal(std::string_view text) {
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// The fraction notations price files hold: "3/8", "45 3/8", "99:16".
bool IsFractionNotation(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  auto digits = [&text]() {
    std::size_t n = 0;
    while (n < text.size() && IsDigitChar(text[n])) ++n;
    text.remove_prefix(n);
    return n > 0;
  };
  if (!digits()) return false;
  if (text.empty()) return true;
  if (text.front() == ':' || text.front() == '/') {
    text.remove_prefix(1);
    return digits() && text.empty();
  }
  if (text.front() != ' ') return false;
  text.remove_prefix(1);
  if (!digits() || text.empty() || text.front() != '/') return false;
  text.remove_prefix(1);
  return digits() && text.empty();
}

// `value` written with at most six decimals, trailing zeros dropped, in no
// more than a field holds; nothing when even the whole part does not fit.
std::optional<std::string> FittedNumber(double value) {
  for (int decimals = 6; decimals >= 0; --decimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    if (text.find('.') != std::string_view::npos) {
      while (text.back() == '0') text.remove_suffix(1);
      if (text.back() == '.') text.remove_suffix(1);
    }
    if (text == "-0") text = "0";
    if (text.size() <= kLongestFieldText) return std::string(text);
  }
  return std::nullopt;
}

// `text`, a plain decimal number (a minus sign, digits, a point and more
// digits), without the zeros that say nothing: before the first digit of
// its whole part and after its last decimal. Nothing for a text written
// any other way (an exponent, a fraction), whose digits cannot be dropped
// one by one.
std::optional<std::string> WithoutIdleZeros(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view decimals =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), IsDigitChar);
  };
  if ((whole.empty() && decimals.empty()) || !digits(whole) || !digits(decimals)) {
    return std::nullopt;
  }
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  while (!decimals.empty() && decimals.back() == '0') decimals.remove_suffix(1);
  std::string plain = negative ? "-" : "";
  plain += whole.empty() ? "0" : whole;
  if (!decimals.empty()) {
    plain += '.';
    plain += decimals;
  }
  return plain;
}

struct ImportRow {
  std::int32_t key = 0;
  std::string record;
};

}  // namespace

void AppendCsvField(std::string_view text, std::string& out) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

bool SameCsvHeader(std::string_view a, std::string_view b) { return HeaderKey(a) == HeaderKey(b); }

Result<std::string> ExportCsv(const RecordLines& records, std::string_view sequence) {
  const SequenceShape shape = ParseSequenceShape(sequence);
  std::array<bool, kMaxFields + 1> has{};
  for (int i = 0; i < shape.field_count; ++i) {
    has[static_cast<std::size_t>(shape.field_codes[static_cast<std::size_t>(i)])] = true;
  }
  if (!has[kDateField]) {
    return Status::Failure("The data sequence '" + std::string(sequence) +
                           "' names no date, and every CSV row needs one.");
  }
  const char code = DateFormatChar(shape.date_format);
  std::string out;
  out.reserve(records.bytes() + records.size() * 8 + 64);
  bool first = true;
  for (const Column& column : kExportColumns) {
    if (!has[static_cast<std::size_t>(column.code)]) continue;
    if (!first) out += ',';
    out += column.name;
    first = false;
  }
  out += '\n';
  SequenceLayout layout;
  std::string field;
  for (std::size_t i = 0; i < records.size(); ++i) {
    ParseRecord(layout, records[i], sequence);
    const std::string_view date_text = FieldTextOf(layout, kDateField);
    DateRecord date;
    ParseDate(date_text, code, date);
    const int year = FullYearIn(date, code);
    if (!GetFieldText(layout, kDateField, field) || !IsCalendarDay(year, date.month, date.day)) {
      return ForRecord(
          Status::Failure("the date '" + std::string(date_text) + "' is not a day in the " +
                          std::string(DateFormatName(code)) + " date format."),
          i);
    }
    out += IsoDate(year, date.month, date.day);
    for (const Column& column : kExportColumns) {
      if (column.code == kDateField || !has[static_cast<std::size_t>(column.code)]) continue;
      out += ',';
      // A record short of this field gives an empty value, which an import
      // counts as missing.
      if (GetFieldText(layout, column.code, field)) AppendCsvField(field, out);
    }
    out += '\n';
  }
  return out;
}

Result<CsvImport> ImportCsv(std::string_view text, const CsvImportOptions& options) {
  CsvImport imported;
  imported.sequence = PriceFileEditor::SequenceOfFieldText(options.sequence);
  const SequenceShape shape = ParseSequenceShape(imported.sequence);
  std::vector<Known> needed;
  bool has_date = false;
  for (int i = 0; i < shape.field_count; ++i) {
    const auto code = static_cast<FieldCode>(shape.field_codes[static_cast<std::size_t>(i)]);
    has_date = has_date || code == kDateField;
    needed.push_back(KnownOf(code));
  }
  if (!has_date) {
    return Status::Failure("The data sequence '" + imported.sequence +
                           "' names no date; the records of a CSV file need one.");
  }
  if (options.adjusted) {
    needed.push_back(Known::kClose);
    needed.push_back(Known::kAdjClose);
  }

  Result<std::vector<CsvRow>> rows = ReadCsvRows(text);
  if (!rows.ok()) return rows.status();
  if (rows->empty()) {
    return Status::Failure("The CSV file is empty: it needs a header line naming its columns.");
  }
  // Where each known column stands; the first of two with the same name
  // counts.
  std::array<std::optional<std::size_t>, static_cast<std::size_t>(Known::kCount)> where;
  const CsvRow& header = rows->front();
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    if (const std::optional<Known> known = KnownColumn(header.fields[i])) {
      auto& slot = where[static_cast<std::size_t>(*known)];
      if (!slot) slot = i;
    }
  }
  std::string absent;
  for (Known known : needed) {
    if (where[static_cast<std::size_t>(known)]) continue;
    const std::string name(KnownName(known));
    if (absent.find(name) != std::string::npos) continue;
    absent += absent.empty() ? "" : ", ";
    absent += name;
  }
  if (!absent.empty()) {
    return LineFailure(header.line, "the header has no column for " + absent +
                                        ", which the data sequence '" + imported.sequence +
                                        "' needs.");
  }

  const char code = DateFormatChar(shape.date_format);
  std::vector<ImportRow> taken;
  taken.reserve(rows->size() - 1);
  for (std::size_t r = 1; r < rows->size(); ++r) {
    const CsvRow& row = (*rows)[r];
    auto value = [&row, &where](Known known) {
      const std::size_t at = *where[static_cast<std::size_t>(known)];
      return at < row.fields.size() ? Trimmed(row.fields[at]) : std::string_view();
    };
    if (std::any_of(needed.begin(), needed.end(),
                    [&value](Known known) { return IsMissing(value(known)); })) {
      ++imported.skipped;
      continue;
    }
    const std::string_view date_text = value(Known::kDate);
    const std::optional<Day> day = ReadDay(date_text);
    if (!day) {
      return LineFailure(row.line, "'" + std::string(date_text) +
                                       "' is not a date written YYYY-MM-DD, M/D/YYYY or "
                                       "YYYYMMDD.");
    }
    double factor = 1;
    if (options.adjusted) {
      const std::string_view close = value(Known::kClose);
      const std::string_view adjusted = value(Known::kAdjClose);
      const std::optional<double> close_value = ReadDecimal(close);
      const std::optional<double> adjusted_value = ReadDecimal(adjusted);
      if (!close_value || !adjusted_value || *close_value == 0) {
        return LineFailure(row.line, "Close '" + std::string(close) + "' and Adj Close '" +
                                         std::string(adjusted) +
                                         "' must be numbers, and Close not 0, to adjust.");
      }
      factor = *adjusted_value / *close_value;
    }
    ImportRow out;
    out.key = static_cast<std::int32_t>(day->year) * 65536 + day->month * 256 + day->day;
    for (int i = 0; i < shape.field_count; ++i) {
      if (i > 0) out.record += ',';
      const auto field = static_cast<FieldCode>(shape.field_codes[static_cast<std::size_t>(i)]);
      if (field == kDateField) {
        if (Status written =
                AppendDayIn(day->year, day->month, day->day, date_text, code, out.record);
            !written.ok()) {
          return LineFailure(row.line, written.text());
        }
        continue;
      }
      const Known known = KnownOf(field);
      const std::string_view text_value = value(known);
      const bool scaled =
          options.adjusted && known != Known::kVolume && known != Known::kOpenInterest;
      const std::optional<double> decimal = ReadDecimal(text_value);
      if (!decimal && !IsFractionNotation(text_value)) {
        return LineFailure(row.line, std::string(KnownName(known)) + " '" +
                                         std::string(text_value) + "' is not a number.");
      }
      std::optional<std::string> written;
      if (scaled) {
        written = FittedNumber((decimal ? *decimal : ParsePrice(text_value)) * factor);
      } else if (text_value.size() <= kLongestFieldText) {
        written = std::string(text_value);
      } else {
        // Spreadsheets pad decimals with zeros; the same number without
        // them is kept, but a longer one is never rounded to fit.
        written = WithoutIdleZeros(text_value);
        if (written && written->size() > kLongestFieldText) written.reset();
      }
      if (!written) {
        return LineFailure(row.line, std::string(KnownName(known)) + " '" +
                                         std::string(text_value) + "' is longer than the " +
                                         std::to_string(kLongestFieldText) +
                                         " characters a field holds.");
      }
      out.record += *written;
    }
    taken.push_back(std::move(out));
  }
  std::stable_sort(taken.begin(), taken.end(),
                   [](const ImportRow& a, const ImportRow& b) { return a.key < b.key; });
  imported.records.reserve(taken.size());
  for (ImportRow& row : taken) imported.records.push_back(std::move(row.record));
  // A file reaching past the two-digit years has every year written in full.
  PELLANOR_RETURN_IF_ERROR(UnifyYearWidths(imported.records, imported.sequence));
  return imported;
}

// ---- the preview ---------------------------------------------------------

namespace {

static_assert(static_cast<int>(Known::kCount) == 8 &&
                  static_cast<int>(CsvField::kAdjClose) == static_cast<int>(Known::kAdjClose) &&
                  static_cast<int>(CsvField::kOpenInterest) ==
                      static_cast<int>(Known::kOpenInterest),
              "CsvField names the known columns in their order");

CsvField FieldOf(Known known) { return static_cast<CsvField>(known); }
std::uint8_t BitOf(CsvField field) {
  return static_cast<std::uint8_t>(1u << static_cast<unsigned>(field));
}

// The fields that the letters of a data sequence take, in the program's
// field order, with the letter of each.
struct SequenceLetter {
  CsvField field;
  char letter;
};
constexpr std::array<SequenceLetter, 6> kSequenceLetters = {{
    {CsvField::kVolume, 'V'},
    {CsvField::kOpen, 'O'},
    {CsvField::kHigh, 'H'},
    {CsvField::kLow, 'L'},
    {CsvField::kClose, 'C'},
    {CsvField::kOpenInterest, 'I'},
}};

bool HasLetter(CsvField field) {
  return std::any_of(kSequenceLetters.begin(), kSequenceLetters.end(),
                     [field](const SequenceLetter& letter) { return letter.field == field; });
}

// The prices an adjusted import scales, and so writes as it works them out.
const std::uint8_t kScaled =
    static_cast<std::uint8_t>(BitOf(CsvField::kOpen) | BitOf(CsvField::kHigh) |
                              BitOf(CsvField::kLow) | BitOf(CsvField::kClose));

// Whether the import writes `value`, a number longer than a field holds,
// in fewer characters rather than refuse it: the one place the preview
// repeats the import's rule for long numbers, to change with it.
bool FitsWhenLong(std::string_view value) {
  const std::optional<std::string> plain = WithoutIdleZeros(value);
  return plain && plain->size() <= kLongestFieldText;
}

std::string NamesOf(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    joined += joined.empty() ? "" : ", ";
    joined += name;
  }
  return joined;
}

}  // namespace

std::string_view CsvFieldName(CsvField field) { return KnownName(static_cast<Known>(field)); }

std::optional<CsvField> CsvFieldOfHeader(std::string_view header) {
  const std::optional<Known> known = KnownColumn(header);
  if (!known) return std::nullopt;
  return FieldOf(*known);
}

Result<CsvPreview> CsvPreview::Read(std::string_view text) {
  Result<std::vector<CsvRow>> rows = ReadCsvRows(text);
  if (!rows.ok()) return rows.status();
  if (rows->empty()) {
    return Status::Failure("The CSV file is empty: it needs a header line naming its columns.");
  }
  CsvPreview preview;
  const CsvRow& header = rows->front();
  preview.header_line_ = header.line;
  // Where each field's column stands; the first of two with the same name
  // counts, as in the import.
  std::array<std::optional<std::size_t>, kFields> where;
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    CsvColumn column;
    column.header = std::string(Trimmed(header.fields[i]));
    if (const std::optional<Known> known = KnownColumn(header.fields[i])) {
      column.field = FieldOf(*known);
      auto& slot = where[static_cast<std::size_t>(*known)];
      column.repeated = slot.has_value();
      if (!slot) slot = i;
    }
    preview.columns_.push_back(std::move(column));
  }

  preview.rows_.reserve(rows->size() - 1);
  for (std::size_t r = 1; r < rows->size(); ++r) {
    const CsvRow& csv_row = (*rows)[r];
    Row row;
    row.line = csv_row.line;
    const std::size_t index = preview.rows_.size();
    auto unread = [&preview, &row, index](CsvField field, Unread::Why why, std::string said) {
      if (why == Unread::Why::kTooLong) {
        row.too_long |= BitOf(field);
      } else if (why == Unread::Why::kNotRead) {
        row.unread |= BitOf(field);
      }
      preview.unread_.push_back({index, field, why, std::move(said)});
    };
    std::array<std::string_view, kFields> values;
    for (std::size_t f = 0; f < kFields; ++f) {
      if (!where[f]) continue;
      const auto field = static_cast<CsvField>(f);
      const std::size_t at = *where[f];
      const std::string_view value =
          at < csv_row.fields.size() ? Trimmed(csv_row.fields[at]) : std::string_view();
      values[f] = value;
      if (IsMissing(value)) {
        row.missing |= BitOf(field);
        continue;
      }
      const std::string name(CsvFieldName(field));
      if (field == CsvField::kDate) {
        if (const std::optional<Day> day = ReadDay(value)) {
          row.day = static_cast<std::int32_t>(day->year) * 65536 + day->month * 256 + day->day;
          // Kept to be named when the date format cannot hold the day.
          row.date_at = preview.date_texts_.size();
          row.date_size = static_cast<std::uint8_t>(value.size());
          preview.date_texts_ += value;
        } else {
          unread(field, Unread::Why::kNotRead,
                 "'" + std::string(value) +
                     "' is not a date written YYYY-MM-DD, M/D/YYYY or YYYYMMDD.");
        }
        continue;
      }
      const std::optional<double> decimal = ReadDecimal(value);
      if (!decimal && !IsFractionNotation(value)) {
        unread(field, Unread::Why::kNotRead,
               name + " '" + std::string(value) + "' is not a number.");
      } else if (value.size() > kLongestFieldText) {
        if (FitsWhenLong(value)) {
          row.long_values |= BitOf(field);
        } else {
          unread(field, Unread::Why::kTooLong,
                 name + " '" + std::string(value) + "' is longer than the " +
                     std::to_string(kLongestFieldText) + " characters a field holds.");
        }
      }
    }
    // An adjusted import takes its factor from plain decimals only.
    const std::string_view close = values[static_cast<std::size_t>(CsvField::kClose)];
    const std::string_view adjusted = values[static_cast<std::size_t>(CsvField::kAdjClose)];
    if (where[static_cast<std::size_t>(CsvField::kClose)] &&
        where[static_cast<std::size_t>(CsvField::kAdjClose)] && !IsMissing(close) &&
        !IsMissing(adjusted)) {
      const std::optional<double> close_value = ReadDecimal(close);
      if (!close_value || !ReadDecimal(adjusted) || *close_value == 0) {
        row.unfit_to_adjust = true;
        unread(CsvField::kClose, Unread::Why::kUnfitToAdjust,
               "Close '" + std::string(close) + "' and Adj Close '" + std::string(adjusted) +
                   "' must be numbers, and Close not 0, to adjust.");
      }
    }
    preview.rows_.push_back(row);
  }
  return preview;
}

bool CsvPreview::Has(CsvField field) const {
  return std::any_of(columns_.begin(), columns_.end(), [field](const CsvColumn& column) {
    return column.field == field && !column.repeated;
  });
}

std::string CsvPreview::ProposedSequence(std::string_view shown) const {
  std::string sequence = "D0";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (!IsDateLetter(shown[i])) continue;
    sequence[0] = shown[i];
    sequence[1] =
        DateFormatChar(DateFormatAfterDateLetter(i + 1 < shown.size() ? shown[i + 1] : '\0'));
    break;
  }
  for (const SequenceLetter& letter : kSequenceLetters) {
    if (Has(letter.field)) sequence += letter.letter;
  }
  return sequence;
}

CsvOutcome CsvPreview::OutcomeFor(std::string_view sequence, bool adjusted) const {
  CsvOutcome outcome;
  outcome.sequence = PriceFileEditor::SequenceOfFieldText(sequence);
  const SequenceShape shape = ParseSequenceShape(outcome.sequence);
  std::uint8_t needed = 0;
  std::vector<CsvField> fields;  // the sequence's, in its order
  for (int i = 0; i < shape.field_count; ++i) {
    const CsvField field =
        FieldOf(KnownOf(static_cast<FieldCode>(shape.field_codes[static_cast<std::size_t>(i)])));
    needed |= BitOf(field);
    fields.push_back(field);
  }
  const std::uint8_t written = needed;
  // Written as the import works them out, not as the file writes them.
  std::uint8_t worked_out = 0;
  if (adjusted) {
    needed |= BitOf(CsvField::kClose);
    needed |= BitOf(CsvField::kAdjClose);
    worked_out = kScaled;
  }
  for (const CsvColumn& column : columns_) {
    if (!column.field || column.repeated || (written & BitOf(*column.field)) != 0) continue;
    if (HasLetter(*column.field)) outcome.dropped.push_back(column.header);
  }
  if ((needed & BitOf(CsvField::kDate)) == 0) {
    outcome.refusal = Status::Failure("The data sequence '" + outcome.sequence +
                                      "' names no date; the records of a CSV file need one.");
    return outcome;
  }
  std::vector<std::string> absent;
  std::vector<CsvField> looked_for = fields;
  if (adjusted) {
    looked_for.push_back(CsvField::kClose);
    looked_for.push_back(CsvField::kAdjClose);
  }
  for (CsvField field : looked_for) {
    const std::string name(CsvFieldName(field));
    if (Has(field) || std::find(absent.begin(), absent.end(), name) != absent.end()) continue;
    absent.push_back(name);
  }
  if (!absent.empty()) {
    outcome.refusal = LineFailure(header_line_, "the header has no column for " + NamesOf(absent) +
                                                    ", which the data sequence '" +
                                                    outcome.sequence + "' needs.");
    return outcome;
  }

  const char code = DateFormatChar(shape.date_format);
  std::array<std::size_t, kFields> missing{};
  std::int32_t first = 0;
  std::int32_t last = 0;
  const auto kept_as_written = static_cast<std::uint8_t>(needed & ~worked_out);
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const Row& row = rows_[r];
    if ((row.missing & needed) != 0) {
      ++outcome.left_out;
      if (outcome.first_left_out_line == 0) outcome.first_left_out_line = row.line;
      for (std::size_t f = 0; f < kFields; ++f) {
        if ((row.missing & needed & BitOf(static_cast<CsvField>(f))) != 0) ++missing[f];
      }
      continue;
    }
    ++outcome.kept;
    if (outcome.refusal.ok()) outcome.refusal = RowRefusal(r, fields, code, adjusted);
    if (outcome.kept == 1 || row.day < first) first = row.day;
    if (outcome.kept == 1 || row.day > last) last = row.day;
    const auto long_here = static_cast<std::uint8_t>(row.long_values & kept_as_written);
    if (long_here == 0) continue;
    outcome.long_values += static_cast<std::size_t>(std::popcount(long_here));
    if (outcome.first_long_line != 0) continue;
    outcome.first_long_line = row.line;
    for (CsvField field : fields) {
      if ((long_here & BitOf(field)) == 0) continue;
      outcome.first_long_field = field;
      break;
    }
  }
  for (std::size_t f = 0; f < kFields; ++f) {
    if (missing[f] > 0) outcome.missing.push_back({static_cast<CsvField>(f), missing[f]});
  }
  if (outcome.refusal.ok() && outcome.kept > 0) {
    outcome.first_day = IsoDate(first / 65536, first / 256 % 256, first % 256);
    outcome.last_day = IsoDate(last / 65536, last / 256 % 256, last % 256);
  }
  return outcome;
}

Status CsvPreview::RowRefusal(std::size_t row_index, const std::vector<CsvField>& fields, char code,
                              bool adjusted) const {
  const Row& row = rows_[row_index];
  const auto of_row = std::equal_range(
      unread_.begin(), unread_.end(), Unread{row_index, CsvField::kDate, Unread::Why::kNotRead, {}},
      [](const Unread& a, const Unread& b) { return a.row < b.row; });
  auto said = [&of_row, &row](CsvField field, bool adjusting) -> Status {
    for (auto it = of_row.first; it != of_row.second; ++it) {
      if (it->field == field && (it->why == Unread::Why::kUnfitToAdjust) == adjusting) {
        return LineFailure(row.line, it->text);
      }
    }
    return Status::Ok();
  };
  // The import reads the date, then the factor to adjust by, then writes
  // the fields in the sequence's order.
  if (row.day < 0) return said(CsvField::kDate, false);
  if (adjusted && row.unfit_to_adjust) return said(CsvField::kClose, true);
  std::string scratch;
  for (CsvField field : fields) {
    if (field == CsvField::kDate) {
      const std::string_view text(date_texts_.data() + row.date_at, row.date_size);
      scratch.clear();
      if (Status written =
              AppendDayIn(row.day / 65536, row.day / 256 % 256, row.day % 256, text, code, scratch);
          !written.ok()) {
        return LineFailure(row.line, written.text());
      }
      continue;
    }
    // A price an adjusted import scales it writes as it works it out.
    const bool worked_out = adjusted && (kScaled & BitOf(field)) != 0;
    if ((row.unread & BitOf(field)) != 0 || ((row.too_long & BitOf(field)) != 0 && !worked_out)) {
      return said(field, false);
    }
  }
  return Status::Ok();
}

}  // namespace pellanor
