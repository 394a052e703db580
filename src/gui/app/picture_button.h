// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The main window's large picture buttons. Each face is cut from one strip of
// faces; a pressed button shows its face shifted right and down under a
// two-pixel dark shadow on its left and top edges. The button with the focus
// carries the style's focus frame.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace pellanor::gui {

class PictureButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kWidth = 89;
  static constexpr int kHeight = 66;

  // `face_x` is the face's left edge in `strip`; its top edge is at y = 1.
  PictureButton(const QPixmap& strip, int face_x, QWidget* parent);

  QSize sizeHint() const override { return {kWidth, kHeight}; }
  // Where the focus frame is drawn.
  static QRect FocusRect() { return QRect(5, 5, kWidth - 10, kHeight - 10); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap strip_;
  int face_x_;
};

}  // namespace pellanor::gui
