// Draws list lines whose parts are separated by tabs in columns that start at
// fixed tab stops, given in dialog units (a quarter of the font's average
// character width), so the parts of every line line up.
#pragma once

#include <QFontMetrics>
#include <QList>
#include <QStyledItemDelegate>
#include <optional>

namespace pellanor::gui {

class TabColumnsDelegate : public QStyledItemDelegate {
 public:
  TabColumnsDelegate(QList<int> stops_in_dialog_units, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  // The x offsets of the columns, in pixels, for a font.
  QList<int> StopsInPixels(const QFontMetrics& metrics) const;

 private:
  // StopsInPixels for the metrics the rows were last drawn with.
  const QList<int>& CachedStops(const QFontMetrics& metrics) const;

  QList<int> stops_;
  mutable std::optional<QFontMetrics> cached_metrics_;
  mutable QList<int> cached_stops_;
};

}  // namespace pellanor::gui
