// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The file-maintenance window's record list as a model over the editor's
// records: they live in one compact store (a million of them cost their
// bytes and a few more each), and a view asks only for the rows it shows.
// The last row is the placeholder, one blank, which stands for a new record
// and is never saved. The model follows the editor's every change.
#pragma once

#include <QAbstractListModel>
#include <string_view>

#include "core/pricedata/price_file_editor.h"
#include "core/pricedata/record_lines.h"

namespace pellanor::gui {

class RecordListModel : public QAbstractListModel, public RecordsWatcher {
  Q_OBJECT
 public:
  static constexpr char kPlaceholder[] = " ";

  // Shows `editor`'s records and watches them; `editor` outlives the model.
  explicit RecordListModel(PriceFileEditor& editor, QObject* parent = nullptr);
  ~RecordListModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const RecordLines& records() const { return editor_.records(); }
  int record_count() const { return static_cast<int>(records().size()); }
  bool IsPlaceholder(int row) const { return row == record_count(); }
  // A row's text (the placeholder's is one blank).
  QString RowText(int row) const;

  // The records that replaced ones were, kept until the window lets go of
  // them when it suits (giving a million records' memory back takes
  // milliseconds, which need not delay showing the new ones).
  bool has_retired() const { return !retired_.empty(); }
  void LetGoOfRetired() { retired_ = RecordLines(); }

  void RecordsAboutToBeReplaced() override;
  void RecordsReplaced(RecordLines replaced) override;
  void RecordAboutToBeInserted(std::size_t row) override;
  void RecordInserted(std::size_t row) override;
  void RecordAboutToBeDeleted(std::size_t row) override;
  void RecordDeleted(std::size_t row) override;
  void RecordChanged(std::size_t row) override;

 private:
  PriceFileEditor& editor_;
  RecordLines retired_;
};

}  // namespace pellanor::gui
