// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Taking and checking a symbol entry typed into the Symbols dialog: the
// fields are cleaned, the entry must fit its settings line, the symbol must
// be new to the list, and the price file must exist or be created on the
// user's word.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/symbol_list.h"
#include "core/util/messages.h"
#include "core/util/status.h"

namespace pellanor {

inline constexpr std::size_t kSymbolFieldLongest = 11;
inline constexpr std::size_t kSymbolTyped = 8;
inline constexpr std::size_t kDescriptionLongest = 63;
// The data sequence a price file made for a new symbol starts with.
inline constexpr std::string_view kDefaultDataSequence = "DVHLC";
inline constexpr std::string_view kFileVerificationTitle = "Symbol File Verification";
inline constexpr std::string_view kFileVerificationQuestion =
    "You have selected a file that does not exist.\n\nYou must first create the file from the "
    "'File New' menu, or the file can be created automatically for you with a default data "
    "format of 'DVHLC'.\n\nDo you want the file automatically created?";

// Cuts the symbol and description to their longest (their fields take no
// more), trims all three and makes the description safe for the stored form:
// ',' becomes ';' and a tab a blank. An empty description is kept as one
// blank, because two adjacent separators would read as one and the file name
// would then be taken for the description. The file name is never cut: a
// shorter name would be another file's; CheckSymbolEntryFits refuses one
// that leaves the entry too long for its line.
SymbolEntry TakeSymbolFields(std::string_view symbol, std::string_view description,
                             std::string_view file_name);

// Whether the entry's stored form fits a symbol list line
// (settings::kSymbolEntryLongest characters); when not, a failure that names
// the entry, its length and the limit.
Status CheckSymbolEntryFits(const SymbolEntry& entry);

// Checks an entry before it goes into the list: kSymbolNameNeeded for an empty
// symbol, kSymbolAlreadyListed when the list already holds the symbol (without regard
// to case; the line at `own_index` is left out), kSymbolFileNameNeeded for an empty file
// name; a ',' or tab in the symbol or file name counts as invalid too, since
// the stored entry could not be read back; an entry too long for its line
// (CheckSymbolEntryFits) is refused with that message; then a missing price file is created holding
// "DVHLC" if the user agrees (kCannotCreateFile when it cannot be). True when the entry may be
// stored.
bool CheckSymbolEntry(const SymbolEntry& entry, const std::vector<SymbolEntry>& list,
                      std::optional<std::size_t> own_index, MessageService& messages);

// Creates a price file holding exactly the default data sequence, with no
// line end. An existing file is left alone and counts as created. kCannotCreateFile
// with the reason when it cannot be made; no half-made file stays.
Status CreateDefaultPriceFile(const std::string& path);

}  // namespace pellanor
