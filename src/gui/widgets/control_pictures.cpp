// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/widgets/control_pictures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextDocument>
#include <cmath>
#include <vector>

namespace pellanor::gui {
namespace {

// Bits of State::flags; a change in any one of them makes two states differ, so the picture is not
// used.
enum Flag {
  kEnabled = 1 << 0,
  kActive = 1 << 1,
  kFocus = 1 << 2,
  kKeyboardFocusChange = 1 << 3,
  kUnderlineShortcuts = 1 << 4,
};

// A widget that fills or styles its own background, has a style sheet or a graphics effect paints
// in ways State does not record. Such a control gets no picture, and such a widget around one
// spoils its scene.
bool PaintsBackground(const QWidget* widget) {
  return widget->autoFillBackground() || widget->testAttribute(Qt::WA_StyledBackground) ||
         !widget->styleSheet().isEmpty() || widget->graphicsEffect() != nullptr;
}

// Compares exact types, not inheritance: a subclass of QLabel, say, fails every test here, so
// ControlState gives it nothing and it keeps painting itself.
bool Is(const QWidget* widget, const QMetaObject& type) { return widget->metaObject() == &type; }

}  // namespace

// take_ is single-shot and started with a zero interval, so any number of MarkStale calls in one
// turn of the event loop lead to one TakeStale.
ControlPictures::ControlPictures(QWidget* window) : QObject(window), window_(window) {
  take_.setSingleShot(true);
  connect(&take_, &QTimer::timeout, this, &ControlPictures::TakeStale);
}

void ControlPictures::Add(QWidget* control) {
  // A control added twice keeps its first entry and is not filtered twice. The destroyed
  // connection drops its entry, so no paint is ever matched against a widget that has gone.
  if (!pictures_.emplace(control, Picture()).second) return;
  control->installEventFilter(this);
  connect(control, &QObject::destroyed, this, [this, control] { pictures_.erase(control); });
}

void ControlPictures::AddQuietContainer(QWidget* container) { quiet_.insert(container); }

std::optional<ControlPictures::State> ControlPictures::CommonState(const QWidget* widget) const {
  if (widget->isWindow() || !widget->isVisible() || PaintsBackground(widget) ||
      !StillStyle(widget->style())) {
    return std::nullopt;
  }
  const qreal ratio = widget->devicePixelRatioF();
  // A picture at a fractional scale would not meet the screen's pixels as
  // the widget's own painting does.
  if (ratio != std::floor(ratio)) return std::nullopt;
  State state;
  state.type = widget->metaObject();
  state.size = widget->size();
  state.ratio = ratio;
  state.dpi_x = widget->logicalDpiX();
  state.dpi_y = widget->logicalDpiY();
  state.style = widget->style();
  // The palette enters as its cache key, so changing the palette makes a different state without
  // copying the palette itself.
  state.palette = widget->palette().cacheKey();
  state.font = widget->font();
  // The keyboard-focus-change attribute is read on the window because it decides there whether
  // focus frames and shortcut underlines are shown.
  state.flags = (widget->isEnabled() ? kEnabled : 0) | (widget->isActiveWindow() ? kActive : 0) |
                (widget->hasFocus() ? kFocus : 0) |
                (window_->testAttribute(Qt::WA_KeyboardFocusChange) ? kKeyboardFocusChange : 0) |
                (widget->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, widget)
                     ? kUnderlineShortcuts
                     : 0);
  state.direction = widget->layoutDirection();
  return state;
}

std::optional<ControlPictures::State> ControlPictures::ControlState(const QWidget* control) const {
  // Under the mouse a control may light up parts of itself it does not
  // tell of.
  if (control->underMouse()) return std::nullopt;
  std::optional<State> state = CommonState(control);
  if (!state) return std::nullopt;
  // values is a reference into the state: assigning a braced list to it replaces its contents, and
  // add appends to them.
  QVarLengthArray<qint64, 16>& values = state->values;
  const auto add = [&values](std::initializer_list<qint64> more) {
    for (const qint64 value : more) values.append(value);
  };

  if (Is(control, QGroupBox::staticMetaObject)) {
    const auto* box = static_cast<const QGroupBox*>(control);
    if (box->isCheckable()) return std::nullopt;
    state->text = box->title();
    values = {static_cast<qint64>(box->alignment()), box->isFlat()};
    return state;
  }
  if (Is(control, QRadioButton::staticMetaObject) || Is(control, QCheckBox::staticMetaObject) ||
      Is(control, QPushButton::staticMetaObject)) {
    const auto* button = static_cast<const QAbstractButton*>(control);
    // A pressed button is drawn sunken only for a moment, so it gets no picture.
    if (button->isDown()) return std::nullopt;
    state->text = button->text();
    values = {button->icon().cacheKey(), button->iconSize().width(), button->iconSize().height(),
              button->isCheckable(), button->isChecked()};
    if (Is(control, QCheckBox::staticMetaObject)) {
      const auto* check = static_cast<const QCheckBox*>(control);
      add({check->checkState(), check->isTristate()});
    } else if (Is(control, QPushButton::staticMetaObject)) {
      const auto* push = static_cast<const QPushButton*>(control);
      if (push->menu() != nullptr) return std::nullopt;
      add({push->isDefault(), push->autoDefault(), push->isFlat()});
    }
    return state;
  }
  if (Is(control, QLabel::staticMetaObject)) {
    const auto* label = static_cast<const QLabel*>(control);
    // A label that may draw rich text, a movie, a pixmap or a picture, or that allows more
    // interaction than clicking links, has a look the recorded values do not capture.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich || label->movie() != nullptr || !label->pixmap().isNull() ||
        !label->picture().isNull() ||
        (label->textInteractionFlags() & ~Qt::LinksAccessibleByMouse) != Qt::NoTextInteraction) {
      return std::nullopt;
    }
    state->text = label->text();
    values = {static_cast<qint64>(label->alignment()),
              label->wordWrap(),
              label->buddy() != nullptr,
              label->indent(),
              label->margin(),
              label->frameStyle(),
              label->lineWidth(),
              label->midLineWidth()};
    return state;
  }
  if (Is(control, QLineEdit::staticMetaObject)) {
    const auto* edit = static_cast<const QLineEdit*>(control);
    // With the focus its cursor blinks.
    if (edit->hasFocus() || edit->isClearButtonEnabled()) return std::nullopt;
    state->text = edit->displayText();
    const QMargins margins = edit->textMargins();
    // Cursor and selection enter because they change what the edit draws. The placeholder enters
    // as its hash, since values holds only integers.
    values = {edit->cursorPosition(),  edit->selectionStart(),
              edit->selectionLength(), edit->isReadOnly(),
              edit->echoMode(),        static_cast<qint64>(edit->alignment()),
              edit->hasFrame(),        margins.left(),
              margins.top(),           margins.right(),
              margins.bottom(),        static_cast<qint64>(qHash(edit->placeholderText()))};
    return state;
  }
  if (Is(control, QMenuBar::staticMetaObject)) {
    const auto* bar = static_cast<const QMenuBar*>(control);
    // A menu open, the keyboard in the menu bar or Alt held: an item may
    // be lit or its shortcut letter shown.
    if (bar->hasFocus() || QApplication::activePopupWidget() != nullptr ||
        (QGuiApplication::keyboardModifiers() & Qt::AltModifier)) {
      return std::nullopt;
    }
    for (const QAction* action : bar->actions()) {
      // QChar(0) ends each title, so the menus "A","BC" and "AB","C" give different texts.
      state->text += action->text() + QChar(0);
      add({action->isEnabled(), action->isVisible(), action->isSeparator(),
           action->icon().cacheKey()});
    }
    return state;
  }
  return std::nullopt;
}

bool ControlPictures::StillStyle(const QStyle* style) const {
  // The answer is cached on the style pointer, so names are looked up again only when the widget's
  // style changes.
  if (style != style_seen_) {
    // The program's own style wraps the platform's to size buttons; it
    // draws, and keeps still, as the style it wraps.
    const QStyle* drawing = style;
    // Unwraps every proxy: ButtonRoomStyle over Fusion is judged as Fusion. Only Fusion and
    // Windows count as still; under any other style CommonState gives nothing and every control
    // paints itself.
    while (const auto* proxy = qobject_cast<const QProxyStyle*>(drawing)) {
      drawing = proxy->baseStyle();
    }
    const QString name = drawing->name();
    style_seen_ = style;
    style_still_ = name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ||
                   name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
  }
  return style_still_;
}

bool ControlPictures::Quiet(const QWidget* around) const {
  // A plain QWidget of exactly that type, or a container given to AddQuietContainer, adds no state
  // to a scene; SceneOf still refuses it if it paints a background.
  return Is(around, QWidget::staticMetaObject) || quiet_.count(around) != 0;
}

std::optional<ControlPictures::State> ControlPictures::SurroundingState(
    const QWidget* around, const QWidget* control) const {
  std::optional<State> state = CommonState(around);
  if (!state) return std::nullopt;
  // The control's place inside this widget enters the state, so moving the control within a group
  // box retakes its picture.
  state->at = control->mapTo(around, QPoint());
  if (Is(around, QGroupBox::staticMetaObject)) {
    const auto* box = static_cast<const QGroupBox*>(around);
    if (box->isCheckable()) return std::nullopt;
    state->text = box->title();
    state->values = {static_cast<qint64>(box->alignment()), box->isFlat()};
    return state;
  }
  return std::nullopt;
}

std::optional<ControlPictures::Scene> ControlPictures::SceneOf(const QWidget* control) const {
  // Take fills the pixmap with the window's brush colour as the backdrop, so a scene exists only
  // when the window paints exactly that: no application style sheet and a solid, opaque brush.
  if (!qApp->styleSheet().isEmpty() || PaintsBackground(window_) ||
      window_->testAttribute(Qt::WA_NoSystemBackground) ||
      window_->testAttribute(Qt::WA_TranslucentBackground)) {
    return std::nullopt;
  }
  const QBrush background = window_->palette().brush(QPalette::Window);
  if (background.style() != Qt::SolidPattern || !background.isOpaque()) return std::nullopt;
  Scene scene;
  // The control's own state is always first in states; Take reads the pixel ratio from it.
  std::optional<State> own = ControlState(control);
  if (!own) return std::nullopt;
  own->at = control->mapTo(window_, QPoint());
  scene.states.push_back(std::move(*own));
  // Walks from the control's parent up to window_. A null parent or another window on the way
  // means the control does not lie in window_, and it gets no scene.
  for (const QWidget* around = control->parentWidget(); around != window_;
       around = around->parentWidget()) {
    if (around == nullptr || around->isWindow()) return std::nullopt;
    if (Quiet(around)) {
      if (PaintsBackground(around)) return std::nullopt;
      continue;
    }
    std::optional<State> state = SurroundingState(around, control);
    if (!state) return std::nullopt;
    scene.states.push_back(std::move(*state));
  }
  // The background colour is part of the scene, so a new window colour invalidates every picture.
  scene.background = background.color().rgba();
  return scene;
}

bool ControlPictures::DrawnFromPicture(const QWidget* control) const {
  const auto found = pictures_.find(control);
  return found != pictures_.end() && found->second.scene && SceneOf(control) == found->second.scene;
}

bool ControlPictures::eventFilter(QObject* watched, QEvent* event) {
  // While taking_ is set, Take is calling render(), which sends paint events through this filter;
  // they must reach the control so it paints itself into the pixmap, not from its old picture.
  if (taking_ || event->type() != QEvent::Paint) return false;
  auto* control = static_cast<QWidget*>(watched);
  const auto found = pictures_.find(control);
  if (found == pictures_.end()) return false;
  const std::optional<Scene> scene = SceneOf(control);
  // An unchanged scene means the stored pixels are exactly what the control would paint, so they
  // are drawn and the event is consumed.
  if (scene && scene == found->second.scene) {
    QPainter painter(control);
    painter.drawPixmap(0, 0, found->second.pixels);
    return true;
  }
  // The control paints itself. Painted a second time alike (repainted as
  // it was), a picture of how it looks now is taken at the event loop's
  // next turn; a look it has only once (while the window is resized, say)
  // gets none.
  Picture& picture = found->second;
  // The first self-paint in a scene only records it as seen; a second paint in the same scene
  // marks the control stale. During a resize the size differs on every paint, so no picture is
  // taken.
  if (scene && scene == picture.seen) {
    MarkStale(control);
  } else {
    picture.seen = scene;
  }
  return false;
}

void ControlPictures::MarkStale(const QWidget* control) {
  const auto found = pictures_.find(control);
  if (found == pictures_.end()) return;
  found->second.stale = true;
  take_.start(0);
}

void ControlPictures::TakeStale() {
  take_.stop();
  // Group boxes first: the controls in a box are taken on its picture.
  for (const bool boxes : {true, false}) {
    for (auto& [control, picture] : pictures_) {
      if (!picture.stale || Is(control, QGroupBox::staticMetaObject) != boxes) continue;
      picture.stale = false;
      std::optional<Scene> scene = SceneOf(control);
      if (!scene) {
        // Without a scene the whole picture is reset, pixels included, so the control paints
        // itself until it settles again. A scene equal to the picture's needs no new picture.
        picture = Picture();
      } else if (scene != picture.scene) {
        // The map keys are const pointers; render needs a non-const widget.
        Take(const_cast<QWidget*>(control), picture, std::move(*scene));
      }
    }
  }
}

void ControlPictures::Take(QWidget* control, Picture& picture, Scene scene) {
  const qreal ratio = scene.states.front().ratio;
  QPixmap& pixels = picture.pixels;
  // The pixmap is reallocated only when the size changes; its size is in device pixels, so a 100
  // by 30 control at ratio 2 needs 200 by 60.
  if (pixels.size() != control->size() * ratio) pixels = QPixmap(control->size() * ratio);
  pixels.setDevicePixelRatio(ratio);
  pixels.fill(QColor::fromRgba(scene.background));
  // What the widgets around it paint there, the outermost first, each
  // painting only itself.
  std::vector<QWidget*> around;
  for (QWidget* parent = control->parentWidget(); parent != window_;
       parent = parent->parentWidget()) {
    // around is filled innermost first; its front is the widget directly around the control, and
    // its reverse runs outermost first.
    if (!Quiet(parent)) around.push_back(parent);
  }
  taking_ = true;
  // The picture of the box the control stands in holds all of that already.
  const Picture* box = nullptr;
  // The innermost surrounding widget's picture is used only at ratio 1, where a rectangle in
  // widget coordinates matches its pixels one to one, and only while its scene is still the
  // current one.
  if (!around.empty() && ratio == 1) {
    const auto found = pictures_.find(around.front());
    if (found != pictures_.end() && found->second.scene &&
        found->second.scene == SceneOf(around.front())) {
      box = &found->second;
    }
  }
  if (box != nullptr) {
    QPainter painter(&pixels);
    // Copies the part of the box's picture that lies under the control, at the control's place
    // inside the box.
    painter.drawPixmap(QPoint(), box->pixels,
                       QRect(control->mapTo(around.front(), QPoint()), control->size()));
  } else {
    for (auto widget = around.rbegin(); widget != around.rend(); ++widget) {
      (*widget)->render(&pixels, QPoint(),
                        QRegion(QRect(control->mapTo(*widget, QPoint()), control->size())),
                        QWidget::RenderFlags());
    }
  }
  // The control renders last and whole, over the background built up so far.
  control->render(&pixels, QPoint(), QRegion(), QWidget::RenderFlags());
  taking_ = false;
  // The scene stored is the one computed before rendering, and later paints are compared with it.
  picture.scene = std::move(scene);
}

}  // namespace pellanor::gui
