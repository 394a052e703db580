// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The program's string table: every numbered text that message boxes, titles
// and captions take by number, kept in one place so that no two windows can
// word the same message differently.
#pragma once

#include <string_view>

namespace pellanor {

enum class MessageId;  // core/util/messages.h

// The texts of the table that are not messages: a title, a prefix and the
// items of the serial settings' lists.
enum class TextId : int {
  kPrintJobPrefix = 20,  // "Pellanor - "
  kTerminalSettingsTitle = 41,
  kPortPrefix = 48,  // "COM"
  kBaud110 = 49,
  kBaud300,
  kBaud600,
  kBaud1200,
  kBaud2400,
  kBaud4800,
  kBaud9600,
  kBaud14400,
  kBaud19200,
  kBaud38400,
  kBaud56000,
  kBaud128000,
  kBaud256000,
  kParityNone = 65,
  kParityEven,
  kParityOdd,
  kParityMark,
  kParitySpace,
  kStopBits1,
  kStopBits1_5,
  kStopBits2,
};

// The text stored under `number`, or an empty view when the table has no
// such entry.
std::string_view StringTableText(int number);
// The text of message `id` before its placeholders are filled.
std::string_view StringTableText(MessageId id);
std::string_view StringTableText(TextId id);

}  // namespace pellanor
