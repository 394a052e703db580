// The main window: a small fixed launcher with five picture buttons, the logo
// and two caption lines, and the menu. Every command goes through one command
// table; a command whose handler is not installed stays disabled.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>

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
  void SetCommandHandler(int command, std::function<void()> handler) override;
  QWidget* CommandWindow() override { return this; }
  // Runs a command as the menu, a button or an accelerator would; a command
  // without a handler is ignored.
  void Dispatch(int command);
  bool HasHandler(int command) const { return handlers_.count(command) != 0; }

  // The menu item or button of a command (nullptr when it has none).
  QAction* CommandAction(int command) const;
  PictureButton* CommandButton(int command) const;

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
  QAction* AddCommand(QMenu* menu, const QString& text, int command);
  void UpdateCommandState(int command);

  std::map<int, std::function<void()>> handlers_;
  std::map<int, QAction*> actions_;
  std::map<int, PictureButton*> buttons_;
  QPointer<QWidget> remembered_focus_;
};

}  // namespace pellanor::gui
