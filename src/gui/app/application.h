// Start-up and shutdown of the desktop program, and the command table that
// ties the main window's commands to the windows and flows that do the work.
#pragma once

#include "gui/shell/app_services.h"

namespace pellanor::gui {

class MainWindow;

// Installs the handler of every command that the program can carry out, and
// gives the main window its help window, which `services` shows from then on.
void InstallCommands(MainWindow& window, AppServices& services);

// The whole program: returns its exit code.
int RunApplication(int argc, char** argv);

}  // namespace pellanor::gui
