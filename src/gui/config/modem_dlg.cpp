#include "gui/config/modem_dlg.h"

#include <QLineEdit>

#include "core/config/settings_keys.h"
#include "core/util/status.h"
#include "gui/shell/controls.h"
#include "ui_ModemDlg.h"

namespace pellanor::gui {
namespace {

struct ModemField {
  int id;
  const settings::Key* key;
};
const ModemField kFields[] = {
    {851, &settings::kModemInit},       {852, &settings::kModemDial},
    {853, &settings::kModemConnect},    {854, &settings::kModemDisconnect},
    {855, &settings::kModemOk},         {856, &settings::kModemError},
    {857, &settings::kModemNoCarrier},  {858, &settings::kModemBusy},
    {859, &settings::kModemNoDialTone},
};
constexpr int kLongest = 255;

}  // namespace

ModemDlg::ModemDlg(QWidget* owner, SettingsFile& settings, MessageService& messages)
    : QDialog(owner),
      ui_(std::make_unique<Ui::ModemDlg>()),
      settings_(settings),
      messages_(messages) {
  ui_->setupUi(this);
  for (const ModemField& field : kFields) {
    auto* edit = FindControl<QLineEdit>(this, field.id);
    edit->setMaxLength(kLongest);
    edit->setText(QString::fromLatin1(settings_.ReadSetting(*field.key).c_str()));
  }
}

ModemDlg::~ModemDlg() = default;

void ModemDlg::accept() {
  for (const ModemField& field : kFields) {
    const QLineEdit* edit = FindControl<QLineEdit>(this, field.id);
    const Status saved =
        settings_.WriteSetting(*field.key, edit->text().left(kLongest).toLatin1().toStdString());
    // The strings stay where they were typed, and the rest is not tried:
    // the file could not be written.
    if (!saved.ok()) {
      ShowStatus(messages_, saved);
      return;
    }
  }
  QDialog::accept();
}

}  // namespace pellanor::gui
