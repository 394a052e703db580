// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The file-maintenance window's chart: the records as price bars (OHLC
// bars, or candles when there is room for their bodies) or, for a file of
// closes alone, a close line; the volume as bars in a band below sharing the
// date axis. The records in view are reduced to one bar per pixel column,
// so a million records draw as fast as a thousand. The wheel zooms about
// the pointer, a drag across the chart zooms to the dates it spans, a
// double-click (or Show All) shows every date again; a click selects the
// record under the pointer.
#pragma once

#include <QWidget>
#include <cstddef>
#include <optional>

#include "core/pricedata/chart_data.h"

namespace pellanor::gui {

class PriceChart : public QWidget {
  Q_OBJECT
 public:
  explicit PriceChart(QWidget* parent = nullptr);

  // New data. With `keep_view` (the same file, edited) the dates in view
  // stay as far as they still exist; otherwise every date is shown.
  void SetData(ChartData data, bool keep_view);
  const ChartData& data() const { return data_; }

  // Marks the point of record `record` (none when it has no point).
  void MarkRecord(std::optional<std::size_t> record);
  std::optional<std::size_t> marked_point() const { return marked_; }

  // The points in view, [from, to).
  std::size_t view_from() const { return from_; }
  std::size_t view_to() const { return to_; }
  void ZoomTo(std::size_t from, std::size_t to);
  void ShowAll();
  // Zooms by `factor` (below 1 zooms in) about the point at pixel `x`.
  void ZoomAbout(int x, double factor);

  // The area the bars are drawn in, and the point drawn at pixel `x` of it
  // (nullopt outside or without data).
  QRect PlotRect() const;
  std::optional<std::size_t> PointAt(int x) const;

  QSize sizeHint() const override { return {600, 240}; }
  QSize minimumSizeHint() const override { return {200, 120}; }

 signals:
  // A bar was clicked: the record it stands for.
  void RecordClicked(std::size_t record);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // The x of the middle of point `point`'s place, and a place's width.
  double XOf(std::size_t point) const;
  double SlotWidth() const;

  ChartData data_;
  std::size_t from_ = 0;
  std::size_t to_ = 0;
  std::optional<std::size_t> marked_;
  std::optional<int> drag_start_;  // where a press began
  int drag_now_ = 0;
};

}  // namespace pellanor::gui
