// The Data Access dialog: chooses each retrieval's method (none, the quote
// service, the user's own script) and opens the detail dialog of the method
// chosen. The in-memory access settings change together with the settings
// file.
#pragma once

#include <QDialog>
#include <memory>

#include "gui/config/access_services.h"

namespace Ui {
class AccessDlg;
}  // namespace Ui

namespace pellanor::gui {

class AccessDlg : public QDialog {
  Q_OBJECT
 public:
  // Each option has a radio button and a push button under the same number;
  // the methods of a retrieval follow its first option in order.
  enum Control {
    kDailyNone = 521,
    kDailyService = 522,
    kDailyScript = 523,
    kHistoryNone = 531,
    kHistoryService = 532,
    kHistoryScript = 533,
  };

  AccessDlg(QWidget* owner, AccessServices services);
  ~AccessDlg() override;

 private:
  void Choose(AccessKind kind, int method);
  void Mark();

  std::unique_ptr<Ui::AccessDlg> ui_;
  AccessServices services_;
};

}  // namespace pellanor::gui
