// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/retrieval/operative_date_dlg.h"

#include "core/pricedata/dates.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/script_generator.h"
#include "core/util/text.h"
#include "gui/shell/run_dialog.h"
#include "ui_OperativeDateDlg.h"

namespace pellanor::gui {

OperativeDateDlg::OperativeDateDlg(QWidget* owner, const std::string& default_date,
                                   MessageService& messages)
    : QDialog(owner), ui_(std::make_unique<Ui::OperativeDateDlg>()), messages_(messages) {
  ui_->setupUi(this);
  // Only the first six characters of the default are put in the box, to fit the YYMMDD form; a
  // nine-character default shows just its first six.
  ui_->dateEdit->setText(QString::fromStdString(default_date).left(6));
  ui_->dateEdit->selectAll();
}

OperativeDateDlg::~OperativeDateDlg() = default;

void OperativeDateDlg::accept() {
  // At most 11 characters are read and then trimmed of blanks. date() later returns this trimmed
  // text as typed, not a reformatted date.
  const std::string text(TrimmedView(ui_->dateEdit->text().left(11).toStdString()));
  DateRecord date;
  if (!text.empty()) ParseDate(text, '3', date);
  // An empty box is refused without parsing. Returning before QDialog::accept keeps the dialog
  // open so the user can correct the date.
  if (text.empty() || !IsValidDate(date)) {
    ShowTitled(messages_, {kErrorBox, "Operative date is not a valid date!", kDailyTitle});
    return;
  }
  date_ = text;
  QDialog::accept();
}

std::optional<std::string> OperativeDateDialogPrompt::AskOperativeDate(
    const std::string& default_date) {
  OperativeDateDlg dialog(owner_, default_date, messages_);
  MakeOwnerModal(dialog);
  // Cancel or closing the dialog gives the caller no date, as nullopt.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.date();
}

}  // namespace pellanor::gui
