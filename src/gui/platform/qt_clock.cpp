#include "gui/platform/qt_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <chrono>

namespace pellanor::gui {

void QtClock::Wait(std::int64_t milliseconds) {
  QElapsedTimer timer;
  timer.start();
  constexpr auto kFlags = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
  while (timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(kFlags);
    const std::int64_t left = milliseconds - timer.elapsed();
    if (left > 0) QThread::msleep(static_cast<unsigned long>(std::min<std::int64_t>(left, 10)));
  }
}

std::int64_t QtClock::Now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace pellanor::gui
