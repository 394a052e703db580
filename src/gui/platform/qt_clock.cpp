#include "gui/platform/qt_clock.h"

#include <chrono>
#include <thread>

namespace pellanor::gui {

void QtClock::Wait(std::int64_t milliseconds) {
  if (milliseconds <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t QtClock::Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace pellanor::gui
