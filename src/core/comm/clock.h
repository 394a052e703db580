// The program's only timed wait. Every pause (a "~" in sent text, the script
// command PAUSE, the waits after modem strings) is a number of seconds of
// 1025 milliseconds each, taken on a Clock: the desktop program's clock keeps
// the windows painting but lets no terminal handler run, and the tests' clock
// only counts. The same clock tells how long a script has waited for text
// (the script command TIMEOUT).
#pragma once

#include <cstdint>
#include <limits>

namespace pellanor {

inline constexpr std::int64_t kMillisecondsPerDelaySecond = 1025;

class Clock {
 public:
  virtual ~Clock() = default;
  // Returns once at least `milliseconds` (> 0) have passed.
  virtual void Wait(std::int64_t milliseconds) = 0;
  // Milliseconds on a count that never goes back; only differences between
  // two readings mean anything.
  virtual std::int64_t Now() = 0;
};

// Waits `seconds` × 1025 milliseconds; 0 or a negative count waits no time.
// A count whose product would not fit 64 bits waits the longest time there
// is, so a huge count never wraps into a short or negative wait.
inline void Delay(Clock& clock, long long seconds) {
  if (seconds <= 0) return;
  constexpr std::int64_t kLongestWait = std::numeric_limits<std::int64_t>::max();
  const auto count = static_cast<std::int64_t>(seconds);
  clock.Wait(count > kLongestWait / kMillisecondsPerDelaySecond
                 ? kLongestWait
                 : count * kMillisecondsPerDelaySecond);
}

}  // namespace pellanor
