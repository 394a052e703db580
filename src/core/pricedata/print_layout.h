// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Where printed record lines go on paper: the page breaks (a new page when
// the next line would pass the bottom of the printable area) and the
// columns of a line's tab-separated fields. Kept free of any printing
// system so the rules can be checked on their own.
#pragma once

#include <string_view>
#include <vector>

namespace pellanor {

// The longest printed line; the rest of a longer line is not printed.
inline constexpr std::size_t kLongestPrintedLine = 127;

// The number of lines on each page, for `line_count` lines of
// `line_height` on pages `page_height` high. A line goes to a new page
// when it would pass the bottom of the page it is on; a page is never left
// empty for that reason, so a line higher than the page gets a page of its
// own. No lines at all still print one empty page.
std::vector<int> LinesPerPage(int line_count, int line_height, int page_height);

// A piece of a printed line and where it starts.
struct PrintedPiece {
  std::string_view text;
  int x = 0;
};

// Lays out `line` (cut to kLongestPrintedLine) the way tab expansion does:
// each tab moves on to the next multiple of `tab_interval` to the right of
// the text printed so far. `width_of` measures a piece in the same units.
template <typename WidthOf>
std::vector<PrintedPiece> LayOutPrintedLine(std::string_view line, int tab_interval,
                                            WidthOf width_of) {
  line = line.substr(0, kLongestPrintedLine);
  std::vector<PrintedPiece> pieces;
  int x = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    const std::string_view text =
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    if (!text.empty()) pieces.push_back(PrintedPiece{text, x});
    x += width_of(text);
    if (tab == std::string_view::npos) break;
    x = tab_interval > 0 ? (x / tab_interval + 1) * tab_interval : x;
    start = tab + 1;
  }
  return pieces;
}

}  // namespace pellanor
