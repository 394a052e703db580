#include "core/pricedata/price_check.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/prices.h"
#include "core/pricedata/record_codec.h"

namespace pellanor {
namespace {

// 0 for Monday to 6 for Sunday.
int Weekday(std::int64_t day_number) {
  // 1 January 1970 was a Thursday.
  return static_cast<int>(((day_number % 7) + 7 + 3) % 7);
}

// The weekdays strictly between two day numbers, `from` before `to`.
std::int64_t WeekdaysBetween(std::int64_t from, std::int64_t to) {
  std::int64_t count = 0;
  std::int64_t day = from + 1;
  // Whole weeks at a time, then the days left.
  const std::int64_t weeks = (to - day) / 7;
  count += weeks * 5;
  day += weeks * 7;
  for (; day < to; ++day) count += Weekday(day) < 5 ? 1 : 0;
  return count;
}

std::string Number(double value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 8);
  return std::string(buffer, result.ptr);
}

struct Seen {
  std::int64_t day = 0;
  std::size_t index = 0;
  int year = 0, month = 0, day_of_month = 0;
};

}  // namespace

std::vector<Finding> CheckPrices(const RecordLines& records, std::string_view sequence,
                                 const CheckOptions& options,
                                 const std::function<std::string(std::size_t)>& place_of) {
  std::vector<Finding> findings;
  auto found = [&findings](std::size_t index, Finding::Kind kind, std::string what) {
    findings.push_back(Finding{index, kind, std::move(what)});
  };
  const SequenceShape shape = ParseSequenceShape(sequence);
  const char code = DateFormatChar(shape.date_format);
  const bool daily = DataFrequency(sequence) == 'D';
  bool has[kMaxFields + 1] = {};
  for (int i = 0; i < shape.field_count; ++i)
    has[shape.field_codes[static_cast<std::size_t>(i)]] = true;

  std::unordered_map<std::int64_t, std::size_t> first_of_day;
  first_of_day.reserve(records.size());
  bool have_previous = false;
  Seen previous;  // the latest day so far
  bool have_close = false;
  double previous_close = 0;
  std::size_t previous_close_index = 0;
  SequenceLayout layout;
  std::string text;

  for (std::size_t i = 0; i < records.size(); ++i) {
    ParseRecord(layout, records[i], sequence);
    if (has[kDateField]) {
      const std::string_view date_text = FieldTextOf(layout, kDateField);
      DateRecord date;
      ParseDate(date_text, code, date);
      const int year = FullYearIn(date, code);
      if (!IsCalendarDay(year, date.month, date.day)) {
        found(i, Finding::Kind::kNotADay,
              "the date '" + std::string(date_text) + "' is not a day in the " +
                  std::string(DateFormatName(code)) + " date format");
      } else {
        const std::int64_t day = DayNumber(year, date.month, date.day);
        const std::string iso = IsoDate(year, date.month, date.day);
        if (auto [at, fresh] = first_of_day.emplace(day, i); !fresh) {
          found(i, Finding::Kind::kDuplicateDate,
                "duplicate date " + iso + " (also " + place_of(at->second) + ")");
        } else if (have_previous && day < previous.day) {
          found(i, Finding::Kind::kOutOfOrder,
                "date " + iso + " is out of order: it comes after " +
                    IsoDate(previous.year, previous.month, previous.day_of_month) + " (" +
                    place_of(previous.index) + ")");
        } else if (have_previous && daily && day > previous.day) {
          const std::int64_t missing = WeekdaysBetween(previous.day, day);
          if (missing > options.gap_weekdays) {
            found(i, Finding::Kind::kGap,
                  "gap of " + std::to_string(missing) + (missing == 1 ? " weekday" : " weekdays") +
                      " since " + IsoDate(previous.year, previous.month, previous.day_of_month) +
                      " (" + place_of(previous.index) + ")");
          }
        }
        if (!have_previous || day > previous.day) {
          previous = Seen{day, i, year, date.month, date.day};
          have_previous = true;
        }
      }
    }

    static constexpr struct {
      FieldCode code;
      const char* name;
    } kPrices[] = {
        {kOpenField, "Open"}, {kHighField, "High"}, {kLowField, "Low"}, {kCloseField, "Close"}};
    for (const auto& price : kPrices) {
      if (!has[price.code] || !GetFieldText(layout, price.code, text)) continue;
      const double value = ParsePrice(text);
      if (value <= 0) {
        found(i, Finding::Kind::kNotPositive,
              std::string(price.name) + " is " + (value < 0 ? "negative" : "zero") + " ('" + text +
                  "')");
      }
    }
    if (has[kHighField] && has[kLowField]) {
      const double high = ParsePrice(FieldTextOf(layout, kHighField));
      const double low = ParsePrice(FieldTextOf(layout, kLowField));
      if (high < low) {
        found(i, Finding::Kind::kHighBelowLow,
              "High " + Number(high) + " is below Low " + Number(low));
      }
    }
    if (has[kCloseField] && GetFieldText(layout, kCloseField, text)) {
      const double close = ParsePrice(text);
      if (close > 0) {
        if (have_close) {
          const double percent = (close / previous_close - 1) * 100;
          if (std::fabs(percent) > options.jump_percent) {
            found(i, Finding::Kind::kJump,
                  "Close moves " + std::string(percent > 0 ? "+" : "") +
                      Number(std::round(percent)) + "% from " + Number(previous_close) + " (" +
                      place_of(previous_close_index) + ") to " + Number(close) +
                      ": a missed split?");
          }
        }
        have_close = true;
        previous_close = close;
        previous_close_index = i;
      }
    }
  }
  return findings;
}

}  // namespace pellanor
