// Command numbers of the main window's menu, picture buttons and keyboard
// accelerators.
#pragma once

namespace pellanor::gui {

enum Command : int {
  kCmdScriptEditor = 955,
  kCmdContinueScript = 964,  // F7: a script waiting for the user goes on
  kCmdExit = 1006,
  kCmdFileMaintenance = 1011,
  kCmdTerminal = 1012,
  kCmdManual = 2001,
  kCmdDaily = 2002,
  kCmdHistorical = 2003,
  kCmdDailySymbols = 3005,
  kCmdModem = 3008,
  kCmdDataAccess = 3009,
  kCmdAbout = 4002,
  kCmdHelpIndex = 4004,
  kCmdHelpCommands = 4006,
  kCmdHelpProcedures = 4007,
};

}  // namespace pellanor::gui
