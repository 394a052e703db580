// The Communication Settings dialog: the communication group over the
// terminal serial settings; OK stores the record and writes
// "Communications" "Standard".
#pragma once

#include <QDialog>
#include <memory>

#include "core/config/serial_settings.h"
#include "core/config/settings_file.h"

namespace Ui {
class SettingsDlg;
}

namespace pellanor::gui {

class SettingsDlg : public QDialog {
  Q_OBJECT
 public:
  // `record` is the program's terminal serial settings; it changes only on OK.
  SettingsDlg(QWidget* owner, SerialSettings& record, SettingsFile& settings);
  ~SettingsDlg() override;

  void accept() override;

 private:
  std::unique_ptr<Ui::SettingsDlg> ui_;
  SerialSettings& record_;
  SettingsFile& settings_;
};

}  // namespace pellanor::gui
