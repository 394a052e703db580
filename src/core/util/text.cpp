// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/util/text.h"

#include <algorithm>
#include <climits>

namespace pellanor {

// Text helpers for the program's file readers. TrimBlanks trims in place from the bounds that
// TrimmedView finds. ReadMeaningfulLine pulls pieces of at most kMeaningfulLinePiece characters
// from a LineReader, skips comment and blank lines, and cleans up the rest. LeadingInteger parses
// like atoi but saturates. EqualsNoCase and AsciiUpperCase fold ASCII letters only. VisibleText
// escapes control and high bytes for display.
void TrimBlanks(std::string& text) {
  const std::string_view trimmed = TrimmedView(text);
  // The offset is taken from pointers, which works because `trimmed` views this string's own
  // buffer.
  const std::size_t offset = static_cast<std::size_t>(trimmed.data() - text.data());
  const std::size_t length = trimmed.size();
  // Erasing the front first moves the kept part to the start, so the resize then drops the
  // trailing blanks: "  ab " with offset 2 and length 2 becomes "ab " and then "ab".
  text.erase(0, offset);
  text.resize(length);
}

bool ReadMeaningfulLine(LineReader& in, std::string& line) {
  while (in.ReadPiece(line, kMeaningfulLinePiece)) {
    const std::size_t first = line.find_first_not_of(" \t,");
    // A ';' marks a comment; a '\r' as the first such character means the CRLF line holds nothing
    // else.
    if (first != std::string::npos && (line[first] == ';' || line[first] == '\r')) {
      continue;
    }
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '"' || c == '\r' || c == '\n'; }, ' ');
    TrimBlanks(line);
    return true;
  }
  // Cleared so that at the end the caller never sees a leftover piece.
  line.clear();
  return false;
}

long long LeadingInteger(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && IsBlank(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  long long value = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    // Past this bound, value * 10 + 9 could overflow, so the value stops at LLONG_MAX; a '-' sign
    // then gives -LLONG_MAX.
    if (value > (LLONG_MAX - 9) / 10) {
      value = LLONG_MAX;
      break;
    }
    value = value * 10 + (text[p] - '0');
  }
  return negative ? -value : value;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string VisibleText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32) {
      out.push_back('^');
      // Caret notation adds the byte to '@': 13 gives "^M" and 27 gives "^[".
      out.push_back(static_cast<char>('@' + byte));
    } else if (byte == 127) {
      out.append("^?");
    } else if (byte >= 128) {
      out.append("\\x");
      // The high and low four bits each become one hex digit: byte 233 gives "\xE9".
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string AsciiUpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace pellanor
