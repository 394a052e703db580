// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Draws a window's quiet controls from pictures of themselves while nothing
// their look depends on has changed. A window repaints its controls whenever
// it is uncovered or repainted whole, and the style draws each of them anew
// every time: a group box frame is a picture file looked up and stretched
// over several threads, every caption and button text is shaped again. A
// picture is one copy of pixels. Taking one costs a little more than a
// paint, so this is for controls that seldom change (not a status line or
// a scroll bar, which change with every record shown).
//
// A control paints itself as before whenever its picture is missing or out
// of date (its text, state, size, place, palette, font or style, or those of
// a group box around it, changed), while the mouse is over it, while it is
// pressed, while a line edit has the keyboard focus, and always under a
// style that animates its controls or under a style sheet. Once it has
// painted itself twice alike, a picture of its look is taken at the event
// loop's next turn, outside any paint, on whatever lies behind the control:
// the window's background, which must be one plain colour, and what the
// group boxes around it paint there. So a picture holds the very pixels the
// control's own painting leaves.
#pragma once

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVarLengthArray>
#include <map>
#include <optional>
#include <set>

class QStyle;
class QWidget;

namespace pellanor::gui {

class ControlPictures : public QObject {
 public:
  // Pictures for controls of `window`; the window owns this.
  explicit ControlPictures(QWidget* window);

  // Draws `control` from its picture from now on: a QGroupBox that is not
  // checkable, a QRadioButton, QCheckBox or QPushButton without a menu, a
  // QLabel that shows plain text, a QLineEdit or a QMenuBar. Other controls
  // keep painting themselves.
  void Add(QWidget* control);
  // A widget between controls and the window that paints nothing itself.
  void AddQuietContainer(QWidget* container);

  // Whether `control` is drawn from its picture as things stand.
  bool DrawnFromPicture(const QWidget* control) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Everything the own painting of a control, or of a widget around one,
  // depends on.
  struct State {
    const void* type = nullptr;
    QSize size;
    QPoint at;  // of the control, in this widget
    qreal ratio = 1;
    int dpi_x = 0;
    int dpi_y = 0;
    const QStyle* style = nullptr;
    qint64 palette = 0;
    QFont font;
    int flags = 0;  // enabled, active, focus, ...
    int direction = 0;
    QString text;
    QVarLengthArray<qint64, 16> values;  // what the kind of widget adds
    bool operator==(const State& other) const = default;
  };
  // A control's state and those of the widgets around it, up to the window.
  struct Scene {
    QVarLengthArray<State, 2> states;
    unsigned background = 0;
    bool operator==(const Scene& other) const = default;
  };
  struct Picture {
    std::optional<Scene> scene;  // what it was taken in
    QPixmap pixels;
    std::optional<Scene> seen;  // what the control last painted itself in
    bool stale = false;         // to be taken at the event loop's next turn
  };

  std::optional<State> CommonState(const QWidget* widget) const;
  std::optional<State> ControlState(const QWidget* control) const;
  // Nothing when `around` may paint behind a control in ways a picture
  // cannot follow.
  std::optional<State> SurroundingState(const QWidget* around, const QWidget* control) const;
  // Whether `around` paints nothing itself.
  bool Quiet(const QWidget* around) const;
  // Whether `style` draws a control the same however long it has been in a
  // state (nothing fades in or out).
  bool StillStyle(const QStyle* style) const;
  std::optional<Scene> SceneOf(const QWidget* control) const;
  void MarkStale(const QWidget* control);
  void TakeStale();
  void Take(QWidget* control, Picture& picture, Scene scene);

  QWidget* window_;
  std::map<const QWidget*, Picture> pictures_;
  std::set<const QWidget*> quiet_;
  QTimer take_;
  bool taking_ = false;
  mutable const QStyle* style_seen_ = nullptr;
  mutable bool style_still_ = false;
};

}  // namespace pellanor::gui
