// The Symbols dialog: edits the daily or the historical symbol list. The
// dialog works on its own copy of the list; the settings file changes only on
// OK, and then the whole section is written anew.
#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/config/settings_file.h"
#include "core/config/symbol_list.h"
#include "core/util/messages.h"

class QStringListModel;

namespace Ui {
class SymbolsDlg;
}

namespace pellanor::gui {

class SymbolsDlg : public QDialog {
  Q_OBJECT
 public:
  // Which symbol list the dialog edits.
  enum class List { kDaily, kHistory };
  static inline const QString kNewLine = QStringLiteral("-new-");

  SymbolsDlg(QWidget* owner, List list, SettingsFile& settings, MessageService& messages);
  ~SymbolsDlg() override;

  // The list's lines as shown: the parts separated by tabs, "-new-" last.
  QStringList Lines() const;

 private:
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
  QStringListModel* model_;
  SettingsFile& settings_;
  MessageService& messages_;
  QString section_;
  bool loading_ = false;
};

}  // namespace pellanor::gui
