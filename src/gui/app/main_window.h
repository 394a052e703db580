// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The main window: a small fixed launcher with five picture buttons, the logo
// and two caption lines, and the menu. Each command is a named QAction
// ("dailyAction"), its picture button a second face of it; a command whose
// handler is not installed stays disabled.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <set>

#include "gui/shell/command_host.h"

class QAction;
class QMenu;

namespace pellanor::gui {

class PictureButton;

class MainWindow : public QMainWindow, public CommandHost {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 490;
  static constexpr int kLogoTop = 74;

  explicit MainWindow(QWidget* parent = nullptr);

  // Installs the handler of a command; its menu item and button come alive.
  void SetCommandHandler(MainCommand command, std::function<void()> handler) override;
  QWidget* CommandWindow() override { return this; }
  bool HasHandler(MainCommand command) const { return handled_.count(command) != 0; }

  // The menu item or button of a command (nullptr when it has none).
  QAction* CommandAction(MainCommand command) const;
  PictureButton* CommandButton(MainCommand command) const;

  // The origin that centres an extent on a screen, truncating toward zero; a
  // screen smaller than the window gives a negative origin, which is kept.
  static int CentredOrigin(int screen_extent, int window_extent) {
    return (screen_extent - window_extent) / 2;
  }

  // Moves the window to the centre of its screen.
  void Centre();

 signals:
  // Emitted once the window has closed, after the help has been released.
  void ShutDown();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  void BuildButtons(QWidget* client);

  std::set<MainCommand> handled_;
  std::map<MainCommand, QAction*> actions_;
  std::map<MainCommand, PictureButton*> buttons_;
  QPointer<QWidget> remembered_focus_;
};

}  // namespace pellanor::gui
