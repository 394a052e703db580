// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The program's clock. Every pause (a "~" in sent text, the script command
// PAUSE, the pauses in and after modem strings) is a number of seconds of
// 1025 milliseconds each. Nothing waits inside the clock: a script or a modem
// string records when its pause ends and returns, and the terminal goes on
// with it then (TerminalSession::ResumeScript and ResumeModem; the window on
// a timer, the runner without a window after sleeping through the pause in
// its own loop, on a BlockingClock). The same clock tells how long a script
// has waited for text (the script command TIMEOUT).
#pragma once

#include <cstdint>
#include <limits>

namespace pellanor {

inline constexpr std::int64_t kMillisecondsPerDelaySecond = 1025;

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a count that never goes back; only differences between
  // two readings mean anything.
  virtual std::int64_t Now() = 0;
};

// A clock that can also hold the thread: only a program without windows
// sleeps on it.
class BlockingClock : public Clock {
 public:
  // Returns once at least `milliseconds` (> 0) have passed.
  virtual void Wait(std::int64_t milliseconds) = 0;
};

// The length of a pause of `seconds`: seconds × 1025 milliseconds, 0 for
// 0 or a negative count. A count whose product would not fit 64 bits gives
// the longest time there is, so a huge count never wraps into a short or
// negative pause.
inline std::int64_t DelayMilliseconds(long long seconds) {
  if (seconds <= 0) return 0;
  constexpr std::int64_t kLongestWait = std::numeric_limits<std::int64_t>::max();
  const auto count = static_cast<std::int64_t>(seconds);
  return count > kLongestWait / kMillisecondsPerDelaySecond ? kLongestWait
                                                            : count * kMillisecondsPerDelaySecond;
}

// Waits DelayMilliseconds(seconds) on `clock`.
inline void Delay(BlockingClock& clock, long long seconds) {
  const std::int64_t milliseconds = DelayMilliseconds(seconds);
  if (milliseconds > 0) clock.Wait(milliseconds);
}

}  // namespace pellanor
