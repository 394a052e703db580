// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/chart_data.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/prices.h"
#include "core/pricedata/record_codec.h"
#include "core/util/side_by_side.h"

namespace pellanor {
namespace {

// Marks a record whose date was not a calendar day; PointOfRecord turns it into size().
constexpr std::uint32_t kLeftOut = std::numeric_limits<std::uint32_t>::max();

// Puts at place i the value that stood at place order[i], through a scratch vector. Only
// order.size() places are filled, so order must be as long as values.
template <class T>
void Permute(std::vector<T>& values, const std::vector<std::uint32_t>& order) {
  std::vector<T> moved(values.size());
  for (std::size_t i = 0; i < order.size(); ++i) moved[i] = values[order[i]];
  values.swap(moved);
}

}  // namespace

namespace {

// The points of records [begin, end), in file order.
struct Points {
  // day, the price columns and record run in parallel, one entry per kept point; record holds the
  // index of the record each point came from.
  std::vector<std::int64_t> day;
  std::vector<float> open, high, low, close, volume;
  std::vector<std::uint32_t> record;
  // Stays true while each kept day is not earlier than the one before it, so equal days count as
  // in order.
  bool in_order = true;
};

// Which columns to take, and code, the date format letter given to ParseDate and FullYearIn.
struct Fields {
  bool bars, open, volume;
  char code;
};

// Each record is parsed on its own and only the asked-for columns are filled, so open, high and
// low stay empty without bars and volume stays empty without volume. A call writes only to its own
// Points, which lets the two halves be taken side by side.
Points TakePoints(const RecordLines& records, std::size_t begin, std::size_t end,
                  std::string_view sequence, const Fields& fields) {
  Points points;
  const std::size_t count = end - begin;
  points.day.reserve(count);
  points.close.reserve(count);
  points.record.reserve(count);
  if (fields.bars) {
    points.open.reserve(count);
    points.high.reserve(count);
    points.low.reserve(count);
  }
  if (fields.volume) points.volume.reserve(count);
  SequenceLayout layout;
  for (std::size_t i = begin; i < end; ++i) {
    ParseRecord(layout, records[i], sequence);
    DateRecord date;
    ParseDate(FieldTextOf(layout, kDateField), fields.code, date);
    const int year = FullYearIn(date, fields.code);
    // A date that is no calendar day drops the record; its index never enters record, so its
    // point_of_record_ stays kLeftOut.
    if (!IsCalendarDay(year, date.month, date.day)) continue;
    const std::int64_t day = DayNumber(year, date.month, date.day);
    points.in_order = points.in_order && (points.day.empty() || points.day.back() <= day);
    const auto close = static_cast<float>(ParsePrice(FieldTextOf(layout, kCloseField)));
    points.day.push_back(day);
    points.close.push_back(close);
    if (fields.bars) {
      // A file without opens draws each bar opening at its close.
      points.open.push_back(
          fields.open ? static_cast<float>(ParsePrice(FieldTextOf(layout, kOpenField))) : close);
      points.high.push_back(static_cast<float>(ParsePrice(FieldTextOf(layout, kHighField))));
      points.low.push_back(static_cast<float>(ParsePrice(FieldTextOf(layout, kLowField))));
    }
    if (fields.volume) {
      points.volume.push_back(static_cast<float>(ParsePrice(FieldTextOf(layout, kVolumeField))));
    }
    // The index is narrowed to 32 bits, the width point_of_record_ also uses.
    points.record.push_back(static_cast<std::uint32_t>(i));
  }
  return points;
}

// Moves from's values onto the end of to, then releases from's storage by swapping it with an
// empty vector.
template <class T>
void Append(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), from.begin(), from.end());
  std::vector<T>().swap(from);
}

// Below this many records the second thread costs more than it saves.
constexpr std::size_t kTwoThreadsFrom = 50000;

}  // namespace

ChartData ChartData::FromRecords(const RecordLines& records, std::string_view sequence) {
  ChartData data;
  const SequenceShape shape = ParseSequenceShape(sequence);
  bool has[kMaxFields + 1] = {};
  for (int i = 0; i < shape.field_count; ++i) {
    has[shape.field_codes[static_cast<std::size_t>(i)]] = true;
  }
  // Without a date or a close the data stays empty: size() is 0, and point_of_record_ is empty, so
  // PointOfRecord gives 0 for any index.
  if (!has[kDateField] || !has[kCloseField]) return data;
  data.has_bars_ = has[kHighField] && has[kLowField];
  data.has_volume_ = has[kVolumeField];
  data.has_open_ = data.has_bars_ && has[kOpenField];
  const Fields fields{data.has_bars_, data.has_open_, data.has_volume_,
                      DateFormatChar(shape.date_format)};

  // Two halves side by side on a large file, put together in file order.
  const std::size_t count = records.size();
  // With 120000 records, middle is 60000 and each half takes 60000; below kTwoThreadsFrom, middle
  // is count and the second half is empty.
  const std::size_t middle = count >= kTwoThreadsFrom ? count / 2 : count;
  Points first, second;
  SideBySide([&] { second = TakePoints(records, middle, count, sequence, fields); },
             [&] { first = TakePoints(records, 0, middle, sequence, fields); });
  // Each half being in order is not enough: the first half's last day must not come after the
  // second's first. An empty half cannot break the order.
  const bool in_order =
      first.in_order && second.in_order &&
      (first.day.empty() || second.day.empty() || first.day.back() <= second.day.front());
  // The second half goes after the first, so points stay in file order, which the stable sort
  // below relies on for same-day records.
  Append(first.day, second.day);
  Append(first.open, second.open);
  Append(first.high, second.high);
  Append(first.low, second.low);
  Append(first.close, second.close);
  Append(first.volume, second.volume);
  Append(first.record, second.record);
  data.day_ = std::move(first.day);
  data.open_ = std::move(first.open);
  data.high_ = std::move(first.high);
  data.low_ = std::move(first.low);
  data.close_ = std::move(first.close);
  data.volume_ = std::move(first.volume);
  data.record_ = std::move(first.record);

  if (!in_order) {
    std::vector<std::uint32_t> order(data.day_.size());
    std::iota(order.begin(), order.end(), 0u);
    // The indices are sorted by day, and stability keeps same-day records in file order: days 5,
    // 3, 5 give the order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&data](std::uint32_t a, std::uint32_t b) {
      return data.day_[a] < data.day_[b];
    });
    Permute(data.day_, order);
    Permute(data.close_, order);
    Permute(data.record_, order);
    // Every column is permuted by the same order so a point's fields stay together; open, high and
    // low are only permuted when they were filled.
    if (data.has_bars_) {
      Permute(data.open_, order);
      Permute(data.high_, order);
      Permute(data.low_, order);
    }
    if (data.has_volume_) Permute(data.volume_, order);
  }
  // Done after the sort, so the copies are already in date order.
  if (!data.has_bars_) {
    // Bars of a close-only file are the close alone.
    data.open_ = data.close_;
    data.high_ = data.close_;
    data.low_ = data.close_;
  }
  if (!data.has_volume_) data.volume_.assign(data.day_.size(), 0.0f);
  // Sized to every record, left-out ones included, as the inverse of record_: records 0, 1, 2 with
  // 1 dropped give record_ {0, 2} and point_of_record_ {0, kLeftOut, 1}.
  data.point_of_record_.assign(count, kLeftOut);
  for (std::size_t p = 0; p < data.record_.size(); ++p) {
    data.point_of_record_[data.record_[p]] = static_cast<std::uint32_t>(p);
  }
  return data;
}

// An index past the records, or of a dropped record, gives size(), which no point has.
std::size_t ChartData::PointOfRecord(std::size_t index) const {
  if (index >= point_of_record_.size() || point_of_record_[index] == kLeftOut) return size();
  return point_of_record_[index];
}

std::vector<ChartColumn> ReduceToColumns(const ChartData& data, std::size_t from, std::size_t to,
                                         int columns) {
  std::vector<ChartColumn> out;
  // The end is clamped to the points there are; an empty range or no columns gives no columns.
  to = std::min(to, data.size());
  if (from >= to || columns <= 0) return out;
  const std::size_t points = to - from;
  const auto wanted = static_cast<std::size_t>(columns);
  if (points <= wanted) {
    out.reserve(points);
    for (std::size_t i = from; i < to; ++i) {
      out.push_back(ChartColumn{i, i, data.open(i), data.high(i), data.low(i), data.close(i),
                                data.volume(i)});
    }
    return out;
  }
  out.reserve(wanted);
  for (std::size_t c = 0; c < wanted; ++c) {
    // With 10 points in 4 columns the columns cover 0-1, 2-4, 5-6 and 7-9; since there are more
    // points than columns, each column gets at least one point.
    const std::size_t first = from + c * points / wanted;
    const std::size_t last = from + (c + 1) * points / wanted - 1;
    // The open comes from the column's first point and the close from its last; high, low and
    // volume start at the first point and widen below.
    ChartColumn column{first,
                       last,
                       data.open(first),
                       data.high(first),
                       data.low(first),
                       data.close(last),
                       data.volume(first)};
    for (std::size_t i = first + 1; i <= last; ++i) {
      column.high = std::max(column.high, data.high(i));
      column.low = std::min(column.low, data.low(i));
      // Volume takes the largest in the column, not the sum.
      column.volume = std::max(column.volume, data.volume(i));
    }
    out.push_back(column);
  }
  return out;
}

}  // namespace pellanor
