// The main window's retrieval commands: Daily... (2002), Historical... (2003)
// and Configure > Data Access... (3009).
#pragma once

namespace pellanor::gui {

class MainWindow;
struct AppServices;

void InstallRetrievalCommands(MainWindow& window, AppServices& services);

}  // namespace pellanor::gui
