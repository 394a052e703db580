// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/capture_values.h"

#include <string>
#include <variant>
#include <vector>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/record_check.h"
#include "core/pricedata/record_codec.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// Whole parts, numerators and denominators are read back as 16-bit signed
// numbers: a larger one would come back as another number.
constexpr long kLargestShort = 32767;

// Decides whether a captured value can go into a price file as written. CheckCaptureValue runs
// fixed checks in order (empty, control byte, field length, sign), then requires digits for a
// count or a price form from PriceFormProblem; the first failure becomes a Refused status naming
// the value. CheckCaptureDate tests a six-digit YYMMDD against the calendar. Visible and
// ForQuoteOf rework failures for display. The digit helpers are shared by all of these checks.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// A run of digits that a 16-bit number holds.
bool ShortNumber(std::string_view text) {
  // The limit is tested after each digit, so a long run stops before the long can overflow.
  // "32768" fails on its last digit, while leading zeros pass: "00007".
  if (!AllDigits(text)) return false;
  long value = 0;
  for (const char c : text) {
    value = value * 10 + (c - '0');
    if (value > kLargestShort) return false;
  }
  return true;
}

bool HoldsControlByte(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Tab and newline fall below 0x20 and are refused. Bytes from 0x80 up pass.
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

// Why `text` is not a price in a form the files read back as the same
// number; empty when it is one.
std::string_view PriceFormProblem(std::string_view text) {
  // The slash form is tried first. Only the first slash splits the text, so in "1/2/3" the
  // denominator "2/3" fails. In "1.5/2", "1.5" is not all digits and fails too.
  if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
    const std::string_view denominator = text.substr(slash + 1);
    if (!ShortNumber(text.substr(0, slash)) || !ShortNumber(denominator)) {
      return "is not a fraction of two whole numbers up to 32767";
    }
    // ShortNumber has already made the denominator a non-empty run of digits. Here all zeros, such
    // as "00", are refused.
    if (denominator.find_first_not_of('0') == std::string_view::npos) {
      return "has a denominator of 0";
    }
    return {};
  }
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    if (!ShortNumber(text.substr(0, colon)) || !ShortNumber(text.substr(colon + 1))) {
      return "is not a whole number and thirty-seconds up to 32767";
    }
    return {};
  }
  // Without a point, whole is the entire text. ".5" and "5." pass; "." leaves both parts empty. A
  // second point leaves a '.' in the fraction, which fails AllDigits.
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return "is not a number";
  if ((!whole.empty() && !AllDigits(whole)) || (!fraction.empty() && !AllDigits(fraction))) {
    return "is not a number in a form the price files hold";
  }
  // A whole price without a point is read as a decimal too, which holds any
  // eleven digits: no 16-bit limit here.
  return {};
}

// Only the value is made visible. For example: "the High '1e308' is not a number in a form the
// price files hold".
Status Refused(std::string_view name, std::string_view text, std::string_view why) {
  return Status::Failure(std::string(name) + " '" + VisibleText(text) + "' " + std::string(why));
}

std::string NameOf(int field_code) { return "the " + std::string(FieldCaption(field_code)); }

}  // namespace

Status CheckCaptureValue(int field_code, std::string_view text) {
  return CheckCaptureValue(field_code, text, NameOf(field_code));
}

// The steps run in order, so an empty or control-byte value is refused before its length or sign
// is looked at.
Status CheckCaptureValue(int field_code, std::string_view text, std::string_view name) {
  if (text.empty()) return Refused(name, text, "is empty");
  if (HoldsControlByte(text)) return Refused(name, text, "holds a control byte");
  if (!CheckFieldText(field_code, text).ok()) {
    return Refused(name, text,
                   "is longer than the " + std::to_string(FieldValueLimitOf(field_code).longest) +
                       " characters its field holds");
  }
  // Volume and open interest are counts: they take digits only, with no point or fraction.
  const bool count = field_code == kVolumeField || field_code == kOpenInterestField;
  if (text.front() == '-') {
    return Refused(
        name, text,
        count ? "is negative, which a count cannot be" : "is negative, which a price cannot be");
  }
  if (count) {
    return AllDigits(text) ? Status::Ok() : Refused(name, text, "is not a whole number");
  }
  const std::string_view problem = PriceFormProblem(text);
  return problem.empty() ? Status::Ok() : Refused(name, text, problem);
}

Status CheckCaptureDate(std::string_view yymmdd) {
  DateRecord date;
  // The length and the digits are tested before ParseDate, so "93315" or "93-0315" is refused
  // unparsed. The calendar test then refuses a date like 930230.
  if (yymmdd.size() == 6 && AllDigits(yymmdd)) {
    ParseDate(yymmdd, '3', date);
    if (IsCalendarDay(FullYear(date.year), date.month, date.day)) return Status::Ok();
  }
  return Refused(NameOf(kDateField), yymmdd, "is not a day of the calendar");
}

// The system error is kept. For a message id, only string arguments are made visible; other
// arguments pass unchanged. A non-empty reason is reattached, also made visible.
Status Visible(const Status& status) {
  if (status.ok()) return status;
  Status visible = Status::Failure(VisibleText(status.text()), status.system_error());
  if (status.message_id() != MessageId::kNone) {
    std::vector<MessageArg> args = status.args();
    for (MessageArg& arg : args) {
      if (std::string* text = std::get_if<std::string>(&arg)) *text = VisibleText(*text);
    }
    visible = status.WithMessage(status.message_id(), std::move(args));
  }
  const std::string reason = status.reason();
  return reason.empty() ? visible : visible.Because(VisibleText(reason));
}

// An ok status passes through unchanged. Otherwise only the date is made visible here, and the new
// failure carries just the composed text.
Status ForQuoteOf(std::string_view date, const Status& refused) {
  if (refused.ok()) return refused;
  return Status::Failure("the quote of " + VisibleText(date) + ": " + refused.text());
}

}  // namespace pellanor
