// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Text between the core (UTF-8 in std::string) and Qt (QString).
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace pellanor::gui {

inline QString FromStd(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ToStd(const QString& text) { return text.toStdString(); }

}  // namespace pellanor::gui
