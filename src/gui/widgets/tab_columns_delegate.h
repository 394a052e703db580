// Draws list lines whose parts are separated by tabs in columns that start at
// fixed tab stops, given in dialog units (a quarter of the font's average
// character width), so the parts of every line line up. A row is as wide as
// its parts reach, so a list can be scrolled to the end of its longest row.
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
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The x offsets of the columns, in pixels, for a font.
  QList<int> StopsInPixels(const QFontMetrics& metrics) const;

 private:
  // StopsInPixels for the metrics the rows were last drawn with.
  const QList<int>& CachedStops(const QFontMetrics& metrics) const;
  // Calls `part(x, text)` for each part of `text` with the x, from the left
  // of the text area, where it starts; gives the x where the last one ends.
  template <class Part>
  int ForEachPart(const QString& text, const QFontMetrics& metrics, Part part) const;

  QList<int> stops_;
  mutable std::optional<QFontMetrics> cached_metrics_;
  mutable QList<int> cached_stops_;
};

}  // namespace pellanor::gui
