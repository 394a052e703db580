// The desktop program's clock. A wait blocks the thread: no event is handled
// during it, so nothing can run inside the handler that waits. Only the modem
// strings of the connect, disconnect and hang-up steps wait, for a second or
// two under the busy cursor; a script's pauses are timers of the terminal
// window and never wait here.
#pragma once

#include "core/comm/clock.h"

namespace pellanor::gui {

class QtClock : public Clock {
 public:
  void Wait(std::int64_t milliseconds) override;
  std::int64_t Now() override;
};

}  // namespace pellanor::gui
