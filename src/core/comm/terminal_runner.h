// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// How the retrieval flows reach the terminal: they hand over a script and the
// choice of serial settings, and the terminal connects, runs it, disconnects
// and closes. The desktop program implements this with its terminal window.
#pragma once

#include <string>

namespace pellanor {

// Which serial settings the terminal works with.
enum class SerialSelector : int { kTerminal = 1, kHistory = 2, kDaily = 3 };

class TerminalRunner {
 public:
  virtual ~TerminalRunner() = default;
  // Runs `script_path` unattended and returns once the terminal has closed,
  // with the capture file and the port closed. False when the connection
  // could not be made, a wait ran past its TIMEOUT, the run past its
  // overall limit, the line went away before the script ended, or the
  // capture could not be written whole; an empty path opens an ordinary
  // interactive terminal.
  virtual bool RunTerminalScript(const std::string& script_path, SerialSelector selector) = 0;
  // Why the last run failed, as the terminal's status line told it ("The
  // modem answered BUSY. [TIMEOUT] waited 90 seconds for 'CONNECT'"); empty
  // when it did not fail or the terminal cannot say.
  virtual std::string FailureReason() const { return {}; }
};

}  // namespace pellanor
