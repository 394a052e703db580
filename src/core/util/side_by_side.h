// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Two pieces of work done at the same time, for the large-file operations
// whose halves do not depend on each other.
#pragma once

#include <system_error>
#include <thread>

namespace pellanor {

// Runs `first` on a thread of its own and `second` on this one, and waits
// for both; both on this one, one after the other, when no thread can be
// started.
template <typename First, typename Second>
void SideBySide(First&& first, Second&& second) {
  std::thread helper;
  try {
    helper = std::thread([&first] { first(); });
  } catch (const std::system_error&) {
    first();
    second();
    return;
  }
  second();
  helper.join();
}

}  // namespace pellanor
