// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/config/service_access_dlg.h"

#include "core/retrieval/script_generator.h"
#include "core/util/file_system.h"
#include "gui/config/comm_group.h"
#include "gui/config/comm_group_widget.h"
#include "gui/shell/message_box.h"
#include "gui/shell/std_text.h"
#include "gui/shell/window_title.h"
#include "ui_ServiceAccessDlg.h"

namespace pellanor::gui {
ServiceAccessDlg::ServiceAccessDlg(QWidget* owner, AccessKind kind, AccessServices services)
    : QDialog(owner),
      ui_(std::make_unique<Ui::ServiceAccessDlg>()),
      services_(services),
      kind_(kind) {
  ui_->setupUi(this);
  setWindowTitle(AccessDialogTitle("CompuServe", kind_));
  const AccessSettings& access = services_.access.Of(kind_);
  FillCommGroup(ui_->commGroups->controls(), access.serial, PortDevices(services_.settings));
  ui_->phoneEdit->setText(FromStd(access.phone));
  ui_->userIdEdit->setText(FromStd(access.user_id));
  ui_->passwordEdit->setText(FromStd(access.password));
  ui_->captureEdit->setText(FromStd(access.capture));
  ui_->confirmBox->setChecked(access.confirm);
  ui_->keepFilesBox->setChecked(access.keep_files);
  MakeRoomForTitle(*this);
}

ServiceAccessDlg::~ServiceAccessDlg() = default;

bool ServiceAccessDlg::CheckCaptureFile(const std::string& path) {
  if (path.empty()) {
    ShowTitled(services_.messages,
               {kWarningBox, "You must specify a valid capture file.", kCaptureErrorTitle});
    return false;
  }
  // Refused before the file is made: a path its settings line cannot hold
  // would never be stored.
  if (const Status fits = CheckCapturePathFits(path); !fits.ok()) {
    services_.messages.Show(kWarningBox, fits.ToString("\n\n"), kMessageTitle);
    return false;
  }
  // An existing capture keeps what it holds; a new one is made for its
  // owner only, since the session it records holds the log-in.
  Result<std::unique_ptr<File>> file = FileSystem::Current().Open(
      path, {.access = FileAccess::kAppend, .create = true, .create_mode = 0600});
  Status status = file.status();
  if (status.ok()) status = (*file)->Close();
  if (!status.ok()) {
    std::string text =
        "The capture file could not created.\n\nEnsure that the drive and/or path "
        "currently exists!";
    // The system's reason tells a missing folder from a refused or full one.
    if (const std::string reason = status.reason(); !reason.empty()) text += "\n\n" + reason;
    ShowTitled(services_.messages, {kWarningBox, text, kCaptureErrorTitle});
    return false;
  }
  return true;
}

void ServiceAccessDlg::accept() {
  const std::string capture = ToStd(ui_->captureEdit->text());
  if (!CheckCaptureFile(capture)) {
    ui_->captureEdit->setFocus();
    return;
  }
  // The values are taken into memory only once all of them are stored; when
  // the settings file cannot be written the dialog stays open with them.
  AllAccessSettings all = services_.access;
  AccessSettings& access = all.Of(kind_);
  const settings::AccessKeys& keys = AccessKeysOf(kind_);
  access.capture = capture;
  access.confirm = ui_->confirmBox->isChecked();
  access.keep_files = ui_->keepFilesBox->isChecked();
  ReadCommGroup(ui_->commGroups->controls(), access.serial);
  access.phone = ToStd(ui_->phoneEdit->text());
  access.user_id = ToStd(ui_->userIdEdit->text());
  access.password = ToStd(ui_->passwordEdit->text());
  // Refused, not cut: a pasted password cut short would fail the log-in.
  if (Status fits = CheckLogInFits(access, keys); !fits.ok()) {
    ShowTitled(services_.messages,
               {kWarningBox, fits.ToString("\n\n"), std::string(kMessageTitle)});
    QLineEdit* field = access.phone.size() > keys.phone.longest  ? ui_->phoneEdit
                       : access.user_id.size() > keys.id.longest ? ui_->userIdEdit
                                                                 : ui_->passwordEdit;
    field->setFocus();
    return;
  }
  // Refused here, where it can still be changed, rather than at the log-in.
  if (std::optional<std::string> problem = PasswordSendProblem(access.password)) {
    ShowTitled(services_.messages, {kWarningBox, *problem, std::string(kMessageTitle)});
    ui_->passwordEdit->setFocus();
    return;
  }
  Status saved = services_.settings.WriteSetting(keys.capture, capture);
  if (saved.ok()) saved = services_.settings.WriteSetting(keys.confirm, access.confirm ? "1" : "0");
  if (saved.ok()) {
    saved = services_.settings.WriteSetting(keys.keep_files, access.keep_files ? "1" : "0");
  }
  if (saved.ok()) saved = SaveSharedAccessValues(services_.settings, all);
  if (!saved.ok()) {
    ShowStatus(services_.messages, saved);
    return;
  }
  services_.access = all;
  QDialog::accept();
}

}  // namespace pellanor::gui
