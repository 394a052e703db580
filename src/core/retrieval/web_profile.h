// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A web source of quotes as the settings file describes it (one for daily
// and one for historical retrieval), and the reading of what it sends back.
//
// A source is described, not built in: where to ask (a URL template), with
// which key, which header names its columns carry, how it writes a date,
// and what the provider calls a symbol when it calls it otherwise. Its
// answer is untrusted: anything that is not the expected table (a web page,
// nothing, a header without the described columns, a body cut short, days
// out of order or twice) is refused whole, so that a misbehaving source
// never writes a record.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/config/settings_keys.h"
#include "core/pricedata/price_csv.h"
#include "core/util/status.h"

namespace pellanor {

// One for each CsvField: date, open, high, low, close, volume, open
// interest, adjusted close.
inline constexpr std::size_t kWebFields = 8;

struct WebProfile {
  std::string url;      // the URL template, its tokens not filled in
  std::string api_key;  // a secret: never in a message or a log
  // The header name of the column that carries each field, by CsvField;
  // empty where the source has none. Names compare as the CSV import's do:
  // without regard to case, blanks, '_', '-' and '.'.
  std::array<std::string, kWebFields> columns;
  // How the source writes a date: YYYY, MM or M, DD or D once each, and any
  // other characters as they stand ("YYYY-MM-DD", "YYYYMMDD", "M/D/YYYY").
  std::string date_layout = "YYYY-MM-DD";
  // Scale open, high, low and close by the row's adjusted close / close, as
  // the CSV import does with --adjusted.
  bool adjusted = false;
  // Local time (HH:MM) before which a row dated today is not taken: the
  // day's trading is not over, and its close would be stored as final.
  std::string cut_off = "18:00";
  // The provider's name for each symbol it names otherwise: (symbol, name).
  std::vector<std::pair<std::string, std::string>> names;

  std::string& Column(CsvField field) { return columns[static_cast<std::size_t>(field)]; }
  const std::string& Column(CsvField field) const {
    return columns[static_cast<std::size_t>(field)];
  }
  // What the provider calls `symbol`: its own name when one is given, the
  // symbol itself otherwise. Symbols compare without regard to case.
  std::string_view ProviderNameOf(std::string_view symbol) const;

  friend bool operator==(const WebProfile&, const WebProfile&) = default;
};

// Names each of `fields`' column as the field is called (Date, Open, High,
// Low, Close, Volume, Open Interest, Adj Close): the header many sources
// send.
void NameColumnsAsFields(WebProfile& profile, std::initializer_list<CsvField> fields);

const settings::WebKeys& WebKeysOf(AccessKind kind);

// Values are read whole: a cut URL or key would ask for something else.
WebProfile LoadWebProfile(const SettingsFile& file, AccessKind kind);
// Writes the profile's keys and its names section (removed when there are
// no names), in one write: on a failure the file is as it was.
Status SaveWebProfile(SettingsFile& file, AccessKind kind, const WebProfile& profile);

// Whether the profile can be used and stored: a URL, the date and close
// columns, an adjusted close column when it adjusts, a date layout and
// cut-off time that read, every value on one settings line of at most
// settings::kValueLongest characters. The failure names the first thing
// wrong; it names the API key when that is the thing, never its text.
Status CheckWebProfile(const WebProfile& profile);

// A moment of the local calendar and clock, handed in so that the cut-off
// is decided against the caller's clock.
struct LocalMoment {
  int year = 0;
  int month = 0;
  int day = 0;
  int minute = 0;  // of the day, 0 to 1439
};
LocalMoment LocalMomentOf(std::time_t when);

// The minutes of the day of a cut-off time "HH:MM" (or "H:MM"); nothing
// for any other text.
std::optional<int> ReadCutOffMinutes(std::string_view text);

// One quote row of an answer, its values as the answer gives them (blanks
// around them dropped).
struct WebRow {
  long line = 0;                               // where the row stands in the answer, from 1
  std::string day;                             // YYYY-MM-DD
  std::array<std::string, kWebFields> values;  // by CsvField; empty for no column

  const std::string& Value(CsvField field) const { return values[static_cast<std::size_t>(field)]; }
};

struct WebBodyRead {
  std::string_view symbol;        // the program's symbol, to name in a message
  std::string_view content_type;  // as the server named it; empty when it did not
  LocalMoment now;
  std::string_view sequence;  // the data sequence of the file the quotes go to
};

struct WebQuotes {
  std::vector<WebRow> rows;  // oldest first, without the rows held back
  // The rows in the file's sequence, oldest first, less those `skipped`.
  std::vector<std::string> records;
  std::string sequence;       // the sequence the records are written in
  std::size_t skipped = 0;    // rows without a value the sequence needs
  std::size_t held_back = 0;  // today's row, before the cut-off
};

// Reads the answer of the profile's source for one symbol. A source may
// give its days newest first or oldest first; either is taken, oldest
// first. A day given twice, a day out of that order, or a day after today
// is refused: a source that does that is not to be trusted with the rest.
// Every failure starts with the symbol and names the line and the field
// where it has one; nothing of it is written.
Result<WebQuotes> ReadWebBody(std::string_view body, const WebProfile& profile,
                              const WebBodyRead& read);

}  // namespace pellanor
