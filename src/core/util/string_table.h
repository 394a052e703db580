// The program's string table: every numbered text that message boxes, titles
// and captions take by number, kept in one place so that no two windows can
// word the same message differently.
#pragma once

#include <string_view>

namespace pellanor {

enum class MessageId;  // core/util/messages.h

// The text stored under `number`, or an empty view when the table has no
// such entry.
std::string_view StringTableText(int number);
// The text of message `id` before its placeholders are filled.
std::string_view StringTableText(MessageId id);

}  // namespace pellanor
