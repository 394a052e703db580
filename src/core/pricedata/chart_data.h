// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// What a price chart draws, taken out of the records once: each record's
// day, prices and volume as numbers, in date order. A chart of a million
// records never draws a million bars; it reduces the records in view to
// one bar per pixel column (the first open, the highest high, the lowest
// low, the last close, the largest volume), which keeps every spike that a
// bad tick or a missed split makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/pricedata/record_lines.h"

namespace pellanor {

class ChartData {
 public:
  ChartData() = default;
  // The records (fields separated by commas or tabs) under `sequence`. A
  // record whose date is not a day is left out; the others are put in date
  // order, records of the same day in file order.
  static ChartData FromRecords(const RecordLines& records, std::string_view sequence);

  std::size_t size() const { return day_.size(); }
  bool empty() const { return day_.empty(); }
  // Whether the records have open, high and low besides the close (bars
  // are drawn), or the close alone (a line is drawn).
  bool has_bars() const { return has_bars_; }
  bool has_volume() const { return has_volume_; }
  // Whether the bars have opens of their own (without, a bar opens at its
  // close).
  bool has_open() const { return has_open_; }

  // Point `i`, counted in date order.
  std::int64_t day(std::size_t i) const { return day_[i]; }  // days since 1970-01-01
  float open(std::size_t i) const { return open_[i]; }
  float high(std::size_t i) const { return high_[i]; }
  float low(std::size_t i) const { return low_[i]; }
  float close(std::size_t i) const { return close_[i]; }
  float volume(std::size_t i) const { return volume_[i]; }
  std::size_t record(std::size_t i) const { return record_[i]; }
  // The point of record `index`, or size() when it was left out.
  std::size_t PointOfRecord(std::size_t index) const;

 private:
  std::vector<std::int64_t> day_;
  std::vector<float> open_, high_, low_, close_, volume_;
  std::vector<std::uint32_t> record_;
  std::vector<std::uint32_t> point_of_record_;  // UINT32_MAX for a record left out
  bool has_bars_ = false;
  bool has_volume_ = false;
  bool has_open_ = false;
};

// One pixel column of a chart.
struct ChartColumn {
  std::size_t first = 0;  // the points it covers, [first, last]
  std::size_t last = 0;
  float open = 0, high = 0, low = 0, close = 0, volume = 0;
};

// Points [from, to) of `data` in `columns` columns of equal width: column c
// covers the points whose place (from + c * (to - from) / columns) falls in
// it. Fewer columns come back when there are fewer points than columns,
// one per point.
std::vector<ChartColumn> ReduceToColumns(const ChartData& data, std::size_t from, std::size_t to,
                                         int columns);

}  // namespace pellanor
