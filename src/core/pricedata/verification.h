// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Verification of price records: empty fields, a data sequence without a
// date or a close, dates that do not fit the date format, dates out of order,
// and open, high, low and close values that contradict each other. It stops
// at the first problem and names it by its string-table message; it never
// changes a record, and it shows nothing (the window does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/pricedata/record_lines.h"
#include "core/util/messages.h"

namespace pellanor {

// How much of the data sequence a check reads: the same fourteen characters
// that the editor builds records from.
inline constexpr std::size_t kVerifiedSequenceLongest = 14;

// The date of the record checked last in one Verify run. Dates are ordered
// by the program's one ordering key, so 12/31/99 comes before 01/03/00; a
// serialized date is ordered by its day number.
class DateOrderCheck {
 public:
  bool has_previous() const { return has_previous_; }
  // True when `key` comes after the previous date (or there is none), and
  // `key` becomes the previous date.
  bool Advance(std::int64_t key);
  // True when a date written with a four-digit year (`four_digit`) or a
  // two-digit one matches the dates before it: a file does not mix them.
  bool SameYearWidth(bool four_digit);

 private:
  bool has_previous_ = false;
  std::int64_t previous_ = 0;
  int year_digits_ = 0;  // 0 until a date of the layouts with separators was seen
};

// Checks one record whose fields are separated by tabs (runs of tabs count
// as one) under `sequence`. A date has a two-digit year, or in the layouts
// with separators a four-digit one from 1900 to 2099. With `order`, the
// record's date must also come after the previous one, which it then
// becomes, and have the year width of the dates before it (kBadDate when a
// file mixes the two). Gives kNone when the record
// passes, otherwise the message of the first failed check.
MessageId VerifyRecord(std::string_view record, std::string_view sequence, DateOrderCheck* order);

// The outcome of a whole-file check.
struct VerifyAllResult {
  long index = -1;                       // the first record that failed, or -1 when all passed
  MessageId message = MessageId::kNone;  // its message (kNone when all passed)
};

// Checks every record in order with the date-order check.
VerifyAllResult VerifyAll(const RecordLines& records, std::string_view sequence);

// The box a verification message is shown in: kVerifyComplete is
// information, the failures are questions with an OK button.
Message VerificationMessage(MessageId id);

}  // namespace pellanor
