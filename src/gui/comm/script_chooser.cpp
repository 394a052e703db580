// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/comm/script_chooser.h"

#include <QFileDialog>
#include <QFileInfo>

#include "core/config/settings_keys.h"
#include "core/util/status.h"
#include "gui/platform/editor_launch.h"
#include "gui/shell/run_dialog.h"

namespace pellanor::gui {
namespace {

// Paths come in and go out as local 8-bit bytes, the reverse of the toLocal8Bit in
// ChooseScriptFile.
QString FromLocal(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// A non-empty folder loses its trailing '/', except the root.
QString WithoutTrailingSlash(QString directory) {
  // For example, "/home/scripts/" becomes "/home/scripts", while "/" and "" stay as they are.
  if (directory.size() > 1 && directory.endsWith('/')) directory.chop(1);
  return directory;
}

}  // namespace

ScriptChooserSetup PrepareScriptChooser(ScriptChoice choice, const SettingsFile& settings,
                                        const std::string* buffer) {
  ScriptChooserSetup setup;
  if (choice == ScriptChoice::kChooseEditor) {
    setup.title = "Select Script Editor";
    // Programs here carry no extension, so every file is offered.
    setup.filters = QStringList{"Programs (*)", "All Files (*)"};
    const QString editor = FromLocal(settings.ReadSetting(settings::kScriptEditor));
    // An editor of "/usr/bin/vi" gives directory "/usr/bin/" and file "vi", and the trim below
    // makes the directory "/usr/bin"; with no slash, the whole setting is taken as the directory.
    const qsizetype slash = editor.lastIndexOf('/');
    if (slash >= 0) {
      setup.directory = editor.left(slash + 1);
      setup.file = editor.mid(slash + 1);
    } else {
      setup.directory = editor;
    }
  } else {
    setup.title = choice == ScriptChoice::kLoad         ? "Load Script"
                  : choice == ScriptChoice::kEditScript ? "Edit Script"
                                                        : "Browse";
    setup.filters = QStringList{"Script Files (*.SCR *.scr)", "All Files (*)"};
    // The default "*.scr" is a pattern, so the chooser does not preselect it as a file name.
    setup.file = buffer != nullptr && !buffer->empty() ? FromLocal(*buffer) : QString("*.scr");
    setup.directory = FromLocal(settings.ReadSetting(settings::kScriptDir));
    // Edit Script may name a file that does not exist yet; every other choice needs an existing
    // file.
    setup.must_exist = choice != ScriptChoice::kEditScript;
  }
  setup.directory = WithoutTrailingSlash(setup.directory);
  return setup;
}

bool ChooseScriptFile(QWidget* owner, ScriptChoice choice, SettingsFile& settings,
                      MessageService& messages, std::string* buffer,
                      const std::function<bool(const std::string&)>& load) {
  const ScriptChooserSetup setup = PrepareScriptChooser(choice, settings, buffer);
  QFileDialog dialog(owner, setup.title, setup.directory);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  MakeOwnerModal(dialog);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(setup.must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(setup.filters);
  dialog.selectNameFilter(setup.filters.front());
  if (!setup.file.isEmpty() && !setup.file.contains('*')) dialog.selectFile(setup.file);
  // On Cancel or with no selection, the buffer and settings stay untouched.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QString chosen = dialog.selectedFiles().front();
  if (chosen.isEmpty()) return false;
  const std::string path = chosen.toLocal8Bit().toStdString();
  if (buffer != nullptr) *buffer = path;
  // "/a/b/x.scr" gives "/a/b/"; with no slash, rfind's npos plus one wraps to 0, so the folder is
  // empty.
  const std::string directory = path.substr(0, path.rfind('/') + 1);

  if (choice == ScriptChoice::kChooseEditor) {
    // Only the full editor path is stored, and the folder is not; the result is the write's
    // success.
    const Status saved = settings.WriteSetting(settings::kScriptEditor, path);
    if (!saved.ok()) ShowStatus(messages, saved);
    return saved.ok();
  }
  // The folder is only where the next chooser starts: a failure to remember
  // it is told, and the script is used all the same.
  if (const Status saved = settings.WriteSetting(settings::kScriptDir, directory); !saved.ok()) {
    ShowStatus(messages, saved);
  }
  // The folder has already been remembered even when the load fails; a missing `load` counts as a
  // failure.
  if (choice == ScriptChoice::kLoad) {
    if (!load || !load(path)) {
      messages.Show(kErrorBox, "Unable to open the script file!", "Load Script");
      return false;
    }
    return true;
  }
  if (choice == ScriptChoice::kEditScript) {
    // The editor is read from the settings at this moment, so the one stored by Choose Editor is
    // used.
    StartScriptEditor(FromLocal(settings.ReadSetting(settings::kScriptEditor)), chosen);
  }
  // Edit Script and Browse succeed once a file is chosen, whatever became of the folder's write.
  return true;
}

}  // namespace pellanor::gui
