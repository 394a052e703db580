// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The program's string table. Message boxes, list items and captions that are
// addressed by number take their text from here, so each one is worded in a
// single place. Entries are kept in ascending order of their numbers; a
// lookup is a binary search over them.
#include "core/util/string_table.h"

#include <algorithm>
#include <array>

#include "core/util/messages.h"

namespace pellanor {
namespace {

// The table also holds captions and list items, which have no MessageId, so
// it is keyed by number; a message is filed under its MessageId's value.
constexpr int NumberOf(MessageId id) { return static_cast<int>(id); }

struct StringTableEntry {
  constexpr StringTableEntry(MessageId id, std::string_view text_in)
      : number(NumberOf(id)), text(text_in) {}
  constexpr StringTableEntry(TextId id, std::string_view text_in)
      : number(static_cast<int>(id)), text(text_in) {}
  int number;
  std::string_view text;
};

constexpr std::array kStringTable = std::to_array<StringTableEntry>({
    // any price file or report that will not open
    {MessageId::kCannotOpenFile, "Can't open the file '%s'"},
    // price file cannot be created or saved
    {MessageId::kCannotCreateFile, "Can't create the file '%s'"},
    // file maintenance: save a named file before leaving it
    {MessageId::kSaveChangedFile, "%s has been changed.  Save file before closing?"},
    // file maintenance: save an untitled file before leaving it
    {MessageId::kSaveNewData, "New data has been entered.  Save data to file before closing?"},
    // symbol list: duplicate symbol
    {MessageId::kSymbolAlreadyListed, "Symbol %s is already in your list."},
    // symbol list: empty symbol
    {MessageId::kSymbolNameNeeded, "You must enter up to an 8 character symbol name."},
    // symbol list: empty price file name
    {MessageId::kSymbolFileNameNeeded, "You must enter a valid filename for the symbol."},
    // manual update: an entry field is empty
    {MessageId::kFieldsIncomplete, "All data fields must be completed."},
    // manual update: unsaved entry before moving on
    {MessageId::kSaveEnteredData, "Do you want to save data for %s?"},
    // file maintenance: after converting a report
    {MessageId::kVerifyConverted, "Verify and change (as necessary) all converted information!"},
    {TextId::kPrintJobPrefix, "Pellanor - "},  // printing: start of the print job name
    // printing: job failed or was cancelled
    {MessageId::kCannotPrint, "Cannot print %s!"},
    // verification: every record passed
    {MessageId::kVerifyComplete, "Data verification procedure complete."},
    // verification: missing or empty field
    {MessageId::kEmptyField, "Data field cannot be empty!"},
    // verification: sequence lacks date or close
    {MessageId::kNoDateOrClose, "Data Sequence must have both a Date and a Close identifier!"},
    // verification: date does not read
    {MessageId::kBadDate, "Date field is incorrect for the currently selected date format!"},
    // verification: dates out of order
    {MessageId::kDateOutOfOrder,
     "Date is equal to, or before, the date in the previous data record!"},
    // verification: open outside high/low
    {MessageId::kOpenOutsideHighLow,
     "Open value is either greater than the high, or less than the low!"},
    // verification: high too low
    {MessageId::kHighTooLow, "High value is either less than the low, or less than the Close!"},
    // verification: low too high or zero
    {MessageId::kLowTooHighOrZero,
     "Low value is either greater than the Close, or cannot be zero (0)!"},
    // verification: zero close
    {MessageId::kZeroClose, "Closing value cannot be zero!"},
    // verification: open/high/low incomplete
    {MessageId::kMissingHighLow, "Missing data fields for High and/or Low!"},
    {TextId::kTerminalSettingsTitle,
     "Terminal Communication Settings"},  // communication settings: dialog caption for the terminal
    {TextId::kPortPrefix, "COM"},         // communication settings: port name prefix
    {TextId::kBaud110, "110"},            // baud list: 110
    {TextId::kBaud300, "300"},            // baud list: 300
    {TextId::kBaud600, "600"},            // baud list: 600
    {TextId::kBaud1200, "1200"},          // baud list: 1200
    {TextId::kBaud2400, "2400"},          // baud list: 2400
    {TextId::kBaud4800, "4800"},          // baud list: 4800
    {TextId::kBaud9600, "9600"},          // baud list: 9600
    {TextId::kBaud14400, "14.4k"},        // baud list: 14400
    {TextId::kBaud19200, "19.2k"},        // baud list: 19200
    {TextId::kBaud38400, "38.4k"},        // baud list: 38400
    {TextId::kBaud56000, "56k"},          // baud list: 56000
    {TextId::kBaud128000, "128k"},        // baud list: 128000
    {TextId::kBaud256000, "256k"},        // baud list: 256000
    {TextId::kParityNone, "None"},        // parity list: none
    {TextId::kParityEven, "Even"},        // parity list: even
    {TextId::kParityOdd, "Odd"},          // parity list: odd
    {TextId::kParityMark, "Mark"},        // parity list: mark
    {TextId::kParitySpace, "Space"},      // parity list: space
    {TextId::kStopBits1, "1"},            // stop-bits list: 1
    {TextId::kStopBits1_5, "1.5"},        // stop-bits list: 1.5
    {TextId::kStopBits2, "2"},            // stop-bits list: 2
});

constexpr bool NumbersAscendAndUnique() {
  for (std::size_t i = 1; i < kStringTable.size(); ++i) {
    if (kStringTable[i - 1].number >= kStringTable[i].number) return false;
  }
  return true;
}
static_assert(NumbersAscendAndUnique(), "string table must be sorted by number, without repeats");

}  // namespace

std::string_view StringTableText(MessageId id) { return StringTableText(NumberOf(id)); }
std::string_view StringTableText(TextId id) { return StringTableText(static_cast<int>(id)); }

std::string_view StringTableText(int number) {
  const auto it = std::lower_bound(
      kStringTable.begin(), kStringTable.end(), number,
      [](const StringTableEntry& entry, int wanted) { return entry.number < wanted; });
  if (it == kStringTable.end() || it->number != number) return {};
  return it->text;
}

}  // namespace pellanor
