// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The two symbol lists of the settings file ("Daily Symbols" and "History
// Symbols"): each entry names a security by its symbol, describes it, and
// names the price file that holds its data.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/config/settings_file.h"

namespace pellanor {

struct SymbolEntry {
  std::string symbol;
  std::string description;
  std::string file_name;
  friend bool operator==(const SymbolEntry&, const SymbolEntry&) = default;
};

// Reads an entry the way every reader does: blanks at both ends go, the value
// is split at ',', a run of separators counts as one and leading separators
// are skipped; the first three pieces are the parts, a missing piece is empty.
SymbolEntry ParseSymbolEntry(std::string_view value);

// Splits `value` at `separator` by the same rule, giving every non-empty piece.
std::vector<std::string_view> SplitAtRuns(std::string_view value, char separator);

// The stored form: the three parts joined by ','.
std::string JoinSymbolEntry(const SymbolEntry& entry);

// The key of entry n (counted from 1): "Symbol1", "Symbol2", ...
std::string SymbolKey(std::size_t n);

// Reads a list: "Symbol1", "Symbol2", ... up to the first missing or empty key,
// each value taken up to `longest` characters. The lists are read whole by
// default: an entry ends in a path, and a path cut short names another file.
// The Symbols dialog writes no entry longer than settings::kSymbolEntryLongest;
// one made longer by hand is still read as it stands.
std::vector<SymbolEntry> ReadSymbolList(const SettingsFile& settings, std::string_view section,
                                        std::size_t longest = std::string::npos);

// The raw values of a list, in order, as stored.
std::vector<std::string> ReadSymbolValues(const SettingsFile& settings, std::string_view section,
                                          std::size_t longest = std::string::npos);

// Whether `value` fits a symbol list line (settings::kSymbolEntryLongest
// characters, blanks at its ends not counted, as the readers trim them); when
// not, a failure that names the entry, its length and the limit.
Status CheckSymbolValueFits(std::string_view value);

// Replaces the whole section with `values` as "Symbol1" ... "SymbolN", in one
// write, so no entry of a longer earlier list survives. A value that does not
// fit its line (CheckSymbolValueFits) refuses the write, and the file stays
// as it was.
Status WriteSymbolValues(SettingsFile& settings, std::string_view section,
                         const std::vector<std::string>& values);

}  // namespace pellanor
