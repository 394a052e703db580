// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The terminal display: the 25 × 80 screen drawn in a sunken frame with the
// terminal font and colour, repainting only the cells that changed, with a
// block caret while connected. Keys typed into it go to the terminal, every
// key included (Enter, Tab, Escape and Backspace are characters here, not
// dialog keys).
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QWidget>
#include <functional>

#include "core/comm/terminal_layout.h"
#include "core/comm/terminal_screen.h"

namespace pellanor::gui {

class TTYDisplay : public QWidget {
  Q_OBJECT
 public:
  explicit TTYDisplay(QWidget* parent = nullptr);

  TerminalScreen& screen() { return screen_; }
  void set_options(TerminalScreen::Options options) { options_ = options; }

  // Writes received text and asks for the repaint of what changed.
  void DisplayText(std::string_view bytes);
  // Blank screen, cursor home, font and colour as given.
  void Reset(const FontDescription& font, std::uint32_t color);
  void ApplyFont(const FontDescription& font, std::uint32_t color);

  // The block caret exists only while the terminal is connected.
  void SetConnected(bool connected);

  const FontDescription& font_description() const { return description_; }
  std::uint32_t color() const { return color_; }
  // The font the text is drawn in.
  const QFont& text_font() const { return font_; }
  int cell_width() const { return cell_width_; }
  int cell_height() const { return cell_height_; }
  int first_visible_line() const { return first_visible_; }

  // Called with each typed byte.
  std::function<void(char)> on_typed;

  static QFont MakeFont(const FontDescription& description);
  static FontDescription Describe(const QFont& font, const FontDescription& previous);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QRect CellRect(int screen_line, int first_column, int end_column) const;
  QRect CaretRect() const;
  void UpdateCaret();
  void Layout();
  // Turns the screen's changed cells into repaint requests, once per turn of
  // the event loop however many chunks came in.
  void RequestRepaint();

  TerminalScreen screen_;
  TerminalScreen::Options options_;
  FontDescription description_;
  QFont font_;
  QColor text_color_;
  std::uint32_t color_ = 0;
  int cell_width_ = 8;
  int cell_height_ = 16;
  int first_visible_ = 0;
  bool connected_ = false;
  bool caret_shown_ = false;
  bool repaint_queued_ = false;
  QElapsedTimer last_repaint_;
  QRect caret_rect_;
};

}  // namespace pellanor::gui
