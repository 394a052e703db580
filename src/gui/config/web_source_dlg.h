// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The web source of one retrieval: where to ask, with which key, which
// columns of the answer carry which field, how it writes a date, and what
// the provider calls the symbols it names otherwise.
#pragma once

#include <QDialog>
#include <memory>

#include "core/retrieval/web_profile.h"
#include "gui/config/access_services.h"

class QLineEdit;
class QStandardItemModel;
class QWidget;

namespace Ui {
class WebSourceDlg;
}  // namespace Ui

namespace pellanor::gui {

class WebSourceDlg : public QDialog {
  Q_OBJECT
 public:
  enum NameColumn { kSymbolColumn, kProviderColumn, kNameColumnCount };

  WebSourceDlg(QWidget* owner, AccessKind kind, AccessServices services);
  ~WebSourceDlg() override;

  // Stores the source when it can be used; otherwise says what is wrong
  // and stays open on it.
  void accept() override;

 private:
  QLineEdit* ColumnEdit(CsvField field) const;
  void Fill(const WebProfile& profile);
  WebProfile Read() const;
  // The field a refused profile should be mended in.
  QWidget* FieldToMend(const WebProfile& profile, const Status& refusal) const;
  void AddName();
  void RemoveNames();

  std::unique_ptr<Ui::WebSourceDlg> ui_;
  AccessServices services_;
  AccessKind kind_;
  QStandardItemModel* names_;
};

}  // namespace pellanor::gui
