// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The clock of a program without windows: a wait simply sleeps.
#pragma once

#include "core/comm/clock.h"

namespace pellanor {

class SteadyClock : public BlockingClock {
 public:
  void Wait(std::int64_t milliseconds) override;
  std::int64_t Now() override;
};

}  // namespace pellanor
