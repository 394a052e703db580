// Start-up and shutdown of the desktop program, and the command table that
// ties the main window's commands to the windows and flows that do the work.
#pragma once

#include <memory>

#include "core/comm/terminal_runner.h"
#include "core/config/access_settings.h"
#include "core/config/serial_settings.h"
#include "core/config/settings_file.h"
#include "core/util/program_paths.h"
#include "gui/app/message_box.h"

namespace pellanor::gui {

class HelpWindow;
class MainWindow;

// What every command handler may use; it lives as long as the main window.
struct AppServices {
  ProgramPaths paths;
  std::unique_ptr<SettingsFile> settings;
  MessageBoxService messages;
  HelpWindow* help = nullptr;                // owned by the main window
  SerialSettings terminal_serial;            // "Communications" "Standard", read at start-up
  AllAccessSettings access;                  // both access methods, read at start-up
  std::unique_ptr<TerminalRunner> terminal;  // the terminal the retrieval flows run scripts in
};

// Installs the handler of every command that the program can carry out.
void InstallCommands(MainWindow& window, AppServices& services);

// The whole program: returns its exit code.
int RunApplication(int argc, char** argv);

}  // namespace pellanor::gui
