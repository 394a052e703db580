// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/price_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/price_file_editor.h"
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

// The move from `from` to `to`, in percent.
double Percent(double from, double to) { return (to / from - 1) * 100; }
bool IsJump(double percent, const CheckOptions& options) {
  return std::fabs(percent) > options.jump_percent;
}
// "+9900", "-99": a move rounded to whole percent, with its sign.
std::string Signed(double percent) {
  return std::string(percent > 0 ? "+" : "") + Number(std::round(percent));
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
  // A jump waiting for the next close.
  bool pending_jump = false;
  std::size_t pending_index = 0;
  double pending_percent = 0;
  double pending_from = 0;
  std::size_t pending_from_index = 0;
  double pending_close = 0;
  bool continue_after_tick = false;
  const auto tell_pending = [&] {
    found(pending_index, Finding::Kind::kJump,
          "Close moves " + Signed(pending_percent) + "% from " + Number(pending_from) + " (" +
              place_of(pending_from_index) + ") to " + Number(pending_close) + ": a missed split?");
    pending_jump = false;
  };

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
        if (pending_jump) {
          // A close that jumps and comes straight back is one wrong price
          // (a mistyped decimal point, a tick of a hundred times), not a
          // split and its reversal the next day.
          const double back = Percent(pending_close, close);
          if (IsJump(back, options) && !IsJump(Percent(pending_from, close), options)) {
            found(pending_index, Finding::Kind::kBadTick,
                  "Close " + Number(pending_close) + " moves " + Signed(pending_percent) +
                      "% from " + Number(pending_from) + " (" + place_of(pending_from_index) +
                      ") and " + Signed(back) + "% back to " + Number(close) + " (" + place_of(i) +
                      "): a bad tick?");
            pending_jump = false;
            // The wrong price is no base for the next day's move.
            previous_close = close;
            previous_close_index = i;
            continue_after_tick = true;
          } else {
            tell_pending();
          }
        }
        if (have_close && !continue_after_tick) {
          const double percent = Percent(previous_close, close);
          if (IsJump(percent, options)) {
            pending_jump = true;
            pending_index = i;
            pending_percent = percent;
            pending_from = previous_close;
            pending_from_index = previous_close_index;
            pending_close = close;
          }
        }
        continue_after_tick = false;
        have_close = true;
        previous_close = close;
        previous_close_index = i;
      }
    }
  }
  if (pending_jump) tell_pending();
  // A jump is told once the next close shows whether it came back, after
  // the findings of the records between; each record's own stay in order.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.index < b.index; });
  return findings;
}

namespace {

// The records of a price file's text, with their dates and closes.
struct ReadRecord {
  std::string date;
  double close = 0;  // 0 when it has none
};
std::vector<ReadRecord> ReadRecords(std::string_view text) {
  const PriceFileContents contents = ParsePriceFileText(text);
  const std::string sequence = PriceFileEditor::SequenceOfFieldText(contents.head.sequence);
  std::vector<ReadRecord> records(contents.records.size());
  SequenceLayout layout;
  std::string close;
  for (std::size_t i = 0; i < records.size(); ++i) {
    ParseRecord(layout, contents.records[i], sequence);
    records[i].date = FieldTextOf(layout, kDateField);
    if (GetFieldText(layout, kCloseField, close)) records[i].close = ParsePrice(close);
  }
  return records;
}

// Whether the move from close `a` to close `b` across an edge of an
// adjustment by `factor` is a jump that the adjustment took out, the
// adjusted record being `a` (the range ends there) or `b`.
bool JumpTakenOut(double a, double b, double factor, bool adjusted_first) {
  if (!(a > 0 && b > 0)) return false;
  const double original = std::fabs(std::log(b / a));
  const double adjusted = std::fabs(std::log(adjusted_first ? b / (a / factor) : (b / factor) / a));
  // The prices moved there by at least half the factor, and the adjustment
  // evened that out.
  return original >= std::fabs(std::log(factor)) / 2 && adjusted < original;
}

}  // namespace

std::vector<Finding> CheckAdjustments(std::string_view text, std::span<const JournalEntry> entries,
                                      const JournalState& state, const CheckOptions& options) {
  std::vector<Finding> findings;
  if (state.changed_elsewhere) return findings;
  std::string current(text);
  for (std::size_t k = state.in_effect; k-- > 0;) {
    const JournalEntry& entry = entries[k];
    Result<std::string> before = RestoreBefore(current, entry);
    if (!before.ok()) break;
    current = std::move(*before);
    // A dividend moves the prices less than a day's trading may: only an
    // adjustment of at least half a jump is looked for in them.
    const double size = std::max(entry.factor, 1 / entry.factor);
    if ((size - 1) * 100 < options.jump_percent / 2) continue;
    const std::vector<ReadRecord> records = ReadRecords(current);
    std::size_t first = records.size(), last = records.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (first == records.size() && records[i].date == entry.first_date) first = i;
      if (records[i].date == entry.last_date) last = i;
    }
    if (first == records.size() || last == records.size() || last < first) continue;
    const bool has_start = first > 0;
    const bool has_end = last + 1 < records.size();
    if (!has_start && !has_end) continue;  // the whole file: no edge to look at
    const bool jumps =
        (has_end && JumpTakenOut(records[last].close, records[last + 1].close, entry.factor,
                                 /*adjusted_first=*/true)) ||
        (has_start && JumpTakenOut(records[first - 1].close, records[first].close, entry.factor,
                                   /*adjusted_first=*/false));
    if (jumps) continue;
    const std::size_t at = has_end ? last : first;
    findings.push_back(Finding{at, Finding::Kind::kWrongDate,
                               "adjusted on " + records[at].date + " (" + KindText(entry) +
                                   " over " + entry.first_date + " to " + entry.last_date +
                                   ", made " + entry.when +
                                   ") but the prices show no jump there \u2014 a wrong date?"});
  }
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.index < b.index; });
  return findings;
}

}  // namespace pellanor
