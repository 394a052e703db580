#include "gui/config/settings_dlg.h"

#include "core/util/string_table.h"
#include "gui/config/comm_group.h"
#include "gui/platform/port_map.h"
#include "ui_SettingsDlg.h"

namespace pellanor::gui {

SettingsDlg::SettingsDlg(QWidget* owner, SerialSettings& record, SettingsFile& settings)
    : QDialog(owner), ui_(std::make_unique<Ui::SettingsDlg>()), record_(record), settings_(settings) {
  ui_->setupUi(this);
  setWindowTitle(QString::fromLatin1(StringTableText(41).data()));
  std::vector<QString> devices;
  const int count = PortCount(settings_);
  for (int n = 1; n <= count; ++n) devices.push_back(QString::fromStdString(PortDevicePath(settings_, n)));
  FillCommGroup(this, record_, devices);
}

SettingsDlg::~SettingsDlg() = default;

void SettingsDlg::accept() {
  ReadCommGroup(this, record_);
  SaveSerialSettings(settings_, settings::kTerminalSerial, record_);
  QDialog::accept();
}

}  // namespace pellanor::gui
