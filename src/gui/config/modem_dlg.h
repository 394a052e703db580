// The Modem Settings dialog: the nine modem command and response strings of
// the "Modem" section, stored as typed (caret notation and tildes are only
// read when the terminal sends them). "HangUp" is not among them.
#pragma once

#include <QDialog>
#include <memory>

#include "core/config/settings_file.h"
#include "core/util/messages.h"

namespace Ui {
class ModemDlg;
}

namespace pellanor::gui {

class ModemDlg : public QDialog {
  Q_OBJECT
 public:
  enum Control {
    kInit = 851,
    kDial = 852,
    kConnect = 853,
    kDisconnect = 854,
    kOkResponse = 855,
    kError = 856,
    kNoCarrier = 857,
    kBusy = 858,
    kNoDialTone = 859,
  };

  // A failure to store the strings is told through `messages`.
  ModemDlg(QWidget* owner, SettingsFile& settings, MessageService& messages);
  ~ModemDlg() override;

  void accept() override;

 private:
  std::unique_ptr<Ui::ModemDlg> ui_;
  SettingsFile& settings_;
  MessageService& messages_;
};

}  // namespace pellanor::gui
