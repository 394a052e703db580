// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The message service of the desktop program: each message is a real,
// modal QMessageBox over the window that is active at that moment.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/util/messages.h"

namespace pellanor::gui {

class MessageBoxService : public MessageService {
 public:
  // Boxes are owned by `owner` when no modal dialog is open.
  explicit MessageBoxService(QWidget* owner = nullptr) : owner_(owner) {}
  void set_owner(QWidget* owner) { owner_ = owner; }

  MessageAnswer Show(BoxType box, std::string_view text, std::string_view title) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace pellanor::gui
