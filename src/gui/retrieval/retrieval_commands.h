// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The main window's retrieval commands: Update > Daily..., Update >
// Historical... and Configure > Data Access....
#pragma once

namespace pellanor::gui {

class CommandHost;
struct AppServices;

void InstallRetrievalCommands(CommandHost& host, AppServices& services);

}  // namespace pellanor::gui
