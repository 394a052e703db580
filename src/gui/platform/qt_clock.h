// The desktop program's clock: a wait keeps the windows painting and the
// timers running, but takes no keyboard or mouse input and reads no port
// (socket notifiers are held back), so no terminal handler runs during it.
#pragma once

#include "core/comm/clock.h"

namespace pellanor::gui {

class QtClock : public Clock {
 public:
  void Wait(std::int64_t milliseconds) override;
  std::int64_t Now() override;
};

}  // namespace pellanor::gui
