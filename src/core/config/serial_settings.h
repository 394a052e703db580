// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The serial settings record: the port, its line settings and the terminal
// options that go with it, with its text form in the settings file ("%d" ten
// times, 16-bit fields signed) and the lists the settings dialogs offer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/config/settings_file.h"
#include "core/util/string_table.h"

namespace pellanor {

// Baud codes as the settings file has always stored them.
inline constexpr std::uint16_t kBaud110 = 0xFF10;
inline constexpr std::uint16_t kBaud2400 = 0xFF14;
inline constexpr std::uint16_t kBaud9600 = 0xFF16;
inline constexpr std::uint16_t kBaud14400 = 0xFF17;
inline constexpr std::uint16_t kBaud19200 = 0xFF18;

// Flow-control bits.
inline constexpr std::uint8_t kFlowDtrDsr = 1;
inline constexpr std::uint8_t kFlowRtsCts = 2;
inline constexpr std::uint8_t kFlowXonXoff = 4;

// Parity codes.
inline constexpr std::uint8_t kParityNone = 0;
inline constexpr std::uint8_t kParityOdd = 1;
inline constexpr std::uint8_t kParityEven = 2;
inline constexpr std::uint8_t kParityMark = 3;
inline constexpr std::uint8_t kParitySpace = 4;

// Stop-bits codes.
inline constexpr std::uint8_t kStopBits1 = 0;
inline constexpr std::uint8_t kStopBits1_5 = 1;
inline constexpr std::uint8_t kStopBits2 = 2;

struct SerialSettings {
  std::uint8_t port = 1;  // 1 = COM1
  std::int16_t reserved = 0;
  std::int16_t local_echo = 0;
  std::int16_t new_line = 0;
  std::int16_t autowrap = 1;
  std::uint8_t data_bits = 7;
  std::uint8_t flow = kFlowXonXoff;
  std::uint8_t parity = kParityEven;
  std::uint8_t stop_bits = kStopBits1;
  std::uint16_t baud = kBaud2400;
  friend bool operator==(const SerialSettings&, const SerialSettings&) = default;
};

// Reads the text form: ten signed decimal numbers separated by commas, read in
// order up to the first one that cannot be read; the fields after it are 0.
// An 8-bit field takes the low 8 bits of its number, a 16-bit field the low
// 16. An empty text gives the defaults.
SerialSettings ParseSerialSettings(std::string_view text);

// The text form: 1,0,0,0,1,7,4,2,0,-236 for the defaults.
std::string FormatSerialSettings(const SerialSettings& settings);

// One entry of a list in the communication settings: the string-table text
// and the code stored for it.
struct CodedItem {
  TextId text;
  std::uint16_t code;
};

// The baud list, the parity list (in the order None, Even, Odd, Mark,
// Space) and the stop-bits list.
std::span<const CodedItem> BaudItems();
std::span<const CodedItem> ParityItems();
std::span<const CodedItem> StopBitsItems();

// The rate in bits per second of a baud code of the table; nullopt for a code
// outside it.
std::optional<int> BaudRate(std::uint16_t code);

// "COM" and the port number.
std::string PortName(int port_number);

// The record stored under `key`; the defaults when it is missing or empty.
SerialSettings LoadSerialSettings(const SettingsFile& file, const settings::Key& key);
Status SaveSerialSettings(SettingsFile& file, const settings::Key& key,
                          const SerialSettings& settings);

}  // namespace pellanor
