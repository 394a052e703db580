// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/unattended_terminal.h"

#include <algorithm>

namespace pellanor {
namespace {

// How long the loop waits for the line, or sleeps in a script's pause, before
// it looks at the clock: the terminal window's tick.
constexpr int kTickMs = 250;

}  // namespace

UnattendedTerminal::UnattendedTerminal(UnattendedContext context) : context_(std::move(context)) {
  session_ = std::make_unique<TerminalSession>(
      *context_.device, *context_.clock, *context_.settings, *context_.messages,
      static_cast<TerminalHost&>(*this), context_.program_directory, *context_.terminal_settings);
}

UnattendedTerminal::~UnattendedTerminal() { session_->Close(); }

void UnattendedTerminal::Close() {
  session_->StartClose();
  FinishModemString();
  session_->Close();
}

void UnattendedTerminal::FinishModemString() {
  const auto never_yield = [] { return false; };
  while (session_->modem_busy()) {
    const std::int64_t left = session_->ModemWaitLeft();
    if (left > 0) context_.clock->Wait(left);
    session_->ResumeModem(never_yield);
  }
}

void UnattendedTerminal::DisplayText(std::string_view bytes) {
  if (context_.transcript) context_.transcript(bytes);
}

bool UnattendedTerminal::RunPosted() {
  bool over = false;
  while (!posted_.empty()) {
    const TerminalCommand command = posted_.front();
    posted_.pop_front();
    if (command == TerminalCommand::kDisconnect) {
      session_->DisconnectAndCloseCapture();
      FinishModemString();
    }
    if (command == TerminalCommand::kExit) over = true;
  }
  return over;
}

bool UnattendedTerminal::RunTerminalScript(const std::string& script_path,
                                           SerialSelector selector) {
  if (script_path.empty()) return false;
  posted_.clear();
  const SerialSettings active = selector == SerialSelector::kTerminal
                                    ? *context_.terminal_settings
                                    : context_.access_settings(selector);
  session_->Open(active, script_path);
  if (!session_->Connect()) {
    session_->Close();
    return false;
  }
  FinishModemString();
  // A script that could not be opened never started: nothing will end it.
  if (!session_->interpreter().has_script() && posted_.empty()) {
    Close();
    return false;
  }
  WaitableDevice& device = *context_.device;
  const auto never_yield = [] { return false; };
  // The run ends when the script has ended (it posts the disconnect and the
  // exit), or when the session was disconnected under it.
  while (!RunPosted()) {
    if (!session_->connected()) break;
    if (session_->script_paused()) {
      // What arrives during the pause stays in the port until it is over; a
      // long pause is slept in ticks, so the run limit and a line that went
      // away are still noticed.
      const std::int64_t left = session_->PauseLeft();
      if (left > 0) context_.clock->Wait(std::min<std::int64_t>(left, kTickMs));
      session_->ResumeScript(never_yield);
    } else if (device.WaitForInput(kTickMs)) {
      session_->Receive(never_yield);
    }
    // A script that has ended is done with the line: a service that hangs
    // up after it is what the run expected, not a lost connection.
    if (!posted_.empty()) continue;
    if (device.Lost()) session_->DeviceLost();
    session_->Tick();
    // The hang-up string of a wait that ran past its TIMEOUT.
    FinishModemString();
  }
  Close();
  return !session_->run_failed();
}

}  // namespace pellanor
