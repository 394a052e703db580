// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The window that carries the program's main commands (menu items, buttons
// and accelerators). Each part of the program installs the handlers of its
// own commands through it.
#pragma once

#include <functional>

#include "gui/shell/commands.h"

class QWidget;

namespace pellanor::gui {

class CommandHost {
 public:
  virtual ~CommandHost() = default;

  // Installs the handler of a command; its menu item and button come alive.
  virtual void SetCommandHandler(MainCommand command, std::function<void()> handler) = 0;
  // The window that owns the dialogs the commands open.
  virtual QWidget* CommandWindow() = 0;
};

}  // namespace pellanor::gui
