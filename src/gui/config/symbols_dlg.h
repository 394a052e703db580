// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The Symbols dialog: edits the daily or the historical symbol list. The
// dialog works on its own copy of the list; the settings file changes only on
// OK, and then the whole section is written anew. Beside each entry it shows
// the latest day its price file holds, and marks a file that has fallen
// behind or has no day, so that a failing update is seen where the list is
// kept.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/settings_file.h"
#include "core/config/symbol_list.h"
#include "core/retrieval/file_status.h"
#include "core/retrieval/web_profile.h"
#include "core/util/messages.h"

namespace Ui {
class SymbolsDlg;
}

namespace pellanor::gui {

class SymbolLinesModel;

class SymbolsDlg : public QDialog {
  Q_OBJECT
 public:
  // Which symbol list the dialog edits.
  enum class List { kDaily, kHistory };
  static inline const QString kNewLine = QStringLiteral("-new-");

  // `now` decides which day the files should hold by now.
  SymbolsDlg(QWidget* owner, List list, SettingsFile& settings, MessageService& messages,
             LocalMoment now = LocalMomentOf(std::time(nullptr)));
  ~SymbolsDlg() override;

  // The list's lines as stored: the parts separated by tabs, "-new-" last.
  // The list shows each with its file's latest day after a further tab.
  QStringList Lines() const;

 private:
  // Reads the files of the list not read yet, one at a time while the
  // dialog stays usable: a list of hundreds of long files takes a while.
  void ReadNewFiles();
  void ReadNextFile();
  // What the list shows beside `line`, by role (display, tool tip, colour).
  QVariant StatusOf(const QString& line, int role) const;
  // Puts the column of the days after the widest file name.
  void SetColumns();

  void LoadEntries(const std::vector<std::string>& values, QStringList& lines) const;
  void FitToLines();
  void SelectRow(int row);
  void HandleSelection();
  void EnterEditMode();
  int SelectedRow() const;
  bool NewLineSelected() const;
  std::vector<SymbolEntry> Entries() const;
  bool TakeAndCheck(std::optional<std::size_t> own_index, QString& line);

  void Insert();
  void Change();
  void Delete();
  void DeleteAll();
  void SelectAllDaily();
  void Save();

  std::unique_ptr<Ui::SymbolsDlg> ui_;
  SymbolLinesModel* model_;
  SettingsFile& settings_;
  MessageService& messages_;
  QString section_;
  bool loading_ = false;
  // The day the files should hold; nothing, and why, when the settings'
  // cut-off time does not read.
  std::optional<std::chrono::year_month_day> expected_;
  QString expected_problem_;
  // By file name: a file named by two entries is read once.
  std::map<std::string, FileStatus> statuses_;
  std::deque<std::string> to_read_;
  QTimer reader_;
  bool fitted_to_days_ = false;
};

}  // namespace pellanor::gui
