// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Keeps a picture of a scroll bar's groove. The style paints the groove of
// a long bar as a gradient and outlines spread over several threads, on
// every paint, though the groove changes only with the bar's size, palette,
// style and state; a list of a million records repaints its scroll bar with
// every record it moves to. The slider and the arrows are painted over the
// picture as the style always paints them.
//
// The picture is taken when the bar is painted a second time in the same
// state (its value aside), and used only where it is what the style paints:
// a groove that covers the whole bar (the picture is taken on two
// backgrounds and must come out the same on both), a bar the mouse is not
// over and not pressed (the style lights parts of it then), a style that
// does not animate it. Otherwise the bar paints itself as a plain scroll bar
// does.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QSize>

class QScrollBar;
class QStyle;
class QStyleOptionSlider;

namespace pellanor::gui {

class ScrollBarGroove : public QObject {
 public:
  // Paints `bar`'s groove from a picture from now on; the bar owns this.
  static ScrollBarGroove* Install(QScrollBar* bar);

  // Whether the bar's last paint drew the groove from the picture.
  bool drawn_from_picture() const { return drawn_from_picture_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Everything the groove's painting depends on.
  struct State {
    QSize size;
    qreal ratio = 0;
    const QStyle* style = nullptr;
    qint64 palette = 0;
    int state = 0;
    int orientation = 0;
    int direction = 0;
    bool operator==(const State& other) const = default;
  };

  explicit ScrollBarGroove(QScrollBar* bar);
  bool Paint();
  // Paints the groove of `option` into `picture_`; false when the groove
  // does not cover the whole bar.
  bool Take(const QStyleOptionSlider& option);

  QScrollBar* bar_;
  State seen_;  // the state of the last paint without a picture
  State taken_;
  QPixmap picture_;
  bool usable_ = false;
  bool drawn_from_picture_ = false;
};

}  // namespace pellanor::gui
