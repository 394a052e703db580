// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The terminal's script language: one command per line (ECHO, QUIT, FILE,
// SEND, OUT, WAIT, CAPTURE, INPUT, KILL, PAUSE, PORT, TIMEOUT, or their
// letters), run inside the terminal's handlers until a command waits for
// received text, for the user or for time to pass. Received chunks move a
// waiting script on; a pause (PAUSE, a "~" in text being sent) is a state the
// script returns in, and the terminal resumes it when its time has come; the
// terminal's tick ends a wait that has run past TIMEOUT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/comm/capture_file.h"
#include "core/comm/line_answer.h"
#include "core/comm/serial_port.h"
#include "core/comm/terminal_host.h"
#include "core/config/serial_settings.h"
#include "core/util/line_reader.h"
#include "core/util/messages.h"

namespace pellanor {

// A script line taken apart: the command letter (0 when the line does
// nothing) and its argument with caret notation expanded.
struct ScriptLine {
  char command = 0;
  std::string argument;
};

// Splits one line read from a script. The command word ends at the first
// space (a tab does not end it); the word is upper-cased, a one-character
// word is its own letter and a longer one is looked up by keyword.
ScriptLine ParseScriptLine(std::string_view line);

// The settings a PORT argument asks for ("%d,%c,%d,%d"): nullopt unless all
// four fields are present and acceptable.
struct PortRequest {
  std::uint16_t baud = 0;
  std::uint8_t parity = 0;
  std::uint8_t data_bits = 0;
  std::uint8_t stop_bits = 0;
  friend bool operator==(const PortRequest&, const PortRequest&) = default;
};
std::optional<PortRequest> ParsePortArgument(std::string_view argument);

class ScriptInterpreter {
 public:
  static constexpr std::size_t kMaxScripts = 8;
  // A read takes at most this many characters; the rest of a longer line
  // comes as the next line.
  static constexpr std::size_t kLinePiece = 255;
  // The status line's room; longer texts are cut there.
  static constexpr std::size_t kStatusLongest = 127;

  // `active` is the terminal's working copy of the serial settings and
  // `terminal_settings` the program's terminal serial settings; PORT changes
  // both.
  ScriptInterpreter(TerminalHost& host, MessageService& messages, SerialPort& port,
                    Capture& capture, SerialSettings& active, SerialSettings& terminal_settings)
      : host_(host),
        messages_(messages),
        port_(port),
        capture_(capture),
        active_(active),
        terminal_settings_(terminal_settings) {}

  // No scripts, no wait, no pause, no input pause, not automatic.
  void Reset();

  bool PushScript(const std::string& path);
  bool PopScript();
  void PopAllScripts();
  // Runs the script from its next line. A pause still going is abandoned as
  // a wait is (Execute goes on with the next line; the rest of a text being
  // sent is not sent).
  void RunScript();
  // Feeds a received chunk (already shown and captured) to the wait pattern.
  // When a match moves the script on into a pause, the rest of the chunk is
  // matched once the pause is over, against what the script awaits then.
  void MatchReceived(std::string_view chunk);

  // Whether the script is paused: it goes on only through Resume.
  bool paused() const { return paused_; }
  // Milliseconds on the clock until the pause ends (0 once it is due).
  std::int64_t PauseLeft();
  // Ends the pause: the rest of the text being sent goes out, the script
  // goes on with its next command, and the rest of the chunk whose match led
  // into the pause meets the pattern the script awaits now.
  void Resume();

  bool has_script() const { return !stack_.empty(); }
  bool waiting() const { return !pattern_.empty(); }
  const std::string& pattern() const { return pattern_; }
  bool input_paused() const { return input_paused_; }
  bool auto_run() const { return auto_run_; }
  void set_auto_run(bool auto_run) { auto_run_ = auto_run; }
  void ClearWait() { pattern_.clear(); }

  // Whether the text awaited now has been awaited longer than the run's
  // TIMEOUT allows (never when TIMEOUT is 0 or nothing is awaited).
  bool WaitExpired();
  // Whether the run's TIMEOUT said CONTINUE: a wait that runs out is then
  // no failure, and the script goes on with its next line.
  bool continues_after_timeout() const { return continue_after_timeout_; }
  // Ends the run whose wait expired: every script is popped, the run counts
  // as timed out, and the status text naming the awaited pattern is returned,
  // after the cause the line gave when it gave a known one ("The modem
  // answered BUSY. [TIMEOUT] waited 90 seconds for 'CONNECT'").
  std::string EndExpiredRun();
  // Goes on after a wait that expired under TIMEOUT ... CONTINUE, as the
  // Execute! button does; the status line says the wait ran out.
  void GoOnAfterExpiredWait();
  // The status text for a line that went down in the middle of the run,
  // naming what was awaited and the cause the line gave.
  std::string LostLineText() const;
  // The longest an automatic run may take, in milliseconds; 0 (the
  // default) sets no limit. A manual run is never limited.
  void set_run_limit(std::int64_t milliseconds) { run_limit_ms_ = milliseconds; }
  // Whether the automatic run now going has run past its limit.
  bool RunOverLimit();
  // Ends that run as EndExpiredRun does; the status text says why.
  std::string EndOverLimitRun();
  // Whether the last run (the one running now, or the one that ended last)
  // was ended by a TIMEOUT; cleared when the next run starts.
  bool timed_out() const { return timed_out_; }

 private:
  struct OpenScript {
    std::string path;
    LineReader reader;
  };

  // Runs one command; true when the script must stop and wait.
  bool Execute(const ScriptLine& line);
  // Sends on from where the text being sent stopped; true when the script
  // must stop (a "~" pauses it, or SEND waits for its echo).
  bool SendOn();
  // Starts a pause of `milliseconds`; false (no pause) for 0.
  bool Pause(std::int64_t milliseconds);
  // Matches the kept rest of a received chunk until it is used up or the
  // script pauses.
  void MatchRest();
  // A pause ended by something else than its time: what it held back is
  // dropped.
  void AbandonPause();
  void BeginWait(std::string pattern);
  void SetStatus(std::string_view text);
  void ReportCapture(const Status& status);
  void DoCapture(const std::string& argument);
  void DoPort(const std::string& argument);

  TerminalHost& host_;
  MessageService& messages_;
  SerialPort& port_;
  Capture& capture_;
  SerialSettings& active_;
  SerialSettings& terminal_settings_;

  std::vector<OpenScript> stack_;
  std::string pattern_;
  std::size_t matched_ = 0;
  std::int64_t wait_started_ = 0;        // the clock's reading when the wait began
  long long timeout_seconds_ = 0;        // TIMEOUT of this run; 0 waits for ever
  bool continue_after_timeout_ = false;  // TIMEOUT ... CONTINUE
  LineAnswer heard_;                     // what came during the wait
  std::int64_t run_started_ = 0;         // the clock's reading when the run began
  std::int64_t run_limit_ms_ = 0;
  bool timed_out_ = false;
  bool input_paused_ = false;
  bool auto_run_ = false;

  // The pause: when it ends, and the text of a SEND or OUT it interrupted.
  bool paused_ = false;
  std::int64_t resume_at_ = 0;
  char send_command_ = 0;  // 'S' or 'U' while a text is being sent
  std::string send_text_;
  std::size_t send_next_ = 0;
  // The received bytes not yet matched when the script paused.
  std::string unmatched_;
};

}  // namespace pellanor
