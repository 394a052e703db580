#include "gui/widgets/tab_columns_delegate.h"

#include <QApplication>
#include <QPainter>

namespace pellanor::gui {

TabColumnsDelegate::TabColumnsDelegate(QList<int> stops_in_dialog_units, QObject* parent)
    : QStyledItemDelegate(parent), stops_(std::move(stops_in_dialog_units)) {}

QList<int> TabColumnsDelegate::StopsInPixels(const QFontMetrics& metrics) const {
  QList<int> pixels;
  for (int stop : stops_) pixels << stop * metrics.averageCharWidth() / 4;
  return pixels;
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
  const QList<int> stops = StopsInPixels(item.fontMetrics);
  painter->save();
  painter->setFont(item.font);
  painter->setPen(item.palette.color(
      option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
      option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  // Like a tab stop: each part starts at the next stop to the right of
  // where the previous part ended.
  int x = 0;
  int next_stop = 0;
  const QStringList parts = text.split('\t');
  for (int i = 0; i < parts.size(); ++i) {
    if (i > 0) {
      while (next_stop < stops.size() && stops[next_stop] <= x) ++next_stop;
      x = next_stop < stops.size() ? stops[next_stop] : x + item.fontMetrics.horizontalAdvance(' ');
    }
    const QRect cell(area.left() + x, area.top(), area.width() - x, area.height());
    painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[i]);
    x += item.fontMetrics.horizontalAdvance(parts[i]);
  }
  painter->restore();
}

}  // namespace pellanor::gui
