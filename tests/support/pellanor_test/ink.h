// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Where a widget shows text, column by column, for the Qt tests that check
// where values land on screen.
#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <QtMath>
#include <utility>

namespace pellanor::test {

// The runs of pixel columns, as (first, last) in `widget`'s coordinates,
// that have a dark pixel somewhere between the top and the bottom of
// `band`, as the widget paints itself now.
inline QList<std::pair<int, int>> InkRuns(QWidget* widget, const QRect& band) {
  const QImage shown = widget->grab().toImage();
  const qreal ratio = shown.devicePixelRatio();
  const int top = qRound(band.top() * ratio);
  const int bottom = qRound(band.bottom() * ratio);
  QList<std::pair<int, int>> runs;
  bool in_ink = false;
  for (int x = 0; x < shown.width(); ++x) {
    bool ink = false;
    for (int y = qMax(0, top); y <= qMin(bottom, shown.height() - 1) && !ink; ++y) {
      ink = qGray(shown.pixel(x, y)) < 128;
    }
    const int at = qFloor(x / ratio);
    if (ink && !in_ink) runs.push_back({at, at});
    if (ink) runs.back().second = at;
    in_ink = ink;
  }
  return runs;
}

// For each run of ink in `band` of `shown` (a list's viewport, say), from
// the left, the index in `fields` of the widget whose columns it lies
// within, or -1 when it lies under none of them. The widgets need not share
// a parent, only a window.
inline QList<int> WidgetsOverInk(QWidget* shown, const QRect& band, const QList<QWidget*>& fields) {
  QList<int> over;
  for (const auto& [first, last] : InkRuns(shown, band)) {
    const int left = shown->mapTo(shown->window(), QPoint(first, 0)).x();
    const int right = shown->mapTo(shown->window(), QPoint(last, 0)).x();
    int found = -1;
    for (int k = 0; k < fields.size(); ++k) {
      const int field_left = fields[k]->mapTo(fields[k]->window(), QPoint()).x();
      if (left >= field_left && right < field_left + fields[k]->width()) found = k;
    }
    over << found;
  }
  return over;
}

}  // namespace pellanor::test
