// A stable sort by a 32-bit key for large tables: a radix sort on the bits
// in which the keys differ, a few passes over the table instead of a
// comparison sort's many.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace pellanor {

// Orders `items` by `key_of(item)` (a std::uint32_t, compared as unsigned),
// keeping the order of items with equal keys. `spare` is room for as many
// items, written over. Passes of at most twelve bits, all counted in one
// reading.
template <typename T, typename KeyOf>
void StableSortByKey(std::span<T> items, std::span<T> spare, KeyOf key_of) {
  if (items.size() < 2) return;
  std::uint32_t low = key_of(items[0]);
  std::uint32_t high = low;
  bool sorted = true;
  for (std::size_t i = 1; i < items.size(); ++i) {
    const std::uint32_t key = key_of(items[i]);
    sorted = sorted && key >= key_of(items[i - 1]);
    low = std::min(low, key);
    high = std::max(high, key);
  }
  if (sorted) return;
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
