// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The manual daily update: the user types one day's quotes for each symbol
// of the daily list, and each entry is appended to that symbol's price file.
// The price file of the symbol on show stays open (and locked) until the
// next symbol is loaded or the dialog closes.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "core/config/settings_file.h"
#include "core/config/symbol_list.h"
#include "core/pricedata/entry_row.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/year_width.h"
#include "core/util/messages.h"

class QStringListModel;

namespace Ui {
class ManualDlg;
}

namespace pellanor::gui {

class ManualDlg : public QDialog {
  Q_OBJECT
 public:
  ManualDlg(QWidget* owner, SettingsFile& settings, MessageService& messages);
  ~ManualDlg() override;

  // The record lines on show (fields separated by tabs).
  QStringList Records() const;
  int symbol_index() const { return symbol_index_; }
  bool modified() const { return modified_; }

  void reject() override;  // Exit and Escape

 private:
  void Next() { LoadSymbol(+1); }
  void Previous() { LoadSymbol(-1); }
  void LoadSymbol(int step);
  bool ReadEntry(int index, SymbolEntry& entry) const;
  void ShowNoSymbols();
  bool Collect(std::string& record);
  bool Append(const std::string& record);
  void Add();
  void ResetEntry();
  void ScrollToLast();

  std::unique_ptr<Ui::ManualDlg> ui_;
  QStringListModel* model_;
  SettingsFile& settings_;
  MessageService& messages_;

  int symbol_index_ = 0;
  SymbolEntry entry_;
  std::optional<PriceFile> file_;
  EntryRowPlan plan_;
  std::string sequence_;  // the open file's data sequence, which typed records follow
  FileYears file_years_;  // how the open file's dates write their years
  std::string remembered_date_;
  bool modified_ = false;
};

}  // namespace pellanor::gui
