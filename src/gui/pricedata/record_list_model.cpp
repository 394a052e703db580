// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/pricedata/record_list_model.h"

#include <utility>

namespace pellanor::gui {

// Registers the model as the editor's watcher, so every change the editor makes to its records
// reaches the model as a pair of "about to" and "done" calls that the model turns into Qt's begin
// and end notifications.
RecordListModel::RecordListModel(PriceFileEditor& editor, QObject* parent)
    : QAbstractListModel(parent), editor_(editor) {
  editor_.set_watcher(this);
}

// Unregistering keeps the editor, which outlives the model, from calling into a destroyed watcher.
RecordListModel::~RecordListModel() { editor_.set_watcher(nullptr); }

int RecordListModel::rowCount(const QModelIndex& parent) const {
  // One row more than there are records, for the placeholder: 3 records give rows 0 to 2 plus
  // placeholder row 3. A valid parent gets no rows, keeping the list flat.
  return parent.isValid() ? 0 : record_count() + 1;
}

QString RecordListModel::RowText(int row) const {
  // A negative row, or one past the placeholder, yields an empty string.
  if (row < 0 || row > record_count()) return {};
  if (IsPlaceholder(row)) return QString::fromLatin1(kPlaceholder);
  const std::string_view line = records()[static_cast<std::size_t>(row)];
  return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return RowText(index.row());
}

void RecordListModel::RecordsAboutToBeReplaced() { beginResetModel(); }

void RecordListModel::RecordsReplaced(RecordLines replaced) {
  // The reset ends first; assigning `retired_` then frees any records held from an earlier
  // replacement and keeps the just-replaced ones until LetGoOfRetired.
  endResetModel();
  // Records replaced earlier and still waiting go now.
  retired_ = std::move(replaced);
}

void RecordListModel::RecordAboutToBeInserted(std::size_t row) {
  // Qt needs the begin call before the editor changes its records and the matching end call after,
  // so the row count seen between them stays the old one.
  beginInsertRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
}

void RecordListModel::RecordInserted(std::size_t /*row*/) { endInsertRows(); }

void RecordListModel::RecordAboutToBeDeleted(std::size_t row) {
  beginRemoveRows(QModelIndex(), static_cast<int>(row), static_cast<int>(row));
}

void RecordListModel::RecordDeleted(std::size_t /*row*/) { endRemoveRows(); }

void RecordListModel::RecordChanged(std::size_t row) {
  const QModelIndex changed = index(static_cast<int>(row));
  emit dataChanged(changed, changed);
}

}  // namespace pellanor::gui
