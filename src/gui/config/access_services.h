// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// What the data access dialogs work on: the access settings in memory and
// the settings file they are stored in, which change together, and the
// message boxes.
#pragma once

#include <QString>

#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/util/messages.h"

namespace pellanor::gui {

struct AccessServices {
  AllAccessSettings& access;
  SettingsFile& settings;
  MessageService& messages;
};

// A detail dialog's title: its method and the retrieval it is for.
inline QString AccessDialogTitle(const char* method, AccessKind kind) {
  return QString("%1 %2 Access").arg(method, kind == AccessKind::kDaily ? "Daily" : "History");
}

}  // namespace pellanor::gui
