// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/widgets/scroll_bar_groove.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <cmath>

namespace pellanor::gui {
namespace {

// Styles that paint a scroll bar the same however long it has been in a
// state (nothing fades in or out).
bool StillStyle(const QStyle* style) {
  const QString name = style->name();
  return name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
}

// The option the bar paints itself with, as the bar makes it.
struct OptionOf : QScrollBar {
  using QScrollBar::initStyleOption;
};

QStyleOptionSlider PaintOption(const QScrollBar* bar) {
  QStyleOptionSlider option;
  (bar->*(&OptionOf::initStyleOption))(&option);
  // As a bar paints itself with nothing pressed or under the mouse.
  option.subControls = QStyle::SC_All;
  option.activeSubControls = QStyle::SC_None;
  return option;
}

}  // namespace

ScrollBarGroove* ScrollBarGroove::Install(QScrollBar* bar) {
  auto* groove = new ScrollBarGroove(bar);
  bar->installEventFilter(groove);
  return groove;
}

ScrollBarGroove::ScrollBarGroove(QScrollBar* bar) : QObject(bar), bar_(bar) {}

bool ScrollBarGroove::eventFilter(QObject* watched, QEvent* event) {
  if (watched != bar_ || event->type() != QEvent::Paint) return false;
  drawn_from_picture_ = Paint();
  return drawn_from_picture_;
}

bool ScrollBarGroove::Take(const QStyleOptionSlider& option) {
  QStyleOptionSlider groove = option;
  groove.subControls = QStyle::SC_ScrollBarGroove;
  const qreal ratio = bar_->devicePixelRatioF();
  QPixmap pictures[2];
  for (int i = 0; i < 2; ++i) {
    pictures[i] = QPixmap(bar_->size() * ratio);
    pictures[i].setDevicePixelRatio(ratio);
    pictures[i].fill(i == 0 ? Qt::black : Qt::white);
    // Set up as a painter on the bar itself starts.
    QPainter painter(&pictures[i]);
    painter.setPen(bar_->palette().color(bar_->foregroundRole()));
    painter.setBrush(bar_->palette().brush(bar_->backgroundRole()));
    painter.setFont(bar_->font());
    painter.setLayoutDirection(bar_->layoutDirection());
    bar_->style()->drawComplexControl(QStyle::CC_ScrollBar, &groove, &painter, bar_);
  }
  if (pictures[0].toImage() != pictures[1].toImage()) return false;
  picture_ = pictures[0];
  return true;
}

bool ScrollBarGroove::Paint() {
  const QStyle* style = bar_->style();
  const qreal ratio = bar_->devicePixelRatioF();
  // Under the mouse or pressed the style lights the part concerned.
  if (bar_->underMouse() || bar_->isSliderDown() || QApplication::mouseButtons() != Qt::NoButton ||
      !StillStyle(style) || ratio != std::floor(ratio) || !bar_->styleSheet().isEmpty() ||
      !qApp->styleSheet().isEmpty() ||
      style->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar_)) {
    return false;
  }
  QStyleOptionSlider option = PaintOption(bar_);
  const State state{bar_->size(),
                    ratio,
                    style,
                    bar_->palette().cacheKey(),
                    static_cast<int>(option.state),
                    bar_->orientation(),
                    bar_->layoutDirection()};
  if (!(state == taken_)) {
    // A groove seen once in a state is painted as usual; seen again (the
    // bar is repainted as it was) it is taken. A bar being resized takes
    // no pictures it would use once.
    if (!(state == seen_)) {
      seen_ = state;
      return false;
    }
    taken_ = state;
    usable_ = Take(option);
  }
  if (!usable_) return false;
  QPainter painter(bar_);
  painter.drawPixmap(0, 0, picture_);
  option.subControls &= ~QStyle::SC_ScrollBarGroove;
  style->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, bar_);
  return true;
}

}  // namespace pellanor::gui
