// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The terminal's text screen: 25 rows of 80 character codes that scroll up
// like a teletype. Scrolling rotates the order of the rows instead of moving
// text, and the screen remembers which cells changed so the display repaints
// only those.
#pragma once

#include <array>
#include <string_view>

namespace pellanor {

class TerminalScreen {
 public:
  static constexpr int kLines = 25;
  static constexpr int kColumns = 80;

  struct Options {
    bool autowrap = true;
    bool new_line = false;
  };

  // The cells changed since the last TakeChanges, per screen line as a
  // column range [first, end); `all` when a scroll moved every line.
  struct Changes {
    bool all = false;
    std::array<int, kLines> first{};
    std::array<int, kLines> end{};
    bool any() const {
      if (all) return true;
      for (std::size_t i = 0; i < end.size(); ++i) {
        if (end[i] > first[i]) return true;
      }
      return false;
    }
  };

  TerminalScreen() { Reset(); }

  // Blank screen, rows in order, cursor at the start of the bottom line.
  void Reset();

  // Writes received bytes: BEL counts a beep, BS moves left (never past
  // column 0), LF feeds a line, CR returns (and feeds with new line on),
  // every other byte is stored at the cursor and the cursor advances, wrapping
  // at column 79 when autowrap is on.
  void Write(std::string_view bytes, Options options);

  // The 80 character codes shown on screen line `line` (0 = top).
  std::string_view Line(int line) const {
    const auto& row = rows_[static_cast<std::size_t>(order_[static_cast<std::size_t>(line)])];
    return std::string_view(row.data(), row.size());
  }
  int cursor_line() const { return cursor_line_; }
  int cursor_column() const { return cursor_column_; }

  Changes TakeChanges();
  // The beeps asked for since the last call.
  int TakeBells() {
    const int bells = bells_;
    bells_ = 0;
    return bells;
  }

 private:
  void LineFeed();
  void CarriageReturn(Options options);
  void MarkCell(int line, int column);

  std::array<std::array<char, kColumns>, kLines> rows_{};
  std::array<int, kLines> order_{};
  int cursor_line_ = kLines - 1;
  int cursor_column_ = 0;
  int bells_ = 0;
  Changes changes_;
};

}  // namespace pellanor
