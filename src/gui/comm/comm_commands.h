// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The main window's commands of the terminal family: Terminal!, Modem… and
// Script Editor…, and the terminal the retrieval flows run their scripts in.
#pragma once

#include <memory>
#include <string>

#include "core/comm/terminal_runner.h"
#include "gui/comm/tty_terminal.h"

class QWidget;

namespace pellanor::gui {

class CommandHost;
struct AppServices;

// Runs the terminal window over the program's serial devices and clock.
class TerminalWindowRunner : public TerminalRunner {
 public:
  TerminalWindowRunner(QWidget* owner, AppServices& services);
  ~TerminalWindowRunner() override;

  bool RunTerminalScript(const std::string& script_path, SerialSelector selector) override;
  std::string FailureReason() const override { return context_.failure_reason; }
  // The interactive terminal of the Terminal! command.
  void OpenTerminal();

  // What the terminal works with: made at the first use, once the settings
  // file is known, and kept, so a test may replace the clock or the message
  // service in it before running a script.
  TerminalContext& context();

 private:
  bool Prepare();

  QWidget* owner_;
  AppServices& services_;
  std::unique_ptr<SerialDevice> device_;
  std::unique_ptr<Clock> clock_;
  TerminalContext context_;
};

// Installs the handlers of Terminal!, Modem… and Script Editor… and puts
// the terminal runner into `services`.
void InstallCommCommands(CommandHost& host, AppServices& services);

}  // namespace pellanor::gui
