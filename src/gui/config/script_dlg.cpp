// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/config/script_dlg.h"

#include <QPushButton>

#include "gui/comm/script_chooser.h"
#include "gui/config/comm_group.h"
#include "gui/config/comm_group_widget.h"
#include "gui/shell/message_box.h"
#include "gui/shell/std_text.h"
#include "gui/shell/window_title.h"
#include "ui_ScriptDlg.h"

namespace pellanor::gui {
ScriptDlg::ScriptDlg(QWidget* owner, AccessKind kind, AccessServices services)
    : QDialog(owner), ui_(std::make_unique<Ui::ScriptDlg>()), services_(services), kind_(kind) {
  ui_->setupUi(this);
  setWindowTitle(AccessDialogTitle("Script", kind_));
  const AccessSettings& access = services_.access.Of(kind_);
  // The ports offered are those of the settings file's port map.
  FillCommGroup(ui_->commGroups->controls(), access.serial, PortDevices(services_.settings));
  ui_->scriptEdit->setText(FromStd(access.script));
  connect(ui_->browseButton, &QPushButton::clicked, this, [this] {
    // Browse starts from the file chosen last in this dialog, or else from the stored script; text
    // typed in the edit is not used.
    std::string buffer = chosen_.empty() ? services_.access.Of(kind_).script : chosen_;
    // Only a confirmed choice changes chosen_ and the edit.
    if (ChooseScriptFile(this, ScriptChoice::kBrowse, services_.settings, services_.messages,
                         &buffer)) {
      chosen_ = buffer;
      ui_->scriptEdit->setText(FromStd(buffer));
    }
  });
  MakeRoomForTitle(*this);
}

ScriptDlg::~ScriptDlg() = default;

void ScriptDlg::accept() {
  // As in the service dialog: memory takes the values once they are stored.
  AllAccessSettings all = services_.access;
  AccessSettings& access = all.Of(kind_);
  access.script = ToStd(ui_->scriptEdit->text());
  // A path that cannot be stored is refused before anything is written, and the cursor goes back
  // to the edit.
  if (const Status fits = CheckScriptPathFits(access.script); !fits.ok()) {
    services_.messages.Show(kWarningBox, fits.ToString("\n\n"), kMessageTitle);
    ui_->scriptEdit->setFocus();
    return;
  }
  ReadCommGroup(ui_->commGroups->controls(), access.serial);
  // The script path is written first. Then the serial settings of both the daily and the history
  // kind are written from the copy, whichever kind this dialog edits. Writing stops at the first
  // failure.
  Status saved = services_.settings.WriteSetting(AccessKeysOf(kind_).script, access.script);
  for (AccessKind kind : {AccessKind::kDaily, AccessKind::kHistory}) {
    if (!saved.ok()) break;
    saved = SaveSerialSettings(services_.settings, AccessKeysOf(kind).communications,
                               all.Of(kind).serial);
  }
  if (!saved.ok()) {
    ShowStatus(services_.messages, saved);
    return;
  }
  services_.access = all;
  QDialog::accept();
}

}  // namespace pellanor::gui
