// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Draws list lines whose parts are separated by tabs in columns that start at
// tab stops worked out for the font the rows are drawn in, so the parts of
// every line line up. A row is as wide as its parts reach, so a list can be
// scrolled to the end of its longest row.
#pragma once

#include <QFontMetrics>
#include <QList>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

namespace pellanor::gui {

class TabColumnsDelegate : public QStyledItemDelegate {
 public:
  // The x offsets of the stops, in pixels, for a font.
  using StopsRule = std::function<QList<int>(const QFontMetrics&)>;

  TabColumnsDelegate(StopsRule stops, QObject* parent);

  // Stops at fixed places given in dialog units (a quarter of the font's
  // average character width), for lists of names and descriptions.
  static StopsRule DialogUnitStops(QList<int> stops_in_dialog_units);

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

  StopsRule stops_;
  mutable std::optional<QFontMetrics> cached_metrics_;
  mutable QList<int> cached_stops_;
};

}  // namespace pellanor::gui
