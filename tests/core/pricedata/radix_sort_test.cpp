// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/merge/radix_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace pellanor {
namespace {

// An item: its key and where it stood, so that stability shows.
using Item = std::pair<std::uint32_t, std::uint32_t>;

std::vector<Item> Sorted(std::vector<Item> items) {
  std::vector<Item> spare;
  StableSortByKey(
      std::span<Item>(items), [](const Item& item) { return item.first; },
      [&](std::size_t count) {
        // Exactly as much room as asked for, so that a sort that wrote
        // past it would show under the address sanitizer.
        spare.resize(count);
        return std::span<Item>(spare);
      });
  return items;
}

std::vector<Item> Numbered(const std::vector<std::uint32_t>& keys) {
  std::vector<Item> items;
  for (std::uint32_t i = 0; i < keys.size(); ++i) items.emplace_back(keys[i], i);
  return items;
}

std::vector<std::uint32_t> Runs(int runs, int length, std::uint32_t step, std::uint32_t shift) {
  std::vector<std::uint32_t> keys;
  for (int r = 0; r < runs; ++r) {
    for (int i = 0; i < length; ++i) keys.push_back(r * shift + (i / 3) * step);
  }
  return keys;
}

std::vector<std::uint32_t> Joined(std::vector<std::uint32_t> first,
                                  const std::vector<std::uint32_t>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Each way of sorting (none, merging a few runs, radix passes) against a
// stable comparison sort, equal keys among and across runs.
TEST(StableSortByKeyTest, AgreesWithStableSortEachWay) {
  std::mt19937 random(7);
  std::vector<std::uint32_t> wide;
  for (int i = 0; i < 5000; ++i) wide.push_back(random() % 3 == 0 ? 0xffffffffu : random() % 900);
  std::vector<std::uint32_t> dense;
  for (int i = 0; i < 5000; ++i) dense.push_back(random() % 7);
  const std::vector<std::pair<std::string, std::vector<std::uint32_t>>> cases = {
      {"empty", {}},
      {"one", {5}},
      {"in order", Runs(1, 300, 2, 0)},
      {"two runs", Runs(2, 300, 2, 1)},
      {"three runs, keys shared", Runs(3, 400, 1, 50)},
      {"four runs", Runs(4, 250, 5, 3)},
      {"a long run, then a short one", Joined(Runs(1, 500, 1, 0), {3, 3, 40, 499})},
      {"a short run, then a long one", Joined({5, 9, 9}, Runs(1, 500, 1, 0))},
      {"five runs", Runs(5, 250, 5, 3)},
      {"descending", {9, 8, 7, 7, 6, 5, 5, 4, 3, 2, 1, 0}},
      {"one out of place", {1, 2, 3, 0, 4, 5, 6}},
      {"random, full range", wide},
      {"random, few keys", dense},
  };
  for (const auto& [name, keys] : cases) {
    std::vector<Item> expected = Numbered(keys);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Item& a, const Item& b) { return a.first < b.first; });
    EXPECT_EQ(Sorted(Numbered(keys)), expected) << name;
  }
}

}  // namespace
}  // namespace pellanor
