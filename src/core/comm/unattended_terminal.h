// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The terminal without a window, for runs no one watches (the command-line
// tool's fetch): the same session, script interpreter and capture as the
// terminal window, driven by a loop that waits on the device instead of an
// event loop; it sleeps through a script's pause and the pauses of the modem
// strings on the clock. What would be shown goes to a transcript; the
// session keeps why a run failed.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "core/comm/clock.h"
#include "core/comm/serial_device.h"
#include "core/comm/terminal_host.h"
#include "core/comm/terminal_runner.h"
#include "core/comm/terminal_session.h"
#include "core/config/serial_settings.h"
#include "core/config/settings_file.h"
#include "core/util/messages.h"

namespace pellanor {

struct UnattendedContext {
  WaitableDevice* device = nullptr;
  BlockingClock* clock = nullptr;
  SettingsFile* settings = nullptr;
  MessageService* messages = nullptr;
  std::string program_directory;  // with its trailing '/'
  SerialSettings* terminal_settings = nullptr;
  // The serial settings of the daily or historical access.
  std::function<SerialSettings(SerialSelector)> access_settings;
  // Receives every byte the terminal would display (may be empty).
  std::function<void(std::string_view)> transcript;
};

class UnattendedTerminal : public TerminalRunner, private TerminalHost {
 public:
  explicit UnattendedTerminal(UnattendedContext context);
  ~UnattendedTerminal() override;

  // Connects, runs the script to its end (or its TIMEOUT, its run limit, the
  // loss of the line, a capture that could not be written), disconnects and
  // closes. An empty path is refused: there is no one to type.
  bool RunTerminalScript(const std::string& script_path, SerialSelector selector) override;

  std::string FailureReason() const override { return session_->FailureText(); }

 private:
  // TerminalHost: the window's parts that exist here.
  void DisplayText(std::string_view bytes) override;
  void SetStatus(std::string_view) override {}
  void SetScriptName(std::string_view) override {}
  void EnableExecute(bool) override {}
  void EnableCancel(bool) override {}
  void ShowCapture(bool) override {}
  void ShowConnected(bool) override {}
  void PostCommand(TerminalCommand command) override { posted_.push_back(command); }
  void Beep(BeepKind) override {}
  void SetBusy(bool) override {}
  // The loop sees the pauses itself and sleeps until they are over.
  void ResumeScriptAfter(std::int64_t) override {}
  void ResumeModemAfter(std::int64_t) override {}

  // Sleeps through the modem string on its way until it is through.
  void FinishModemString();
  // Closes the session, the disconnect string sent in full when connected.
  void Close();
  // Runs the commands the session posted; true once the run is over.
  bool RunPosted();

  UnattendedContext context_;
  std::unique_ptr<TerminalSession> session_;
  std::deque<TerminalCommand> posted_;
};

}  // namespace pellanor
