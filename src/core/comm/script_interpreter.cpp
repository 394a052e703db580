// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/script_interpreter.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "core/util/file_system.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// Each script word has a one-letter command, and the letter is what ParseScriptLine stores and
// Execute switches on.
struct Keyword {
  std::string_view word;
  char letter;
};
constexpr std::array kKeywords = std::to_array<Keyword>({
    {"ECHO", 'E'},
    {"QUIT", 'Q'},
    {"FILE", 'F'},
    {"SEND", 'S'},
    {"OUT", 'U'},
    {"WAIT", 'W'},
    {"CAPTURE", 'C'},
    {"INPUT", 'I'},
    {"KILL", 'K'},
    {"PAUSE", 'P'},
    {"PORT", 'R'},
    {"TIMEOUT", 'T'},
});

// A one-word command of a single letter is accepted only when it is one of the twelve letters
// above.
bool IsCommandLetter(char c) {
  for (const Keyword& k : kKeywords) {
    if (k.letter == c) return true;
  }
  return false;
}

// ASCII only, whatever the locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One "%d" of the C library: blanks, sign, digits.
bool ScanInt(std::string_view text, std::size_t& pos, long long& value) {
  std::size_t p = pos;
  while (p < text.size() && IsBlank(text[p])) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
  if (p >= text.size() || text[p] < '0' || text[p] > '9') return false;
  long long v = 0;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
    if (v < 1000000000LL) v = v * 10 + (text[p] - '0');
    ++p;
  }
  value = negative ? -v : v;
  pos = p;
  return true;
}

// No blanks are skipped before the comma. In "9600 ,N,8,1" the scan stops at the blank.
bool ScanComma(std::string_view text, std::size_t& pos) {
  if (pos >= text.size() || text[pos] != ',') return false;
  ++pos;
  return true;
}

// What follows the number of "TIMEOUT 20 CONTINUE", trimmed.
std::string_view WordAfterNumber(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && IsBlank(text[p])) ++p;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
  while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
  return TrimmedView(text.substr(p));
}

std::string SecondsText(long long seconds) {
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

std::string ScriptFileErrorText(std::string_view path) {
  return "Unable to open script file " + std::string(path) +
         "!  If you continue script processing, the script may not process correctly.\n\n"
         "Press 'OK' to continue processing or 'Cancel' to stop.";
}

}  // namespace

// The word ends at the first space only, so a word followed by a tab is unknown. An unknown word
// or a comment line gives command 0 with an empty argument, which RunScript skips.
ScriptLine ParseScriptLine(std::string_view raw) {
  ScriptLine result;
  const std::string_view line = TrimmedView(raw);
  if (line.empty() || line.front() == ';') return result;
  const std::size_t space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  if (space != std::string_view::npos) {
    result.argument = ExpandCarets(TrimmedView(line.substr(space + 1)));
  }
  std::string upper;
  for (const char c : word) upper += Upper(c);
  if (upper.size() == 1) {
    if (IsCommandLetter(upper[0])) result.command = upper[0];
  } else {
    for (const Keyword& k : kKeywords) {
      if (upper == k.word) result.command = k.letter;
    }
  }
  if (result.command == 0) result.argument.clear();
  return result;
}

// Form "BAUD,P,D,S", e.g. "96,E,7,1": the baud gives 9600's code, parity E, 7 data bits and one
// stop bit. The parity letter must follow the first comma directly. Blanks may come before the
// data and stop bits, and text after the stop bits is ignored.
std::optional<PortRequest> ParsePortArgument(std::string_view text) {
  std::size_t pos = 0;
  long long baud = 0, data_bits = 0, stop_bits = 0;
  if (!ScanInt(text, pos, baud) || !ScanComma(text, pos)) return std::nullopt;
  if (pos >= text.size()) return std::nullopt;
  const char parity_letter = Upper(text[pos++]);
  if (!ScanComma(text, pos) || !ScanInt(text, pos, data_bits) || !ScanComma(text, pos) ||
      !ScanInt(text, pos, stop_bits)) {
    return std::nullopt;
  }
  struct Rate {
    int short_form, long_form;
    std::uint16_t code;
  };
  static constexpr Rate kRates[] = {
      {11, 110, 0xFF10},  {30, 300, 0xFF11},   {60, 600, 0xFF12},
      {12, 1200, 0xFF13}, {24, 2400, 0xFF14},  {48, 4800, 0xFF15},
      {96, 9600, 0xFF16}, {14, 14400, 0xFF17}, {19, 19200, 0xFF18},
  };
  PortRequest request;
  bool baud_ok = false;
  for (const Rate& rate : kRates) {
    // Either form matches, so 96 and 9600 give the same code. Note that 14 stands for 14400.
    if (baud == rate.short_form || baud == rate.long_form) {
      request.baud = rate.code;
      baud_ok = true;
    }
  }
  if (!baud_ok) return std::nullopt;
  const std::string_view parities = "NOEMS";
  const std::size_t parity = parities.find(parity_letter);
  if (parity == std::string_view::npos) return std::nullopt;
  // The letter's position in "NOEMS" is stored: N 0, O 1, E 2, M 3, S 4.
  request.parity = static_cast<std::uint8_t>(parity);
  if (data_bits < 5 || data_bits > 8) return std::nullopt;
  request.data_bits = static_cast<std::uint8_t>(data_bits);
  if (stop_bits == 1) {
    request.stop_bits = kStopBits1;
  } else if (stop_bits == 2) {
    request.stop_bits = kStopBits2;
  } else {
    return std::nullopt;
  }
  return request;
}

// Scripts are dropped directly rather than through PopScript, so the host is not told and no
// capture is stopped.
void ScriptInterpreter::Reset() {
  stack_.clear();
  pattern_.clear();
  matched_ = 0;
  input_paused_ = false;
  auto_run_ = false;
  timeout_seconds_ = 0;
  continue_after_timeout_ = false;
  timed_out_ = false;
  paused_ = false;
  send_command_ = 0;
  send_text_.clear();
  unmatched_.clear();
}

void ScriptInterpreter::SetStatus(std::string_view text) {
  host_.SetStatus(text.substr(0, kStatusLongest));
}

// Fails when kMaxScripts are already nested or the file cannot be opened. Only the outermost
// script starts the run clock and clears the timeout; a FILE inside a run keeps both.
bool ScriptInterpreter::PushScript(const std::string& path) {
  if (stack_.size() >= kMaxScripts) return false;
  Result<LineReader> reader = LineReader::Open(path);
  if (!reader.ok()) return false;
  if (stack_.empty()) {
    // A new run: no limit until it sets one, and no timeout yet.
    timeout_seconds_ = 0;
    continue_after_timeout_ = false;
    timed_out_ = false;
    run_started_ = port_.clock().Now();
  }
  stack_.push_back({path, std::move(*reader)});
  host_.SetScriptName(path);
  host_.EnableExecute(true);
  host_.EnableCancel(true);
  return true;
}

// Returns false only on an empty stack, which is what ends PopAllScripts. Any pause, half-sent
// text and wait of the script are dropped. When the last script goes, a capture a script started
// is closed and the controls are turned off. An automatic run then asks the terminal to disconnect
// and then to exit.
bool ScriptInterpreter::PopScript() {
  if (stack_.empty()) return false;
  AbandonPause();
  pattern_.clear();
  stack_.pop_back();
  if (!stack_.empty()) {
    host_.SetScriptName(stack_.back().path);
    return true;
  }
  input_paused_ = false;
  if (capture_.started_by_script()) ReportCapture(capture_.OffAndForget());
  host_.SetStatus("");
  host_.SetScriptName("");
  host_.EnableExecute(false);
  host_.EnableCancel(false);
  if (auto_run_) {
    auto_run_ = false;
    host_.PostCommand(TerminalCommand::kDisconnect);
    host_.PostCommand(TerminalCommand::kExit);
  }
  return true;
}

void ScriptInterpreter::PopAllScripts() {
  while (PopScript()) {
  }
}

// Runs lines until one asks to stop (Execute returns true) or every script is done. Each new line
// first cancels any wait pattern and INPUT stop left over.
void ScriptInterpreter::RunScript() {
  AbandonPause();
  std::string line;
  while (!stack_.empty()) {
    pattern_.clear();
    input_paused_ = false;
    LineReader& reader = stack_.back().reader;
    if (!reader.ReadPiece(line, kLinePiece)) {
      // A script cut short by a read error must not pass for one that ran
      // to its end.
      if (reader.failed()) ShowStatus(messages_, reader.status());
      PopScript();
      continue;
    }
    const ScriptLine parsed = ParseScriptLine(line);
    if (parsed.command == 0) continue;
    if (Execute(parsed)) return;
  }
}

// True when the run must stop for now: a wait, a pause, INPUT, the last QUIT, or a FILE the user
// cancelled. False means the next line follows at once.
bool ScriptInterpreter::Execute(const ScriptLine& line) {
  const std::string& arg = line.argument;
  switch (line.command) {
    case 'E':
      host_.DisplayText(arg + "\r\n");
      return false;
    case 'Q':
      // Only the current script ends; a script that ran it via FILE carries on.
      PopScript();
      if (!stack_.empty()) return false;
      SetStatus("[CONNECTED]");
      host_.EnableExecute(false);
      return true;
    case 'F':
      // On OK the script goes on with its next line without the missing file; Cancel ends every
      // script.
      if (PushScript(arg)) return false;
      if (messages_.Show({MessageIcon::kError, MessageButtons::kOkCancel}, ScriptFileErrorText(arg),
                         "Process Script File") == MessageAnswer::kOk) {
        return false;
      }
      PopAllScripts();
      return true;
    case 'S':
    case 'U':
      SetStatus("");
      send_command_ = line.command;
      send_text_ = arg;
      send_next_ = 0;
      return SendOn();
    case 'W':
      BeginWait(arg);
      return true;
    case 'C':
      DoCapture(arg);
      return false;
    case 'I':
      input_paused_ = true;
      host_.Beep(BeepKind::kExclamation);
      SetStatus("[INPUT] Press F7 to continue");
      return true;
    case 'K':
      if (!arg.empty()) {
        // A file that is not there is already what KILL asks for; a file that
        // stays (a capture of an older session) must not pass unnoticed.
        const Status removed = FileSystem::Current().Remove(arg);
        if (!removed.ok() && removed.system_error() != ENOENT) ShowStatus(messages_, removed);
      }
      return false;
    case 'P':
      SetStatus("[PAUSE] " + arg + " seconds");
      // A count of zero or less gives no pause, and the next line runs at once.
      return Pause(DelayMilliseconds(LeadingInteger(arg)));
    case 'R':
      DoPort(arg);
      return false;
    case 'T':
      // Capped so that the limit in milliseconds always fits.
      timeout_seconds_ = std::clamp(LeadingInteger(arg), 0LL, 1000000000LL);
      continue_after_timeout_ = EqualsNoCase(WordAfterNumber(arg), "CONTINUE");
      return false;
    default:
      return false;
  }
}

// Each "~" pauses for one delay second and returns true; Resume comes back here and goes on from
// send_next_. Once the text is out, OUT lets the script go on while SEND waits for its echo. With
// "AT~\r", the bytes A and T go out, then the pause, then the carriage return, and the wait is for
// "AT~".
bool ScriptInterpreter::SendOn() {
  while (send_next_ < send_text_.size()) {
    const char c = send_text_[send_next_++];
    if (c != '~') {
      port_.WriteByte(static_cast<std::uint8_t>(c));
    } else if (Pause(DelayMilliseconds(1))) {
      return true;
    }
  }
  const char command = std::exchange(send_command_, 0);
  const std::string text = std::move(send_text_);
  send_text_.clear();
  if (command != 'S') return false;
  // SEND waits for its echo: the text as written, "~" included, without its
  // trailing control characters.
  std::size_t end = text.size();
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) < 32) --end;
  // Text made only of control characters leaves no echo to wait for.
  if (end == 0) return false;
  BeginWait(text.substr(0, end));
  return true;
}

bool ScriptInterpreter::Pause(std::int64_t milliseconds) {
  if (milliseconds <= 0) return false;
  const std::int64_t now = port_.clock().Now();
  constexpr std::int64_t kEndOfTime = std::numeric_limits<std::int64_t>::max();
  // Saturates rather than overflows when a pause reaches past the clock's range.
  resume_at_ = milliseconds > kEndOfTime - now ? kEndOfTime : now + milliseconds;
  paused_ = true;
  host_.ResumeScriptAfter(milliseconds);
  return true;
}

std::int64_t ScriptInterpreter::PauseLeft() {
  if (!paused_) return 0;
  const std::int64_t now = port_.clock().Now();
  return now >= resume_at_ ? 0 : resume_at_ - now;
}

// A SEND or OUT cut by "~" is finished first. The script goes on only when that sending asks for
// no new stop (OUT), and received text held back during the pause is then matched against whatever
// pattern now stands.
void ScriptInterpreter::Resume() {
  if (!paused_) return;
  paused_ = false;
  if (send_command_ == 0 || !SendOn()) RunScript();
  MatchRest();
}

// Dropping the pause also drops the text still to send and the received text held back for it.
void ScriptInterpreter::AbandonPause() {
  if (!paused_) return;
  paused_ = false;
  send_command_ = 0;
  send_text_.clear();
  unmatched_.clear();
}

void ScriptInterpreter::BeginWait(std::string pattern) {
  pattern_ = std::move(pattern);
  matched_ = 0;
  wait_started_ = port_.clock().Now();
  heard_.Restart();
  SetStatus("[WAIT] " + pattern_);
}

// Strictly more than the limit: with TIMEOUT 20 the wait expires only after more than 20 delay
// seconds have passed.
bool ScriptInterpreter::WaitExpired() {
  if (timeout_seconds_ == 0 || pattern_.empty() || stack_.empty()) return false;
  return port_.clock().Now() - wait_started_ > timeout_seconds_ * kMillisecondsPerDelaySecond;
}

// The text is built before PopAllScripts, because popping a script clears pattern_.
std::string ScriptInterpreter::EndExpiredRun() {
  std::string text =
      "[TIMEOUT] waited " + SecondsText(timeout_seconds_) + " for '" + pattern_ + "'";
  if (const std::string cause = heard_.Cause(); !cause.empty()) text = cause + " " + text;
  timed_out_ = true;
  PopAllScripts();
  if (text.size() > kStatusLongest) text.resize(kStatusLongest);
  return text;
}

// With TIMEOUT … CONTINUE, the unmatched wait is given up and the next line runs.
void ScriptInterpreter::GoOnAfterExpiredWait() {
  SetStatus("[TIMEOUT] waited " + SecondsText(timeout_seconds_) + " for '" + pattern_ +
            "'; going on");
  pattern_.clear();
  RunScript();
}

std::string ScriptInterpreter::LostLineText() const {
  std::string text = pattern_.empty()
                         ? std::string("[LINE LOST] the line went down in the middle of the run")
                         : "[LINE LOST] the line went down while waiting for '" + pattern_ + "'";
  if (const std::string cause = heard_.Cause(); !cause.empty()) text = cause + " " + text;
  if (text.size() > kStatusLongest) text.resize(kStatusLongest);
  return text;
}

bool ScriptInterpreter::RunOverLimit() {
  if (!auto_run_ || run_limit_ms_ <= 0 || stack_.empty()) return false;
  return port_.clock().Now() - run_started_ > run_limit_ms_;
}

std::string ScriptInterpreter::EndOverLimitRun() {
  // Rounds up to whole minutes: 90000 ms gives 2 minutes, and 60000 gives 1.
  const std::int64_t minutes = (run_limit_ms_ + 59999) / 60000;
  std::string text = "[TIME LIMIT] the run took longer than " + std::to_string(minutes) +
                     (minutes == 1 ? " minute" : " minutes");
  timed_out_ = true;
  PopAllScripts();
  return text;
}

void ScriptInterpreter::DoCapture(const std::string& arg) {
  // Only upper-case "N" and "Y" are switches; any other argument, "n" included, is taken as a
  // path.
  if (arg == "N") {
    ReportCapture(capture_.Off());
  } else if (arg == "Y") {
    ReportCapture(capture_.OnWithRememberedPath(true));
  } else {
    ReportCapture(capture_.OnWithPath(arg, true));
  }
}

void ScriptInterpreter::ReportCapture(const Status& status) {
  // A script the user runs goes on (the user sees why); an automatic run is
  // ended by the session's next tick, since a retrieval must not read a
  // capture that is not whole.
  if (!status.ok()) ShowStatus(messages_, status);
  host_.ShowCapture(capture_.on());
}

// A malformed argument is ignored. Otherwise both the settings in use and the terminal's settings
// change, and "[Port Reset]" shows only when an open port takes the new settings.
void ScriptInterpreter::DoPort(const std::string& arg) {
  const std::optional<PortRequest> request = ParsePortArgument(arg);
  if (!request) return;
  for (SerialSettings* s : {&active_, &terminal_settings_}) {
    s->baud = request->baud;
    s->parity = request->parity;
    s->data_bits = request->data_bits;
    s->stop_bits = request->stop_bits;
  }
  if (port_.device().IsOpen() && port_.Configure(active_)) {
    host_.DisplayText("\r\n[Port Reset]\r\n");
  }
}

void ScriptInterpreter::MatchReceived(std::string_view chunk) {
  // Replaces, rather than adds to, any text still held back.
  unmatched_.assign(chunk);
  MatchRest();
}

// On a mismatch after a partial match, the same byte is tried again against the pattern's start.
// With pattern "OK" and input "OOK", the second O breaks the first try and then begins the match
// that succeeds.
void ScriptInterpreter::MatchRest() {
  std::size_t i = 0;
  while (!paused_ && !pattern_.empty() && i < unmatched_.size()) {
    // An index left by a finished match starts over at the pattern's beginning.
    if (matched_ >= pattern_.size()) matched_ = 0;
    if (unmatched_[i] == pattern_[matched_]) {
      ++matched_;
      ++i;
      if (matched_ == pattern_.size()) {
        // The script may pause here: what it has not seen yet is kept.
        heard_.Take(std::string_view(unmatched_).substr(0, i));
        unmatched_.erase(0, i);
        i = 0;
        RunScript();
      }
    } else {
      if (matched_ == 0) ++i;
      matched_ = 0;
    }
  }
  // While paused, the held text stays in unmatched_ for Resume to match.
  if (!paused_) {
    heard_.Take(std::string_view(unmatched_).substr(0, i));
    unmatched_.clear();
  }
}

}  // namespace pellanor
