// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// What every command handler and window of the program may use: the paths,
// the settings, the message boxes, the help and the terminal. The program
// fills it at start-up; it lives as long as the main window.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "core/comm/terminal_runner.h"
#include "core/config/access_settings.h"
#include "core/config/serial_settings.h"
#include "core/config/settings_file.h"
#include "core/net/http_client.h"
#include "core/util/program_paths.h"
#include "gui/shell/message_box.h"

namespace pellanor::gui {

struct AppServices {
  ProgramPaths paths;
  std::unique_ptr<SettingsFile> settings;
  MessageBoxService messages;
  // Shows the help topic of a keyword ("Adjusting data"); empty until the
  // help is there.
  std::function<void(const QString& keyword)> show_help;
  SerialSettings terminal_serial;            // "Communications" "Standard", read at start-up
  AllAccessSettings access;                  // both access methods, read at start-up
  std::unique_ptr<TerminalRunner> terminal;  // the terminal the retrieval flows run scripts in
  // What the web retrievals ask through: made at the first web run, unless
  // a test put its own here.
  std::unique_ptr<HttpClient> http;
};

}  // namespace pellanor::gui
