#include "gui/pricedata/record_list_model.h"

#include <utility>

namespace pellanor::gui {

int RecordListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : record_count() + 1;
}

QString RecordListModel::RowText(int row) const {
  if (row < 0 || row > record_count()) return {};
  if (IsPlaceholder(row)) return QString::fromLatin1(kPlaceholder);
  const std::string_view line = records_[static_cast<std::size_t>(row)];
  return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  return RowText(index.row());
}

RecordLines RecordListModel::Reset(RecordLines records) {
  beginResetModel();
  std::swap(records_, records);
  endResetModel();
  return records;
}

void RecordListModel::Replace(int row, std::string_view record) {
  if (row < 0 || row >= record_count()) return;
  records_.Replace(static_cast<std::size_t>(row), record);
  emit dataChanged(index(row), index(row));
}

void RecordListModel::Insert(int row, std::string_view record) {
  if (row < 0 || row > record_count()) return;
  beginInsertRows(QModelIndex(), row, row);
  records_.Insert(static_cast<std::size_t>(row), record);
  endInsertRows();
}

void RecordListModel::Remove(int row) {
  if (row < 0 || row >= record_count()) return;
  beginRemoveRows(QModelIndex(), row, row);
  records_.Erase(static_cast<std::size_t>(row));
  endRemoveRows();
}

}  // namespace pellanor::gui
