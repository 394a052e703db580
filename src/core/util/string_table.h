// The program's string table: every numbered text that message boxes, titles
// and captions take by number, kept in one place so that no two windows can
// word the same message differently.
#pragma once

#include <string_view>

namespace pellanor {

// The text stored under `number`, or an empty view when the table has no
// such entry.
std::string_view StringTableText(int number);

}  // namespace pellanor
