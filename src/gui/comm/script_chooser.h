// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Choosing a script or the script editor: the terminal's Load and Edit
// Script, the Script Editor command and the access dialog's Browse button.
// The choosers start in the folder last used ("ScriptDir") or, for the
// editor, beside the editor already chosen ("ScriptEditor"). A setting that
// cannot be written is told through the message service.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>

#include "core/config/settings_file.h"
#include "core/util/messages.h"

namespace pellanor::gui {

// What a chooser is for.
enum class ScriptChoice {
  kLoad,          // a script for the terminal to load
  kEditScript,    // a script to open in the script editor
  kChooseEditor,  // the script editor program itself
  kBrowse,        // a script for an access dialog's field
};

struct ScriptChooserSetup {
  QString title;
  QStringList filters;
  QString directory;
  QString file;
  bool must_exist = true;
};

// How the file dialog for `choice` opens; `buffer` is the caller's path.
ScriptChooserSetup PrepareScriptChooser(ScriptChoice choice, const SettingsFile& settings,
                                        const std::string* buffer);

// Runs the chooser and does with the chosen file what `choice` asks: Load
// remembers the folder and loads the script through `load` (telling the user
// when it does not open), Edit Script remembers the folder and starts the
// editor, Choose Editor stores the editor, Browse remembers the folder.
// Returns true when a file was chosen and that succeeded (for the editor, it
// was stored; a folder that could not be remembered does not count);
// `buffer` receives the path.
bool ChooseScriptFile(QWidget* owner, ScriptChoice choice, SettingsFile& settings,
                      MessageService& messages, std::string* buffer = nullptr,
                      const std::function<bool(const std::string&)>& load = {});

}  // namespace pellanor::gui
