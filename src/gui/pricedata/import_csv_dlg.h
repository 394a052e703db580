// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The Import CSV dialog: what an import of a CSV file would do, shown before
// it does it. It names each column found and what it becomes, the rows the
// import keeps and leaves out, and their dates, and offers the data
// sequence that takes every column found. A sequence that leaves a column
// of the file out is taken only once the user has ticked that the column
// may go. It only asks; the file-maintenance window imports.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "core/pricedata/price_csv.h"

namespace Ui {
class ImportCsvDlg;
}

namespace pellanor::gui {

class ImportCsvDlg : public QDialog {
  Q_OBJECT
 public:
  // `file_name` is the CSV file's path, `preview` what it holds.
  // `sequence` comes in as the sequence to offer; when the dialog ends with
  // 1 (Import) it receives the one chosen, as the import writes it. Cancel
  // ends with 0 and leaves it alone.
  ImportCsvDlg(QWidget* owner, const QString& file_name, const CsvPreview& preview,
               std::string& sequence);
  ~ImportCsvDlg() override;

  void accept() override;  // Import

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows what an import in the sequence typed would do.
  void ShowOutcome();
  void ShowColumns();
  void ShowRows();
  void UpdateImportEnabled();
  // The import may go on: nothing stops it, and a column it leaves out has
  // been let go.
  bool CanImport() const;

  std::unique_ptr<Ui::ImportCsvDlg> ui_;
  const CsvPreview& preview_;
  std::string& result_;
  CsvOutcome outcome_;
};

}  // namespace pellanor::gui
