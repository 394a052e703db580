// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Room for a window's title. The window manager draws the title in its own
// bar beside the window's icon and buttons and cuts it short ("Terminal
// Comm… Settings") when the window is too narrow. The program cannot ask
// how wide it draws it, so it makes room for the title in a bold face of the
// window's font, centred as many window managers centre it: with the room of
// the icon and three buttons on either side of it.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

namespace pellanor::gui {

// The width at which `window` shows its whole title.
inline int TitleWidth(const QWidget& window) {
  QFont font = window.font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  // Three buttons with the gaps between them take about four and a half
  // line heights, once at each end of the bar.
  constexpr int kBesideTitle = 9;
  return metrics.horizontalAdvance(window.windowTitle()) + kBesideTitle * metrics.height();
}

// Makes `window` open at least as wide as its title needs: a window that
// would open narrower (at its size hint, or at the size it was given) is
// widened. The user may still make it narrower.
inline void MakeRoomForTitle(QWidget& window) {
  const int needed = TitleWidth(window);
  const QSize size = window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint();
  if (size.width() >= needed) return;
  const int height = window.hasHeightForWidth() ? window.heightForWidth(needed) : size.height();
  window.resize(needed, std::max(height, size.height()));
}

}  // namespace pellanor::gui
