// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// What the terminal's logic needs of the terminal window: the status line,
// the script name field, the enable state of the script commands, the
// capture and connection indicators, posting a command to itself, the
// display, beeps, the busy cursor and the timers that end a script's pause
// and a pause of a modem string. The desktop window implements it; the tests
// record it.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/comm/serial_port.h"

namespace pellanor {

// The terminal window's commands, as a script or the window posts them.
enum class TerminalCommand {
  kConnect,  // connects, or disconnects a connected line (the Connect button)
  kDisconnect,
  kCapture,
  kHangUp,
  kExit,
  kLoad,
  kExecute,
  kCancel,
  kContinue,  // F7: goes on past a script's INPUT
  kEditScript,
  kCommunications,
  kFont,
  kScriptEditor,
};

enum class BeepKind { kDefault, kExclamation };

class TerminalHost : public TextSink {
 public:
  virtual void SetStatus(std::string_view text) = 0;
  virtual void SetScriptName(std::string_view path) = 0;
  virtual void EnableExecute(bool enabled) = 0;
  virtual void EnableCancel(bool enabled) = 0;
  // Capture button caption ("Capturing" / "Capture OFF") and the menu check.
  virtual void ShowCapture(bool capturing) = 0;
  // Connect caption, the caret, and which of Connect, Disconnect and Capture
  // are enabled.
  virtual void ShowConnected(bool connected) = 0;
  // Queues a command; it runs after the current handler has returned.
  virtual void PostCommand(TerminalCommand command) = 0;
  virtual void Beep(BeepKind kind) = 0;
  virtual void SetBusy(bool busy) = 0;
  // The script has paused (PAUSE, or a "~" in text it sends): once
  // `milliseconds` have passed, TerminalSession::ResumeScript is to be
  // called, from the event loop and not inside the current handler. A later
  // request replaces an earlier one; a pause that ended otherwise (Cancel,
  // Hang Up, closing) makes the call harmless.
  virtual void ResumeScriptAfter(std::int64_t milliseconds) = 0;
  // The same for a modem string the terminal sends itself (a "~" in it, or
  // the pause after it): TerminalSession::ResumeModem is to be called once
  // `milliseconds` have passed. A modem string cut short makes the call
  // harmless.
  virtual void ResumeModemAfter(std::int64_t milliseconds) = 0;
};

}  // namespace pellanor
