// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The Communication Settings dialog: the communication group over the
// terminal serial settings; OK stores the record and writes
// "Communications" "Standard".
#pragma once

#include <QDialog>
#include <memory>

#include "core/config/serial_settings.h"
#include "core/config/settings_file.h"
#include "core/util/messages.h"

namespace Ui {
class SettingsDlg;
}

namespace pellanor::gui {

class SettingsDlg : public QDialog {
  Q_OBJECT
 public:
  // `record` is the program's terminal serial settings; it changes only on an
  // OK that stored it. A failure to store it is told through `messages`.
  SettingsDlg(QWidget* owner, SerialSettings& record, SettingsFile& settings,
              MessageService& messages);
  ~SettingsDlg() override;

  void accept() override;

 private:
  std::unique_ptr<Ui::SettingsDlg> ui_;
  SerialSettings& record_;
  SettingsFile& settings_;
  MessageService& messages_;
};

}  // namespace pellanor::gui
