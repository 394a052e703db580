// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Starting the user's script editor on a script, never through a shell: the
// script's path is one argument, whatever characters it holds.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace pellanor::gui {

struct EditorCommand {
  QString program;
  QStringList arguments;
  friend bool operator==(const EditorCommand&, const EditorCommand&) = default;
};

// The program and arguments that edit `path`. "ScriptEditor" (`editor`)
// names the program when set; otherwise $VISUAL (split into words, no shell),
// otherwise $EDITOR inside x-terminal-emulator when there is one, otherwise
// xdg-open. `environment` reads a variable, `find_program` looks a program
// up on the PATH (empty when missing).
EditorCommand ScriptEditorCommand(const QString& editor, const QString& path,
                                  const std::function<QString(const char*)>& environment,
                                  const std::function<QString(const QString&)>& find_program);

// Starts the editor detached; the start is not checked.
void StartScriptEditor(const QString& editor, const QString& path);

}  // namespace pellanor::gui
