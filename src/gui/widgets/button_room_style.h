// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The program's style: the platform's, except that a push button keeps room
// on either side of its label, however long the label. The styles make a
// button only as wide as its label plus a few pixels, so a long label such
// as "CompuServe BASICQUOTES" fills its button from edge to edge.
#pragma once

#include <QProxyStyle>

namespace pellanor::gui {

class ButtonRoomStyle : public QProxyStyle {
 public:
  // Wraps `base`, which it then owns.
  explicit ButtonRoomStyle(QStyle* base);

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                         const QWidget* widget) const override;
};

// Gives the application the style it would have had, with room beside
// button labels. Called once, before the first window is made.
void InstallButtonRoomStyle();

}  // namespace pellanor::gui
