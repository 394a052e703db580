// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The script access dialog of one retrieval: the user's own script and
// the serial settings it runs with.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "gui/config/access_services.h"

namespace Ui {
class ScriptDlg;
}  // namespace Ui

namespace pellanor::gui {

class ScriptDlg : public QDialog {
  Q_OBJECT
 public:
  ScriptDlg(QWidget* owner, AccessKind kind, AccessServices services);
  ~ScriptDlg() override;

  void accept() override;

 private:
  std::unique_ptr<Ui::ScriptDlg> ui_;
  AccessServices services_;
  AccessKind kind_;
  std::string chosen_;  // the file last chosen with Browse
};

}  // namespace pellanor::gui
