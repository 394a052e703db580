// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/comm/comm_commands.h"

#include "core/config/settings_keys.h"
#include "gui/comm/script_chooser.h"
#include "gui/config/modem_dlg.h"
#include "gui/config/ports_dlg.h"
#include "gui/platform/qt_clock.h"
#include "gui/platform/qt_serial_device.h"
#include "gui/shell/app_services.h"
#include "gui/shell/command_host.h"
#include "gui/shell/commands.h"
#include "gui/shell/run_dialog.h"

namespace pellanor::gui {

TerminalWindowRunner::TerminalWindowRunner(QWidget* owner, AppServices& services)
    : owner_(owner), services_(services) {}

TerminalWindowRunner::~TerminalWindowRunner() = default;

// Returns false, building nothing, while there is no settings file; the first call that finds one
// builds the device and clock and fills context_, and later calls find device_ set and leave
// context_ as it is.
bool TerminalWindowRunner::Prepare() {
  if (services_.settings == nullptr) return false;
  // The devices are made at the first use, when the settings file is known.
  if (!device_) {
    device_ = std::make_unique<MappedSerialDevice>(*services_.settings);
    clock_ = std::make_unique<QtClock>();
    context_.settings = services_.settings.get();
    context_.messages = &services_.messages;
    context_.program_directory = services_.paths.directory;
    context_.terminal_settings = &services_.terminal_serial;
    context_.device = device_.get();
    context_.clock = clock_.get();
    // Each call reads the communications settings afresh: kDaily takes the daily keys, and any
    // other selector takes the history keys.
    context_.access_settings = [this](SerialSelector which) {
      const settings::AccessKeys& keys =
          which == SerialSelector::kDaily ? settings::kDaily : settings::kHistory;
      return LoadSerialSettings(*services_.settings, keys.communications);
    };
  }
  return true;
}

// Without a settings file, Prepare builds nothing, so the context comes back with its pointers
// unset.
TerminalContext& TerminalWindowRunner::context() {
  Prepare();
  return context_;
}

bool TerminalWindowRunner::RunTerminalScript(const std::string& script_path,
                                             SerialSelector selector) {
  if (!Prepare()) return false;
  // Cleared first, so FailureReason reports only this run; the terminal's Exit fills it when the
  // run failed.
  context_.failure_reason.clear();
  // The terminal's Finish gives Accepted only when the run did not fail and the capture closed
  // without error.
  return RunDialog<TTYTerminal>(owner_, selector, context_, script_path) == QDialog::Accepted;
}

// An empty script path means the terminal posts no automatic connect; the result is not needed
// here.
void TerminalWindowRunner::OpenTerminal() { RunTerminalScript({}, SerialSelector::kTerminal); }

// The handlers capture `services` by reference, so it must outlive the host's handlers; the
// settings are checked each time a command runs, not here.
void InstallCommCommands(CommandHost& host, AppServices& services) {
  QWidget* window = host.CommandWindow();
  auto runner = std::make_unique<TerminalWindowRunner>(window, services);
  TerminalWindowRunner* terminal = runner.get();
  // `services.terminal` now owns the runner; the raw pointer captured below stays valid only while
  // it holds it.
  services.terminal = std::move(runner);
  host.SetCommandHandler(MainCommand::kTerminal, [terminal] { terminal->OpenTerminal(); });
  host.SetCommandHandler(MainCommand::kModem, [window, &services] {
    if (services.settings) RunDialog<ModemDlg>(window, *services.settings, services.messages);
  });
  host.SetCommandHandler(MainCommand::kPorts, [window, &services] {
    if (services.settings) RunDialog<PortsDlg>(window, *services.settings, services.messages);
  });
  host.SetCommandHandler(MainCommand::kScriptEditor, [window, &services] {
    if (services.settings) {
      ChooseScriptFile(window, ScriptChoice::kChooseEditor, *services.settings, services.messages);
    }
  });
}

}  // namespace pellanor::gui
