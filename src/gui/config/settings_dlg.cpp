// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/config/settings_dlg.h"

#include "core/comm/port_map.h"
#include "core/util/status.h"
#include "core/util/string_table.h"
#include "gui/config/comm_group.h"
#include "gui/shell/window_title.h"
#include "ui_SettingsDlg.h"

namespace pellanor::gui {

SettingsDlg::SettingsDlg(QWidget* owner, SerialSettings& record, SettingsFile& settings,
                         MessageService& messages)
    : QDialog(owner),
      ui_(std::make_unique<Ui::SettingsDlg>()),
      record_(record),
      settings_(settings),
      messages_(messages) {
  ui_->setupUi(this);
  setWindowTitle(QString::fromLatin1(StringTableText(TextId::kTerminalSettingsTitle).data()));
  std::vector<QString> devices;
  const int count = PortCount(settings_);
  for (int n = 1; n <= count; ++n)
    devices.push_back(QString::fromStdString(PortDevicePath(settings_, n)));
  FillCommGroup(CommGroupOf(*ui_), record_, devices);
  // The caption set here is longer than the groups are wide.
  MakeRoomForTitle(*this);
}

SettingsDlg::~SettingsDlg() = default;

void SettingsDlg::accept() {
  SerialSettings record = record_;
  ReadCommGroup(CommGroupOf(*ui_), record);
  // Settings that cannot be stored are not taken: the dialog stays open.
  const Status saved = SaveSerialSettings(settings_, settings::kTerminalSerial, record);
  if (!saved.ok()) {
    ShowStatus(messages_, saved);
    return;
  }
  record_ = record;
  QDialog::accept();
}

}  // namespace pellanor::gui
