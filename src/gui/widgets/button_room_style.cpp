// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/widgets/button_room_style.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <algorithm>

namespace pellanor::gui {
namespace {

// The room on either side of a label: a character and a half.
int Room(const QFontMetrics& metrics) { return metrics.averageCharWidth() * 3 / 2; }

}  // namespace

ButtonRoomStyle::ButtonRoomStyle(QStyle* base) : QProxyStyle(base) {}

QSize ButtonRoomStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                        const QSize& contents, const QWidget* widget) const {
  QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  if (type != CT_PushButton || button == nullptr || button->text.isEmpty()) return size;
  // `contents` is the label with its icon; the frame adds to it.
  const int frame = 2 * pixelMetric(PM_DefaultFrameWidth, option, widget);
  size.setWidth(std::max(size.width(), contents.width() + 2 * Room(option->fontMetrics) + frame));
  return size;
}

void InstallButtonRoomStyle() {
  // The style the application would use: the platform's, or the one the
  // user chose with -style or QT_STYLE_OVERRIDE.
  QStyle* base = QStyleFactory::create(QApplication::style()->name());
  if (base == nullptr) return;
  QApplication::setStyle(new ButtonRoomStyle(base));
}

}  // namespace pellanor::gui
