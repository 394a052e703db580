// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/pricedata/price_chart.h"

#include <QDate>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

namespace pellanor::gui {
namespace {

// Room around the bars: the price scale on the right, the dates below.
constexpr int kLeftMargin = 6;
// The right margin holds the price labels, which are drawn kRightMargin - 6 pixels wide.
constexpr int kRightMargin = 64;
constexpr int kTopMargin = 8;
// The bottom margin holds the date ticks (3 pixels) and the date labels beneath them.
constexpr int kBottomMargin = 22;
constexpr int kBandGap = 6;
// The fewest points a zoom shows.
constexpr std::size_t kFewestInView = 5;
// A press that moves less than this is a click, not a drag.
constexpr int kDragThreshold = 4;
// A candle needs this much room for a body worth seeing.
constexpr double kCandleSlot = 5;

const QColor kUpColor(0, 128, 64);
const QColor kDownColor(192, 32, 32);
const QColor kLineColor(16, 64, 160);
const QColor kVolumeColor(120, 120, 150);
const QColor kGridColor(225, 225, 225);
// The mark and band colours carry an alpha value, so the bars stay visible beneath them.
const QColor kMarkColor(0, 120, 215, 110);
const QColor kBandColor(0, 120, 215, 45);

// A step of 1, 2 or 5 times a power of ten that splits `span` into about
// `parts` parts.
double NiceStep(double span, int parts) {
  // For example, a span of 37 in 4 parts gives raw 9.25, power 1, scaled 9.25, so the step is 10;
  // a span of 0.37 gives raw 0.0925, power 0.01 and a step of 0.1.
  const double raw = span / parts;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double scaled = raw / power;
  const double nice = scaled < 1.5 ? 1 : scaled < 3.5 ? 2 : scaled < 7.5 ? 5 : 10;
  return nice * power;
}

QString PriceLabel(double value, double step) {
  // Decimals are taken from the step: a step of 0.05 gives ceil(1.30) = 2, so a value of 12.35
  // prints as "12.35"; steps of 1 or more print whole numbers, and at most 6 decimals are used.
  const int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
  return QString::number(value, 'f', decimals);
}

// Days are counted from 1970-01-01, so day 0 is that date and day 31 is 1970-02-01.
QDate DateOfDay(std::int64_t day) { return QDate(1970, 1, 1).addDays(day); }

}  // namespace

PriceChart::PriceChart(QWidget* parent) : QWidget(parent) {
  setObjectName("priceChart");
  // paintEvent() fills the whole widget white first, so Qt does not need to clear the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
  setFocusPolicy(Qt::ClickFocus);
  setToolTip(
      tr("Wheel: zoom; drag: zoom to the dates dragged across; double-click: all dates; "
         "click: select the record"));
}

void PriceChart::SetData(ChartData data, bool keep_view) {
  const std::size_t old_from = from_;
  const std::size_t old_to = to_;
  // This test reads the old data_, before the move below. The old range is kept only for a zoomed
  // view that still fits: showing 20..40 of 100 points stays 20..40 after 120 points arrive, but a
  // full view of 0..100 grows to 0..120.
  const bool was_all = from_ == 0 && to_ == data_.size();
  data_ = std::move(data);
  if (keep_view && !was_all && old_to <= data_.size() && old_from < old_to) {
    from_ = old_from;
    to_ = old_to;
  } else {
    from_ = 0;
    to_ = data_.size();
  }
  // A mark past the end of the new data is dropped, so paintEvent() never reads a point that is
  // gone.
  if (marked_ && *marked_ >= data_.size()) marked_.reset();
  update();
}

void PriceChart::MarkRecord(std::optional<std::size_t> record) {
  std::optional<std::size_t> point;
  if (record) {
    // A result of size() or more means the record has no point on the chart, and the mark is then
    // cleared.
    const std::size_t found = data_.PointOfRecord(*record);
    if (found < data_.size()) point = found;
  }
  // An unchanged mark returns before update(), so nothing is repainted.
  if (point == marked_) return;
  marked_ = point;
  update();
}

void PriceChart::ZoomTo(std::size_t from, std::size_t to) {
  const std::size_t size = data_.size();
  to = std::min(to, size);
  from = std::min(from, to);
  // For example, with 100 points, 50..52 has middle 51 and widens to 49..54; 98..100 first gives
  // 97..100 after clamping, and then from = 100 - 5 moves it back to 95..100. With fewer than 5
  // points, every point is shown.
  if (to - from < kFewestInView) {
    // Widen about the middle to the fewest points a view shows.
    const std::size_t want = std::min(kFewestInView, size);
    const std::size_t middle = from + (to - from) / 2;
    from = middle >= want / 2 ? middle - want / 2 : 0;
    to = std::min(size, from + want);
    from = to - want;
  }
  if (from == from_ && to == to_) return;
  from_ = from;
  to_ = to;
  update();
}

void PriceChart::ShowAll() { ZoomTo(0, data_.size()); }

void PriceChart::ZoomAbout(int x, double factor) {
  if (data_.empty()) return;
  const QRect plot = PlotRect();
  // The point under x keeps its place across the zoom. Showing 100..200 with x at 25% and factor
  // 0.8 gives wanted 80, anchor 125 and from 125 - 20 = 105, so the view becomes 105..185 and
  // point 125 is still a quarter of the way in.
  const double shown = static_cast<double>(to_ - from_);
  const double wanted = std::clamp(std::round(shown * factor), static_cast<double>(kFewestInView),
                                   static_cast<double>(data_.size()));
  const double at = std::clamp(static_cast<double>(x - plot.left()) / plot.width(), 0.0, 1.0);
  const double anchor = static_cast<double>(from_) + at * shown;
  double from = std::round(anchor - at * wanted);
  from = std::clamp(from, 0.0, static_cast<double>(data_.size()) - wanted);
  ZoomTo(static_cast<std::size_t>(from), static_cast<std::size_t>(from + wanted));
}

QRect PriceChart::PlotRect() const {
  return rect().adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
}

double PriceChart::SlotWidth() const {
  // Each point gets an equal slot, which is less than a pixel when more points than pixels are
  // shown.
  const std::size_t shown = to_ - from_;
  if (shown == 0) return 0;
  return static_cast<double>(PlotRect().width()) / static_cast<double>(shown);
}

double PriceChart::XOf(std::size_t point) const {
  // This is the centre of the point's slot; `point` must not be below from_, because the
  // subtraction is unsigned.
  return PlotRect().left() + (static_cast<double>(point - from_) + 0.5) * SlotWidth();
}

std::optional<std::size_t> PriceChart::PointAt(int x) const {
  const QRect plot = PlotRect();
  if (data_.empty() || to_ <= from_ || x < plot.left() || x > plot.right()) return std::nullopt;
  // A slot width of 4 with x 13 pixels into the plot gives offset 3; the min keeps x at
  // plot.right() on the last point shown.
  const auto offset = static_cast<std::size_t>(static_cast<double>(x - plot.left()) / SlotWidth());
  return std::min(from_ + offset, to_ - 1);
}

void PriceChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const QRect plot = PlotRect();
  // The text appears only when there is no data; a plot that is too small or an empty range shows
  // a blank white widget.
  if (data_.empty() || to_ <= from_ || plot.width() < 2 || plot.height() < 10) {
    painter.setPen(Qt::darkGray);
    painter.drawText(rect(), Qt::AlignCenter,
                     data_.empty() ? tr("No records with a date and a close to chart") : QString());
    return;
  }
  // The volume band needs volume data and at least 80 pixels of plot; it then takes the lower
  // quarter, less kBandGap.
  const bool volume_band = data_.has_volume() && plot.height() >= 80;
  const int price_height = volume_band ? plot.height() * 3 / 4 : plot.height();
  const QRect price_rect(plot.left(), plot.top(), plot.width(), price_height);
  const QRect volume_rect(plot.left(), price_rect.bottom() + kBandGap, plot.width(),
                          plot.bottom() - price_rect.bottom() - kBandGap);

  const std::vector<ChartColumn> columns = ReduceToColumns(data_, from_, to_, plot.width());
  float low = columns.front().low, high = columns.front().high, most_volume = 0;
  for (const ChartColumn& column : columns) {
    low = std::min(low, column.low);
    high = std::max(high, column.high);
    most_volume = std::max(most_volume, column.volume);
  }
  // A flat range is widened by 1 on each side to keep the scale from dividing by zero; 4% padding
  // then keeps the extremes off the frame.
  double bottom_value = low, top_value = high;
  if (top_value - bottom_value < 1e-9) {
    bottom_value -= 1;
    top_value += 1;
  }
  const double pad = (top_value - bottom_value) * 0.04;
  bottom_value -= pad;
  top_value += pad;
  const double scale = price_rect.height() / (top_value - bottom_value);
  // The lambda maps bottom_value to the bottom edge of the price band, and higher values move up.
  auto y_of = [&](double value) { return price_rect.bottom() - (value - bottom_value) * scale; };

  // The price scale: grid lines and their values on the right.
  const double step = NiceStep(top_value - bottom_value, std::max(3, price_rect.height() / 40));
  painter.setFont(font());
  const QFontMetrics metrics(font());
  // The first grid line is the multiple of step at or above bottom_value: with 97.3 and a step of
  // 5 it is 100.
  for (double value = std::ceil(bottom_value / step) * step; value <= top_value; value += step) {
    const double y = y_of(value);
    painter.setPen(kGridColor);
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(Qt::black);
    painter.drawText(
        QRectF(plot.right() + 4, y - metrics.height() / 2.0, kRightMargin - 6, metrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, PriceLabel(value, step));
  }

  // The dates below: each label where a year (a long span) or a month
  // begins, at least 70 pixels apart; a short span every 110 pixels.
  const std::int64_t span_days = data_.day(to_ - 1) - data_.day(from_);
  painter.setPen(Qt::black);
  auto label = [&](double x, const QString& text) {
    painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
    painter.drawText(QRectF(x - 50, plot.bottom() + 4, 100, kBottomMargin - 4),
                     Qt::AlignHCenter | Qt::AlignTop, text);
  };
  if (span_days <= 90) {
    // Spans of 90 days or less get labels at fixed pixels, every 110 pixels starting 40 pixels in,
    // each naming the point under it.
    for (int x = plot.left() + 40; x < plot.right() - 30; x += 110) {
      if (const std::optional<std::size_t> point = PointAt(x)) {
        label(x, DateOfDay(data_.day(*point)).toString("MM-dd"));
      }
    }
  } else {
    const bool years = span_days > 3 * 365;
    double last_x = -1e9;
    int last_period = -1;
    const double slot_width = SlotWidth();
    // Over 4000 points, only every (points / 4000)th point is checked, so 20000 points check every
    // 5th, and a label can land a few points after its period begins. The first period is never
    // labelled, because it may have begun before the view.
    for (std::size_t p = from_; p < to_; p += std::max<std::size_t>(1, (to_ - from_) / 4000)) {
      const QDate date = DateOfDay(data_.day(p));
      const int period = years ? date.year() : date.year() * 12 + date.month();
      if (period == last_period) continue;
      const bool first = last_period < 0;
      last_period = period;
      const double x = plot.left() + (static_cast<double>(p - from_) + 0.5) * slot_width;
      // last_period has already moved on, so a period whose label is skipped for room is not
      // labelled at a later point.
      if (first || x - last_x < 70 || x < plot.left() + 25 || x > plot.right() - 30) continue;
      label(x, date.toString(years ? "yyyy" : "yyyy-MM"));
      last_x = x;
    }
  }

  // The bars: one per column, drawn in batches by colour.
  const double slot = SlotWidth();
  // With more points than pixels, ReduceToColumns gives one column per pixel and column c sits at
  // pixel c; otherwise each column sits at the centre of its first point's slot.
  const bool reduced = to_ - from_ > static_cast<std::size_t>(plot.width());
  auto x_of_column = [&](std::size_t c, const ChartColumn& column) {
    return reduced ? plot.left() + static_cast<double>(c) + 0.5 : XOf(column.first);
  };
  std::vector<QLineF> up_lines, down_lines, volume_lines;
  std::vector<QRectF> up_bodies, down_bodies, volume_bodies;
  std::vector<QPointF> close_line;
  // Candles need opens and at least kCandleSlot pixels per point; slots of 3 pixels or more get
  // open and close ticks instead, and narrower ones just the high-low line.
  const bool candles = data_.has_open() && slot >= kCandleSlot;
  // A bar rises when it closes above its open, or, without opens, above the
  // close before it.
  float previous_close = from_ > 0 ? data_.close(from_ - 1) : columns.front().open;
  // The body and the volume bar are 60% of the slot, and at least 1 pixel.
  const double body = std::max(1.0, slot * 0.6);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ChartColumn& column = columns[c];
    const double x = x_of_column(c, column);
    const bool rises = column.close >= (data_.has_open() ? column.open : previous_close);
    previous_close = column.close;
    if (data_.has_bars()) {
      auto& lines = rises ? up_lines : down_lines;
      lines.emplace_back(x, y_of(column.high), x, y_of(column.low));
      if (candles) {
        const double top = y_of(std::max(column.open, column.close));
        const double bottom = y_of(std::min(column.open, column.close));
        (rises ? up_bodies : down_bodies)
            .emplace_back(x - body / 2, top, body, std::max(1.0, bottom - top));
      } else if (slot >= 3) {
        const double tick = std::min(slot * 0.4, 4.0);
        lines.emplace_back(x - tick, y_of(column.open), x, y_of(column.open));
        lines.emplace_back(x, y_of(column.close), x + tick, y_of(column.close));
      }
    } else {
      close_line.emplace_back(x, y_of(column.close));
      // A reduced line chart also draws each column's high-low range, in the line colour, so a
      // pixel that holds many points still shows their spread.
      if (reduced && column.high > column.low) {
        up_lines.emplace_back(x, y_of(column.high), x, y_of(column.low));
      }
    }
    if (volume_band && most_volume > 0 && column.volume > 0) {
      // Volume is scaled to the largest volume in view, so the highest bar fills the band.
      const double top = static_cast<float>(volume_rect.bottom()) -
                         column.volume / most_volume * static_cast<float>(volume_rect.height());
      if (slot >= 3) {
        volume_bodies.emplace_back(x - body / 2, top, body, volume_rect.bottom() - top);
      } else {
        volume_lines.emplace_back(x, volume_rect.bottom(), x, top);
      }
    }
  }
  // The clip is one pixel wider and taller than the plot, so lines on its right and bottom edges
  // are kept.
  painter.setClipRect(plot.adjusted(0, 0, 1, 1));
  if (!data_.has_bars()) {
    painter.setPen(QPen(kLineColor, 1));
    painter.drawLines(up_lines.data(), static_cast<int>(up_lines.size()));
    // Antialiasing is used only when the line is not reduced; it is turned off again after the
    // polyline, so the rectangles drawn later have sharp edges.
    painter.setRenderHint(QPainter::Antialiasing, !reduced);
    painter.drawPolyline(close_line.data(), static_cast<int>(close_line.size()));
    painter.setRenderHint(QPainter::Antialiasing, false);
  } else {
    painter.setPen(QPen(kUpColor, 1));
    painter.drawLines(up_lines.data(), static_cast<int>(up_lines.size()));
    painter.setPen(QPen(kDownColor, 1));
    painter.drawLines(down_lines.data(), static_cast<int>(down_lines.size()));
    painter.setPen(QPen(kUpColor, 1));
    // Rising bodies are drawn hollow (filled white) and falling ones filled.
    painter.setBrush(Qt::white);
    painter.drawRects(up_bodies.data(), static_cast<int>(up_bodies.size()));
    painter.setPen(QPen(kDownColor, 1));
    painter.setBrush(kDownColor);
    painter.drawRects(down_bodies.data(), static_cast<int>(down_bodies.size()));
  }
  if (volume_band) {
    painter.setPen(QPen(kVolumeColor, 1));
    painter.setBrush(kVolumeColor);
    painter.drawLines(volume_lines.data(), static_cast<int>(volume_lines.size()));
    painter.drawRects(volume_bodies.data(), static_cast<int>(volume_bodies.size()));
  }

  // The selected record, and the dates being dragged across.
  if (marked_ && *marked_ >= from_ && *marked_ < to_) {
    const double x =
        reduced ? plot.left() + std::floor(static_cast<double>(*marked_ - from_) * slot) + 0.5
                : XOf(*marked_);
    painter.setPen(QPen(kMarkColor, std::max(1.0, std::min(slot, 3.0))));
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  }
  // The band appears only once the press has moved kDragThreshold pixels, the same test the
  // release uses to tell a drag from a click.
  if (drag_start_ && std::abs(drag_now_ - *drag_start_) >= kDragThreshold) {
    const int left = std::min(*drag_start_, drag_now_);
    painter.fillRect(QRect(left, plot.top(), std::abs(drag_now_ - *drag_start_), plot.height()),
                     kBandColor);
  }
  painter.setClipping(false);
  painter.setPen(Qt::gray);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(price_rect);
  if (volume_band) painter.drawRect(volume_rect);
}

void PriceChart::wheelEvent(QWheelEvent* event) {
  // A wheel notch is 120 units, so one notch up gives steps 1 and factor 0.8 (zoom in), and one
  // down gives 1.25 (zoom out). Deltas under 120 are dropped, not added up.
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0 || data_.empty()) return;
  ZoomAbout(static_cast<int>(event->position().x()), std::pow(0.8, steps));
  event->accept();
}

void PriceChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Mouse tracking is off, so move events arrive only while a button is held; they update the band
  // from this start.
  drag_start_ = static_cast<int>(event->position().x());
  drag_now_ = *drag_start_;
}

void PriceChart::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_start_) return;
  const QRect plot = PlotRect();
  // The drag end is kept inside the plot, so the band never spills into the margins.
  drag_now_ = std::clamp(static_cast<int>(event->position().x()), plot.left(), plot.right());
  update();
}

void PriceChart::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !drag_start_) return;
  const int start = *drag_start_;
  drag_start_.reset();
  const int end = static_cast<int>(event->position().x());
  if (std::abs(end - start) >= kDragThreshold) {
    const std::optional<std::size_t> first = PointAt(std::min(start, end));
    const std::optional<std::size_t> last = PointAt(std::max(start, end));
    const QRect plot = PlotRect();
    // A start left of the plot begins at from_; one right of the plot gives to_, which ZoomTo then
    // widens to the fewest points. An end past the plot keeps to_.
    const std::size_t from = first ? *first : (std::min(start, end) < plot.left() ? from_ : to_);
    const std::size_t to = last ? *last + 1 : to_;
    ZoomTo(from, to);
    // update() runs even when ZoomTo changed nothing, so the drag band is still erased.
    update();
    return;
  }
  if (const std::optional<std::size_t> point = PointAt(end))
    emit RecordClicked(data_.record(*point));
  update();
}

void PriceChart::mouseDoubleClickEvent(QMouseEvent* event) {
  // Only the left button resets the view to every point.
  if (event->button() == Qt::LeftButton) ShowAll();
}

}  // namespace pellanor::gui
