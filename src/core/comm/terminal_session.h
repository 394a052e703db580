// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The terminal's logic without its window: the connect and disconnect steps,
// the receive handler (chunks shown, captured and matched in order), the
// Capture, Hang Up, Execute, Cancel and Continue commands, typed characters,
// applying changed settings, the end of a session whose device vanished, the
// end of a script's pause, and the tick that ends a script whose wait ran
// past its TIMEOUT.
// The modem strings of the connect, disconnect and hang-up steps never wait
// in here either: the step sends up to the string's next pause, asks the host
// to call ResumeModem when it is over and returns; what follows the string
// (the connected state, the script starting, the port closing, the scripts
// ending) happens once the string is through. While a string is on its way
// nothing is read from the line and no script goes on.
// The window calls these from its handlers and supplies the TerminalHost.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/comm/capture_file.h"
#include "core/comm/clock.h"
#include "core/comm/modem.h"
#include "core/comm/script_interpreter.h"
#include "core/comm/serial_device.h"
#include "core/comm/serial_port.h"
#include "core/comm/terminal_host.h"
#include "core/config/serial_settings.h"
#include "core/config/settings_file.h"
#include "core/util/messages.h"

namespace pellanor {

// The overall limit of an automatic run (settings key RunLimit, minutes; a
// value that is no count of minutes gives the default).
std::int64_t RunLimitMilliseconds(const SettingsFile& settings);
// The largest a capture file may grow (settings key CaptureLimit: bytes, or
// a count of K, M or G; 0 for no limit; a value that is none of these gives
// the default).
std::uint64_t CaptureLimitBytes(const SettingsFile& settings);
// The status line's text for a run whose capture could not be written.
std::string CaptureFailureText(const Status& failure);

class TerminalSession {
 public:
  // `terminal_settings` is the program's terminal serial settings instance,
  // which PORT and the Communication Settings dialog change.
  TerminalSession(SerialDevice& device, Clock& clock, SettingsFile& settings,
                  MessageService& messages, TerminalHost& host, std::string program_directory,
                  SerialSettings& terminal_settings);

  // A fresh terminal: `active` copied as the working settings, nothing
  // running, capture off, the controls in the disconnected state.
  // `pending_script` (may be empty) is run after the next successful connect.
  void Open(const SerialSettings& active, std::string pending_script);

  // The connect step; false when it failed (nothing stays open then). On
  // success the port is open and the initialisation string on its way;
  // the terminal says it is connected, and the pending script starts, once
  // that string is through.
  bool Connect();
  // The disconnect step (only while connected): the disconnect string, then
  // the port closes and the scripts end.
  void Disconnect();
  // Connect (when it disconnects) and Disconnect end with the capture file
  // closed.
  void DisconnectAndCloseCapture();
  // Closing the window: disconnect, end the scripts, close the capture. A
  // modem string on its way is cut short, except the disconnect string,
  // which closing waits for; when the terminal is connected the disconnect
  // string is sent. The session is closed once modem_busy() is false.
  void StartClose();
  // Closing at once, when there is no time to wait: a modem string on its
  // way is cut short, and a connected line is dropped without its
  // disconnect string. Then as StartClose.
  void Close();

  // Whether a modem string of the connect, disconnect or hang-up step is on
  // its way, and for how many milliseconds more its current pause lasts.
  bool modem_busy() const { return modem_step_ != ModemStep::kNone; }
  std::int64_t ModemWaitLeft();
  // The host's timer for the modem string (TerminalHost::ResumeModemAfter)
  // has run out. When the clock says the pause is over, the string goes on;
  // once it is through, its step goes on, and what arrived during it is
  // read as Receive does (the result is Receive's). When the pause is not
  // over yet, the host is asked again for the time that is left.
  bool ResumeModem(const std::function<bool()>& should_yield);
  // Cuts the modem string short: nothing more of it is sent, and its step
  // goes on at once as if it were through.
  void CutModemString();

  // Reads chunks until none is waiting or `should_yield` says another event
  // waits; true when received bytes are still queued afterwards. Nothing is
  // read while the script is paused: what arrives then waits in the port
  // and is read, shown, captured and matched once the pause is over and the
  // script has gone on to its next wait.
  bool Receive(const std::function<bool()>& should_yield);
  // The host's timer for the script's pause (TerminalHost::ResumeScriptAfter)
  // has run out. When the clock says the pause is over, the script goes on
  // and what arrived during the pause is read as Receive does (the result is
  // Receive's); when it is not over yet, the host is asked again for the
  // time that is left.
  bool ResumeScript(const std::function<bool()>& should_yield);
  // The device went away by itself: the session ends as a disconnect would,
  // without talking to the vanished device.
  void DeviceLost();

  // Called now and then by the window: a script whose wait has run past its
  // TIMEOUT ends, the line is hung up as Hang Up does, and the status line
  // names the text that never came (once the hang-up string is through);
  // under TIMEOUT ... CONTINUE the script goes on with its next line instead.
  // An automatic run whose capture could not be written ends the same way,
  // the status line naming the reason: nothing it receives can be kept.
  void Tick();
  // Whether a script is paused, and for how many milliseconds more.
  bool script_paused() const { return interpreter_.paused(); }
  std::int64_t PauseLeft() { return interpreter_.PauseLeft(); }

  void ToggleCapture();
  // The hang-up string (while connected), then the scripts and the capture
  // end.
  void HangUp();
  // Runs the loaded script, or goes on with the next line of a script that
  // waits for text or is paused.
  void Execute();
  // Ends the innermost script (its wait or its pause with it); the script
  // that called it goes on. A modem string on its way is cut short first.
  void CancelScript();
  void ContinueScript();
  // Loads a script for Execute (the Load command): ends the running ones.
  bool LoadScript(const std::string& path);
  // Copies the settings saved by the Communication Settings dialog into the
  // working copy and applies them to a connected port.
  void ApplySettings(const SerialSettings& saved);
  void TypeCharacter(char c);

  bool connected() const { return connected_; }
  // Whether the last script run ended in failure: a wait ran past its
  // TIMEOUT, the run past its limit, the line went away mid-script, or the
  // capture could not be opened, written wholly or closed.
  bool run_failed() const {
    return interpreter_.timed_out() || line_lost_in_run_ || !capture_.failure().ok();
  }
  // The first failure of the capture since Open; ok while it is whole.
  Status capture_failure() const { return capture_.failure(); }
  // Why the last script run failed, as the status line told it: a capture
  // that could not be written whole, else the wait, the run limit or the
  // line that ended it; empty when it did not fail.
  std::string FailureText() const;
  const SerialSettings& active() const { return active_; }
  const std::string& pending_script() const { return pending_script_; }
  ScriptInterpreter& interpreter() { return interpreter_; }
  Capture& capture() { return capture_; }
  SerialPort& port() { return port_; }

 private:
  enum class ModemStep { kNone, kConnect, kDisconnect, kHangUp };

  // Starts `text` as the modem string of `step`.
  void BeginModemString(ModemStep step, ModemString text);
  // Sends the modem string on to its next pause, or ends its step.
  void SendModemOn();
  // What follows each step's string; `closing` when the terminal closes
  // (the pending script does not start then).
  void EndModemStep(bool closing);
  void AfterConnect(bool closing);
  void AfterDisconnect();
  void AfterHangUp();
  void ShowDisconnected();
  // Tells the user when the capture file could not be written or closed
  // (the session goes on; what was captured before is on disk), and shows
  // whether capturing is on.
  void ReportCapture(const Status& status);

  SerialDevice& device_;
  SettingsFile& settings_;
  MessageService& messages_;
  TerminalHost& host_;
  SerialSettings active_;
  SerialPort port_;
  Capture capture_;
  ScriptInterpreter interpreter_;
  std::string pending_script_;
  bool connected_ = false;
  bool line_lost_in_run_ = false;

  // The modem string on its way, the step it belongs to, when its pause
  // ends, and what its step does afterwards.
  ModemStep modem_step_ = ModemStep::kNone;
  ModemString modem_string_;
  std::int64_t modem_resume_at_ = 0;
  bool capture_off_after_disconnect_ = false;
  std::string status_after_hang_up_;
  std::string failure_text_;  // of the run that failed last since Open
};

}  // namespace pellanor
