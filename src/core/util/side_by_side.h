// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Two pieces of work done at the same time, for the large-file operations
// whose halves do not depend on each other.
#pragma once

#include <exception>
#include <system_error>
#include <thread>

namespace pellanor {

// Runs `first` on a thread of its own and `second` on this one, and waits
// for both; both on this one, one after the other, when no thread can be
// started. Whatever either throws (running out of memory in a large merge)
// reaches the caller once both are done; when both throw, `second`'s
// exception does.
template <typename First, typename Second>
void SideBySide(First&& first, Second&& second) {
  std::exception_ptr first_failure;
  // A jthread joins when it goes out of scope, so a throw from `second`
  // waits for `first` instead of ending the program.
  std::jthread helper;
  try {
    helper = std::jthread([&first, &first_failure] {
      try {
        first();
      } catch (...) {
        first_failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    first();
    second();
    return;
  }
  second();
  helper.join();
  if (first_failure) std::rethrow_exception(first_failure);
}

}  // namespace pellanor
