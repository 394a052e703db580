#include "gui/config/access_dlg.h"

#include <QAbstractButton>
#include <QRadioButton>

#include "gui/config/script_dlg.h"
#include "gui/config/service_access_dlg.h"
#include "gui/shell/controls.h"
#include "gui/shell/message_box.h"
#include "gui/shell/run_dialog.h"
#include "ui_AccessDlg.h"

namespace pellanor::gui {
namespace {

constexpr int kDailyFirstOption = AccessDlg::kDailyNone;
constexpr int kHistoryFirstOption = AccessDlg::kHistoryNone;

}  // namespace

AccessDlg::AccessDlg(QWidget* owner, AccessServices services)
    : QDialog(owner), ui_(std::make_unique<Ui::AccessDlg>()), services_(services) {
  ui_->setupUi(this);
  for (const auto& [kind, first] : {std::pair{AccessKind::kDaily, kDailyFirstOption},
                                    std::pair{AccessKind::kHistory, kHistoryFirstOption}}) {
    for (int method = 0; method < 3; ++method) {
      // The radio button and the push button of an option act alike.
      auto choose = [this, kind = kind, method] { Choose(kind, method); };
      for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (ControlId(button) == first + method)
          connect(button, &QAbstractButton::clicked, this, choose);
      }
    }
  }
  Mark();
}

AccessDlg::~AccessDlg() = default;

void AccessDlg::Mark() {
  for (const auto& [kind, first] : {std::pair{AccessKind::kDaily, kDailyFirstOption},
                                    std::pair{AccessKind::kHistory, kHistoryFirstOption}}) {
    const int method = services_.access.Of(kind).method;
    if (auto* radio = FindControl<QRadioButton>(this, first + method)) radio->setChecked(true);
  }
}

void AccessDlg::Choose(AccessKind kind, int method) {
  // The method counts from the moment it is chosen, whatever the detail
  // dialog then does. One that cannot be stored is not taken: the old one
  // stays marked, in memory as in the file, and no details are asked for.
  const Status saved =
      SaveAccessMethod(services_.settings, kind, static_cast<std::int16_t>(method));
  if (!saved.ok()) {
    ShowStatus(services_.messages, saved);
    Mark();
    return;
  }
  services_.access.Of(kind).method = static_cast<std::int16_t>(method);
  Mark();
  if (method == static_cast<int>(AccessMethod::kService)) {
    RunDialog<ServiceAccessDlg>(this, kind, services_);
  } else if (method == static_cast<int>(AccessMethod::kUserScript)) {
    RunDialog<ScriptDlg>(this, kind, services_);
  }
}

}  // namespace pellanor::gui
