// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Whether a value read out of a captured session can go into a price file
// exactly as the capture wrote it. The quote service is outside the
// program: a line noise burst, a notice in the wrong column or a number the
// service could not format must never reach a price file cut short, cleaned
// up into another number, or as bytes no reader of the file expects. A value
// that cannot go in as written refuses its symbol, and the refusal names the
// field and the value (its control bytes made visible).
#pragma once

#include <string_view>

#include "core/util/status.h"

namespace pellanor {

// Checks `text`, the capture's value for field `field_code` (data_sequence.h).
// A volume or open interest is a count: digits only. A price is one word in a
// form the price files read back as the same number: a decimal (45.125, .5),
// a whole number, a fraction (3/8) or thirty-seconds (99:16), whose whole
// parts, numerators and denominators are the 16-bit numbers the files read
// them as, with no denominator of 0. Neither may be empty, negative, longer
// than its field holds (CheckFieldText), or hold a control byte. The failure
// reads "the High '1e308' is not a price ..." (the value made visible).
Status CheckCaptureValue(int field_code, std::string_view text);
// The same, with the value told as `name` ("the Low's distance below the
// High") rather than by its field's caption.
Status CheckCaptureValue(int field_code, std::string_view text, std::string_view name);

// Checks a date the capture gives as YYMMDD: a day the calendar has
// (30 February is refused).
Status CheckCaptureDate(std::string_view yymmdd);

// A refusal of one of a symbol's values as the summary and the messages
// tell it: "the quote of 930315: the High '1e308' is not a price ...".
Status ForQuoteOf(std::string_view date, const Status& refused);

// `status` with the texts it names made visible (VisibleText): a path from
// the settings or a symbol from a capture may hold escape sequences that a
// terminal would obey and a message box would hide.
Status Visible(const Status& status);

}  // namespace pellanor
