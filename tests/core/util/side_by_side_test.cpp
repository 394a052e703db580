// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/util/side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace pellanor {
namespace {

// Which half throws, and what reaches the caller. The half that does not
// throw waits for the other to have started, so that it is still running
// when the throw happens; it must have finished by the time the caller
// sees the exception.
struct ThrowCase {
  const char* name;
  bool first_throws;
  bool second_throws;
  const char* arrives;  // "bad_alloc" or the runtime_error's text
};

TEST(SideBySideTest, AThrowReachesTheCallerAfterBothHalvesAreDone) {
  const ThrowCase cases[] = {
      {"calling side runs out of memory", false, true, "bad_alloc"},
      {"helper thread fails", true, false, "first failed"},
      {"both fail: the calling side's wins", true, true, "bad_alloc"},
  };
  for (const ThrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> first_started{false};
    std::atomic<bool> second_started{false};
    bool first_done = false;
    bool second_done = false;
    std::string arrived;
    try {
      SideBySide(
          [&] {
            first_started = true;
            while (!second_started) std::this_thread::yield();
            if (c.first_throws) throw std::runtime_error("first failed");
            first_done = true;
          },
          [&] {
            second_started = true;
            while (!first_started) std::this_thread::yield();
            if (c.second_throws) throw std::bad_alloc();
            second_done = true;
          });
    } catch (const std::bad_alloc&) {
      arrived = "bad_alloc";
    } catch (const std::runtime_error& e) {
      arrived = e.what();
    }
    EXPECT_EQ(arrived, c.arrives);
    EXPECT_EQ(first_done, !c.first_throws);
    EXPECT_EQ(second_done, !c.second_throws);
  }
}

}  // namespace
}  // namespace pellanor
