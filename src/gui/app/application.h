// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Start-up and shutdown of the desktop program, and the command table that
// ties the main window's commands to the windows and flows that do the work.
#pragma once

#include <string>

#include "gui/shell/app_services.h"

namespace pellanor::gui {

class MainWindow;

// Installs the handler of every command that the program can carry out, and
// makes the help window, which `services` and F1 in every window show from
// then on; it goes when the main window is deleted.
void InstallCommands(MainWindow& window, AppServices& services);

// The whole program: returns its exit code.
int RunApplication(int argc, char** argv);

// Tells why the program cannot start: on standard error, and in a message
// box when there is a display to show one on, since a program started from
// a menu has no terminal to read. Returns the exit code to end with.
int ShowStartFailure(int argc, char** argv, const std::string& text);

}  // namespace pellanor::gui
