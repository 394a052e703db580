// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A stable sort by a 32-bit key for large tables: a table that is a few
// runs in order already (a file with a few records out of place) is merged
// run into run, with room for the shorter of each two runs only; any other
// is radix sorted on the bits in which the keys differ, a few passes over
// the table instead of a comparison sort's many.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace pellanor {

namespace radix_sort_detail {

// Merges the runs in order `items[bounds[r]..bounds[r + 1])` one into the
// next, from the first: each merge sets the shorter of its two runs aside
// in `room` and merges it back, from the front or from the back. The
// earlier run's item goes first between equal keys.
template <typename T, typename KeyOf>
void MergeRuns(std::span<T> items, const std::vector<std::size_t>& bounds, std::span<T> room,
               KeyOf key_of) {
  for (std::size_t r = 2; r < bounds.size(); ++r) {
    const std::size_t begin = 0;
    const std::size_t middle = bounds[r - 1];
    const std::size_t end = bounds[r];
    T* const base = items.data();
    T* const aside = room.data();
    if (middle - begin <= end - middle) {
      // The merged first runs set aside, merged forward.
      const std::size_t left = middle - begin;
      std::copy(base + begin, base + middle, aside);
      std::size_t a = 0;
      std::size_t b = middle;
      std::size_t out = begin;
      while (a < left && b < end) {
        const bool take_b = key_of(base[b]) < key_of(aside[a]);
        base[out++] = take_b ? base[b++] : aside[a++];
      }
      std::copy(aside + a, aside + left, base + out);
    } else {
      // The later run set aside, merged backward.
      const std::size_t right = end - middle;
      std::copy(base + middle, base + end, aside);
      std::size_t a = middle;  // one past the next of the first runs
      std::size_t b = right;   // one past the next set aside
      std::size_t out = end;
      while (a > begin && b > 0) {
        const bool take_a = key_of(aside[b - 1]) < key_of(base[a - 1]);
        base[--out] = take_a ? base[--a] : aside[--b];
      }
      std::copy(aside, aside + b, base + (out - b));
    }
  }
}

}  // namespace radix_sort_detail

// Orders `items` by `key_of(item)` (a std::uint32_t, compared as unsigned),
// keeping the order of items with equal keys. `spare(n)` gives room for at
// least n items, to be written over: up to the table's size when it is
// radix sorted, as much as the shorter of two runs when it is merged. Up
// to kFewRuns runs are merged; otherwise passes of at most twelve bits,
// all counted in one reading.
template <typename T, typename KeyOf, typename Spare>
void StableSortByKey(std::span<T> items, KeyOf key_of, Spare spare) {
  constexpr std::size_t kFewRuns = 4;
  if (items.size() < 2) return;
  std::uint32_t low = key_of(items[0]);
  std::uint32_t high = low;
  std::uint32_t last = low;
  std::vector<std::size_t> bounds{0};
  for (std::size_t i = 1; i < items.size(); ++i) {
    const std::uint32_t key = key_of(items[i]);
    if (key < last && bounds.size() <= kFewRuns) bounds.push_back(i);
    last = key;
    low = std::min(low, key);
    high = std::max(high, key);
  }
  if (bounds.size() == 1) return;
  if (bounds.size() <= kFewRuns) {
    bounds.push_back(items.size());
    std::size_t room = 0;
    for (std::size_t r = 2; r < bounds.size(); ++r) {
      room = std::max(room, std::min(bounds[r - 1], bounds[r] - bounds[r - 1]));
    }
    radix_sort_detail::MergeRuns(items, bounds, std::span<T>(spare(room)).first(room), key_of);
    return;
  }
  const int bits = static_cast<int>(std::bit_width(high - low));
  const int passes = (bits + 11) / 12;
  const int digit_bits = (bits + passes - 1) / passes;
  const std::size_t buckets = std::size_t{1} << digit_bits;
  std::vector<std::size_t> counts(buckets * static_cast<std::size_t>(passes));
  for (const T& item : items) {
    const std::uint32_t key = key_of(item) - low;
    for (int pass = 0; pass < passes; ++pass) {
      ++counts[static_cast<std::size_t>(pass) * buckets +
               ((key >> (pass * digit_bits)) & (buckets - 1))];
    }
  }
  std::span<T> from = items;
  std::span<T> to = std::span<T>(spare(items.size())).first(items.size());
  for (int pass = 0; pass < passes; ++pass) {
    std::size_t* const first = counts.data() + static_cast<std::size_t>(pass) * buckets;
    std::size_t total = 0;
    for (std::size_t b = 0; b < buckets; ++b) total += std::exchange(first[b], total);
    const int shift = pass * digit_bits;
    for (const T& item : from) to[first[((key_of(item) - low) >> shift) & (buckets - 1)]++] = item;
    std::swap(from, to);
  }
  if (from.data() != items.data()) std::copy(from.begin(), from.end(), items.begin());
}

}  // namespace pellanor
