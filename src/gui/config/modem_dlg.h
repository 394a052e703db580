// The Modem Settings dialog: the nine modem command and response strings of
// the "Modem" section, stored as typed (caret notation and tildes are only
// read when the terminal sends them). "HangUp" is not among them.
#pragma once

#include <QDialog>
#include <memory>

#include "core/config/settings_file.h"

namespace Ui {
class ModemDlg;
}

namespace pellanor::gui {

class ModemDlg : public QDialog {
  Q_OBJECT
 public:
  ModemDlg(QWidget* owner, SettingsFile& settings);
  ~ModemDlg() override;

  void accept() override;

 private:
  std::unique_ptr<Ui::ModemDlg> ui_;
  SettingsFile& settings_;
};

}  // namespace pellanor::gui
