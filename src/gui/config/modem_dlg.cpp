// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/config/modem_dlg.h"

#include <QLineEdit>

#include "core/config/settings_keys.h"
#include "core/util/status.h"
#include "ui_ModemDlg.h"

namespace pellanor::gui {
namespace {

// Both the edits' length limit and the cut in accept() use this, so no string longer than 255
// characters reaches the settings file.
constexpr int kLongest = 255;

}  // namespace

ModemDlg::ModemDlg(QWidget* owner, SettingsFile& settings, MessageService& messages)
    : QDialog(owner),
      ui_(std::make_unique<Ui::ModemDlg>()),
      settings_(settings),
      messages_(messages) {
  // setupUi must run first: Fields() reads the edit pointers it creates, and they are null before
  // it.
  ui_->setupUi(this);
  for (const auto& [edit, key] : Fields()) {
    edit->setMaxLength(kLongest);
    edit->setText(QString::fromLatin1(settings_.ReadSetting(*key).c_str()));
  }
}

ModemDlg::~ModemDlg() = default;

// The constructor and accept() both walk this array, so a new string needs one more entry here and
// a matching array size in the declaration.
std::array<ModemDlg::Field, 9> ModemDlg::Fields() const {
  return {{
      {ui_->initEdit, &settings::kModemInit},
      {ui_->dialPrefixEdit, &settings::kModemDial},
      {ui_->connectEdit, &settings::kModemConnect},
      {ui_->disconnectEdit, &settings::kModemDisconnect},
      {ui_->okResponseEdit, &settings::kModemOk},
      {ui_->errorResponseEdit, &settings::kModemError},
      {ui_->noCarrierEdit, &settings::kModemNoCarrier},
      {ui_->busyEdit, &settings::kModemBusy},
      {ui_->noDialToneEdit, &settings::kModemNoDialTone},
  }};
}

// Strings are written one at a time in the order of Fields(). Those written before a failed write
// stay in the file, and the dialog stays open.
void ModemDlg::accept() {
  for (const auto& [edit, key] : Fields()) {
    const Status saved =
        settings_.WriteSetting(*key, edit->text().left(kLongest).toLatin1().toStdString());
    // The strings stay where they were typed, and the rest is not tried:
    // the file could not be written.
    if (!saved.ok()) {
      ShowStatus(messages_, saved);
      return;
    }
  }
  // Only reached when all nine strings were written.
  QDialog::accept();
}

}  // namespace pellanor::gui
