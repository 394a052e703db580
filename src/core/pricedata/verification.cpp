// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/verification.h"

#include <array>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/prices.h"
#include "core/pricedata/record_codec.h"

namespace pellanor {
namespace {

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The years a file holds written in full.
constexpr int kFirstFullYear = 1900;
// Slash dates whose year lies in this range count as four-digit years.
constexpr int kLastFullYear = 2099;

// Hands out the tab-separated fields of a record one at a time; runs of
// tabs (and leading ones) give no field.
class TabFields {
 public:
  explicit TabFields(std::string_view record) : rest_(record) {}
  // Leading tabs are skipped, so "12\t\t3" gives two fields, and a missing field shows up as a
  // false return.
  bool Next(std::string_view& field) {
    while (!rest_.empty() && rest_.front() == '\t') rest_.remove_prefix(1);
    if (rest_.empty()) return false;
    const std::size_t end = rest_.find('\t');
    field = rest_.substr(0, end);
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end);
    return true;
  }

 private:
  std::string_view rest_;
};

// The has_ flags tell a field absent from the sequence from one whose value is 0.
struct RecordValues {
  std::string_view date_text;
  char date_code = '0';
  bool has_date = false;
  bool has_close = false;
  bool has_open = false;
  bool has_high = false;
  bool has_low = false;
  double open = 0, high = 0, low = 0, close = 0;
};

}  // namespace

// The first call fixes the width for the whole check. Later calls are true only for the same
// width, so a four-digit year followed by a two-digit one fails.
bool DateOrderCheck::SameYearWidth(bool four_digit) {
  const int digits = four_digit ? 4 : 2;
  if (year_digits_ == 0) year_digits_ = digits;
  return year_digits_ == digits;
}

// Keys must rise strictly: a repeated date is refused, while the first key is always taken.
bool DateOrderCheck::Advance(std::int64_t key) {
  if (has_previous_ && key <= previous_) return false;
  has_previous_ = true;
  previous_ = key;
  return true;
}

// Each sequence letter takes the next tab field, and every field must be non-empty. The first
// failing check decides the message. Date checks come before the order check, and the price
// relations come last.
MessageId VerifyRecord(std::string_view record, std::string_view sequence, DateOrderCheck* order) {
  sequence = sequence.substr(0, kVerifiedSequenceLongest);
  TabFields fields(record);
  RecordValues v;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const char letter = sequence[i];
    std::string_view field;
    if (!fields.Next(field) || field.empty()) return MessageId::kEmptyField;
    switch (FieldCodeOf(letter)) {
      case kDateField:
        v.has_date = true;
        v.date_text = field.substr(0, kLongestFieldText);
        v.date_code = '0';
        // Under "D2" the digit becomes the date code and takes no field of its own.
        if (i + 1 < sequence.size() && IsDigit(sequence[i + 1])) v.date_code = sequence[++i];
        break;
      case kVolumeField:
      case kOpenInterestField:
        ParsePrice(field);  // read but never checked
        break;
      case kOpenField:
        v.has_open = true;
        v.open = ParsePrice(field);
        break;
      case kHighField:
        v.has_high = true;
        v.high = ParsePrice(field);
        break;
      case kLowField:
        v.has_low = true;
        v.low = ParsePrice(field);
        break;
      case kCloseField:
        v.has_close = true;
        v.close = ParsePrice(field);
        break;
      default:
        break;  // any other character takes its field unchecked
    }
  }
  if (!v.has_date || !v.has_close) return MessageId::kNoDateOrClose;

  // Under code '9' the date is a serial number, ordered by its low 16 bits without any month or
  // day check. For example, 65537 is ordered as 1.
  if (v.date_code == '9') {
    if (order != nullptr) {
      const auto serial = static_cast<std::uint16_t>(ReadLeadingLong(v.date_text) & 0xFFFF);
      if (!order->Advance(serial)) return MessageId::kDateOutOfOrder;
    }
  } else {
    DateRecord date;
    ParseDate(v.date_text, v.date_code, date);
    // A year in full is what a file reaching past 1969-2068 writes; the
    // layouts without separators read two digits only.
    const bool slashes = v.date_code == '0' || v.date_code == '2' || v.date_code == '4';
    const bool four_digit = slashes && date.year >= kFirstFullYear && date.year <= kLastFullYear;
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 ||
        (!four_digit && (date.year < 0 || date.year > 99))) {
      return MessageId::kBadDate;
    }
    // The width check runs only with an order tracker, so one file mixing two- and four-digit
    // slash years is rejected as a bad date.
    if (order != nullptr && slashes && !order->SameYearWidth(four_digit)) {
      return MessageId::kBadDate;
    }
    if (order != nullptr && !order->Advance(DateOrderKey(date))) return MessageId::kDateOutOfOrder;
  }

  // The close must not be 0. An open requires high and low and must lie between them. The low must
  // not exceed the high, and a nonzero high must cover the close. A low of 0 fails when the high
  // is nonzero, and a nonzero low must not exceed the close.
  if (v.close == 0) return MessageId::kZeroClose;
  if (v.has_open) {
    if (!v.has_high || !v.has_low) return MessageId::kMissingHighLow;
    if (v.high < v.open || v.low > v.open) return MessageId::kOpenOutsideHighLow;
  }
  if (v.has_high) {
    if (!v.has_low) return MessageId::kMissingHighLow;
    if (v.low > v.high) return MessageId::kHighTooLow;
    if (v.high != 0 && v.close > v.high) return MessageId::kHighTooLow;
  }
  if (v.has_low) {
    if (!v.has_high) return MessageId::kMissingHighLow;
    if (v.low == 0 && v.high != 0) return MessageId::kLowTooHighOrZero;
    if (v.low != 0 && v.close < v.low) return MessageId::kLowTooHighOrZero;
  }
  return MessageId::kNone;
}

// One DateOrderCheck spans all records, so both order and year width carry across records. The
// function stops at the first failure with its index; when every record passes, the default result
// is returned.
VerifyAllResult VerifyAll(const RecordLines& records, std::string_view sequence) {
  DateOrderCheck order;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const MessageId message = VerifyRecord(records[i], sequence, &order);
    if (message != MessageId::kNone) return VerifyAllResult{static_cast<long>(i), message};
  }
  return VerifyAllResult{};
}

// kVerifyComplete gets an information box; every other id gets a question box.
Message VerificationMessage(MessageId id) {
  return Message{id, {}, id == MessageId::kVerifyComplete ? kInformationBox : kQuestionBox};
}

}  // namespace pellanor
