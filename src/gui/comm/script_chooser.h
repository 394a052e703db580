// Choosing a script or the script editor: Load (956), Edit Script (957), the
// Script Editor command (955) and the access dialog's Browse button (997).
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

struct ScriptChooserSetup {
  QString title;
  QStringList filters;
  QString directory;
  QString file;
  bool must_exist = true;
};

// How the file dialog for `command` opens; `buffer` is the caller's path.
ScriptChooserSetup PrepareScriptChooser(int command, const SettingsFile& settings,
                                        const std::string* buffer);

// Runs the chooser and does what the command does with the chosen file:
// 956 remembers the folder and loads the script through `load` (telling the
// user when it does not open), 957 remembers the folder and starts the
// editor, 955 stores the editor, 997 remembers the folder. Returns true when
// a file was chosen and that succeeded (for 955, the editor was stored; a
// folder that could not be remembered does not count); `buffer` receives the
// path.
bool ChooseScriptFile(QWidget* owner, int command, SettingsFile& settings, MessageService& messages,
                      std::string* buffer = nullptr,
                      const std::function<bool(const std::string&)>& load = {});

}  // namespace pellanor::gui
