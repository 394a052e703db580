// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/terminal_screen.h"

#include <algorithm>

namespace pellanor {

void TerminalScreen::Reset() {
  for (auto& row : rows_) row.fill(' ');
  // `order_` maps each screen line to its storage row; a reset makes the two the same.
  for (int i = 0; i < kLines; ++i) order_[static_cast<std::size_t>(i)] = i;
  cursor_line_ = kLines - 1;
  cursor_column_ = 0;
  bells_ = 0;
  changes_ = Changes{};
  // After a reset the whole screen has to repaint.
  changes_.all = true;
}

void TerminalScreen::MarkCell(int line, int column) {
  if (changes_.all) return;
  const auto i = static_cast<std::size_t>(line);
  // An empty range (end <= first) starts again at this cell; otherwise the range widens. Marking
  // column 5 and then column 2 gives [2, 6).
  if (changes_.end[i] <= changes_.first[i]) {
    changes_.first[i] = column;
    changes_.end[i] = column + 1;
  } else {
    changes_.first[i] = std::min(changes_.first[i], column);
    changes_.end[i] = std::max(changes_.end[i], column + 1);
  }
}

void TerminalScreen::LineFeed() {
  if (cursor_line_ < kLines - 1) {
    ++cursor_line_;
    return;
  }
  // On the bottom line, rotating moves the top storage row to the bottom, where it is blanked to
  // become the new line. Every line now shows a different row, so all of them repaint.
  const int top = order_[0];
  std::rotate(order_.begin(), order_.begin() + 1, order_.end());
  rows_[static_cast<std::size_t>(top)].fill(' ');
  changes_.all = true;
}

void TerminalScreen::CarriageReturn(Options options) {
  cursor_column_ = 0;
  if (options.new_line) LineFeed();
}

void TerminalScreen::Write(std::string_view bytes, Options options) {
  for (const char c : bytes) {
    switch (c) {
      case 7:
        ++bells_;
        break;
      case 8:
        if (cursor_column_ > 0) --cursor_column_;
        break;
      case 10:
        LineFeed();
        break;
      case 13:
        CarriageReturn(options);
        break;
      default: {
        const auto row = static_cast<std::size_t>(order_[static_cast<std::size_t>(cursor_line_)]);
        rows_[row][static_cast<std::size_t>(cursor_column_)] = c;
        MarkCell(cursor_line_, cursor_column_);
        if (cursor_column_ < kColumns - 1) {
          ++cursor_column_;
        } else if (options.autowrap) {
          CarriageReturn(options);
          LineFeed();
        }
        break;
      }
    }
  }
}

TerminalScreen::Changes TerminalScreen::TakeChanges() {
  // Hands the changes over and clears them, so each change is reported once.
  Changes taken = changes_;
  changes_ = Changes{};
  return taken;
}

}  // namespace pellanor
