// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/data_sequence.h"

namespace pellanor {

// DataFrequency returns such a letter itself.
bool IsDateLetter(char letter) { return FieldCodeOf(letter) == kDateField; }

// Only 1 to 5 and 9 after a date letter give a date format; any other character, '\0' at the end
// included, gives 0.
int DateFormatAfterDateLetter(char next) {
  switch (next) {
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '9':
      return next - '0';
    default:
      return 0;
  }
}

// A code with no caption gives an empty view.
std::string_view FieldCaption(int field_code) {
  switch (field_code) {
    case kDateField:
      return "Date";
    case kVolumeField:
      return "Volume";
    case kOpenField:
      return "Open";
    case kHighField:
      return "High";
    case kLowField:
      return "Low";
    case kCloseField:
      return "Close";
    case kOpenInterestField:
      return "OpenInt";
    default:
      return {};
  }
}

SequenceShape ParseSequenceShape(std::string_view sequence) {
  SequenceShape shape;
  // Characters FieldCodeOf does not know are skipped, and anything after kMaxFields fields is
  // ignored.
  for (std::size_t i = 0; i < sequence.size() && shape.field_count < kMaxFields; ++i) {
    const FieldCode code = FieldCodeOf(sequence[i]);
    if (code == kNoField) continue;
    if (code == kDateField) {
      const char next = i + 1 < sequence.size() ? sequence[i + 1] : '\0';
      // Each date letter sets the format again, so a later one without a digit sets it back to 0.
      shape.date_format = static_cast<std::int16_t>(DateFormatAfterDateLetter(next));
      // The format digit is stepped over so it is not read as a field.
      if (shape.date_format != 0) ++i;
    }
    shape.field_codes[static_cast<std::size_t>(shape.field_count++)] = code;
  }
  return shape;
}

// The first date letter in the sequence, or '\0' when there is none.
char DataFrequency(std::string_view sequence) {
  for (const char c : sequence) {
    if (IsDateLetter(c)) return c;
  }
  return '\0';
}

}  // namespace pellanor
