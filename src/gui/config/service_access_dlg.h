// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The service access dialog of one retrieval: the phone number, log-in,
// capture file, options and serial settings of the quote service.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "gui/config/access_services.h"

namespace Ui {
class ServiceAccessDlg;
}  // namespace Ui

namespace pellanor::gui {

class ServiceAccessDlg : public QDialog {
  Q_OBJECT
 public:
  inline static const char kCaptureErrorTitle[] = "Capture File Error";

  ServiceAccessDlg(QWidget* owner, AccessKind kind, AccessServices services);
  ~ServiceAccessDlg() override;

  void accept() override;

 private:
  bool CheckCaptureFile(const std::string& path);

  std::unique_ptr<Ui::ServiceAccessDlg> ui_;
  AccessServices services_;
  AccessKind kind_;
};

}  // namespace pellanor::gui
