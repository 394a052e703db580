// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The Historical Data Retrieval dialog: frequency and either a date range or
// a count of recent quotes, the historical symbol list, and Retrieve Quotes!
// which saves the parameters and runs a retrieval. It stays open across any
// number of retrievals.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

#include "core/retrieval/history_update.h"

class QRadioButton;

namespace Ui {
class HistoryDlg;
}

namespace pellanor::gui {

class HistoryDlg : public QDialog {
  Q_OBJECT
 public:
  // `retrieve` runs one retrieval; `edit_symbols` opens the historical list.
  HistoryDlg(QWidget* owner, SettingsFile& settings, MessageService& messages,
             std::function<void()> retrieve, std::function<void()> edit_symbols);
  ~HistoryDlg() override;

  void accept() override;

 private:
  HistoryParams Params() const;
  // The frequency buttons in the order of HistoryParams::frequency.
  std::array<QRadioButton*, 3> FrequencyButtons() const;
  bool Save();
  void UpdateSelection();

  std::unique_ptr<Ui::HistoryDlg> ui_;
  SettingsFile& settings_;
  MessageService& messages_;
};

}  // namespace pellanor::gui
