// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The closing word of a daily update or historical retrieval: the run's last
// message at the top and below it one row per symbol telling what became of
// it. Symbols that got nothing carry the warning sign, symbols whose price
// file could not be read or written the error sign, so they stand out in a
// long list. A run that kept its messages for the end (the web run, which
// asks many symbols without a box for each) shows them below.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "core/retrieval/retrieval_summary.h"

class QAbstractItemModel;
class QStandardItemModel;

namespace Ui {
class RetrievalSummaryDlg;
}

namespace pellanor::gui {

class RetrievalSummaryDlg : public QDialog {
  Q_OBJECT
 public:
  enum Column { kSymbolColumn, kFileColumn, kOutcomeColumn, kColumnCount };

  RetrievalSummaryDlg(QWidget* owner, const RetrievalSummary& summary,
                      const std::vector<std::string>& messages = {});
  ~RetrievalSummaryDlg() override;

  // One row per summary line, in the order of the run.
  const QAbstractItemModel* outcomes() const;

 private:
  void ShowLastWord(const TitledMessage& last_word);
  void FillOutcomes(const std::vector<SummaryLine>& lines);
  void ShowMessages(const std::vector<std::string>& messages);

  std::unique_ptr<Ui::RetrievalSummaryDlg> ui_;
  QStandardItemModel* model_;
};

}  // namespace pellanor::gui
