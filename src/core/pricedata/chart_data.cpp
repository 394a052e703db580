#include "core/pricedata/chart_data.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/prices.h"
#include "core/pricedata/record_codec.h"

namespace pellanor {
namespace {

constexpr std::uint32_t kLeftOut = std::numeric_limits<std::uint32_t>::max();

template <class T>
void Permute(std::vector<T>& values, const std::vector<std::uint32_t>& order) {
  std::vector<T> moved(values.size());
  for (std::size_t i = 0; i < order.size(); ++i) moved[i] = values[order[i]];
  values.swap(moved);
}

}  // namespace

ChartData ChartData::FromRecords(const RecordLines& records, std::string_view sequence) {
  ChartData data;
  const SequenceShape shape = ParseSequenceShape(sequence);
  bool has[kMaxFields + 1] = {};
  for (int i = 0; i < shape.field_count; ++i) {
    has[shape.field_codes[static_cast<std::size_t>(i)]] = true;
  }
  if (!has[kDateField] || !has[kCloseField]) return data;
  data.has_bars_ = has[kHighField] && has[kLowField];
  data.has_volume_ = has[kVolumeField];
  const char code = DateFormatChar(shape.date_format);

  const std::size_t count = records.size();
  data.day_.reserve(count);
  data.close_.reserve(count);
  data.record_.reserve(count);
  if (data.has_bars_) {
    data.open_.reserve(count);
    data.high_.reserve(count);
    data.low_.reserve(count);
  }
  if (data.has_volume_) data.volume_.reserve(count);
  data.point_of_record_.assign(count, kLeftOut);

  SequenceLayout layout;
  bool in_order = true;
  for (std::size_t i = 0; i < count; ++i) {
    ParseRecord(layout, records[i], sequence);
    DateRecord date;
    ParseDate(FieldTextOf(layout, kDateField), code, date);
    const int year = FullYearIn(date, code);
    if (!IsCalendarDay(year, date.month, date.day)) continue;
    const std::int64_t day = DayNumber(year, date.month, date.day);
    in_order = in_order && (data.day_.empty() || data.day_.back() <= day);
    const auto close = static_cast<float>(ParsePrice(FieldTextOf(layout, kCloseField)));
    data.day_.push_back(day);
    data.close_.push_back(close);
    if (data.has_bars_) {
      // A file without opens draws each bar opening at its close.
      data.open_.push_back(has[kOpenField]
                               ? static_cast<float>(ParsePrice(FieldTextOf(layout, kOpenField)))
                               : close);
      data.high_.push_back(static_cast<float>(ParsePrice(FieldTextOf(layout, kHighField))));
      data.low_.push_back(static_cast<float>(ParsePrice(FieldTextOf(layout, kLowField))));
    }
    if (data.has_volume_) {
      data.volume_.push_back(static_cast<float>(ParsePrice(FieldTextOf(layout, kVolumeField))));
    }
    data.record_.push_back(static_cast<std::uint32_t>(i));
  }
  if (!in_order) {
    std::vector<std::uint32_t> order(data.day_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&data](std::uint32_t a, std::uint32_t b) {
      return data.day_[a] < data.day_[b];
    });
    Permute(data.day_, order);
    Permute(data.close_, order);
    Permute(data.record_, order);
    if (data.has_bars_) {
      Permute(data.open_, order);
      Permute(data.high_, order);
      Permute(data.low_, order);
    }
    if (data.has_volume_) Permute(data.volume_, order);
  }
  if (!data.has_bars_) {
    // Bars of a close-only file are the close alone.
    data.open_ = data.close_;
    data.high_ = data.close_;
    data.low_ = data.close_;
  }
  if (!data.has_volume_) data.volume_.assign(data.day_.size(), 0.0f);
  for (std::size_t p = 0; p < data.record_.size(); ++p) {
    data.point_of_record_[data.record_[p]] = static_cast<std::uint32_t>(p);
  }
  return data;
}

std::size_t ChartData::PointOfRecord(std::size_t index) const {
  if (index >= point_of_record_.size() || point_of_record_[index] == kLeftOut) return size();
  return point_of_record_[index];
}

std::vector<ChartColumn> ReduceToColumns(const ChartData& data, std::size_t from, std::size_t to,
                                         int columns) {
  std::vector<ChartColumn> out;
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
    const std::size_t first = from + c * points / wanted;
    const std::size_t last = from + (c + 1) * points / wanted - 1;
    ChartColumn column{first, last, data.open(first), data.high(first), data.low(first),
                       data.close(last), data.volume(first)};
    for (std::size_t i = first + 1; i <= last; ++i) {
      column.high = std::max(column.high, data.high(i));
      column.low = std::min(column.low, data.low(i));
      column.volume = std::max(column.volume, data.volume(i));
    }
    out.push_back(column);
  }
  return out;
}

}  // namespace pellanor
