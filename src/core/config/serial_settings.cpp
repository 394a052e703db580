// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/config/serial_settings.h"

#include <array>
#include <cstdio>

#include "core/util/string_table.h"

namespace pellanor {
namespace {

// Each entry pairs a string-table text with the code the file stores. BaudRate matches entries to
// kBaudRates by index, so the two arrays must keep the same order.
constexpr std::array kBaudItems = std::to_array<CodedItem>({
    {TextId::kBaud110, 0xFF10},
    {TextId::kBaud300, 0xFF11},
    {TextId::kBaud600, 0xFF12},
    {TextId::kBaud1200, 0xFF13},
    {TextId::kBaud2400, 0xFF14},
    {TextId::kBaud4800, 0xFF15},
    {TextId::kBaud9600, 0xFF16},
    {TextId::kBaud14400, 0xFF17},
    {TextId::kBaud19200, 0xFF18},
    {TextId::kBaud38400, 0xFF1B},
    {TextId::kBaud56000, 0xFF1F},
    {TextId::kBaud128000, 0xFF23},
    {TextId::kBaud256000, 0xFF27},
});
// The rate at index i belongs to the code at kBaudItems[i]. If an item is added without a rate,
// that rate would be zero-filled.
constexpr std::array<int, kBaudItems.size()> kBaudRates = {
    110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 128000, 256000};

// The list order (None, Even, Odd) differs from the code order (Odd is 1, Even is 2), so callers
// must map by code, not by position.
constexpr std::array kParityItems = std::to_array<CodedItem>({
    {TextId::kParityNone, kParityNone},
    {TextId::kParityEven, kParityEven},
    {TextId::kParityOdd, kParityOdd},
    {TextId::kParityMark, kParityMark},
    {TextId::kParitySpace, kParitySpace},
});
constexpr std::array kStopBitsItems = std::to_array<CodedItem>({
    {TextId::kStopBits1, kStopBits1},
    {TextId::kStopBits1_5, kStopBits1_5},
    {TextId::kStopBits2, kStopBits2},
});

// Reads one "%d" the way the C library does: blanks, an optional sign and at
// least one digit. The value wraps like the low bits of a long number would;
// only its low 16 bits are ever kept.
bool ReadDecimal(std::string_view text, std::size_t& pos, long long& value) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' ||
                               text[pos] == '\r' || text[pos] == '\v' || text[pos] == '\f')) {
    ++pos;
  }
  bool negative = false;
  std::size_t p = pos;
  // A sign counts only when a digit follows. pos moves to p only after digits are found.
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p >= text.size() || text[p] < '0' || text[p] > '9') return false;
  unsigned long long magnitude = 0;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    // Unsigned arithmetic wraps modulo 2^64 on overlong input. The low 16 bits still equal those
    // of the exact value, since 2^64 is a multiple of 2^16.
    magnitude = magnitude * 10 + static_cast<unsigned>(text[p] - '0');
    ++p;
  }
  pos = p;
  // "-236" gives 2^64 - 236 as unsigned, which converts to -236, whose low 16 bits are 0xFF14.
  value = static_cast<long long>(negative ? 0 - magnitude : magnitude);
  return true;
}

}  // namespace

SerialSettings ParseSerialSettings(std::string_view text) {
  // Only empty text gives the defaults. "3" sets port 3 and leaves every later field, baud
  // included, at 0.
  if (text.empty()) return SerialSettings{};
  long long numbers[10] = {};
  std::size_t pos = 0;
  for (int i = 0; i < 10; ++i) {
    if (i > 0) {
      // A missing comma also ends reading, and anything after the last number read is ignored.
      if (pos >= text.size() || text[pos] != ',') break;
      ++pos;
    }
    if (!ReadDecimal(text, pos, numbers[i])) break;
  }
  // Out-of-range numbers are truncated, not rejected: port 300 becomes 300 & 0xFF = 44.
  auto low8 = [](long long n) { return static_cast<std::uint8_t>(n & 0xFF); };
  auto low16 = [](long long n) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xFFFF));
  };
  SerialSettings s;
  s.port = low8(numbers[0]);
  s.reserved = low16(numbers[1]);
  s.local_echo = low16(numbers[2]);
  s.new_line = low16(numbers[3]);
  s.autowrap = low16(numbers[4]);
  s.data_bits = low8(numbers[5]);
  s.flow = low8(numbers[6]);
  s.parity = low8(numbers[7]);
  s.stop_bits = low8(numbers[8]);
  s.baud = static_cast<std::uint16_t>(numbers[9] & 0xFFFF);
  return s;
}

std::string FormatSerialSettings(const SerialSettings& s) {
  // The widest output is 3 digits per 8-bit field, 6 ("-32768") per 16-bit field and nine commas:
  // 54 characters plus the terminator.
  char text[96];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", s.port, s.reserved,
                s.local_echo, s.new_line, s.autowrap, s.data_bits, s.flow, s.parity, s.stop_bits,
                static_cast<int>(static_cast<std::int16_t>(s.baud)));
  return text;
}

std::span<const CodedItem> BaudItems() { return kBaudItems; }
std::span<const CodedItem> ParityItems() { return kParityItems; }
std::span<const CodedItem> StopBitsItems() { return kStopBitsItems; }

// Linear search; the first item with that code wins.
std::optional<int> BaudRate(std::uint16_t code) {
  for (std::size_t i = 0; i < kBaudItems.size(); ++i) {
    if (kBaudItems[i].code == code) return kBaudRates[i];
  }
  return std::nullopt;
}

std::string PortName(int port_number) {
  return std::string(StringTableText(TextId::kPortPrefix)) + std::to_string(port_number);
}

// An absent key with an empty default, such as kTerminalSerial, yields the record defaults. A
// non-empty default would be parsed as numbers.
SerialSettings LoadSerialSettings(const SettingsFile& file, const settings::Key& key) {
  return ParseSerialSettings(file.ReadSetting(key));
}

Status SaveSerialSettings(SettingsFile& file, const settings::Key& key,
                          const SerialSettings& settings) {
  // When the formatted text leaves the file's text unchanged, the file is not rewritten.
  return file.WriteSetting(key, FormatSerialSettings(settings));
}

}  // namespace pellanor
