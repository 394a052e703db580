// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// What the other side said while the terminal waited for something else:
// the last lines received during a wait, kept so that a wait that runs out,
// or a line that goes down, can be told by its cause (the modem answered
// BUSY, the service refused the log-in) rather than only by the text that
// never came.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace pellanor {

class LineAnswer {
 public:
  // How many of the last lines are kept, and how much of each.
  static constexpr std::size_t kLinesKept = 8;
  static constexpr std::size_t kLineLongest = 80;

  // A new wait: what came before it is forgotten.
  void Restart();
  // Bytes received during the wait, in the order they came.
  void Take(std::string_view bytes);

  // The cause the last known answer names, as a sentence ("The modem
  // answered BUSY.", "The service answered 'Invalid user ID or
  // password.'."), or empty when nothing received during the wait is one.
  // A known answer is a modem's result code standing alone on its line
  // (BUSY, NO CARRIER, NO DIALTONE, NO DIAL TONE, NO ANSWER, ERROR), or a
  // line of the service that refuses (its words include "invalid",
  // "incorrect", "denied", "refused", "rejected", "not authorized",
  // "unauthorized" or "too many").
  std::string Cause() const;

 private:
  void EndLine();

  std::deque<std::string> lines_;  // complete lines, the latest last
  std::string partial_;            // the line still coming
  bool partial_too_long_ = false;
};

}  // namespace pellanor
