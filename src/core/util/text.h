// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Small text helpers shared by every reader of the program's text files:
// trimming blanks, reading the next meaningful line of a file, and showing
// outside text safely.
#pragma once

#include <string>
#include <string_view>

#include "core/util/line_reader.h"

namespace pellanor {

// Space, tab, line feed, vertical tab, form feed and carriage return. Bytes of
// 128 and above are never blanks, whatever the locale says.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Removes the blanks at both ends of `text` in place.
void TrimBlanks(std::string& text);

// The part of `text` between its leading and trailing blanks. Inline: it
// runs for every line of a million-record file.
inline std::string_view TrimmedView(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size() && IsBlank(text[begin])) ++begin;
  std::size_t end = text.size();
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The longest piece that one read delivers: a longer line arrives as several
// lines of at most this many characters.
inline constexpr std::size_t kMeaningfulLinePiece = 255;

// Reads the next line that is neither a comment (first character other than
// space, tab or comma is ';') nor blank (that character is a carriage return).
// Double quotes, carriage returns and line feeds become spaces and the result
// is trimmed. A line holding only a line feed has no carriage return, so it is
// returned as an empty text. Returns false at the end of the file; a read error
// counts as the end.
bool ReadMeaningfulLine(LineReader& in, std::string& line);

// A leading decimal number the way the C library's atoi reads it: blanks, an
// optional sign, digits up to the first other character; 0 when there are no
// digits. Saturates instead of overflowing.
long long LeadingInteger(std::string_view text);

// ASCII comparison without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// `text` with every ASCII letter in upper case and every other byte as it
// is (data sequences and symbols are written in upper case).
std::string AsciiUpperCase(std::string_view text);

// Text from outside (a capture, a file, a typed field) made safe to put into
// a message or onto a terminal: a control byte (0-31, 127) is shown in caret
// notation ("^M", ESC as "^[", DEL as "^?"), a byte of 128 or more as "\xNN"
// (upper-case hex); every other byte stands as it is. A stray escape
// sequence in a file could otherwise repaint the user's terminal, and a
// carriage return would hide the start of the message.
std::string VisibleText(std::string_view text);

}  // namespace pellanor
