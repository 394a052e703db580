// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/pricedata/split_div_dlg.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui_SplitDivDlg.h"

namespace pellanor::gui {

SplitDivDlg::SplitDivDlg(QWidget* owner, MessageService& messages, std::function<void()> show_help,
                         Adjustment& result, AdjustmentKind* kind)
    : QDialog(owner),
      ui_(std::make_unique<Ui::SplitDivDlg>()),
      messages_(messages),
      show_help_(std::move(show_help)),
      result_(result),
      kind_(kind) {
  ui_->setupUi(this);
  // Each type button goes through SelectType, so switching type also empties the three number
  // fields.
  connect(ui_->splitType, &QRadioButton::clicked, this,
          [this] { SelectType(AdjustmentType::kSplit); });
  connect(ui_->distributionType, &QRadioButton::clicked, this,
          [this] { SelectType(AdjustmentType::kDistribution); });
  connect(ui_->factorType, &QRadioButton::clicked, this,
          [this] { SelectType(AdjustmentType::kFactorEntry); });
  connect(ui_->adjustButton, &QPushButton::clicked, this, &SplitDivDlg::accept);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &SplitDivDlg::reject);
  // With no help callback given, the Help button does nothing.
  connect(ui_->helpButton, &QPushButton::clicked, this, [this] {
    if (show_help_) show_help_();
  });
  // The factor is worked out whenever the user leaves a number field.
  ui_->firstNumber->installEventFilter(this);
  // Both fields send their events to eventFilter, where losing focus updates the factor.
  ui_->secondNumber->installEventFilter(this);

  // setChecked does not emit clicked, so SelectType is called directly to bring `type_`, the
  // labels and the enabled fields in line with the checked button.
  ui_->splitType->setChecked(true);
  SelectType(AdjustmentType::kSplit);
  ui_->startDate->setFocus();
}

SplitDivDlg::~SplitDivDlg() = default;

bool SplitDivDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut &&
      (watched == ui_->firstNumber || watched == ui_->secondNumber)) {
    UpdateFactor();
  }
  // The filter only watches: every event still goes on to the base class and then to the field.
  return QDialog::eventFilter(watched, event);
}

void SplitDivDlg::SelectType(AdjustmentType type) {
  type_ = type;
  // Split and distribution enable the two number fields and disable the factor, which UpdateFactor
  // fills; factor entry does the reverse.
  const bool numbers = type != AdjustmentType::kFactorEntry;
  ui_->firstLabel->setEnabled(numbers);
  ui_->secondLabel->setEnabled(numbers);
  ui_->firstNumber->setEnabled(numbers);
  ui_->secondNumber->setEnabled(numbers);
  ui_->factor->setEnabled(!numbers);
  // Factor entry leaves the labels' old text, shown disabled.
  if (type == AdjustmentType::kSplit) {
    ui_->firstLabel->setText(tr("Shares before distribution:"));
    ui_->secondLabel->setText(tr("Shares after distribution:"));
  } else if (type == AdjustmentType::kDistribution) {
    ui_->firstLabel->setText(tr("Previous day's close:"));
    ui_->secondLabel->setText(tr("Amount of distribution:"));
  }
  // Clearing all three keeps a factor worked out under one type from being submitted under
  // another.
  ui_->firstNumber->clear();
  ui_->secondNumber->clear();
  ui_->factor->clear();
}

void SplitDivDlg::UpdateFactor() {
  // A typed factor is never overwritten.
  if (type_ == AdjustmentType::kFactorEntry) return;
  const FactorUpdate update = ComputeFactor(type_, ui_->firstNumber->text().toStdString(),
                                            ui_->secondNumber->text().toStdString());
  // Besides set and clear, ComputeFactor can ask for neither, which leaves the factor field as it
  // was.
  if (update.kind == FactorUpdate::kSet) ui_->factor->setText(QString::fromStdString(update.text));
  if (update.kind == FactorUpdate::kClear) ui_->factor->clear();
}

void SplitDivDlg::accept() {
  // A number field left by pressing Enter has not lost its focus yet.
  UpdateFactor();
  auto checked =
      CheckAdjustment(ui_->startDate->text().toStdString(), ui_->endDate->text().toStdString(),
                      ui_->factor->text().toStdString());
  // On a failed check the message is shown and the dialog stays open, with `result_` and `kind_`
  // untouched.
  if (auto* error = std::get_if<AdjustmentError>(&checked)) {
    messages_.Show(kErrorBox, error->text, error->title);
    return;
  }
  result_ = std::get<Adjustment>(std::move(checked));
  if (kind_ != nullptr) {
    // For a typed factor both numbers are stored as empty strings.
    const bool numbers = type_ != AdjustmentType::kFactorEntry;
    *kind_ = {type_, numbers ? ui_->firstNumber->text().toStdString() : std::string(),
              numbers ? ui_->secondNumber->text().toStdString() : std::string()};
  }
  // Ends with result code 1, the value the header promises for Adjust Data!.
  done(1);
}

}  // namespace pellanor::gui
