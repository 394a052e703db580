// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/config/symbol_list.h"

#include <unordered_map>

#include "core/util/text.h"

namespace pellanor {

// Skips each run of separators before taking a piece, so empty pieces never appear: ",,a,,b,"
// gives "a" and "b". An empty or all-separator value gives no pieces.
std::vector<std::string_view> SplitAtRuns(std::string_view value, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  while (pos < value.size()) {
    while (pos < value.size() && value[pos] == separator) ++pos;
    if (pos >= value.size()) break;
    std::size_t end = value.find(separator, pos);
    if (end == std::string_view::npos) end = value.size();
    pieces.push_back(value.substr(pos, end - pos));
    pos = end;
  }
  return pieces;
}

// Pieces past the third are dropped. Because runs collapse, "A,,x.dat" parses as symbol "A",
// description "x.dat" and an empty file name, which is why an empty description is stored as one
// blank.
SymbolEntry ParseSymbolEntry(std::string_view value) {
  const auto pieces = SplitAtRuns(TrimmedView(value), ',');
  SymbolEntry entry;
  if (pieces.size() > 0) entry.symbol = pieces[0];
  if (pieces.size() > 1) entry.description = pieces[1];
  if (pieces.size() > 2) entry.file_name = pieces[2];
  return entry;
}

// No escaping is done, so a ',' inside a part would split differently when read back through
// ParseSymbolEntry.
std::string JoinSymbolEntry(const SymbolEntry& entry) {
  return entry.symbol + "," + entry.description + "," + entry.file_name;
}

// The number is appended after the prefix from settings, so SymbolKey(12) ends in "12". Counting
// starts at 1 to match ReadSymbolValues and WriteSymbolValues.
std::string SymbolKey(std::size_t n) {
  return std::string(settings::kSymbolKeyPrefix) + std::to_string(n);
}

std::vector<std::string> ReadSymbolValues(const SettingsFile& settings, std::string_view section,
                                          std::size_t longest) {
  // The section is read once; each key is then looked up as ReadSetting would
  // find it (the first key of the name, without regard to case).
  auto upper = [](std::string text) {
    for (char& c : text) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
  };
  std::unordered_map<std::string, std::string> first_of_name;
  // try_emplace keeps the first value of a name that appears twice in any case, so a later
  // duplicate never replaces it.
  for (auto& [key, value] : settings.ReadSection(section)) {
    first_of_name.try_emplace(upper(key), std::move(value));
  }
  std::vector<std::string> values;
  // Keys are probed in order from 1 with no upper bound; the first gap or empty value ends the
  // list, so with Symbol1 and Symbol3 only Symbol1 is read.
  for (std::size_t n = 1;; ++n) {
    const auto found = first_of_name.find(upper(SymbolKey(n)));
    if (found == first_of_name.end() || found->second.empty()) break;
    // With the default npos the whole value is kept; a smaller `longest` cuts each value to that
    // many characters.
    values.push_back(found->second.substr(0, longest));
  }
  return values;
}

std::vector<SymbolEntry> ReadSymbolList(const SettingsFile& settings, std::string_view section,
                                        std::size_t longest) {
  std::vector<SymbolEntry> entries;
  for (const std::string& value : ReadSymbolValues(settings, section, longest)) {
    entries.push_back(ParseSymbolEntry(value));
  }
  return entries;
}

Status CheckSymbolValueFits(std::string_view value) {
  // Blanks at the ends are not counted, matching the readers, which trim before parsing.
  const std::string_view entry = TrimmedView(value);
  if (entry.size() <= settings::kSymbolEntryLongest) return Status::Ok();
  return Status::Failure("The entry '" + std::string(entry) + "' is " +
                         std::to_string(entry.size()) + " characters long; a symbol list entry " +
                         "(symbol, description and file name with the commas between them) " +
                         "holds at most " + std::to_string(settings::kSymbolEntryLongest) +
                         ". Choose a shorter file name or description.");
}

Status WriteSymbolValues(SettingsFile& settings, std::string_view section,
                         const std::vector<std::string>& values) {
  // Every value is checked before anything is written, so one value that is too long leaves the
  // section untouched.
  for (const std::string& value : values) PELLANOR_RETURN_IF_ERROR(CheckSymbolValueFits(value));
  std::vector<std::pair<std::string, std::string>> keys;
  keys.reserve(values.size());
  // Keys are renumbered from 1 in list order, so a removed middle entry leaves no gap that would
  // end a later read early.
  for (std::size_t i = 0; i < values.size(); ++i) keys.emplace_back(SymbolKey(i + 1), values[i]);
  return settings.ReplaceSection(section, keys);
}

}  // namespace pellanor
