// The file-maintenance window's record list as a model: the records live in
// one compact store (a million of them cost their bytes and a few more
// each), and a view asks only for the rows it shows. The last row is the
// placeholder, one blank, which stands for a new record and is never saved.
#pragma once

#include <QAbstractListModel>
#include <string_view>

#include "core/pricedata/record_lines.h"

namespace pellanor::gui {

class RecordListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr char kPlaceholder[] = " ";

  explicit RecordListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const RecordLines& records() const { return records_; }
  int record_count() const { return static_cast<int>(records_.size()); }
  bool IsPlaceholder(int row) const { return row == record_count(); }
  // A row's text (the placeholder's is one blank).
  QString RowText(int row) const;

  // Replaces every record at once, which views take as one reset, and
  // gives back the records it held, for the caller to let go of when it
  // suits (giving a million records' memory back takes milliseconds).
  [[nodiscard]] RecordLines Reset(RecordLines records);
  void Replace(int row, std::string_view record);
  void Insert(int row, std::string_view record);
  void Remove(int row);

 private:
  RecordLines records_;
};

}  // namespace pellanor::gui
