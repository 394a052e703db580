// The main window's retrieval commands: Daily... (2002), Historical... (2003)
// and Configure > Data Access... (3009).
#pragma once

namespace pellanor::gui {

class CommandHost;
struct AppServices;

void InstallRetrievalCommands(CommandHost& host, AppServices& services);

}  // namespace pellanor::gui
