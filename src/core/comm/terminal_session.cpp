// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/terminal_session.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/config/settings_keys.h"
#include "core/util/text.h"

namespace pellanor {

std::int64_t RunLimitMilliseconds(const SettingsFile& settings) {
  constexpr std::int64_t kMinute = 60000;
  constexpr std::int64_t kDefaultMinutes = 15;
  const std::string value = settings.ReadSetting(settings::kRunLimit);
  const std::string_view text = TrimmedView(value);
  if (text.empty() || text.size() > 6 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return kDefaultMinutes * kMinute;
  }
  return std::stoll(std::string(text)) * kMinute;
}

std::uint64_t CaptureLimitBytes(const SettingsFile& settings) {
  const std::string value = settings.ReadSetting(settings::kCaptureLimit);
  std::string_view text = TrimmedView(value);
  int shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
      default:
        break;
    }
    if (shift != 0) text.remove_suffix(1);
  }
  // Ten digits keep the count, shifted by a gigabyte, inside 64 bits.
  if (text.empty() || text.size() > 10 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return kDefaultCaptureLimit;
  }
  const std::uint64_t count = std::stoull(std::string(text));
  return count == 0 ? kNoCaptureLimit : count << shift;
}

std::string CaptureFailureText(const Status& failure) {
  const std::string reason = failure.reason();
  return "[CAPTURE] the capture could not be written: " +
         (reason.empty() ? failure.text() : reason);
}

TerminalSession::TerminalSession(SerialDevice& device, Clock& clock, SettingsFile& settings,
                                 MessageService& messages, TerminalHost& host,
                                 std::string program_directory, SerialSettings& terminal_settings)
    : device_(device),
      settings_(settings),
      messages_(messages),
      host_(host),
      port_(device, clock, host),
      capture_(std::move(program_directory)),
      interpreter_(host, messages, port_, capture_, active_, terminal_settings) {}

void TerminalSession::Open(const SerialSettings& active, std::string pending_script) {
  interpreter_.Reset();
  interpreter_.set_run_limit(RunLimitMilliseconds(settings_));
  ReportCapture(capture_.Reset());
  capture_.set_limit(CaptureLimitBytes(settings_));
  active_ = active;
  pending_script_ = std::move(pending_script);
  connected_ = false;
  line_lost_in_run_ = false;
  failure_text_.clear();
  ShowDisconnected();
  host_.SetScriptName("");
  host_.ShowCapture(false);
}

void TerminalSession::ReportCapture(const Status& status) {
  if (!status.ok()) {
    ShowStatus(messages_, status);
    // Nothing more goes into a file that cannot be written.
    capture_.Off().Ignore();  // its failure was just told
  }
  host_.ShowCapture(capture_.on());
}

void TerminalSession::ShowDisconnected() {
  host_.SetStatus("[DISCONNECTED]");
  host_.ShowConnected(false);
  host_.EnableExecute(false);
  host_.EnableCancel(false);
}

bool TerminalSession::Connect() {
  if (connected_) return true;
  host_.SetBusy(true);
  bool ok = port_.Open(active_, messages_);
  if (ok && !port_.Configure(active_)) {
    port_.Close();
    ok = false;
  }
  if (ok && !CheckModemPresent(device_, settings_, messages_)) {
    port_.Close();
    ok = false;
  }
  if (!ok) {
    host_.SetBusy(false);
    return false;
  }
  device_.Flush(PortQueue::kTransmit);
  device_.Flush(PortQueue::kReceive);
  connected_ = true;
  device_.EnableDataNotification(true);
  device_.SetDtr(true);
  host_.ShowConnected(true);
  BeginModemString(ModemStep::kConnect, ModemInitString(settings_));
  return true;
}

void TerminalSession::AfterConnect(bool closing) {
  host_.SetBusy(false);
  host_.SetStatus("[CONNECTED]");
  interpreter_.ClearWait();
  if (!closing && !pending_script_.empty() && interpreter_.PushScript(pending_script_)) {
    pending_script_.clear();
    interpreter_.set_auto_run(true);
    interpreter_.RunScript();
  }
}

void TerminalSession::Disconnect() {
  if (!connected_ || modem_busy()) return;
  device_.EnableDataNotification(false);
  if (device_.IsOpen()) {
    host_.SetBusy(true);
    BeginModemString(ModemStep::kDisconnect, ModemDisconnectString(settings_));
    return;
  }
  AfterDisconnect();
}

void TerminalSession::AfterDisconnect() {
  device_.SetDtr(false);
  device_.Flush(PortQueue::kTransmit);
  device_.Flush(PortQueue::kReceive);
  connected_ = false;
  host_.ShowConnected(false);
  port_.Close();
  // The scripts end before the status line is set: the end of the outermost
  // script clears the status line, and a disconnected terminal must say so.
  interpreter_.PopAllScripts();
  ShowDisconnected();
  if (std::exchange(capture_off_after_disconnect_, false)) ReportCapture(capture_.Off());
}

void TerminalSession::DisconnectAndCloseCapture() {
  if (!connected_ || modem_busy()) return;
  capture_off_after_disconnect_ = true;
  Disconnect();
}

void TerminalSession::StartClose() {
  if (modem_busy() && modem_step_ != ModemStep::kDisconnect) EndModemStep(true);
  if (connected_ && !modem_busy()) Disconnect();
  if (modem_busy()) {
    // The scripts end with the disconnect; the capture closes after it.
    capture_off_after_disconnect_ = true;
    return;
  }
  interpreter_.PopAllScripts();
  ReportCapture(capture_.Off());
}

void TerminalSession::Close() {
  if (modem_busy()) EndModemStep(true);
  if (connected_) {
    device_.EnableDataNotification(false);
    AfterDisconnect();
  }
  StartClose();
}

void TerminalSession::BeginModemString(ModemStep step, ModemString text) {
  if (modem_busy()) EndModemStep(false);
  modem_step_ = step;
  modem_string_ = std::move(text);
  SendModemOn();
}

void TerminalSession::SendModemOn() {
  const std::int64_t pause = modem_string_.SendOn(port_);
  if (pause <= 0) {
    EndModemStep(false);
    return;
  }
  const std::int64_t now = port_.clock().Now();
  constexpr std::int64_t kEndOfTime = std::numeric_limits<std::int64_t>::max();
  modem_resume_at_ = pause > kEndOfTime - now ? kEndOfTime : now + pause;
  host_.ResumeModemAfter(pause);
}

std::int64_t TerminalSession::ModemWaitLeft() {
  if (!modem_busy()) return 0;
  const std::int64_t now = port_.clock().Now();
  return now >= modem_resume_at_ ? 0 : modem_resume_at_ - now;
}

bool TerminalSession::ResumeModem(const std::function<bool()>& should_yield) {
  if (!modem_busy()) return false;
  if (const std::int64_t left = ModemWaitLeft(); left > 0) {
    host_.ResumeModemAfter(left);
    return false;
  }
  SendModemOn();
  return modem_busy() ? false : Receive(should_yield);
}

void TerminalSession::CutModemString() {
  if (modem_busy()) EndModemStep(false);
}

void TerminalSession::EndModemStep(bool closing) {
  const ModemStep step = std::exchange(modem_step_, ModemStep::kNone);
  modem_string_ = ModemString();
  switch (step) {
    case ModemStep::kConnect:
      AfterConnect(closing);
      break;
    case ModemStep::kDisconnect:
      host_.SetBusy(false);
      AfterDisconnect();
      break;
    case ModemStep::kHangUp:
      host_.SetBusy(false);
      AfterHangUp();
      break;
    case ModemStep::kNone:
      break;
  }
}

void TerminalSession::DeviceLost() {
  if (!connected_) return;
  // A script cut off by the line cannot have got what it came for.
  const bool script_running = interpreter_.has_script();
  if (script_running) {
    line_lost_in_run_ = true;
    // Said before the scripts end: the end of the run clears the status line.
    failure_text_ = interpreter_.LostLineText();
    host_.SetStatus(failure_text_);
  }
  // Nothing more of a modem string can reach a device that is gone.
  if (modem_busy()) EndModemStep(true);
  // The device has closed itself; the disconnect step skips the modem string
  // and the capture ends here, so whatever was received so far is on disk.
  Disconnect();
  ReportCapture(capture_.Off());
  // Someone at the keyboard is told, not left to notice the status line; a
  // script's run tells of its own end (the update reports the run failed).
  if (!script_running) {
    messages_.Show(kWarningBox, "The connection was lost: the modem hung up or the line went down.",
                   kMessageTitle);
  }
}

bool TerminalSession::Receive(const std::function<bool()>& should_yield) {
  // While a modem string is on its way the bytes stay queued until it is
  // through.
  if (!connected_ || modem_busy()) return false;
  char chunk[kChunkSize];
  while (connected_ && !interpreter_.paused()) {
    const int count = port_.ReadChunk(chunk, kChunkSize, capture_);
    if (count > 0) {
      const std::string_view text(chunk, static_cast<std::size_t>(count));
      host_.DisplayText(text);
      if (interpreter_.waiting()) interpreter_.MatchReceived(text);
    }
    // A capture that failed ends the run at the next tick; reading on would
    // only drain a flood into nowhere.
    if (count == 0 || should_yield() || !capture_.failure().ok()) break;
  }
  if (Status flushed = capture_.Flush(); !flushed.ok()) ReportCapture(flushed);
  // During a pause the bytes stay queued until ResumeScript reads them.
  if (!connected_ || !device_.IsOpen() || interpreter_.paused()) return false;
  return port_.ShowPendingErrors() > 0;
}

bool TerminalSession::ResumeScript(const std::function<bool()>& should_yield) {
  if (!interpreter_.paused()) return false;
  if (const std::int64_t left = interpreter_.PauseLeft(); left > 0) {
    host_.ResumeScriptAfter(left);
    return false;
  }
  interpreter_.Resume();
  return Receive(should_yield);
}

void TerminalSession::ToggleCapture() {
  if (capture_.on()) {
    ReportCapture(capture_.OffAndForget());
    return;
  }
  ReportCapture(capture_.OnWithPath(DefaultCapturePath(capture_.program_directory()), false));
}

void TerminalSession::HangUp() {
  if (modem_busy()) return;
  if (connected_) {
    host_.SetBusy(true);
    BeginModemString(ModemStep::kHangUp, ModemHangUpString(settings_));
    return;
  }
  AfterHangUp();
}

void TerminalSession::AfterHangUp() {
  interpreter_.PopAllScripts();
  ReportCapture(capture_.Off());
  if (connected_) host_.SetStatus("[CONNECTED]");
  if (!status_after_hang_up_.empty()) host_.SetStatus(std::exchange(status_after_hang_up_, {}));
}

void TerminalSession::Tick() {
  if (!connected_ || modem_busy()) return;
  std::string text;
  if (const Status capture = capture_.failure();
      !capture.ok() && interpreter_.auto_run() && interpreter_.has_script()) {
    text = CaptureFailureText(capture);
    if (text.size() > ScriptInterpreter::kStatusLongest)
      text.resize(ScriptInterpreter::kStatusLongest);
  } else if (interpreter_.WaitExpired()) {
    if (interpreter_.continues_after_timeout()) {
      interpreter_.GoOnAfterExpiredWait();
      return;
    }
    text = interpreter_.EndExpiredRun();
  } else if (interpreter_.RunOverLimit()) {
    text = interpreter_.EndOverLimitRun();
  } else {
    return;
  }
  failure_text_ = text;
  status_after_hang_up_ = std::move(text);
  HangUp();
}

std::string TerminalSession::FailureText() const {
  // Closing puts the last of the capture on disk: a failure there fails the
  // run as one in the middle of it does, and is the reason told.
  if (const Status capture = capture_.failure(); !capture.ok()) return CaptureFailureText(capture);
  return run_failed() ? failure_text_ : std::string();
}

void TerminalSession::Execute() {
  // The window holds commands back while a modem string is on its way; no
  // script goes on in the middle of one.
  if (modem_busy()) return;
  if (connected_) {
    interpreter_.RunScript();
    return;
  }
  messages_.Show(kErrorBox, "Establish connection before executing script!", kMessageTitle);
}

void TerminalSession::CancelScript() {
  CutModemString();
  interpreter_.PopScript();
  interpreter_.RunScript();
}

void TerminalSession::ContinueScript() {
  if (interpreter_.input_paused() && !modem_busy()) interpreter_.RunScript();
}

bool TerminalSession::LoadScript(const std::string& path) {
  interpreter_.PopAllScripts();
  return interpreter_.PushScript(path);
}

void TerminalSession::ApplySettings(const SerialSettings& saved) {
  active_ = saved;
  if (connected_ && !port_.Configure(active_)) {
    messages_.Show(kWarningBox, "Communication settings failed!", kMessageTitle);
  }
}

void TerminalSession::TypeCharacter(char c) {
  if (!connected_ || modem_busy()) return;
  port_.WriteByte(static_cast<std::uint8_t>(c));
  if (active_.local_echo != 0) host_.DisplayText(std::string_view(&c, 1));
}

}  // namespace pellanor
