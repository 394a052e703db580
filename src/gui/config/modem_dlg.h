// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The Modem Settings dialog: the nine modem command and response strings of
// the "Modem" section, stored as typed (caret notation and tildes are only
// read when the terminal sends them). "HangUp" is not among them.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "core/config/settings_file.h"
#include "core/util/messages.h"

class QLineEdit;

namespace pellanor::settings {
struct Key;
}

namespace Ui {
class ModemDlg;
}

namespace pellanor::gui {

class ModemDlg : public QDialog {
  Q_OBJECT
 public:
  // A failure to store the strings is told through `messages`.
  ModemDlg(QWidget* owner, SettingsFile& settings, MessageService& messages);
  ~ModemDlg() override;

  void accept() override;

 private:
  // Each string's field and its key, in the order of the dialog.
  struct Field {
    QLineEdit* edit;
    const settings::Key* key;
  };
  std::array<Field, 9> Fields() const;

  std::unique_ptr<Ui::ModemDlg> ui_;
  SettingsFile& settings_;
  MessageService& messages_;
};

}  // namespace pellanor::gui
