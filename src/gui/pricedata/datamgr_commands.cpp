// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/pricedata/datamgr_commands.h"

#include <memory>

#include "gui/pricedata/datamgr.h"
#include "gui/shell/app_services.h"
#include "gui/shell/command_host.h"
#include "gui/shell/commands.h"
#include "gui/shell/run_dialog.h"

namespace pellanor::gui {
namespace {

// Owned by the command handler, so it lives as long as the main window.
struct FileMaintenance {
  DataMgrState state;
  PrinterSelection printer;
  DialogFileChooser files;
};

}  // namespace

void InstallDataMgrCommands(CommandHost& host, AppServices& services) {
  // Shared into the handler, so every run of File Maintenance finds the same state, printer choice
  // and file chooser that earlier runs left.
  auto maintenance = std::make_shared<FileMaintenance>();
  QWidget* window = host.CommandWindow();
  host.SetCommandHandler(MainCommand::kFileMaintenance, [window, &services, maintenance] {
    // Built anew on each run; it holds only references into `maintenance` and `services`, both of
    // which outlive the window shown below.
    DataMgrContext context{*services.settings,
                           services.messages,
                           maintenance->files,
                           maintenance->printer,
                           maintenance->state,
                           [&services] {
                             // The shell may have no help to show; asking for this topic then does
                             // nothing.
                             if (services.show_help) services.show_help("Adjusting data");
                           }};
    RunDialog<DataMgr>(window, context);
  });
}

}  // namespace pellanor::gui
