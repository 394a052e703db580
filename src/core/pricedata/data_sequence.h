// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The data sequence: the short text at the top of a price file ("D0VHLC")
// that names each record's fields in order, the data frequency and the date
// format. Only the eleven upper-case field letters name fields; everything
// else in the text is skipped.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace pellanor {

// Field codes as the sequence layout stores them.
enum FieldCode : std::int16_t {
  kNoField = 0,
  kDateField = 1,
  kVolumeField = 2,
  kOpenField = 3,
  kHighField = 4,
  kLowField = 5,
  kCloseField = 6,
  kOpenInterestField = 7,
};

// A record has at most this many fields; further field letters are ignored.
inline constexpr int kMaxFields = 7;

// The field code of a data sequence character, or kNoField for a character
// that names no field (digits, blanks, lower case, punctuation). Inline:
// every record of a million-record file walks its sequence.
constexpr FieldCode FieldCodeOf(char letter) {
  switch (letter) {
    case 'D':
    case 'W':
    case 'M':
    case 'Q':
    case 'Y':
      return kDateField;
    case 'V':
      return kVolumeField;
    case 'O':
      return kOpenField;
    case 'H':
      return kHighField;
    case 'L':
      return kLowField;
    case 'C':
      return kCloseField;
    case 'I':
      return kOpenInterestField;
    default:
      return kNoField;
  }
}

// D, W, M, Q and Y: the date field, each with its data frequency.
bool IsDateLetter(char letter);

// The date format that the character after a date letter selects: 1-5 and 9
// for those digits (the character is then used up), 0 for anything else.
int DateFormatAfterDateLetter(char next);

// The caption shown above a field's entry box: "Date", "Volume", "Open",
// "High", "Low", "Close" or "OpenInt"; empty for kNoField.
std::string_view FieldCaption(int field_code);

// The fields that a data sequence names, worked out from the text alone.
struct SequenceShape {
  std::array<std::int16_t, kMaxFields> field_codes{};  // the first 0 ends the list
  int field_count = 0;
  std::int16_t date_format = 0;  // numeric: 0-5 or 9
};
SequenceShape ParseSequenceShape(std::string_view sequence);

// The data frequency letter of a sequence (D, W, M, Q or Y), or '\0' when it
// names no date.
char DataFrequency(std::string_view sequence);

}  // namespace pellanor
