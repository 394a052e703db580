// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/config/access_dlg.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

#include "gui/config/script_dlg.h"
#include "gui/config/service_access_dlg.h"
#include "gui/config/web_source_dlg.h"
#include "gui/shell/message_box.h"
#include "gui/shell/run_dialog.h"
#include "gui/shell/window_title.h"
#include "ui_AccessDlg.h"

namespace pellanor::gui {

AccessDlg::AccessDlg(QWidget* owner, AccessServices services)
    : QDialog(owner), ui_(std::make_unique<Ui::AccessDlg>()), services_(services) {
  ui_->setupUi(this);
  for (AccessKind kind : {AccessKind::kDaily, AccessKind::kHistory}) {
    const std::array<Option, 4> options = Options(kind);
    for (int method = 0; method < static_cast<int>(options.size()); ++method) {
      auto choose = [this, kind, method] { Choose(kind, method); };
      const Option& option = options[static_cast<std::size_t>(method)];
      connect(option.radio, &QAbstractButton::clicked, this, choose);
      connect(option.button, &QAbstractButton::clicked, this, choose);
    }
  }
  LineUpOptions();
  Mark();
  MakeRoomForTitle(*this);
}

AccessDlg::~AccessDlg() = default;

std::array<AccessDlg::Option, 4> AccessDlg::Options(AccessKind kind) const {
  if (kind == AccessKind::kDaily) {
    return {{{ui_->dailyNoneRadio, ui_->dailyNoneButton},
             {ui_->dailyServiceRadio, ui_->dailyServiceButton},
             {ui_->dailyScriptRadio, ui_->dailyScriptButton},
             {ui_->dailyWebRadio, ui_->dailyWebButton}}};
  }
  return {{{ui_->historyNoneRadio, ui_->historyNoneButton},
           {ui_->historyServiceRadio, ui_->historyServiceButton},
           {ui_->historyScriptRadio, ui_->historyScriptButton},
           {ui_->historyWebRadio, ui_->historyWebButton}}};
}

void AccessDlg::LineUpOptions() {
  // The option buttons of both groups are one column as wide as the longest
  // label needs, so neither group's buttons start or end where the other's
  // do not.
  int widest = 0;
  for (AccessKind kind : {AccessKind::kDaily, AccessKind::kHistory}) {
    for (const Option& option : Options(kind)) {
      widest = std::max(widest, option.button->sizeHint().width());
    }
  }
  for (AccessKind kind : {AccessKind::kDaily, AccessKind::kHistory}) {
    for (const Option& option : Options(kind)) option.button->setMinimumWidth(widest);
  }
  // The radio buttons keep their width; the buttons take what is left.
  for (QGridLayout* options : {ui_->dailyLayout, ui_->historyLayout}) {
    options->setColumnStretch(1, 1);
  }
}

void AccessDlg::Mark() {
  for (AccessKind kind : {AccessKind::kDaily, AccessKind::kHistory}) {
    const int method = services_.access.Of(kind).method;
    const std::array<Option, 4> options = Options(kind);
    // A method this program does not know leaves the marks as they are.
    if (method >= 0 && method < static_cast<int>(options.size())) {
      options[static_cast<std::size_t>(method)].radio->setChecked(true);
    }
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
  } else if (method == static_cast<int>(AccessMethod::kWeb)) {
    // As the other methods do, choosing the web opens its details: a user
    // who has just chosen it has a source to describe, and one who chose it
    // again came to change it.
    RunDialog<WebSourceDlg>(this, kind, services_);
  }
}

}  // namespace pellanor::gui
