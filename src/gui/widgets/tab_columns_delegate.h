// Draws list lines whose parts are separated by tabs in columns that start at
// fixed tab stops, given in dialog units (a quarter of the font's average
// character width), so the parts of every line line up.
#pragma once

#include <QList>
#include <QStyledItemDelegate>

namespace pellanor::gui {

class TabColumnsDelegate : public QStyledItemDelegate {
 public:
  TabColumnsDelegate(QList<int> stops_in_dialog_units, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  // The x offsets of the columns, in pixels, for a font.
  QList<int> StopsInPixels(const QFontMetrics& metrics) const;

 private:
  QList<int> stops_;
};

}  // namespace pellanor::gui
