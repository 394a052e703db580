// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Builds a window's menu bar out of named commands. Each item is a QAction,
// a child of the window, whose objectName is the command's name, so code
// and tests find "connectAction" by its name; its triggered signal goes to
// the slot the window names. The main window, the terminal and the
// file-maintenance window all build their menus with it.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

namespace pellanor::gui {

class MenuBuilder {
 public:
  MenuBuilder(QObject* window, QMenuBar* bar) : window_(window), bar_(bar) {}

  // The items added next go into a new drop-down menu of the bar.
  MenuBuilder& Menu(const QString& title) {
    menu_ = bar_->addMenu(title);
    return *this;
  }
  // The items added next go on the bar itself.
  MenuBuilder& OnBar() {
    menu_ = nullptr;
    return *this;
  }
  MenuBuilder& Separator() {
    if (menu_ != nullptr) menu_->addSeparator();
    return *this;
  }

  // An item that runs `slot` of `receiver` (a member function or a functor).
  template <class Receiver, class Slot>
  QAction* Add(const char* name, const QString& text, Receiver* receiver, Slot slot) {
    QAction* action = Add(name, text);
    QObject::connect(action, &QAction::triggered, receiver, slot);
    return action;
  }
  // An item whose handler is connected later.
  QAction* Add(const char* name, const QString& text) {
    auto* action = new QAction(text, window_);
    action->setObjectName(QString::fromLatin1(name));
    if (menu_ != nullptr) {
      menu_->addAction(action);
    } else {
      bar_->addAction(action);
    }
    return action;
  }

 private:
  QObject* window_;
  QMenuBar* bar_;
  QMenu* menu_ = nullptr;
};

// The command called `name` of `window` (nullptr when it has none).
inline QAction* FindCommand(const QObject* window, const char* name) {
  return window->findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// Makes `button` a second face of `action`: a click triggers it, and the
// button is enabled whenever the action is.
inline void AttachButton(QAbstractButton* button, QAction* action) {
  QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
  QObject::connect(action, &QAction::changed, button,
                   [button, action] { button->setEnabled(action->isEnabled()); });
  button->setEnabled(action->isEnabled());
}

}  // namespace pellanor::gui
