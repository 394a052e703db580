// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/terminal_layout.h"

#include <climits>
#include <cstdio>

namespace pellanor {
namespace {

// One "%d" with a comma before it unless it is the first; false when it
// cannot be read. Values beyond int saturate.
bool ReadField(std::string_view text, std::size_t& pos, bool first, long long& value) {
  // Works on a copy of the position so that a field that cannot be read leaves `pos` untouched;
  // only a read that succeeds moves it past the digits.
  std::size_t p = pos;
  if (!first) {
    if (p >= text.size() || text[p] != ',') return false;
    ++p;
  }
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool negative = false;
  // Blanks may come before the sign but not between the sign and the digits; a "+" is skipped and
  // a "-" sets `negative`.
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p >= text.size() || text[p] < '0' || text[p] > '9') return false;
  long long v = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    // Digits stop adding up once `v` reaches INT_MAX, so `v` stays below ten times INT_MAX and
    // cannot overflow; e.g. "99999999999" stops growing after ten digits and is then clamped to
    // INT_MAX.
    if (v < INT_MAX) v = v * 10 + (text[p] - '0');
  }
  if (v > INT_MAX) v = INT_MAX;
  value = negative ? -v : v;
  pos = p;
  return true;
}

}  // namespace

FontDescription ParseFontDescription(std::string_view text) {
  FontDescription font;
  if (text.empty()) return font;
  long long n[13];
  int read = 0;
  std::size_t pos = 0;
  // `read` ends as the count of fields read in a row, so every field from index `read` onward
  // keeps its built-in value.
  for (; read < 13; ++read) {
    if (!ReadField(text, pos, read == 0, n[read])) break;
  }
  auto s16 = [](long long v) {
    // Keeps only the low 16 bits as two's complement: 65535 reads as -1, and a saturated INT_MAX
    // also reads as -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
  };
  auto u8 = [](long long v) { return static_cast<std::uint8_t>(v & 0xFF); };
  if (read > 0) font.height = s16(n[0]);
  if (read > 1) font.width = s16(n[1]);
  if (read > 2) font.escapement = s16(n[2]);
  if (read > 3) font.orientation = s16(n[3]);
  if (read > 4) font.weight = s16(n[4]);
  if (read > 5) font.italic = u8(n[5]);
  if (read > 6) font.underline = u8(n[6]);
  if (read > 7) font.strike_out = u8(n[7]);
  if (read > 8) font.char_set = u8(n[8]);
  if (read > 9) font.out_precision = u8(n[9]);
  if (read > 10) font.clip_precision = u8(n[10]);
  if (read > 11) font.quality = u8(n[11]);
  if (read > 12) font.pitch_and_family = u8(n[12]);
  // A face name is taken only when all thirteen numbers were read and a comma follows them;
  // everything after that comma, blanks included, is kept up to 31 characters.
  if (read == 13 && pos < text.size() && text[pos] == ',') {
    font.face_name = std::string(text.substr(pos + 1, kFaceNameLongest));
  }
  return font;
}

std::string FormatFontDescription(const FontDescription& f) {
  char numbers[160];
  // The comma after the thirteenth number stays even for an empty face name, so parsing the result
  // reads all thirteen numbers and the name back.
  std::snprintf(numbers, sizeof numbers, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,", f.height,
                f.width, f.escapement, f.orientation, f.weight, f.italic, f.underline, f.strike_out,
                f.char_set, f.out_precision, f.clip_precision, f.quality, f.pitch_and_family);
  // Uses the same cut as parsing, so formatting a parsed description and parsing it again gives an
  // equal one.
  return numbers + f.face_name.substr(0, kFaceNameLongest);
}

std::uint32_t ParseFontColor(std::string_view text) {
  std::uint64_t value = 0;
  std::size_t p = 0;
  while (p < text.size() && text[p] == ' ') ++p;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    value = value * 10 + static_cast<unsigned>(text[p] - '0');
    // A value beyond 32 bits gives 0, which is black; an empty text or one without digits also
    // gives 0, and text after the digits is ignored.
    if (value > 0xFFFFFFFFu) return 0;
  }
  // The mask drops the top byte, so 16777471 becomes 255.
  return static_cast<std::uint32_t>(value) & 0x00FFFFFFu;
}

WindowPlacement ParseWindowPlacement(std::string_view text) {
  WindowPlacement placement;
  int* fields[] = {&placement.left, &placement.top, &placement.width, &placement.height};
  std::size_t pos = 0;
  // Fields fill in order: left, top, width, height. The first one that cannot be read stops the
  // loop and leaves the rest at their defaults.
  for (int i = 0; i < 4; ++i) {
    long long v = 0;
    if (!ReadField(text, pos, i == 0, v)) break;
    *fields[i] = static_cast<int>(v);
  }
  return placement;
}

std::string FormatWindowPlacement(const WindowPlacement& p) {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d", p.left, p.top, p.width, p.height);
  return text;
}

}  // namespace pellanor
