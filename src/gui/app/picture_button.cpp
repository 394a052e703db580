// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/app/picture_button.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace pellanor::gui {

PictureButton::PictureButton(const QPixmap& strip, int face_x, QWidget* parent)
    : QAbstractButton(parent), strip_(strip), face_x_(face_x) {
  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::StrongFocus);
}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, strip_, face_x_, 1, kWidth, kHeight);
  if (isDown()) {
    painter.drawPixmap(4, 4, strip_, face_x_ + 2, 3, 84, 61);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawPolyline(QPolygon({QPoint(1, 65), QPoint(1, 1), QPoint(89, 1)}));
    painter.drawPolyline(QPolygon({QPoint(2, 65), QPoint(2, 2), QPoint(89, 2)}));
  }
  if (hasFocus()) {
    // The style's focus frame, inside the face's raised edge. It shows
    // whenever the button has the focus: the launcher has no other control
    // that could tell where Enter and Space go.
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.state |= QStyle::State_KeyboardFocusChange;
    focus.rect = FocusRect();
    focus.backgroundColor = palette().color(QPalette::Button);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
  if (!isEnabled()) {
    // A command that cannot be used yet is shown faded.
    painter.fillRect(rect(), QColor(192, 192, 192, 150));
  }
}

}  // namespace pellanor::gui
