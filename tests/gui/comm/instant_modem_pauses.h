// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The pauses of the modem strings passed at once, for tests that run the
// terminal window over a fake clock: whenever a terminal's modem timer is
// set, the clock moves on by its interval and the timer fires now, as it
// would once that time had passed.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "../../core/comm/comm_fakes.h"

namespace pellanor::test {

class InstantModemPauses : public QObject {
 public:
  explicit InstantModemPauses(FakeClock& clock) : clock_(clock) {
    QObject::connect(&poll_, &QTimer::timeout, this, [this] { Pass(); });
    poll_.start(1);
  }

 private:
  void Pass() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      for (QTimer* timer : window->findChildren<QTimer*>("modemWaitTimer")) {
        if (!timer->isActive() || timer->interval() == 0) continue;
        clock_.Wait(timer->interval());
        timer->start(0);
      }
    }
  }

  FakeClock& clock_;
  QTimer poll_;
};

}  // namespace pellanor::test
