// The program's string table. Message boxes, list items and captions that are
// addressed by number take their text from here, so each one is worded in a
// single place. Entries are kept in ascending order of their numbers; a
// lookup is a binary search over them.
#include "core/util/string_table.h"

#include <algorithm>
#include <array>

namespace pellanor {
namespace {

struct StringTableEntry {
  int number;
  std::string_view text;
};

constexpr std::array kStringTable = std::to_array<StringTableEntry>({
    {1, "Can't open the file '%s'"},    // any price file or report that will not open
    {3, "Can't create the file '%s'"},  // price file cannot be created or saved
    {6, "%s has been changed.  Save file before closing?"},  // file maintenance: save a named file
                                                             // before leaving it
    {7, "New data has been entered.  Save data to file before closing?"},  // file maintenance: save
                                                                           // an untitled file
                                                                           // before leaving it
    {10, "Symbol %s is already in your list."},                // symbol list: duplicate symbol
    {11, "You must enter up to an 8 character symbol name."},  // symbol list: empty symbol
    {12, "You must enter a valid filename for the symbol."},   // symbol list: empty price file name
    {13, "All data fields must be completed."},  // manual update: an entry field is empty
    {14, "Do you want to save data for %s?"},    // manual update: unsaved entry before moving on
    {15, "Verify and change (as necessary) all converted information!"},  // file maintenance: after
                                                                          // converting a report
    {20, "Pellanor - "},                            // printing: start of the print job name
    {21, "Cannot print %s!"},                       // printing: job failed or was cancelled
    {23, "Data verification procedure complete."},  // verification: every record passed
    {24, "Data field cannot be empty!"},            // verification: missing or empty field
    {25, "Data Sequence must have both a Date and a Close identifier!"},  // verification: sequence
                                                                          // lacks date or close
    {26, "Date field is incorrect for the currently selected date format!"},  // verification: date
                                                                              // does not read
    {27,
     "Date is equal to, or before, the date in the previous data record!"},  // verification: dates
                                                                             // out of order
    {28,
     "Open value is either greater than the high, or less than the low!"},    // verification: open
                                                                              // outside high/low
    {29, "High value is either less than the low, or less than the Close!"},  // verification: high
                                                                              // too low
    {30,
     "Low value is either greater than the Close, or cannot be zero (0)!"},  // verification: low
                                                                             // too high or zero
    {31, "Closing value cannot be zero!"},             // verification: zero close
    {32, "Missing data fields for High and/or Low!"},  // verification: open/high/low incomplete
    {41,
     "Terminal Communication Settings"},  // communication settings: dialog caption for the terminal
    {48, "COM"},                          // communication settings: port name prefix
    {49, "110"},                          // baud list: 110
    {50, "300"},                          // baud list: 300
    {51, "600"},                          // baud list: 600
    {52, "1200"},                         // baud list: 1200
    {53, "2400"},                         // baud list: 2400
    {54, "4800"},                         // baud list: 4800
    {55, "9600"},                         // baud list: 9600
    {56, "14.4k"},                        // baud list: 14400
    {57, "19.2k"},                        // baud list: 19200
    {58, "38.4k"},                        // baud list: 38400
    {59, "56k"},                          // baud list: 56000
    {60, "128k"},                         // baud list: 128000
    {61, "256k"},                         // baud list: 256000
    {65, "None"},                         // parity list: none
    {66, "Even"},                         // parity list: even
    {67, "Odd"},                          // parity list: odd
    {68, "Mark"},                         // parity list: mark
    {69, "Space"},                        // parity list: space
    {70, "1"},                            // stop-bits list: 1
    {71, "1.5"},                          // stop-bits list: 1.5
    {72, "2"},                            // stop-bits list: 2
});

constexpr bool NumbersAscendAndUnique() {
  for (std::size_t i = 1; i < kStringTable.size(); ++i) {
    if (kStringTable[i - 1].number >= kStringTable[i].number) return false;
  }
  return true;
}
static_assert(NumbersAscendAndUnique(), "string table must be sorted by number, without repeats");

}  // namespace

std::string_view StringTableText(int number) {
  const auto it = std::lower_bound(
      kStringTable.begin(), kStringTable.end(), number,
      [](const StringTableEntry& entry, int wanted) { return entry.number < wanted; });
  if (it == kStringTable.end() || it->number != number) return {};
  return it->text;
}

}  // namespace pellanor
