// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/steady_clock.h"

#include <chrono>
#include <thread>

namespace pellanor {

void SteadyClock::Wait(std::int64_t milliseconds) {
  // A zero or negative wait returns at once without sleeping.
  if (milliseconds <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t SteadyClock::Now() {
  // The steady clock never runs backwards when the wall clock is set, so differences between
  // readings give elapsed milliseconds; the reading itself means nothing alone.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace pellanor
