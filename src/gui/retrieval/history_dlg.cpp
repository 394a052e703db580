// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/retrieval/history_dlg.h"

#include <QTimer>

#include "ui_HistoryDlg.h"

namespace pellanor::gui {

// Fills the buttons and fields from the saved parameters, then connects the signals; OK and
// Retrieve Quotes! both save first.
HistoryDlg::HistoryDlg(QWidget* owner, SettingsFile& settings, MessageService& messages,
                       std::function<void()> retrieve, std::function<void()> edit_symbols)
    : QDialog(owner),
      ui_(std::make_unique<Ui::HistoryDlg>()),
      settings_(settings),
      messages_(messages) {
  ui_->setupUi(this);
  const HistoryParams params = LoadHistoryParams(settings_);
  // A frequency or selection outside its group selects no button.
  const auto frequencies = FrequencyButtons();
  // Only indices 0 to 2 match one of the three frequency buttons.
  if (params.frequency >= 0 && params.frequency < static_cast<int>(frequencies.size())) {
    frequencies[static_cast<std::size_t>(params.frequency)]->setChecked(true);
  }
  // Selection 0 is a date range, 1 is a recent count; any other value checks neither, and
  // UpdateSelection then disables all three fields.
  if (params.selection == 0) {
    ui_->rangeRadio->setChecked(true);
    ui_->fromEdit->setText(QString::fromStdString(params.from));
    ui_->toEdit->setText(QString::fromStdString(params.to));
  } else if (params.selection == 1) {
    ui_->recentRadio->setChecked(true);
    ui_->countEdit->setText(QString::fromStdString(params.count));
  }
  // Called directly so the enabled fields match the loaded selection from the start.
  UpdateSelection();
  connect(ui_->rangeRadio, &QRadioButton::toggled, this, &HistoryDlg::UpdateSelection);
  connect(ui_->recentRadio, &QRadioButton::toggled, this, &HistoryDlg::UpdateSelection);
  connect(ui_->okButton, &QPushButton::clicked, this, &HistoryDlg::accept);
  // The retrieval runs only after the parameters have saved; the dialog stays open afterwards.
  connect(ui_->retrieveButton, &QPushButton::clicked, this, [this, retrieve] {
    if (Save()) retrieve();
  });
  connect(ui_->symbolListButton, &QPushButton::clicked, this, edit_symbols);
  // The symbol list opens on top as soon as the dialog is on screen.
  QTimer::singleShot(0, ui_->symbolListButton, &QPushButton::click);
}

HistoryDlg::~HistoryDlg() = default;

std::array<QRadioButton*, 3> HistoryDlg::FrequencyButtons() const {
  return {ui_->dailyRadio, ui_->weeklyRadio, ui_->monthlyRadio};
}

void HistoryDlg::UpdateSelection() {
  const bool range = ui_->rangeRadio->isChecked();
  const bool recent = ui_->recentRadio->isChecked();
  ui_->fromEdit->setEnabled(range);
  ui_->toEdit->setEnabled(range);
  ui_->countEdit->setEnabled(recent);
}

HistoryParams HistoryDlg::Params() const {
  HistoryParams params;
  // No button checked saves daily.
  params.frequency = 0;
  const auto frequencies = FrequencyButtons();
  for (std::size_t i = 0; i < frequencies.size(); ++i) {
    // With no button checked, the frequency stays 0 (daily).
    if (frequencies[i]->isChecked()) params.frequency = static_cast<int>(i);
  }
  // Anything but a checked range saves as 1, even when neither button is checked.
  params.selection = ui_->rangeRadio->isChecked() ? 0 : 1;
  // All three fields are saved whichever selection is active, so the unused values come back the
  // next time the dialog opens.
  params.from = ui_->fromEdit->text().toStdString();
  params.to = ui_->toEdit->text().toStdString();
  params.count = ui_->countEdit->text().toStdString();
  return params;
}

bool HistoryDlg::Save() {
  if (auto error = SaveHistoryParams(settings_, Params())) {
    // A failed save shows its titled message and leaves the dialog open with the values as typed.
    ShowTitled(messages_, *error);
    return false;
  }
  return true;
}

void HistoryDlg::accept() {
  // OK closes the dialog only after a successful save.
  if (Save()) QDialog::accept();
}

}  // namespace pellanor::gui
