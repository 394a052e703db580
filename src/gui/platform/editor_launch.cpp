// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/platform/editor_launch.h"

#include <QProcess>
#include <QStandardPaths>

namespace pellanor::gui {

EditorCommand ScriptEditorCommand(const QString& editor, const QString& path,
                                  const std::function<QString(const char*)>& environment,
                                  const std::function<QString(const QString&)>& find_program) {
  if (!editor.isEmpty()) return {editor, {path}};
  // Each choice is tried only when the ones above give nothing, so a set ScriptEditor wins even
  // when $VISUAL is set. The first word of $VISUAL is the program, and its other words come before
  // the path.
  const QStringList visual = QProcess::splitCommand(environment("VISUAL"));
  if (!visual.isEmpty()) return {visual.front(), visual.mid(1) << path};
  const QStringList terminal_editor = QProcess::splitCommand(environment("EDITOR"));
  // $EDITOR is used only when a terminal program is found to run it in. Otherwise the path goes to
  // xdg-open. For example, EDITOR="vi -n" gives x-terminal-emulator -e vi -n path.
  const QString terminal = find_program("x-terminal-emulator");
  if (!terminal_editor.isEmpty() && !terminal.isEmpty()) {
    return {terminal, QStringList{"-e"} << terminal_editor << path};
  }
  return {"xdg-open", {path}};
}

void StartScriptEditor(const QString& editor, const QString& path) {
  // The real environment and PATH lookup are passed in here; ScriptEditorCommand itself reads
  // neither of them.
  const EditorCommand command = ScriptEditorCommand(
      editor, path, [](const char* name) { return qEnvironmentVariable(name); },
      [](const QString& name) { return QStandardPaths::findExecutable(name); });
  QProcess::startDetached(command.program, command.arguments);
}

}  // namespace pellanor::gui
