// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The operative date dialog: the trading date that a daily update's quotes
// belong to, typed as YYMMDD and checked before it is taken.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

#include "core/retrieval/retrieval_prompts.h"
#include "core/util/messages.h"

namespace Ui {
class OperativeDateDlg;
}

namespace pellanor::gui {

class OperativeDateDlg : public QDialog {
  Q_OBJECT
 public:
  OperativeDateDlg(QWidget* owner, const std::string& default_date, MessageService& messages);
  ~OperativeDateDlg() override;

  void accept() override;
  const std::string& date() const { return date_; }

 private:
  std::unique_ptr<Ui::OperativeDateDlg> ui_;
  MessageService& messages_;
  std::string date_;
};

// Asks through the dialog.
class OperativeDateDialogPrompt : public OperativeDatePrompt {
 public:
  OperativeDateDialogPrompt(QWidget* owner, MessageService& messages)
      : owner_(owner), messages_(messages) {}
  std::optional<std::string> AskOperativeDate(const std::string& default_date) override;

 private:
  QWidget* owner_;
  MessageService& messages_;
};

}  // namespace pellanor::gui
