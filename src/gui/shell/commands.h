// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The commands of the main window: its menu items, picture buttons and
// keyboard accelerators. Each part of the program installs the handlers of
// its own commands through the CommandHost.
#pragma once

namespace pellanor::gui {

enum class MainCommand : int {
  kScriptEditor = 955,
  kExit = 1006,
  kFileMaintenance = 1011,
  kTerminal = 1012,
  kManual = 2001,
  kDaily = 2002,
  kHistorical = 2003,
  kDailySymbols = 3005,
  kModem = 3008,
  kDataAccess = 3009,
  kPorts = 3010,
  kAbout = 4002,
  kHelpIndex = 4004,
  kHelpCommands = 4006,
  kHelpProcedures = 4007,
};

}  // namespace pellanor::gui
