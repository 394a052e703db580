// The terminal's logic without its window: the connect and disconnect steps,
// the receive handler (chunks shown, captured and matched in order), the
// Capture, Hang Up, Execute, Cancel and Continue commands, typed characters,
// applying changed settings, the end of a session whose device vanished, the
// end of a script's pause, and the tick that ends a script whose wait ran
// past its TIMEOUT.
// The window calls these from its handlers and supplies the TerminalHost.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/comm/capture_file.h"
#include "core/comm/clock.h"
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

  // The connect step and what follows it; false when it failed (nothing
  // stays open then).
  bool Connect();
  // The disconnect step (only while connected).
  void Disconnect();
  // Commands 959 and 961 end with the capture file closed.
  void DisconnectAndCloseCapture();
  // Closing the window: disconnect, end the scripts, close the capture.
  void Close();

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
  // names the text that never came.
  void Tick();
  // Whether a script is paused, and for how many milliseconds more.
  bool script_paused() const { return interpreter_.paused(); }
  std::int64_t PauseLeft() { return interpreter_.PauseLeft(); }

  void ToggleCapture();
  void HangUp();
  // Runs the loaded script, or goes on with the next line of a script that
  // waits for text or is paused.
  void Execute();
  // Ends the innermost script (its wait or its pause with it); the script
  // that called it goes on.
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
  // TIMEOUT, the run past its limit, or the line went away mid-script.
  bool run_failed() const { return interpreter_.timed_out() || line_lost_in_run_; }
  const SerialSettings& active() const { return active_; }
  const std::string& pending_script() const { return pending_script_; }
  ScriptInterpreter& interpreter() { return interpreter_; }
  Capture& capture() { return capture_; }
  SerialPort& port() { return port_; }

 private:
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
};

}  // namespace pellanor
