// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/comm/tty_display.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace pellanor::gui {
namespace {

constexpr int kMargin = 4;
constexpr qint64 kRepaintMs = 16;

// The system's fixed-pitch face when it is one, or else the first face the
// system lists as fixed-pitch.
QString FixedPitchFamily() {
  const QString system = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
  if (QFontDatabase::isFixedPitch(system)) return system;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isPrivateFamily(family) && QFontDatabase::isFixedPitch(family))
      return family;
  }
  return system;
}

}  // namespace

TTYDisplay::TTYDisplay(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
  setCursor(Qt::ArrowCursor);
  setMinimumSize(100, 60);
  ApplyFont(description_, color_);
}

QFont TTYDisplay::MakeFont(const FontDescription& d) {
  QFont font(QString::fromLatin1(d.face_name.c_str()));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  // A negative height is the characters' height, a positive one the cell's;
  // either way it is a pixel size here.
  const int pixels = std::clamp(std::abs(static_cast<int>(d.height)), 6, 96);
  font.setPixelSize(d.height == 0 ? 16 : pixels);
  font.setWeight(static_cast<QFont::Weight>(
      std::clamp(static_cast<int>(d.weight == 0 ? 400 : d.weight), 100, 900)));
  font.setItalic(d.italic != 0);
  font.setUnderline(d.underline != 0);
  font.setStrikeOut(d.strike_out != 0);
  // The terminal's columns need a fixed-pitch face. The described face is
  // matched by the system; when it gives a proportional one (a face this
  // system lacks, or one chosen elsewhere) the system's fixed-pitch face is
  // used instead. Either way the font names the face actually used, so the
  // font dialog can start on it.
  const QFontInfo matched(font);
  if (matched.fixedPitch()) {
    font.setFamilies({matched.family()});
  } else {
    font.setFamilies({FixedPitchFamily()});
  }
  return font;
}

FontDescription TTYDisplay::Describe(const QFont& font, const FontDescription& previous) {
  FontDescription d = previous;
  int pixels = font.pixelSize();
  // A size in points (the font dialog's) becomes pixels at the screen's
  // resolution, the one it was shown at: OK on an unchanged dialog keeps
  // the height.
  if (pixels <= 0) pixels = QFontInfo(font).pixelSize();
  d.height = static_cast<std::int16_t>(-pixels);
  d.width = 0;
  d.weight = static_cast<std::int16_t>(font.weight());
  d.italic = font.italic() ? 1 : 0;
  d.underline = font.underline() ? 1 : 0;
  d.strike_out = font.strikeOut() ? 1 : 0;
  d.pitch_and_family = 49;
  d.face_name = font.family().toLatin1().left(static_cast<int>(kFaceNameLongest)).toStdString();
  return d;
}

void TTYDisplay::Reset(const FontDescription& font, std::uint32_t color) {
  screen_.Reset();
  ApplyFont(font, color);
}

void TTYDisplay::ApplyFont(const FontDescription& description, std::uint32_t color) {
  description_ = description;
  color_ = color;
  text_color_ = QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  font_ = MakeFont(description);
  // Cells are whole pixels: a fixed-pitch font whose advance is fractional
  // gets the rest as letter spacing, so a run of text stays on the grid.
  const qreal advance = QFontMetricsF(font_).horizontalAdvance(QLatin1Char('M'));
  cell_width_ = std::max(1, static_cast<int>(std::ceil(advance - 0.001)));
  if (cell_width_ - advance > 0.001)
    font_.setLetterSpacing(QFont::AbsoluteSpacing, cell_width_ - advance);
  const QFontMetrics metrics(font_);
  cell_height_ = std::max(1, metrics.height() + metrics.leading());
  Layout();
  update();
}

void TTYDisplay::Layout() {
  const int fit = std::clamp((height() - 2 * kMargin) / cell_height_, 0, TerminalScreen::kLines);
  first_visible_ = TerminalScreen::kLines - fit;
  UpdateCaret();
  update();
}

void TTYDisplay::resizeEvent(QResizeEvent*) { Layout(); }

QRect TTYDisplay::CellRect(int screen_line, int first_column, int end_column) const {
  return QRect(first_column * cell_width_ + kMargin,
               (screen_line - first_visible_) * cell_height_ + kMargin,
               (end_column - first_column) * cell_width_, cell_height_);
}

QRect TTYDisplay::CaretRect() const {
  return CellRect(screen_.cursor_line(), screen_.cursor_column(), screen_.cursor_column() + 1);
}

void TTYDisplay::DisplayText(std::string_view bytes) {
  screen_.Write(bytes, options_);
  for (int bells = screen_.TakeBells(); bells > 0; --bells) QApplication::beep();
  if (repaint_queued_) return;
  repaint_queued_ = true;
  // A flood of text repaints the screen at most every kRepaintMs; a single
  // echoed key still shows at once.
  const qint64 since = last_repaint_.isValid() ? last_repaint_.elapsed() : kRepaintMs;
  QTimer::singleShot(since >= kRepaintMs ? 0 : static_cast<int>(kRepaintMs - since), this,
                     &TTYDisplay::RequestRepaint);
}

void TTYDisplay::RequestRepaint() {
  repaint_queued_ = false;
  last_repaint_.start();
  const TerminalScreen::Changes changes = screen_.TakeChanges();
  if (changes.all) {
    update(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
  } else {
    for (int line = first_visible_; line < TerminalScreen::kLines; ++line) {
      const auto i = static_cast<std::size_t>(line);
      if (changes.end[i] > changes.first[i])
        update(CellRect(line, changes.first[i], changes.end[i]));
    }
  }
  UpdateCaret();
}

void TTYDisplay::SetConnected(bool connected) {
  connected_ = connected;
  UpdateCaret();
}

void TTYDisplay::UpdateCaret() {
  const bool show = connected_ && hasFocus();
  const QRect rect = show ? CaretRect() : QRect();
  if (show == caret_shown_ && rect == caret_rect_) return;
  if (caret_shown_) update(caret_rect_);
  caret_shown_ = show;
  caret_rect_ = rect;
  if (caret_shown_) update(caret_rect_);
}

void TTYDisplay::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  UpdateCaret();
}

void TTYDisplay::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  UpdateCaret();
}

bool TTYDisplay::event(QEvent* event) {
  // Tab and Backtab would move the focus; here they are characters.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(event);
}

void TTYDisplay::keyPressEvent(QKeyEvent* event) {
  QByteArray bytes;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      bytes = "\r";
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      bytes = "\t";
      break;
    case Qt::Key_Escape:
      bytes = "\x1b";
      break;
    case Qt::Key_Backspace:
      bytes = "\b";
      break;
    default:
      bytes = event->text().toLatin1();
      break;
  }
  if (bytes.isEmpty()) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  if (on_typed) {
    for (const char c : bytes) on_typed(c);
  }
}

void TTYDisplay::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QColor background = palette().color(QPalette::Base);
  const int w = width() - 1;
  const int h = height() - 1;
  const QRect text_area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
  // Everything outside whole cells is background.
  painter.fillRect(event->rect(), background);
  painter.setPen(QColor(128, 128, 128));
  painter.drawLine(0, h - 1, 0, 0);
  painter.drawLine(0, 0, w, 0);
  painter.setPen(Qt::black);
  painter.drawLine(1, h - 2, 1, 1);
  painter.drawLine(1, 1, w - 1, 1);
  painter.setPen(QColor(192, 192, 192));
  painter.drawLine(1, h - 1, w - 1, h - 1);
  painter.drawLine(w - 1, h - 1, w - 1, 1);
  painter.setPen(Qt::white);
  painter.drawLine(0, h, w, h);
  painter.drawLine(w, h, w, 0);

  QRect area = event->rect().intersected(text_area);
  if (!area.isEmpty()) {
    area.translate(-kMargin, -kMargin);
    const int first_line = area.top() / cell_height_;
    const int end_line = std::min((area.bottom() + 1) / cell_height_ + 1, TerminalScreen::kLines);
    const int first_column = area.left() / cell_width_;
    const int end_column = std::min((area.right() + 1) / cell_width_ + 1, TerminalScreen::kColumns);
    const int max_lines =
        std::min(TerminalScreen::kLines - first_visible_, (text_area.height()) / cell_height_);
    painter.setFont(font_);
    painter.setPen(text_color_);
    for (int d = first_line; d < std::min(end_line, max_lines); ++d) {
      const int line = first_visible_ + d;
      const std::string_view row =
          screen_.Line(line).substr(static_cast<std::size_t>(first_column),
                                    static_cast<std::size_t>(end_column - first_column));
      const QRect run = CellRect(line, first_column, end_column);
      // Plain printable text goes out as one run; a run with control codes
      // or 8-bit characters is drawn cell by cell, so a glyph of odd width
      // never shifts the columns after it.
      const bool plain = std::all_of(row.begin(), row.end(), [](char ch) {
        return static_cast<unsigned char>(ch) >= 32 && static_cast<unsigned char>(ch) < 127;
      });
      if (plain) {
        painter.drawText(run, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                         QString::fromLatin1(row.data(), static_cast<qsizetype>(row.size())));
        continue;
      }
      for (int c = 0; c < static_cast<int>(row.size()); ++c) {
        const unsigned char code = static_cast<unsigned char>(row[static_cast<std::size_t>(c)]);
        if (code == ' ' || code == 0) continue;
        painter.drawText(QRect(run.left() + c * cell_width_, run.top(), cell_width_, cell_height_),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                         QString(QChar(static_cast<ushort>(code))));
      }
    }
  }
  if (caret_shown_ && caret_rect_.intersects(event->rect())) {
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(caret_rect_, Qt::white);
  }
}

}  // namespace pellanor::gui
