// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Every writer of records keeps each value exactly as it came (or exactly as
// its operation defines: a date re-expressed naming the same day, a price
// divided at three decimals, a volume multiplied), or refuses, naming the
// record and the field, and changes nothing. Hand-picked cases find the
// faults someone thought of; here generated files at the limits of every
// field hunt the rest. Each case has its own seed, printed with the file
// when it fails, so that it can be run again by itself.
//
// Days are worked out here from the documented rules, not with the
// program's own date code, so that a fault there cannot hide itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/price_csv.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/price_file_editor.h"
#include "core/pricedata/prices.h"
#include "core/pricedata/split_adjust.h"
#include "core/pricedata/verification.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

// ---- Days --------------------------------------------------------------

struct Day {
  int year = 0;
  int month = 0;
  int day = 0;
  friend auto operator<=>(const Day&, const Day&) = default;
};

std::string Text(const Day& d) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1 January 1970, by the proleptic Gregorian calendar.
long DaysFromCivil(const Day& d) {
  const long y = d.year - (d.month <= 2 ? 1 : 0);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long of_era = y - era * 400;
  const long of_year = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  const long of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
  return era * 146097 + of_cycle - 719468;
}

Day CivilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long of_era = z - era * 146097;
  const long year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const long of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long mp = (5 * of_year + 2) / 153;
  const int day = static_cast<int>(of_year - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return Day{static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

// Spreadsheets count 1 March 1900 as day 61, which puts day 0 here.
const long kSerialZero = DaysFromCivil({1899, 12, 30});
constexpr Day kFirstSerialDay{1900, 3, 1};
constexpr Day kLastSerialDay{1999, 12, 31};

long SerialOf(const Day& d) { return DaysFromCivil(d) - kSerialZero; }

bool HasSlashes(char code) { return code == '0' || code == '2' || code == '4'; }
bool InTwoDigitYears(const Day& d) { return d.year >= 1969 && d.year <= 2068; }
int CenturyOf(int two_digit_year) {
  return two_digit_year <= 68 ? 2000 + two_digit_year : 1900 + two_digit_year;
}

// Whether date format `code` holds the day.
bool Holds(char code, const Day& d) {
  if (code == '9') return d >= kFirstSerialDay && d <= kLastSerialDay;
  if (HasSlashes(code)) return d.year >= 1900 && d.year <= 2099;
  return InTwoDigitYears(d);
}

std::string Two(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

// The day as a file of date format `code` writes it, the year in full when
// `full`.
std::string WriteDay(const Day& d, char code, bool full) {
  if (code == '9') return std::to_string(SerialOf(d));
  const std::string y = full ? std::to_string(d.year) : Two(d.year % 100);
  const std::string m = Two(d.month);
  const std::string dd = Two(d.day);
  switch (code) {
    case '1':
      return m + dd + y;
    case '2':
      return y + "/" + m + "/" + dd;
    case '3':
      return y + m + dd;
    case '4':
      return dd + "/" + m + "/" + y;
    case '5':
      return dd + m + y;
    default:
      return m + "/" + dd + "/" + y;
  }
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

int Number(std::string_view digits) { return std::atoi(std::string(digits).c_str()); }

// The day a stored date names by the price-file rules, or nothing.
std::optional<Day> DayOf(std::string_view text, char code) {
  if (code == '9') {
    if (!AllDigits(text) || text.size() > 5) return std::nullopt;
    const long serial = Number(text);
    if (serial < 61 || serial > 36525) return std::nullopt;
    return CivilFromDays(kSerialZero + serial);
  }
  std::string_view parts[3];
  if (HasSlashes(code)) {
    std::string_view rest = text;
    for (int i = 0; i < 3; ++i) {
      const std::size_t mark = i < 2 ? rest.find_first_of("/.-") : rest.size();
      if (mark == std::string_view::npos) return std::nullopt;
      parts[i] = rest.substr(0, mark);
      if (!AllDigits(parts[i])) return std::nullopt;
      rest.remove_prefix(i < 2 ? mark + 1 : mark);
    }
  } else {
    if (text.size() != 6 || !AllDigits(text)) return std::nullopt;
    for (int i = 0; i < 3; ++i) parts[i] = text.substr(static_cast<std::size_t>(2 * i), 2);
  }
  int y = 2, m = 0, d = 1;
  if (code == '2' || code == '3') {
    y = 0, m = 1, d = 2;
  } else if (code == '4' || code == '5') {
    d = 0, m = 1, y = 2;
  }
  if (parts[m].size() > 2 || parts[d].size() > 2) return std::nullopt;
  Day day{Number(parts[y]), Number(parts[m]), Number(parts[d])};
  if (parts[y].size() <= 2) {
    day.year = CenturyOf(day.year);
  } else if (parts[y].size() != 4 || day.year < 1900 || day.year > 2099) {
    return std::nullopt;
  }
  if (day.month < 1 || day.month > 12 || day.day < 1 ||
      day.day > DaysInMonth(day.year, day.month)) {
    return std::nullopt;
  }
  return day;
}

// The width of the year a date of a layout with separators is written with.
std::size_t YearDigits(std::string_view text, char code) {
  const std::size_t first = text.find_first_of("/.-");
  const std::size_t last = text.find_last_of("/.-");
  return code == '2' ? first : text.size() - last - 1;
}

// ---- Values ------------------------------------------------------------

// Prices at the limits of what a field holds and of every notation; whole
// parts of fractions and thirty-seconds stay within the 16 bits the format
// gives them.
constexpr const char* kPrices[] = {"1438.359985", "1234567.125", "12345 15/16", "3/8",
                                   "99:31",       "45",          "45.5",        "0.001",
                                   "1 1/2",       "7/16",        "100:1",       "32767"};
constexpr const char* kCounts[] = {"12345678901", "99999999999", "0", "1", "100000", "1200"};
// Twelve characters: one more than a price, volume or open interest holds.
constexpr const char* kTooLong[] = {"123456789012", "1438.3599851", "12345 15/160"};
// Texts a record line cannot hold as written: a separator would move the
// fields after it, a double quote reads as a blank, blanks at either end of
// a line are trimmed, and a line whose first character is ';' is a comment.
constexpr const char* kUnwritable[] = {"45,5", "4\t5", "\"45\"", " 45", "45 ", ";5"};

double ValueOf(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    return Number(text.substr(0, colon)) + Number(text.substr(colon + 1)) / 32.0;
  }
  const std::size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    const std::size_t blank = text.find(' ');
    const double whole = blank == std::string_view::npos ? 0 : Number(text.substr(0, blank));
    const std::size_t from = blank == std::string_view::npos ? 0 : blank + 1;
    return whole + static_cast<double>(Number(text.substr(from, slash - from))) /
                       Number(text.substr(slash + 1));
  }
  return std::strtod(std::string(text).c_str(), nullptr);
}

std::size_t LongestText(char letter) { return FieldCodeOf(letter) == kDateField ? 10 : 11; }

bool IsPriceLetter(char letter) {
  return letter == 'O' || letter == 'H' || letter == 'L' || letter == 'C';
}

// ---- Generated price files -----------------------------------------------

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : rng_(seed) {}

  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }
  bool OneIn(std::size_t n) { return Below(n) == 0; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&table)[N]) {
    return table[Below(N)];
  }

  // A day, often at the edge of a century rule or a layout's range.
  Day AnyDay() {
    // The first and last days of the serial numbers and of the two-digit
    // years.
    static constexpr Day kEdges[] = {{1900, 3, 1}, {1999, 12, 31}, {1968, 12, 31},
                                     {1969, 1, 1}, {2068, 12, 31}, {2069, 1, 1},
                                     {1900, 1, 1}, {2099, 12, 31}, {2000, 2, 29}};
    if (OneIn(8)) return Pick(kEdges);
    static constexpr int kYears[] = {1900, 1904, 1968, 1969, 1999, 2000, 2068, 2069, 2096, 2099};
    const int year = OneIn(2) ? Pick(kYears) : 1900 + static_cast<int>(Below(200));
    if (IsLeap(year) && OneIn(4)) return Day{year, 2, 29};
    if (OneIn(4)) return OneIn(2) ? Day{year, 1, 1} : Day{year, 12, 31};
    const int month = 1 + static_cast<int>(Below(12));
    return Day{year, month,
               1 + static_cast<int>(Below(static_cast<std::size_t>(DaysInMonth(year, month))))};
  }
  Day DayFor(char code) {
    for (;;) {
      const Day d = AnyDay();
      if (Holds(code, d)) return d;
    }
  }

 private:
  std::mt19937 rng_;
};

// The fields of a sequence: its field letters with the date as '#'.
constexpr const char* kShapes[] = {"#VHLC",   "#VOHLC", "#VHLCI", "#VOHLCI",
                                   "#OHLCVI", "#C",     "#VC",    "V#HLC"};
constexpr char kCodes[] = {'0', '1', '2', '3', '4', '5', '9'};
constexpr char kFrequencies[] = {'D', 'W', 'M'};

struct PriceText {
  std::string letters;  // one per field, the date as 'D'
  std::string sequence;
  char code = '0';
  bool full_years = false;   // slash dates written with four-digit years
  bool wider_years = false;  // ... though two digits would have done
  std::vector<Day> days;
  std::vector<std::vector<std::string>> fields;

  std::string Record(std::size_t i, char separator) const {
    std::string record;
    for (const std::string& field : fields[i]) {
      if (!record.empty()) record += separator;
      record += field;
    }
    return record;
  }
  std::vector<std::string> Records(char separator) const {
    std::vector<std::string> records;
    for (std::size_t i = 0; i < fields.size(); ++i) records.push_back(Record(i, separator));
    return records;
  }
  std::string FileText(bool with_count) const {
    std::string text = with_count && !fields.empty() ? std::to_string(fields.size()) + "\r\n" : "";
    text += sequence + "\r\n";
    for (std::size_t i = 0; i < fields.size(); ++i) text += Record(i, ',') + "\r\n";
    return text;
  }
  std::size_t Slot(char letter) const { return letters.find(letter); }
  bool Has(char letter) const { return Slot(letter) != std::string::npos; }
};

std::string Sequence(std::string_view shape, char frequency, char code, bool bare_zero) {
  std::string sequence;
  for (const char c : shape) {
    if (c != '#') {
      sequence += c;
      continue;
    }
    sequence += frequency;
    if (code != '0' || !bare_zero) sequence += code;
  }
  return sequence;
}

std::string LettersOf(std::string_view shape) {
  std::string letters(shape);
  std::replace(letters.begin(), letters.end(), '#', 'D');
  return letters;
}

// The fields of one record valid by Verify: its prices ordered as the
// program reads them, low below open and close below high.
std::vector<std::string> RecordFields(Generator& gen, const std::string& letters,
                                      const std::string& date) {
  std::vector<std::string> prices;
  for (const char letter : letters) {
    if (IsPriceLetter(letter)) prices.push_back(gen.Pick(kPrices));
  }
  std::sort(prices.begin(), prices.end(), [](const std::string& a, const std::string& b) {
    return ParsePrice(a) < ParsePrice(b);
  });
  const bool has_range = letters.find('H') != std::string::npos;
  // With a range the lowest is the low and the highest the high; open and
  // close take what lies between, either way round.
  std::string low, high, open, close;
  if (has_range) {
    low = prices.front();
    high = prices.back();
    std::vector<std::string> middle(prices.begin() + 1, prices.end() - 1);
    if (middle.size() == 2 && gen.OneIn(2)) std::swap(middle[0], middle[1]);
    close = middle.back();
    if (middle.size() == 2) open = middle.front();
  } else {
    close = prices.front();
  }
  std::vector<std::string> fields;
  for (const char letter : letters) {
    switch (letter) {
      case 'D':
        fields.push_back(date);
        break;
      case 'O':
        fields.push_back(open);
        break;
      case 'H':
        fields.push_back(high);
        break;
      case 'L':
        fields.push_back(low);
        break;
      case 'C':
        fields.push_back(close);
        break;
      default:
        fields.push_back(gen.Pick(kCounts));
    }
  }
  return fields;
}

// A file of up to `most` records on days its layout holds, none of them in
// `taken` (which gets them), in date order.
PriceText MakeFile(Generator& gen, std::size_t most, std::set<Day>& taken) {
  PriceText file;
  const char* shape = gen.Pick(kShapes);
  file.letters = LettersOf(shape);
  file.code = gen.Pick(kCodes);
  file.sequence = Sequence(shape, gen.Pick(kFrequencies), file.code, gen.OneIn(2));
  const std::size_t count = 1 + gen.Below(most);
  std::set<Day> days;
  while (days.size() < count) {
    const Day d = gen.DayFor(file.code);
    if (!taken.count(d)) days.insert(d);
  }
  taken.insert(days.begin(), days.end());
  file.days.assign(days.begin(), days.end());
  if (HasSlashes(file.code)) {
    file.full_years = std::any_of(file.days.begin(), file.days.end(),
                                  [](const Day& d) { return !InTwoDigitYears(d); });
    if (!file.full_years && gen.OneIn(8)) file.full_years = file.wider_years = true;
  }
  for (const Day& d : file.days) {
    file.fields.push_back(RecordFields(gen, file.letters, WriteDay(d, file.code, file.full_years)));
  }
  return file;
}

PriceText MakeFile(Generator& gen, std::size_t most) {
  std::set<Day> taken;
  return MakeFile(gen, most, taken);
}

std::string Visible(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\t') {
      shown += "<TAB>";
    } else if (c == '\r') {
      shown += "<CR>";
    } else if (c == '\n') {
      shown += "<LF>\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

// ---- Running cases -------------------------------------------------------

constexpr std::uint32_t kSeeds[] = {1, 20240229, 4242};
constexpr int kCasesPerSeed = 300;

// Runs `one_case` for every case of every seed, each with a generator of
// its own seed, and stops at the first case that fails, printing the seed
// and the case that give it.
template <typename OneCase>
void ForEachCase(OneCase one_case) {
  for (const std::uint32_t seed : kSeeds) {
    for (int k = 0; k < kCasesPerSeed; ++k) {
      const std::uint32_t case_seed = seed * 7919u + static_cast<std::uint32_t>(k);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", case " + std::to_string(k) +
                   " (generator seed " + std::to_string(case_seed) + ")");
      Generator gen(case_seed);
      one_case(gen);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

std::vector<std::string> Rows(const PriceFileEditor& editor) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < editor.records().size(); ++i) rows.emplace_back(editor.records()[i]);
  return rows;
}

// What the editor holds that a refused operation must leave as it was.
struct Held {
  std::vector<std::string> rows;
  std::string applied;
  friend bool operator==(const Held&, const Held&) = default;
};
Held HeldBy(const PriceFileEditor& editor) { return Held{Rows(editor), editor.applied_sequence()}; }

std::vector<std::string> Split(std::string_view record, char separator) {
  std::vector<std::string> fields;
  for (std::size_t at; (at = record.find(separator)) != std::string_view::npos;
       record.remove_prefix(at + 1)) {
    fields.emplace_back(record.substr(0, at));
  }
  fields.emplace_back(record);
  return fields;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string Caption(char letter) { return std::string(FieldCaption(FieldCodeOf(letter))); }

std::string Describe(const PriceText& file) { return "file:\n" + Visible(file.FileText(false)); }

// Opens `file`, written at `path`, in `editor`; its records must come in
// as they stand.
void OpenFile(PriceFileEditor& editor, const std::string& path, const PriceText& file) {
  ASSERT_TRUE(editor.Open(path).ok());
  ASSERT_EQ(Rows(editor), file.Records('\t'));
  ASSERT_EQ(editor.applied_sequence(), file.sequence);
}

// A text to type into the field `letter` of a record under date format
// `code`, and whether a record with it must be stored (when the rest of
// the record passes Verify): kept whole, never cut.
struct Typed {
  std::string text;
  bool must_keep = false;
};
Typed TextToType(Generator& gen, char letter, char code, bool full_years) {
  if (letter == 'D') {
    if (gen.OneIn(3)) {
      static constexpr const char* kBadDates[] = {"12/31/19995", "12/31/99999", "123/01/99",
                                                  "12311999",    "36526",       "60",
                                                  "02/30/99",    "991301",      ""};
      return {gen.Pick(kBadDates), false};
    }
    // Mostly of the file's year width; a date of another width may take
    // the file's width or be refused.
    const Day d = gen.DayFor(code);
    const bool full = HasSlashes(code) && (full_years || !InTwoDigitYears(d) || gen.OneIn(4));
    const std::string date = WriteDay(d, code, full);
    if (gen.OneIn(8)) return {" " + date, false};
    return {date, !HasSlashes(code) || full == full_years};
  }
  switch (gen.Below(6)) {
    case 0:
      return {gen.Pick(kTooLong), false};
    case 1:
      return {gen.Pick(kUnwritable), false};
    default:
      return {IsPriceLetter(letter) ? gen.Pick(kPrices) : gen.Pick(kCounts), true};
  }
}

// `record` (fields joined by tabs, under `letters` and date format `code`)
// with its date's year written in full, naming the same day.
std::string WithYearInFull(const std::string& record, const std::string& letters, char code) {
  std::vector<std::string> fields = Split(record, '\t');
  const std::size_t slot = letters.find('D');
  if (slot >= fields.size()) return record;
  if (const std::optional<Day> day = DayOf(fields[slot], code)) {
    fields[slot] = WriteDay(*day, code, true);
  }
  std::string joined;
  for (const std::string& field : fields) joined += (joined.empty() ? "" : "\t") + field;
  return joined;
}

// The checks every typed record gets: stored exactly as `fields` joins
// them at `row` (replacing the record there, or inserted before it), or
// refused with nothing changed. A text longer than its field holds is
// refused by the record's number and the field's caption; a record of
// texts that must be kept and that passes Verify is stored. What is
// stored also comes back as it was from a save and a new open.
void CheckTyped(const PriceFileEditor& editor, const TypedRecord& typed, const Held& before,
                std::size_t row, bool replace, const std::vector<std::string>& fields,
                const std::string& letters, char code, bool must_keep) {
  std::string joined;
  for (const std::string& field : fields) joined += (joined.empty() ? "" : "\t") + field;
  SCOPED_TRACE("typed record: " + Visible(joined) + " at row " + std::to_string(row));
  std::size_t too_long = letters.size();
  for (std::size_t i = 0; i < letters.size(); ++i) {
    if (fields[i].size() > LongestText(letters[i])) too_long = std::min(too_long, i);
  }
  const bool valid = VerifyRecord(joined, before.applied, nullptr) == MessageId::kNone;
  if (typed.ok()) {
    EXPECT_EQ(too_long, letters.size()) << "a field longer than it holds was stored";
    std::vector<std::string> expected = before.rows;
    if (replace) {
      expected[row] = joined;
    } else {
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(row), joined);
    }
    // A typed day that needs its year in full may take the whole file to
    // years in full, every date naming the day it named.
    const std::vector<std::string> rows = Rows(editor);
    if (rows != expected && HasSlashes(code)) {
      for (std::string& record : expected) record = WithYearInFull(record, letters, code);
    }
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(editor.applied_sequence(), before.applied);
    // What was stored is what a save writes and an open reads back.
    // (The text a save writes, read as Open reads it: the disk's part has
    // a test of its own below.)
    PriceFileContents reopened =
        ParsePriceFileText(PriceFileText(editor.records(), editor.applied_sequence(), false));
    reopened.records.ReplaceChar(',', '\t');
    std::vector<std::string> read_back;
    for (std::size_t i = 0; i < reopened.records.size(); ++i) {
      read_back.emplace_back(reopened.records[i]);
    }
    EXPECT_EQ(read_back, Rows(editor)) << "the stored record did not survive a save";
    return;
  }
  EXPECT_EQ(HeldBy(editor), before) << "a refused record changed the records";
  if (too_long < letters.size()) {
    const std::string& text = typed.status.text();
    EXPECT_TRUE(text.starts_with("Record " + std::to_string(row + 1) + ": ")) << text;
    EXPECT_TRUE(Contains(text, Caption(letters[too_long]))) << text;
  }
  EXPECT_FALSE(must_keep && too_long == letters.size() && valid)
      << "a record of values that fit was refused: " << typed.status.text() << " "
      << static_cast<int>(typed.verify_message);
}

// ---- Change and Insert ---------------------------------------------------

TEST(ValueKeepingTest, ChangeKeepsARecordsOwnBytesAndStoresAnEditWholeOrRefusesIt) {
  test::TempDir dir;
  ForEachCase([&](Generator& gen) {
    const PriceText file = MakeFile(gen, 6);
    SCOPED_TRACE(Describe(file));
    PriceFileEditor editor;
    OpenFile(editor, dir.Write("change.prn", file.FileText(gen.OneIn(2))), file);
    const std::size_t row = gen.Below(file.fields.size());

    const Held before = HeldBy(editor);
    const TypedRecord same = editor.Change(row, file.fields[row]);
    EXPECT_TRUE(same.ok()) << same.status.text();
    EXPECT_EQ(HeldBy(editor), before) << "a record's own fields changed it";

    std::vector<std::string> fields = file.fields[row];
    const std::size_t slot = gen.Below(fields.size());
    const Typed typed = TextToType(gen, file.letters[slot], file.code, file.full_years);
    fields[slot] = typed.text;
    const TypedRecord changed = editor.Change(row, fields);
    CheckTyped(editor, changed, before, row, /*replace=*/true, fields, file.letters, file.code,
               typed.must_keep);
  });
}

TEST(ValueKeepingTest, InsertStoresTypedFieldsWholeOrRefusesThem) {
  test::TempDir dir;
  ForEachCase([&](Generator& gen) {
    const PriceText file = MakeFile(gen, 6);
    SCOPED_TRACE(Describe(file));
    PriceFileEditor editor;
    OpenFile(editor, dir.Write("insert.prn", file.FileText(gen.OneIn(2))), file);
    const Held before = HeldBy(editor);
    // A day of the file's year width, unless it needs its year in full.
    const Day day = gen.DayFor(file.code);
    const bool full = HasSlashes(file.code) && (file.full_years || !InTwoDigitYears(day));
    std::vector<std::string> fields =
        RecordFields(gen, file.letters, WriteDay(day, file.code, full));
    bool must_keep = full == file.full_years;
    if (gen.OneIn(2)) {
      const std::size_t slot = gen.Below(fields.size());
      const Typed typed = TextToType(gen, file.letters[slot], file.code, file.full_years);
      fields[slot] = typed.text;
      must_keep = typed.must_keep;
    }
    // Past the end inserts at the end.
    const std::size_t asked = gen.Below(file.fields.size() + 2);
    const TypedRecord inserted = editor.Insert(asked, fields);
    CheckTyped(editor, inserted, before, std::min(asked, file.fields.size()), /*replace=*/false,
               fields, file.letters, file.code, must_keep);
  });
}

// ---- Apply Changes! -------------------------------------------------------

// Another sequence for the fields of `file`: the same fields in another
// order, or fields of another shape; a date letter and format of its own.
struct NewSequence {
  std::string letters;
  std::string sequence;
  char code = '0';
  bool same_fields = false;
};
NewSequence AnotherSequence(Generator& gen, const PriceText& file) {
  NewSequence next;
  std::string shape;
  if (gen.OneIn(3)) {
    shape = gen.Pick(kShapes);
  } else {
    shape = file.letters;
    std::replace(shape.begin(), shape.end(), 'D', '#');
    for (std::size_t i = shape.size(); i > 1; --i) std::swap(shape[i - 1], shape[gen.Below(i)]);
  }
  next.letters = LettersOf(shape);
  next.code = gen.Pick(kCodes);
  next.sequence = Sequence(shape, gen.Pick(kFrequencies), next.code, gen.OneIn(2));
  std::string mine = file.letters;
  std::string theirs = next.letters;
  std::sort(mine.begin(), mine.end());
  std::sort(theirs.begin(), theirs.end());
  next.same_fields = mine == theirs;
  return next;
}

// Whether every field of `letters` is one `file` has.
bool FieldsAmong(const std::string& letters, const PriceText& file) {
  return std::all_of(letters.begin(), letters.end(), [&](char c) { return file.Has(c); });
}

// The record `row` of `rows`, written under `letters` and date format
// `code`, holds the day `day` and every field of `source` it names, as
// `source` wrote it ("0" for a field that `source` lacks).
void ExpectSameValues(const std::string& row, const std::string& letters, char code,
                      const PriceText& source, std::size_t i) {
  SCOPED_TRACE("record " + Visible(row) + " from " + Visible(source.Record(i, ',')));
  const std::vector<std::string> fields = Split(row, '\t');
  ASSERT_EQ(fields.size(), letters.size());
  for (std::size_t k = 0; k < letters.size(); ++k) {
    if (letters[k] == 'D') {
      const std::optional<Day> day = DayOf(fields[k], code);
      ASSERT_TRUE(day.has_value()) << "the date names no day";
      EXPECT_EQ(Text(*day), Text(source.days[i])) << "the date names another day";
    } else if (source.Has(letters[k])) {
      EXPECT_EQ(fields[k], source.fields[i][source.Slot(letters[k])]) << Caption(letters[k]);
    } else {
      EXPECT_EQ(fields[k], "0") << Caption(letters[k]);
    }
  }
}

// A file of dates in the layouts with separators writes all its years one
// way: in full once a day lies outside the two-digit years.
void ExpectOneYearWidth(const std::vector<std::string>& rows, std::size_t date_slot, char code,
                        bool in_full) {
  if (!HasSlashes(code)) return;
  for (const std::string& row : rows) {
    const std::string date = Split(row, '\t')[date_slot];
    EXPECT_EQ(YearDigits(date, code), in_full ? 4u : 2u) << "year width of " << date;
  }
}

bool AnyOutsideTwoDigitYears(const std::vector<Day>& days) {
  return std::any_of(days.begin(), days.end(), [](const Day& d) { return !InTwoDigitYears(d); });
}

TEST(ValueKeepingTest, ApplyKeepsEveryFieldAndDayOrRefusesAndGoesBackByteForByte) {
  test::TempDir dir;
  ForEachCase([&](Generator& gen) {
    const PriceText file = MakeFile(gen, 8);
    const NewSequence next = AnotherSequence(gen, file);
    SCOPED_TRACE(Describe(file) + "applied: " + next.sequence);
    PriceFileEditor editor;
    OpenFile(editor, dir.Write("apply.prn", file.FileText(false)), file);
    const Held before = HeldBy(editor);
    editor.set_sequence_text(next.sequence);
    const Status applied = editor.Apply();
    const auto unheld = std::find_if(file.days.begin(), file.days.end(),
                                     [&](const Day& d) { return !Holds(next.code, d); });
    if (!applied.ok()) {
      EXPECT_EQ(HeldBy(editor), before) << "a refused Apply changed the records";
      ASSERT_NE(unheld, file.days.end())
          << "refused though the format holds every day: " << applied.text();
      const std::size_t i = static_cast<std::size_t>(unheld - file.days.begin());
      EXPECT_TRUE(applied.text().starts_with("Record " + std::to_string(i + 1) + ": "))
          << applied.text();
      EXPECT_TRUE(Contains(applied.text(), file.fields[i][file.Slot('D')])) << applied.text();
      return;
    }
    EXPECT_EQ(unheld, file.days.end()) << "a day the format cannot hold was written";
    ASSERT_EQ(editor.applied_sequence(), next.sequence);
    const std::vector<std::string> rows = Rows(editor);
    ASSERT_EQ(rows.size(), file.fields.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ExpectSameValues(rows[i], next.letters, next.code, file, i);
    }
    if (!file.wider_years || !HasSlashes(file.code)) {
      ExpectOneYearWidth(rows, next.letters.find('D'), next.code,
                         AnyOutsideTwoDigitYears(file.days));
    }
    if (FieldsAmong(next.letters, file)) {
      const VerifyAllResult verified = editor.Verify();
      EXPECT_EQ(verified.message, MessageId::kNone) << "record " << verified.index;
    }
    if (!next.same_fields) return;
    // And back: the same bytes, unless the years were wider than they had
    // to be and a layout that writes two digits came between.
    editor.set_sequence_text(file.sequence);
    ASSERT_TRUE(editor.Apply().ok());
    if (file.wider_years && !HasSlashes(next.code)) return;
    EXPECT_EQ(HeldBy(editor), before) << "there and back again changed the records";
  });
}

// ---- Merge ---------------------------------------------------------------

// Dates a file may hold that no record reads whole.
constexpr const char* kBrokenDates[] = {"12/31/19995", "12/31/99999", "123/01/99"};

TEST(ValueKeepingTest, MergeKeepsEveryFieldOfBothFilesInDateOrderOrRefusesAndChangesNothing) {
  test::TempDir dir;
  ForEachCase([&](Generator& gen) {
    std::set<Day> taken;
    const PriceText shown = MakeFile(gen, 6, taken);
    PriceText other = MakeFile(gen, 6, taken);
    std::optional<std::size_t> broken;
    if (gen.OneIn(6) && HasSlashes(other.code)) {
      broken = gen.Below(other.fields.size());
      other.fields[*broken][other.Slot('D')] = gen.Pick(kBrokenDates);
    }
    SCOPED_TRACE("shown " + Describe(shown) + "merged " + Describe(other));
    PriceFileEditor editor;
    OpenFile(editor, dir.Write("shown.prn", shown.FileText(gen.OneIn(2))), shown);
    const std::string other_text = other.FileText(gen.OneIn(2));
    const std::string other_path = dir.Write("other.prn", other_text);
    const Held before = HeldBy(editor);
    const Status merged = editor.Merge(other_path);
    EXPECT_EQ(test::ReadBytes(other_path), other_text) << "the merged file changed";
    const bool holds_all = std::all_of(other.days.begin(), other.days.end(),
                                       [&](const Day& d) { return Holds(shown.code, d); });
    if (!merged.ok()) {
      EXPECT_EQ(HeldBy(editor), before) << "a refused merge changed the records";
      EXPECT_TRUE(broken || !holds_all) << "refused a merge it can make: " << merged.text();
      EXPECT_TRUE(merged.text().starts_with(other_path + ", line ")) << merged.text();
      return;
    }
    EXPECT_FALSE(broken) << "merged a record that does not read whole";
    EXPECT_TRUE(holds_all) << "merged a day the format cannot hold";
    const std::vector<std::string> rows = Rows(editor);
    ASSERT_EQ(rows.size(), shown.fields.size() + other.fields.size());
    const std::size_t date_slot = shown.Slot('D');
    std::size_t from_shown = 0;
    std::size_t from_other = 0;
    std::optional<Day> previous;
    for (const std::string& row : rows) {
      const std::optional<Day> day = DayOf(Split(row, '\t')[date_slot], shown.code);
      ASSERT_TRUE(day.has_value()) << Visible(row);
      EXPECT_TRUE(!previous || *previous < *day) << "out of date order at " << Visible(row);
      previous = day;
      // The days of the two files differ, so the day tells where a record
      // came from.
      if (from_shown < shown.days.size() && shown.days[from_shown] == *day) {
        ExpectSameValues(row, shown.letters, shown.code, shown, from_shown++);
      } else {
        ASSERT_LT(from_other, other.days.size()) << Visible(row);
        ExpectSameValues(row, shown.letters, shown.code, other, from_other++);
      }
    }
    // Years in full once a day needs them, or when both files wrote them so.
    ExpectOneYearWidth(rows, date_slot, shown.code,
                       AnyOutsideTwoDigitYears(shown.days) || AnyOutsideTwoDigitYears(other.days) ||
                           (shown.full_years && other.full_years));
    if (FieldsAmong(shown.letters, other)) {
      const VerifyAllResult verified = editor.Verify();
      EXPECT_EQ(verified.message, MessageId::kNone) << "record " << verified.index;
    }
  });
}

// ---- CSV import ----------------------------------------------------------

constexpr const char* kCsvColumns[] = {"Date",  "Open",   "High",        "Low",
                                       "Close", "Volume", "OpenInterest"};
constexpr char kCsvLetters[] = {'D', 'O', 'H', 'L', 'C', 'V', 'I'};

std::string CsvDate(Generator& gen, const Day& d) {
  char buffer[32];
  switch (gen.Below(3)) {
    case 0:
      std::snprintf(buffer, sizeof buffer, "%d/%d/%04d", d.month, d.day, d.year);
      break;
    case 1:
      std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", d.year, d.month, d.day);
      break;
    default:
      return Text(d);
  }
  return buffer;
}

TEST(ValueKeepingTest, ImportKeepsEveryValueOfTheCsvAndPassesVerifyOrRefuses) {
  test::TempDir dir;
  ForEachCase([&](Generator& gen) {
    // The rows of a file of every field, in the order of the CSV's columns.
    PriceText all;
    all.letters = "DOHLCVI";
    std::set<Day> days;
    const std::size_t count = 1 + gen.Below(8);
    while (days.size() < count) days.insert(gen.AnyDay());
    all.days.assign(days.begin(), days.end());
    bool too_long = false;
    for (const Day& d : all.days) {
      all.fields.push_back(RecordFields(gen, all.letters, CsvDate(gen, d)));
      if (gen.OneIn(12)) {
        all.fields.back()[1 + gen.Below(6)] = gen.Pick(kTooLong);
        too_long = true;
      }
    }
    std::vector<std::size_t> columns = {0, 1, 2, 3, 4, 5, 6};
    for (std::size_t i = columns.size(); i > 1; --i)
      std::swap(columns[i - 1], columns[gen.Below(i)]);
    std::string csv;
    for (const std::size_t c : columns) csv += std::string(csv.empty() ? "" : ",") + kCsvColumns[c];
    csv += gen.OneIn(2) ? "\r\n" : "\n";
    std::vector<std::size_t> order(all.days.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[gen.Below(i)]);
    for (const std::size_t i : order) {
      std::string line;
      for (const std::size_t c : columns) {
        line += (line.empty() ? "" : ",") + all.fields[i][all.Slot(kCsvLetters[c])];
      }
      csv += line + "\n";
    }
    // Only the fields a sequence names are taken.
    const char* shape = gen.Pick(kShapes);
    const char code = gen.Pick(kCodes);
    const std::string sequence = Sequence(shape, gen.Pick(kFrequencies), code, false);
    const std::string letters = LettersOf(shape);
    SCOPED_TRACE("sequence " + sequence + ", CSV:\n" + csv);
    too_long = too_long && std::any_of(all.fields.begin(), all.fields.end(), [&](const auto& f) {
                 return std::any_of(letters.begin(), letters.end(), [&](char letter) {
                   return letter != 'D' && f[all.Slot(letter)].size() > 11;
                 });
               });
    const bool holds_all =
        std::all_of(all.days.begin(), all.days.end(), [&](const Day& d) { return Holds(code, d); });

    PriceFileEditor editor;
    const Held before = HeldBy(editor);
    const Result<std::size_t> imported = editor.ImportCsvText(csv, sequence, false);
    if (!imported.ok()) {
      EXPECT_EQ(HeldBy(editor), before) << "a refused import changed the records";
      EXPECT_TRUE(too_long || !holds_all)
          << "refused an import it can make: " << imported.status().text();
      EXPECT_TRUE(imported.status().text().starts_with("line ")) << imported.status().text();
      return;
    }
    EXPECT_FALSE(too_long) << "imported a value longer than its field holds";
    EXPECT_TRUE(holds_all) << "imported a day the format cannot hold";
    EXPECT_EQ(*imported, 0u);
    ASSERT_EQ(editor.applied_sequence(), sequence);
    const std::vector<std::string> rows = Rows(editor);
    ASSERT_EQ(rows.size(), all.days.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      ExpectSameValues(rows[i], letters, code, all, i);
    }
    ExpectOneYearWidth(rows, letters.find('D'), code, AnyOutsideTwoDigitYears(all.days));
    const VerifyAllResult verified = editor.Verify();
    EXPECT_EQ(verified.message, MessageId::kNone) << "record " << verified.index;
  });
}

// ---- Converting a report -------------------------------------------------

TEST(ValueKeepingTest, ConvertKeepsEveryValueOfTheReportOrRefuses) {
  test::TempDir dir;
  ForEachCase([&](Generator& gen) {
    static constexpr const char* kReportShapes[] = {"#VHLC", "#VOHLC", "#HLC", "#C", "#VC"};
    const std::string letters = LettersOf(gen.Pick(kReportShapes));
    std::string report = gen.OneIn(3) ? "Monthly prices\n" : "";
    const char frequency = report.empty() ? 'D' : 'M';
    std::string sequence;
    for (const char letter : letters) {
      static constexpr std::string_view kWords = "DATE VOLUME OPEN HIGH LOW CLOSE";
      const std::size_t at = kWords.find(letter == 'D'   ? "DATE"
                                         : letter == 'V' ? "VOLUME"
                                         : letter == 'O' ? "OPEN"
                                         : letter == 'H' ? "HIGH"
                                         : letter == 'L' ? "LOW"
                                                         : "CLOSE");
      report += std::string(kWords.substr(at, kWords.find(' ', at) - at)) + "    ";
      sequence += letter == 'D' ? frequency : letter;
    }
    report += "\n------\n";
    const std::size_t count = 1 + gen.Below(6);
    std::vector<std::vector<std::string>> rows;
    bool too_long = false;
    for (std::size_t i = 0; i < count; ++i) {
      const Day d = gen.AnyDay();
      rows.push_back(RecordFields(gen, letters, WriteDay(d, '0', gen.OneIn(2))));
      if (gen.OneIn(10)) {
        const std::size_t slot = gen.Below(letters.size());
        rows.back()[slot] = letters[slot] == 'D' ? "12/31/19995" : gen.Pick(kTooLong);
        too_long = true;
      }
      std::string line;
      for (const std::string& field : rows.back()) {
        line += (line.empty() ? "" : (gen.OneIn(4) ? "\t" : "   ")) + field;
      }
      report += line + (gen.OneIn(3) ? "\r\n" : "\n");
    }
    SCOPED_TRACE("report:\n" + Visible(report));
    PriceFileEditor editor;
    const Held before = HeldBy(editor);
    const Result<bool> converted = editor.OpenReport(dir.Write("report.txt", report));
    if (!converted.ok()) {
      EXPECT_EQ(HeldBy(editor), before) << "a refused report changed the records";
      EXPECT_TRUE(too_long) << "refused a report it can convert: " << converted.status().text();
      EXPECT_TRUE(converted.status().text().starts_with("Line ")) << converted.status().text();
      return;
    }
    EXPECT_FALSE(too_long) << "converted a value longer than its field holds";
    ASSERT_TRUE(*converted);
    EXPECT_EQ(editor.applied_sequence(), sequence);
    std::vector<std::string> expected;
    for (const auto& fields : rows) {
      std::string joined;
      for (const std::string& field : fields) joined += (joined.empty() ? "" : "\t") + field;
      expected.push_back(joined);
    }
    EXPECT_EQ(Rows(editor), expected);
  });
}

// ---- Adjusting -----------------------------------------------------------

// "%01.<decimals>lf", the precision the adjustment is defined with.
std::string Fixed(double value, int decimals) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%01.*f", decimals, value);
  return buffer;
}

// What adjusting `text` of the field `letter` by `factor` must give; nothing
// when the result does not fit the field, so the adjustment must refuse.
std::optional<std::string> Adjusted(std::string_view text, char letter, double factor) {
  const double value = ValueOf(text);
  if (value == 0) return std::string(text);
  const bool multiplied = letter == 'V' || letter == 'I';
  std::string result = multiplied ? Fixed(value * factor, 0) : Fixed(value / factor, 3);
  // Zeros at the end of the decimals say nothing; a result that needs the
  // room goes without them.
  if (result.size() > 11 && result.find('.') != std::string::npos) {
    while (result.back() == '0') result.pop_back();
    if (result.back() == '.') result.pop_back();
  }
  if (result.size() > 11) return std::nullopt;
  return result;
}

TEST(ValueKeepingTest, AdjustChangesOnlyTheRangeByTheDefinedArithmeticOrRefuses) {
  test::TempDir dir;
  ForEachCase([&](Generator& gen) {
    const PriceText file = MakeFile(gen, 8);
    // A range of YYMMDD dates, whose years go by the century rule.
    Day first = gen.DayFor('3');
    Day last = gen.DayFor('3');
    if (last < first) std::swap(first, last);
    static constexpr const char* kFactors[] = {"2", "0.5", "3", "1.5", "1000", "0.001", "7"};
    const std::string factor_text = gen.Pick(kFactors);
    const std::variant<Adjustment, AdjustmentError> checked =
        CheckAdjustment(WriteDay(first, '3', false), WriteDay(last, '3', false), factor_text);
    ASSERT_TRUE(std::holds_alternative<Adjustment>(checked));
    const Adjustment& adjustment = std::get<Adjustment>(checked);
    SCOPED_TRACE(Describe(file) + "adjusted from " + adjustment.start_text + " to " +
                 adjustment.end_text + " by " + factor_text);
    PriceFileEditor editor;
    OpenFile(editor, dir.Write("adjust.prn", file.FileText(false)), file);
    const Held before = HeldBy(editor);

    // What each record must become, and the first value that cannot fit.
    std::vector<std::string> expected = before.rows;
    std::size_t in_range = 0;
    std::optional<std::pair<std::size_t, char>> unfit;
    const double factor = std::strtod(factor_text.c_str(), nullptr);
    for (std::size_t i = 0; i < file.days.size(); ++i) {
      if (file.days[i] < first || last < file.days[i]) continue;
      ++in_range;
      std::vector<std::string> fields = file.fields[i];
      for (std::size_t k = 0; k < fields.size(); ++k) {
        if (file.letters[k] == 'D') continue;
        const std::optional<std::string> result = Adjusted(fields[k], file.letters[k], factor);
        if (!result) {
          if (!unfit) unfit.emplace(i, file.letters[k]);
          continue;
        }
        fields[k] = *result;
      }
      std::string joined;
      for (const std::string& field : fields) joined += (joined.empty() ? "" : "\t") + field;
      expected[i] = joined;
    }
    std::size_t adjusted = 0;
    const Status status = editor.Adjust(adjustment, &adjusted);
    if (!status.ok()) {
      EXPECT_EQ(HeldBy(editor), before) << "a refused adjustment changed the records";
      ASSERT_TRUE(unfit.has_value()) << "refused an adjustment it can make: " << status.text();
      EXPECT_TRUE(status.text().starts_with("Record " + std::to_string(unfit->first + 1) + ": "))
          << status.text();
      EXPECT_TRUE(Contains(status.text(), Caption(unfit->second))) << status.text();
      return;
    }
    EXPECT_FALSE(unfit.has_value()) << "adjusted a value past what its field holds";
    EXPECT_EQ(adjusted, in_range);
    EXPECT_EQ(Rows(editor), expected);
  });
}

// ---- Saving and opening --------------------------------------------------

TEST(ValueKeepingTest, SaveThenOpenGivesTheSameRecordsAndTheSameBytes) {
  test::TempDir dir;
  ForEachCase([&](Generator& gen) {
    const PriceText file = MakeFile(gen, 8);
    SCOPED_TRACE(Describe(file));
    const bool with_count = gen.OneIn(2);
    PriceFileEditor editor;
    OpenFile(editor, dir.Write("open.prn", file.FileText(with_count)), file);
    const std::string saved = dir.File("saved.prn");
    ASSERT_TRUE(editor.SaveUnder(saved).ok());
    EXPECT_EQ(test::ReadBytes(saved), file.FileText(with_count));
    PriceFileEditor reopened;
    OpenFile(reopened, saved, file);
  });
}

// ---- Known regressions ---------------------------------------------------

// Dates that a merge once read as other days, or cut: each is refused by
// its line, and nothing is merged.
TEST(ValueKeepingTest, AMergeRefusesADateThatDoesNotReadWhole) {
  test::TempDir dir;
  for (const char* date : kBrokenDates) {
    SCOPED_TRACE(date);
    const std::string shown = dir.Write("shown.prn", "D0VHLC\r\n12/30/99,100,2,1,1.5\r\n");
    const std::string other_text =
        std::string("D0VHLC\r\n12/29/99,1,2,1,1.5\r\n") + date + ",100,2,1,1.5\r\n";
    const std::string other = dir.Write("other.prn", other_text);
    PriceFileEditor editor;
    ASSERT_TRUE(editor.Open(shown).ok());
    const Held before = HeldBy(editor);
    const Status merged = editor.Merge(other);
    EXPECT_FALSE(merged.ok());
    EXPECT_TRUE(merged.text().starts_with(other + ", line 3: ")) << merged.text();
    EXPECT_TRUE(Contains(merged.text(), "Date")) << merged.text();
    EXPECT_EQ(HeldBy(editor), before);
    EXPECT_EQ(test::ReadBytes(other), other_text);
  }
}

// The longest price and volume, once cut to ten characters, are stored as
// typed by Change and Insert.
TEST(ValueKeepingTest, ChangeAndInsertKeepTheLongestPriceAndVolume) {
  const std::vector<std::string> fields = {"12/31/99", "12345678901", "1438.359985", "1438.359985",
                                           "1438.359985"};
  const std::string stored = "12/31/99\t12345678901\t1438.359985\t1438.359985\t1438.359985";
  PriceFileEditor editor;
  editor.New();
  ASSERT_TRUE(editor.Insert(0, fields).ok());
  ASSERT_TRUE(editor.Insert(1, {"01/03/00", "1", "2", "1", "2"}).ok());
  ASSERT_TRUE(editor.Change(1, fields).ok());
  EXPECT_EQ(Rows(editor), (std::vector<std::string>{stored, stored}));
}

// A CSV that runs from 1968 into 2069 gives a file whose years are all
// written in full, which Verify passes.
TEST(ValueKeepingTest, ACsvAcrossBothCenturyEdgesImportsWithOneYearWidth) {
  test::TempDir dir;
  const std::string csv =
      "Date,Open,High,Low,Close,Volume\n"
      "1968-12-31,2,3,1,2,100\n"
      "1969-01-02,2,3,1,2,100\n"
      "2000-01-03,2,3,1,2,100\n"
      "2068-12-31,2,3,1,2,100\n"
      "2069-01-02,2,3,1,2,100\n";
  PriceFileEditor editor;
  const Result<std::size_t> imported = editor.ImportCsvText(csv, "D0VOHLC", false);
  ASSERT_TRUE(imported.ok()) << imported.status().text();
  EXPECT_EQ(Rows(editor),
            (std::vector<std::string>{"12/31/1968\t100\t2\t3\t1\t2", "01/02/1969\t100\t2\t3\t1\t2",
                                      "01/03/2000\t100\t2\t3\t1\t2", "12/31/2068\t100\t2\t3\t1\t2",
                                      "01/02/2069\t100\t2\t3\t1\t2"}));
  EXPECT_EQ(editor.Verify().message, MessageId::kNone);
}

}  // namespace
}  // namespace pellanor
