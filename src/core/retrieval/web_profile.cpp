// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/web_profile.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/comm/secret_mask.h"
#include "core/net/url_template.h"
#include "core/pricedata/date_order.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// Every web column, in the order ColumnKeys lists their settings keys. Loops over it visit the
// columns in this order, which is also the order of the header the import is given.
constexpr std::array<CsvField, kWebFields> kAllFields = {
    CsvField::kDate,  CsvField::kOpen,   CsvField::kHigh,         CsvField::kLow,
    CsvField::kClose, CsvField::kVolume, CsvField::kOpenInterest, CsvField::kAdjClose,
};

// The pointers point into `keys` and stay valid only while it lives. Index i names the setting for
// profile.columns[i] in both LoadWebProfile and SaveWebProfile.
std::array<const settings::Key*, kWebFields> ColumnKeys(const settings::WebKeys& keys) {
  return {&keys.date,  &keys.open,   &keys.high,          &keys.low,
          &keys.close, &keys.volume, &keys.open_interest, &keys.adj_close};
}

// ASCII-only case folding, used on the answer's content type.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// Only spaces and tabs are trimmed; other blanks such as CR stay.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// ---- the date layout ------------------------------------------------------

struct LayoutPart {
  // One piece of a date layout: a year, month or day with the digit counts it accepts, or a single
  // literal character held in `text`.
  enum class Kind { kYear, kMonth, kDay, kText };
  Kind kind = Kind::kText;
  std::size_t fewest = 0;  // digits
  std::size_t most = 0;
  char text = 0;
};

// The parts of a layout; nothing when it does not name the year, the month
// and the day once each, or names a letter it does not know (a source's
// "Mon" or "hh" would otherwise be taken for text to match).
std::optional<std::vector<LayoutPart>> ParseLayout(std::string_view layout) {
  // Example: "MM/DD/YYYY" gives month (2 digits), '/', day (2), '/', year (4). "M/D/YYYY" lets
  // month and day have 1 or 2 digits. "YYYYMMDD" can be read only because each part has a fixed
  // width.
  std::vector<LayoutPart> parts;
  int years = 0, months = 0, days = 0;
  while (!layout.empty()) {
    if (layout.starts_with("YYYY")) {
      parts.push_back({LayoutPart::Kind::kYear, 4, 4, 0});
      ++years;
      layout.remove_prefix(4);
    } else if (layout.front() == 'M' || layout.front() == 'D') {
      const bool two = layout.size() > 1 && layout[1] == layout.front();
      const auto kind = layout.front() == 'M' ? LayoutPart::Kind::kMonth : LayoutPart::Kind::kDay;
      parts.push_back({kind, two ? 2u : 1u, 2, 0});
      ++(kind == LayoutPart::Kind::kMonth ? months : days);
      layout.remove_prefix(two ? 2 : 1);
    } else if ((layout.front() >= 'A' && layout.front() <= 'Z') ||
               (layout.front() >= 'a' && layout.front() <= 'z') || IsDigitChar(layout.front())) {
      return std::nullopt;
    } else {
      parts.push_back({LayoutPart::Kind::kText, 0, 0, layout.front()});
      layout.remove_prefix(1);
    }
  }
  // The counts catch a layout missing one of the parts as well as one that repeats a part.
  if (years != 1 || months != 1 || days != 1) return std::nullopt;
  return parts;
}

struct Day {
  int year = 0;
  int month = 0;
  int day = 0;
  // Orders days as the calendar does, since month and day stay below 256. Example: 2024-03-05
  // gives 2024*65536 + 3*256 + 5 = 132645637, which is less than any key in a later month.
  std::int32_t Key() const { return year * 65536 + month * 256 + day; }
};

// Digits are read greedily up to a part's most, so with "M/D/YYYY" the text "3/5/2024" gives month
// 3, stopping at the first '/'. The whole text must be used and the result must pass
// IsCalendarDay, so text left over after the year is refused.
std::optional<Day> ReadDayIn(std::string_view text, const std::vector<LayoutPart>& parts) {
  Day day;
  for (const LayoutPart& part : parts) {
    if (part.kind == LayoutPart::Kind::kText) {
      if (text.empty() || text.front() != part.text) return std::nullopt;
      text.remove_prefix(1);
      continue;
    }
    std::size_t digits = 0;
    while (digits < part.most && digits < text.size() && IsDigitChar(text[digits])) ++digits;
    if (digits < part.fewest) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) value = value * 10 + (text[i] - '0');
    text.remove_prefix(digits);
    (part.kind == LayoutPart::Kind::kYear    ? day.year
     : part.kind == LayoutPart::Kind::kMonth ? day.month
                                             : day.day) = value;
  }
  if (!text.empty() || !IsCalendarDay(day.year, day.month, day.day)) return std::nullopt;
  return day;
}

// ---- the profile's values -------------------------------------------------

Status CheckValueFits(std::string_view what, std::string_view value) {
  // A CR or LF would split the value over two settings lines, so it is refused before the length
  // is checked.
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    return Status::Failure("The " + std::string(what) +
                           " holds a line end, which a settings line cannot hold.");
  }
  if (value.size() <= settings::kValueLongest) return Status::Ok();
  return Status::Failure("The " + std::string(what) + " is " + std::to_string(value.size()) +
                         " characters long; a setting holds at most " +
                         std::to_string(settings::kValueLongest) + ".");
}

std::string ColumnWhat(CsvField field) {
  return "column name for " + std::string(CsvFieldName(field));
}

// ---- reading an answer ----------------------------------------------------

// Refusals quote the answer, and a source may echo the request, key and
// all: the key is hidden in whatever is said.
class Refusals {
 public:
  Refusals(const WebProfile& profile, std::string_view symbol)
      : key_(profile.api_key), symbol_(symbol) {}

  // The key is hidden both as stored and percent-encoded, as a request URL would carry it. Every
  // refusal starts with the symbol and ": ".
  Status Refuse(std::string_view why) const {
    // A source that echoes the request echoes the key as the URL carries it.
    SecretMask mask({key_, PercentEncode(key_)});
    std::string text = std::string(symbol_) + ": ";
    // Take and then Finish pass the whole of `why` through the mask.
    text += mask.Take(why);
    text += mask.Finish();
    return Status::Failure(std::move(text));
  }
  Status AtLine(long line, std::string_view why) const {
    return Refuse("line " + std::to_string(line) + " of the answer: " + std::string(why));
  }

 private:
  // The key is held as a copy but the symbol only as a view, so the caller's symbol text must
  // outlive the Refusals.
  std::string key_;
  std::string_view symbol_;
};

// The first line of `text`, short enough to quote, control characters
// shown as '?'.
std::string Excerpt(std::string_view text) {
  // Only bytes below 0x20 are replaced; bytes of 0x80 and up are kept as they are. A trailing
  // "..." marks a first line cut at 120 characters.
  constexpr std::size_t kLongest = 120;
  text = text.substr(0, text.find_first_of("\r\n"));
  std::string out;
  for (char c : text.substr(0, kLongest)) {
    out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  }
  if (text.size() > kLongest) out += "...";
  return out;
}

std::string HeaderText(const CsvRow& header) {
  std::string text;
  for (const std::string& field : header.fields) {
    if (!text.empty()) text += ',';
    text += field;
  }
  return Excerpt(text);
}

// Why the answer is not a table at all; ok when it may be one.
Status CheckLooksLikeTable(std::string_view body, const WebBodyRead& read,
                           const Refusals& refusals) {
  // The content type is checked case-blind, so "Text/HTML; charset=utf-8" is refused like
  // "text/html".
  std::string type(read.content_type);
  std::ranges::transform(type, type.begin(), Lower);
  if (type.find("text/html") != std::string::npos) {
    return refusals.Refuse("the source sent a web page (text/html), not quotes.");
  }
  // A UTF-8 byte order mark is dropped before the answer's first character is judged.
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return refusals.Refuse("the source sent an empty answer, not quotes.");
  }
  // The first non-blank character decides the kind: '<' is taken for HTML and '{' or '[' for JSON,
  // whatever the content type said.
  if (body[first] == '<') {
    return refusals.Refuse("the source sent a web page (HTML), not quotes: " +
                           Excerpt(body.substr(first)));
  }
  if (body[first] == '{' || body[first] == '[') {
    return refusals.Refuse("the source sent a JSON message, not quotes: " +
                           Excerpt(body.substr(first)));
  }
  // A line without a line end and nothing before it is not a table cut
  // short but a word from the source ("No data").
  if (body.find('\n') == std::string_view::npos) {
    return refusals.Refuse("the source sent no table, only: " + Excerpt(body.substr(first)));
  }
  if (body.back() != '\n') {
    const auto lines = std::count(body.begin(), body.end(), '\n') + 1;
    return refusals.Refuse("the answer stops in the middle of line " + std::to_string(lines) +
                           ": it was cut short.");
  }
  return Status::Ok();
}

// Where each of the profile's columns stands in the header, by CsvField.
Result<std::array<std::optional<std::size_t>, kWebFields>> FindColumns(const CsvRow& header,
                                                                       const WebProfile& profile,
                                                                       const Refusals& refusals) {
  // Indexed by the CsvField's value. A column with an empty name stays unset and is neither looked
  // for nor written.
  std::array<std::optional<std::size_t>, kWebFields> where;
  std::string absent;
  for (CsvField field : kAllFields) {
    const std::string& name = profile.Column(field);
    if (name.empty()) continue;
    // The first header field that SameCsvHeader matches wins. Every unmatched name is gathered so
    // that one refusal names them all, each quoted and followed by its field's name in
    // parentheses.
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
      if (SameCsvHeader(header.fields[i], name)) {
        where[static_cast<std::size_t>(field)] = i;
        break;
      }
    }
    if (where[static_cast<std::size_t>(field)]) continue;
    absent += absent.empty() ? "" : ", ";
    absent += "'" + name + "' (" + std::string(CsvFieldName(field)) + ")";
  }
  if (!absent.empty()) {
    return refusals.AtLine(header.line,
                           "the header has no column " + absent +
                               " as the web source describes it; it reads: " + HeaderText(header));
  }
  return where;
}

// The rows read against the header and the layout, in the answer's order.
Result<std::vector<WebRow>> ReadRows(
    const std::vector<CsvRow>& rows,
    const std::array<std::optional<std::size_t>, kWebFields>& where,
    const std::vector<LayoutPart>& layout, const WebProfile& profile, const Refusals& refusals,
    std::vector<Day>& days) {
  // Needs at least the header row, which ReadWebBody makes sure of before calling. `days` is
  // filled in step with the rows returned, one Day for each.
  const CsvRow& header = rows.front();
  std::vector<WebRow> read;
  read.reserve(rows.size() - 1);
  days.reserve(rows.size() - 1);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    // Every row must have as many fields as the header. Fewer fields are reported as the answer
    // cut short; more are reported only as the count.
    if (row.fields.size() != header.fields.size()) {
      return refusals.AtLine(
          row.line,
          "it has " + std::to_string(row.fields.size()) + " fields where the header has " +
              std::to_string(header.fields.size()) +
              (row.fields.size() < header.fields.size() ? ": the answer was cut short." : "."));
    }
    WebRow out;
    out.line = row.line;
    for (CsvField field : kAllFields) {
      if (const auto& at = where[static_cast<std::size_t>(field)]) {
        // Values are kept trimmed of spaces and tabs; columns not found stay empty.
        out.values[static_cast<std::size_t>(field)] = std::string(Trimmed(row.fields[*at]));
      }
    }
    // The date column is always found here: CheckWebProfile requires a Date name, and FindColumns
    // refuses any name the header lacks.
    const std::string& date = out.Value(CsvField::kDate);
    const std::optional<Day> day = ReadDayIn(date, layout);
    if (!day) {
      return refusals.AtLine(
          row.line, "Date '" + date + "' is not a day written " + profile.date_layout + ".");
    }
    // The day is stored again as an ISO date, whatever the layout, and that text is what the
    // import is given.
    out.day = IsoDate(day->year, day->month, day->day);
    days.push_back(*day);
    read.push_back(std::move(out));
  }
  return read;
}

// Refuses a day given twice or out of the answer's own order; true when
// the answer gives its days newest first.
Result<bool> CheckOrder(const std::vector<WebRow>& rows, const std::vector<Day>& days,
                        const Refusals& refusals) {
  // The first pair of days fixes the direction, and every later pair must keep it. Keys that
  // strictly rise or fall cannot repeat, so checking only neighbours finds every duplicate. An
  // answer of one row or none counts as oldest first.
  int direction = 0;  // 1 oldest first, -1 newest first
  for (std::size_t i = 1; i < days.size(); ++i) {
    const std::int32_t before = days[i - 1].Key();
    const std::int32_t here = days[i].Key();
    if (here == before) {
      return refusals.AtLine(rows[i].line, "the day " + rows[i].day + " is also on line " +
                                               std::to_string(rows[i - 1].line) +
                                               "; a day is given once.");
    }
    const int step = here > before ? 1 : -1;
    if (direction == 0) direction = step;
    if (step != direction) {
      return refusals.AtLine(rows[i].line,
                             "the day " + rows[i].day + " comes after " + rows[i - 1].day +
                                 (direction > 0 ? ", out of the answer's oldest-first order."
                                                : ", out of the answer's newest-first order."));
    }
  }
  return direction < 0;
}

}  // namespace

// Accepts "H:MM" or "HH:MM" only: "9:30" gives 570 and "16:30" gives 990. "9:5", "123:00", ":30"
// and "24:00" are refused.
std::optional<int> ReadCutOffMinutes(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() != colon + 3) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != colon && !IsDigitChar(text[i])) return std::nullopt;
  }
  const int hours = static_cast<int>(LeadingInteger(text.substr(0, colon)));
  const int minutes = static_cast<int>(LeadingInteger(text.substr(colon + 1)));
  if (hours > 23 || minutes > 59) return std::nullopt;
  return hours * 60 + minutes;
}

// The first entry whose symbol matches case-blind and whose provider name is not empty decides.
// Otherwise the symbol is asked for as it is.
std::string_view WebProfile::ProviderNameOf(std::string_view symbol) const {
  for (const auto& [ours, theirs] : names) {
    if (EqualsNoCase(ours, symbol) && !theirs.empty()) return theirs;
  }
  return symbol;
}

// Each listed field's column is named by the field's own name, as CsvFieldName gives it.
void NameColumnsAsFields(WebProfile& profile, std::initializer_list<CsvField> fields) {
  for (CsvField field : fields) profile.Column(field) = CsvFieldName(field);
}

const settings::WebKeys& WebKeysOf(AccessKind kind) {
  return kind == AccessKind::kDaily ? settings::kDailyWeb : settings::kHistoryWeb;
}

// Every text value is read whole, with no length bound. Adjusted is true for any leading integer
// other than 0. The names keep the order in which ReadSection returns them.
WebProfile LoadWebProfile(const SettingsFile& file, AccessKind kind) {
  const settings::WebKeys& keys = WebKeysOf(kind);
  auto whole = [&](const settings::Key& key) {
    return file.ReadSetting(key.section, key.key, key.default_value, std::string::npos);
  };
  WebProfile profile;
  profile.url = whole(keys.url);
  profile.api_key = whole(keys.api_key);
  const auto column_keys = ColumnKeys(keys);
  for (std::size_t i = 0; i < kWebFields; ++i) profile.columns[i] = whole(*column_keys[i]);
  profile.date_layout = whole(keys.date_layout);
  profile.adjusted = LeadingInteger(file.ReadSetting(keys.adjusted)) != 0;
  profile.cut_off = whole(keys.cut_off);
  for (auto& [symbol, name] : file.ReadSection(keys.names)) {
    profile.names.emplace_back(std::move(symbol), std::move(name));
  }
  return profile;
}

// Adjusted is stored as "1" or "0", which LoadWebProfile reads back through LeadingInteger.
Status SaveWebProfile(SettingsFile& file, AccessKind kind, const WebProfile& profile) {
  const settings::WebKeys& keys = WebKeysOf(kind);
  std::vector<std::pair<settings::Key, std::string>> values = {
      {keys.url, profile.url},
      {keys.api_key, profile.api_key},
  };
  const auto column_keys = ColumnKeys(keys);
  for (std::size_t i = 0; i < kWebFields; ++i) {
    values.emplace_back(*column_keys[i], profile.columns[i]);
  }
  values.emplace_back(keys.date_layout, profile.date_layout);
  values.emplace_back(keys.adjusted, profile.adjusted ? "1" : "0");
  values.emplace_back(keys.cut_off, profile.cut_off);
  // One write: a profile half stored would ask one provider with another's
  // columns.
  return file.WriteSettings(values, {{std::string(keys.names), profile.names}});
}

// Checks run in order, and only the first failure is told. The order is: the URL; the Date and
// Close columns (both named at once when both are missing); the Adj Close column when adjusting;
// every value's fit in a setting; the date layout; the cut-off time; then each provider name
// entry.
Status CheckWebProfile(const WebProfile& profile) {
  if (Trimmed(profile.url).empty()) {
    return Status::Failure("The web source has no URL: it needs one to ask for quotes.");
  }
  std::string absent;
  for (CsvField field : {CsvField::kDate, CsvField::kClose}) {
    if (!Trimmed(profile.Column(field)).empty()) continue;
    absent += absent.empty() ? "" : " and ";
    absent += CsvFieldName(field);
  }
  if (!absent.empty()) {
    return Status::Failure("The web source names no column for " + absent +
                           "; every quote needs its date and close.");
  }
  if (profile.adjusted && Trimmed(profile.Column(CsvField::kAdjClose)).empty()) {
    return Status::Failure(
        "The web source adjusts prices but names no column for Adj Close to adjust by.");
  }
  PELLANOR_RETURN_IF_ERROR(CheckValueFits("URL", profile.url));
  PELLANOR_RETURN_IF_ERROR(CheckValueFits("API key", profile.api_key));
  for (CsvField field : kAllFields) {
    PELLANOR_RETURN_IF_ERROR(CheckValueFits(ColumnWhat(field), profile.Column(field)));
  }
  if (!ParseLayout(profile.date_layout)) {
    return Status::Failure("The date layout '" + profile.date_layout +
                           "' does not read: it needs YYYY, MM (or M) and DD (or D) once each, "
                           "as in YYYY-MM-DD, YYYYMMDD or MM/DD/YYYY.");
  }
  if (!ReadCutOffMinutes(profile.cut_off)) {
    return Status::Failure("The cut-off time '" + profile.cut_off +
                           "' is not a time written HH:MM, from 00:00 to 23:59.");
  }
  for (const auto& [symbol, name] : profile.names) {
    // A symbol holding a blank, '=', ';' or '[' is refused, as is an empty one.
    if (symbol.empty() || symbol.find_first_of("=;[ \t") != std::string::npos) {
      return Status::Failure("The symbol '" + symbol +
                             "' cannot stand in the list of provider names: a symbol there has "
                             "no blank, '=', ';' or '['.");
    }
    PELLANOR_RETURN_IF_ERROR(CheckValueFits("provider name for " + symbol, name));
  }
  return Status::Ok();
}

// localtime_r fills the broken-down local time, where years count from 1900 and months from 0. The
// minute is counted from midnight, so 14:05 gives 845.
LocalMoment LocalMomentOf(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour * 60 + local.tm_min};
}

Result<WebQuotes> ReadWebBody(std::string_view body, const WebProfile& profile,
                              const WebBodyRead& read) {
  // Every refusal from here on names the symbol and hides the profile's key.
  const Refusals refusals(profile, read.symbol);
  // A profile that does not read is the user's to mend, not the source's
  // fault, but it still stops the symbol.
  if (Status usable = CheckWebProfile(profile); !usable.ok()) return refusals.Refuse(usable.text());
  // Both values are present, since CheckWebProfile returned ok only after ParseLayout and
  // ReadCutOffMinutes had read them.
  const std::vector<LayoutPart> layout = *ParseLayout(profile.date_layout);
  const int cut_off = *ReadCutOffMinutes(profile.cut_off);

  PELLANOR_RETURN_IF_ERROR(CheckLooksLikeTable(body, read, refusals));
  Result<std::vector<CsvRow>> rows = ReadCsvRows(body);
  if (!rows.ok()) return refusals.Refuse("the answer is not CSV: " + rows.status().text());
  // An answer with no rows at all is refused as empty, which guarantees ReadRows a header.
  if (rows->empty()) return refusals.Refuse("the source sent an empty answer, not quotes.");
  const CsvRow& header = rows->front();
  auto where = FindColumns(header, profile, refusals);
  if (!where.ok()) return where.status();
  std::vector<Day> days;
  Result<std::vector<WebRow>> taken = ReadRows(*rows, *where, layout, profile, refusals, days);
  if (!taken.ok()) return taken.status();
  Result<bool> newest_first = CheckOrder(*taken, days, refusals);
  if (!newest_first.ok()) return newest_first.status();

  WebQuotes quotes;
  const Day today{read.now.year, read.now.month, read.now.day};
  // The rows to write go to the CSV import as a text of the same shape,
  // each on its own line, so that what it refuses is named by the answer's
  // line; its rules for values (kept as given, refused when too long,
  // adjusted) are the ones the file's other imports obey.
  std::string table;
  long line = 1;
  // Pads the table with line ends until it stands on line `to`. A row from the answer's line N
  // then sits on line N of the table, and the import's refusals name the answer's line.
  auto move_to = [&table, &line](long to) {
    for (; line < to; ++line) table += '\n';
  };
  // The header is written with the found columns' field names, not the source's own names. It
  // follows kAllFields order, matching the fields written for each row.
  move_to(header.line);
  bool first = true;
  for (CsvField field : kAllFields) {
    if (!(*where)[static_cast<std::size_t>(field)]) continue;
    if (!first) table += ',';
    table += CsvFieldName(field);
    first = false;
  }
  for (std::size_t i = 0; i < taken->size(); ++i) {
    WebRow& row = (*taken)[i];
    // A day after today stops the whole answer, wherever it stands in it. This check runs before
    // the cut-off test.
    if (days[i].Key() > today.Key()) {
      return refusals.AtLine(row.line, "the day " + row.day + " is after today (" +
                                           IsoDate(today.year, today.month, today.day) + ").");
    }
    // Today's row is held back until the cut-off time. Example: with cut-off 16:30 (990) and a
    // time of 15:00 (900), the row is counted in held_back and not imported. A held-back row's
    // line stays blank in the table.
    if (days[i].Key() == today.Key() && read.now.minute < cut_off) {
      ++quotes.held_back;
      continue;
    }
    move_to(row.line);
    first = true;
    for (CsvField field : kAllFields) {
      if (!(*where)[static_cast<std::size_t>(field)]) continue;
      if (!first) table += ',';
      // The date goes in as the ISO day, the other fields as read.
      AppendCsvField(field == CsvField::kDate ? std::string_view(row.day) : row.Value(field),
                     table);
      first = false;
    }
    quotes.rows.push_back(std::move(row));
  }
  table += '\n';
  // The import gets the symbol's sequence and whether to adjust. Any refusal from it stops the
  // symbol, its text quoted after the refusal's prefix.
  Result<CsvImport> imported = ImportCsv(table, {std::string(read.sequence), profile.adjusted});
  if (!imported.ok()) {
    return refusals.Refuse("the quotes cannot go to the file as they are: " +
                           imported.status().text());
  }
  // quotes.rows are turned to oldest first when the answer was newest first. The records, sequence
  // and skipped count are taken as the import gives them.
  if (*newest_first) std::ranges::reverse(quotes.rows);
  quotes.records = std::move(imported->records);
  quotes.sequence = std::move(imported->sequence);
  quotes.skipped = imported->skipped;
  return quotes;
}

}  // namespace pellanor
