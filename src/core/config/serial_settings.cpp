#include "core/config/serial_settings.h"

#include <array>
#include <cstdio>

#include "core/util/string_table.h"

namespace pellanor {
namespace {

constexpr std::array kBaudItems = std::to_array<CodedItem>({
    {49, 0xFF10},
    {50, 0xFF11},
    {51, 0xFF12},
    {52, 0xFF13},
    {53, 0xFF14},
    {54, 0xFF15},
    {55, 0xFF16},
    {56, 0xFF17},
    {57, 0xFF18},
    {58, 0xFF1B},
    {59, 0xFF1F},
    {60, 0xFF23},
    {61, 0xFF27},
});
constexpr std::array<int, kBaudItems.size()> kBaudRates = {
    110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 128000, 256000};

constexpr std::array kParityItems = std::to_array<CodedItem>({
    {65, kParityNone},
    {66, kParityEven},
    {67, kParityOdd},
    {68, kParityMark},
    {69, kParitySpace},
});
constexpr std::array kStopBitsItems = std::to_array<CodedItem>({
    {70, kStopBits1},
    {71, kStopBits1_5},
    {72, kStopBits2},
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
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p >= text.size() || text[p] < '0' || text[p] > '9') return false;
  unsigned long long magnitude = 0;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    magnitude = magnitude * 10 + static_cast<unsigned>(text[p] - '0');
    ++p;
  }
  pos = p;
  value = static_cast<long long>(negative ? 0 - magnitude : magnitude);
  return true;
}

}  // namespace

SerialSettings ParseSerialSettings(std::string_view text) {
  if (text.empty()) return SerialSettings{};
  long long numbers[10] = {};
  std::size_t pos = 0;
  for (int i = 0; i < 10; ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != ',') break;
      ++pos;
    }
    if (!ReadDecimal(text, pos, numbers[i])) break;
  }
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
  char text[96];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", s.port, s.reserved,
                s.local_echo, s.new_line, s.autowrap, s.data_bits, s.flow, s.parity, s.stop_bits,
                static_cast<int>(static_cast<std::int16_t>(s.baud)));
  return text;
}

std::span<const CodedItem> BaudItems() { return kBaudItems; }
std::span<const CodedItem> ParityItems() { return kParityItems; }
std::span<const CodedItem> StopBitsItems() { return kStopBitsItems; }

std::optional<int> BaudRate(std::uint16_t code) {
  for (std::size_t i = 0; i < kBaudItems.size(); ++i) {
    if (kBaudItems[i].code == code) return kBaudRates[i];
  }
  return std::nullopt;
}

std::string PortName(int port_number) {
  return std::string(StringTableText(48)) + std::to_string(port_number);
}

SerialSettings LoadSerialSettings(const SettingsFile& file, const settings::Key& key) {
  return ParseSerialSettings(file.ReadSetting(key));
}

Status SaveSerialSettings(SettingsFile& file, const settings::Key& key,
                          const SerialSettings& settings) {
  return file.WriteSetting(key, FormatSerialSettings(settings));
}

}  // namespace pellanor
