// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/print_layout.h"

namespace pellanor {

std::vector<int> LinesPerPage(int line_count, int line_height, int page_height) {
  std::vector<int> pages{0};
  int y = 0;
  for (int i = 0; i < line_count; ++i) {
    // The y > 0 test keeps a line taller than the page from leaving a page empty: with page_height
    // 10 and line_height 15, each line gets a page of its own.
    if (y > 0 && y + line_height > page_height) {
      pages.push_back(0);
      y = 0;
    }
    ++pages.back();
    y += line_height;
  }
  return pages;
}

}  // namespace pellanor
