// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The desktop program's clock. It only tells the time: the terminal window
// never waits on it, every pause (a script's, a modem string's) is a timer
// of the window.
#pragma once

#include "core/comm/clock.h"

namespace pellanor::gui {

class QtClock : public Clock {
 public:
  std::int64_t Now() override;
};

}  // namespace pellanor::gui
