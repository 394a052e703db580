// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The main window's File Maintenance command: it opens the
// file-maintenance window with the state that the window keeps for the
// whole run (file name, flags, applied sequence, the last adjustment and
// the printer chosen in a printer setup).
#pragma once

namespace pellanor::gui {

class CommandHost;
struct AppServices;

void InstallDataMgrCommands(CommandHost& host, AppServices& services);

}  // namespace pellanor::gui
