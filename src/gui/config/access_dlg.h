// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The Data Access dialog: chooses each retrieval's method (none, the quote
// service, the user's own script, a web source) and opens the detail dialog of the method
// chosen. The in-memory access settings change together with the settings
// file.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "gui/config/access_services.h"

class QAbstractButton;
class QRadioButton;

namespace Ui {
class AccessDlg;
}  // namespace Ui

namespace pellanor::gui {

class AccessDlg : public QDialog {
  Q_OBJECT
 public:
  AccessDlg(QWidget* owner, AccessServices services);
  ~AccessDlg() override;

 private:
  // Each option has a radio button and a push button that act alike.
  struct Option {
    QRadioButton* radio;
    QAbstractButton* button;
  };
  // The options of a retrieval, in the order of its methods: none, the
  // quote service, the user's script, the web.
  std::array<Option, 4> Options(AccessKind kind) const;
  void LineUpOptions();
  void Choose(AccessKind kind, int method);
  void Mark();

  std::unique_ptr<Ui::AccessDlg> ui_;
  AccessServices services_;
};

}  // namespace pellanor::gui
