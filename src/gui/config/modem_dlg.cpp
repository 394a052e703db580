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
    {ModemDlg::kInit, &settings::kModemInit},
    {ModemDlg::kDial, &settings::kModemDial},
    {ModemDlg::kConnect, &settings::kModemConnect},
    {ModemDlg::kDisconnect, &settings::kModemDisconnect},
    {ModemDlg::kOkResponse, &settings::kModemOk},
    {ModemDlg::kError, &settings::kModemError},
    {ModemDlg::kNoCarrier, &settings::kModemNoCarrier},
    {ModemDlg::kBusy, &settings::kModemBusy},
    {ModemDlg::kNoDialTone, &settings::kModemNoDialTone},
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
