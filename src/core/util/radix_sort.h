// A stable sort by a 32-bit key for large tables: a table that is a few
// runs in order already (a file with a few records out of place) is merged
// run into run; any other is radix sorted on the bits in which the keys
// differ, a few passes over the table instead of a comparison sort's many.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace pellanor {

namespace radix_sort_detail {

// Merges the runs in order `from[bounds[r]..bounds[r + 1])` pairwise into
// `to` and back until one is left, each pass halving their number; the
// earlier run's item goes first between equal keys. The sorted items end
// in `items`.
template <typename T, typename KeyOf>
void MergeRuns(std::span<T> items, std::span<T> spare, std::vector<std::size_t> bounds,
               KeyOf key_of) {
  std::span<T> from = items;
  std::span<T> to = spare.first(items.size());
  while (bounds.size() > 2) {
    std::vector<std::size_t> merged{0};
    for (std::size_t r = 0; r + 1 < bounds.size(); r += 2) {
      const std::size_t begin = bounds[r];
      const std::size_t middle = bounds[r + 1];
      const std::size_t end = r + 2 < bounds.size() ? bounds[r + 2] : middle;
      std::size_t a = begin;
      std::size_t b = middle;
      std::size_t out = begin;
      while (a < middle && b < end) {
        const bool take_b = key_of(from[b]) < key_of(from[a]);
        to[out++] = take_b ? from[b++] : from[a++];
      }
      out = std::copy(from.begin() + static_cast<std::ptrdiff_t>(a),
                      from.begin() + static_cast<std::ptrdiff_t>(middle),
                      to.begin() + static_cast<std::ptrdiff_t>(out)) -
            to.begin();
      std::copy(from.begin() + static_cast<std::ptrdiff_t>(b),
                from.begin() + static_cast<std::ptrdiff_t>(end),
                to.begin() + static_cast<std::ptrdiff_t>(out));
      merged.push_back(end);
    }
    bounds = std::move(merged);
    std::swap(from, to);
  }
  if (from.data() != items.data()) std::copy(from.begin(), from.end(), items.begin());
}

}  // namespace radix_sort_detail

// Orders `items` by `key_of(item)` (a std::uint32_t, compared as unsigned),
// keeping the order of items with equal keys. `spare` is room for as many
// items, written over. Up to kFewRuns runs are merged (two passes at most
// for four); otherwise passes of at most twelve bits, all counted in one
// reading.
template <typename T, typename KeyOf>
void StableSortByKey(std::span<T> items, std::span<T> spare, KeyOf key_of) {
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
    radix_sort_detail::MergeRuns(items, spare, std::move(bounds), key_of);
    return;
  }
  const int bits = std::bit_width(high - low);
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
  std::span<T> to = spare.first(items.size());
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
