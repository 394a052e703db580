// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/widgets/tab_columns_delegate.h"

#include <QApplication>
#include <QPainter>

namespace pellanor::gui {

TabColumnsDelegate::TabColumnsDelegate(StopsRule stops, QObject* parent)
    : QStyledItemDelegate(parent), stops_(std::move(stops)) {}

TabColumnsDelegate::StopsRule TabColumnsDelegate::DialogUnitStops(
    QList<int> stops_in_dialog_units) {
  return [stops = std::move(stops_in_dialog_units)](const QFontMetrics& metrics) {
    QList<int> pixels;
    pixels.reserve(stops.size());
    const int average = metrics.averageCharWidth();
    for (int stop : stops) pixels << stop * average / 4;
    return pixels;
  };
}

QList<int> TabColumnsDelegate::StopsInPixels(const QFontMetrics& metrics) const {
  return stops_(metrics);
}

const QList<int>& TabColumnsDelegate::CachedStops(const QFontMetrics& metrics) const {
  // Stops are measured from the font's tables (its average width, the
  // advances of its digits); a list repaints its rows in the same font
  // again and again.
  if (!cached_metrics_ || !(*cached_metrics_ == metrics)) {
    cached_metrics_.emplace(metrics);
    cached_stops_ = StopsInPixels(metrics);
  }
  return cached_stops_;
}

template <class Part>
int TabColumnsDelegate::ForEachPart(const QString& text, const QFontMetrics& metrics,
                                    Part part) const {
  const QList<int>& stops = CachedStops(metrics);
  // Like a tab stop: each part starts at the next stop to the right of
  // where the previous part ended.
  int x = 0;
  int next_stop = 0;
  qsizetype from = 0;
  for (bool first = true;; first = false) {
    const qsizetype tab = text.indexOf(u'\t', from);
    const qsizetype end = tab < 0 ? text.size() : tab;
    // The part is taken straight from the row's text, not copied out of it.
    const QString piece = QString::fromRawData(text.constData() + from, end - from);
    if (!first) {
      while (next_stop < stops.size() && stops[next_stop] <= x) ++next_stop;
      x = next_stop < stops.size() ? stops[next_stop] : x + metrics.horizontalAdvance(' ');
    }
    part(x, piece);
    x += metrics.horizontalAdvance(piece);
    if (tab < 0) return x;
    from = tab + 1;
  }
}

void TabColumnsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const QString text = item.text;
  item.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

  const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
  painter->save();
  painter->setFont(item.font);
  painter->setPen(item.palette.color(
      option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
      option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  ForEachPart(text, item.fontMetrics, [&](int x, const QString& part) {
    const QRect cell(area.left() + x, area.top(), area.width() - x, area.height());
    painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
  });
  painter->restore();
}

QSize TabColumnsDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const QString text = item.text;
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // The style's width counts a tab as a run of blanks; the row is as wide as
  // the text area's offset into the row, the parts as they are drawn at the
  // stops, and a margin like the one before the text after it.
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  item.text.clear();
  item.rect = QRect(QPoint(0, 0), size);
  const int before = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).left();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &item, widget) + 1;
  size.setWidth(before + ForEachPart(text, item.fontMetrics, [](int, const QString&) {}) + margin);
  return size;
}

}  // namespace pellanor::gui
