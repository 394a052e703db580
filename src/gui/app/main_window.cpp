// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

#include "gui/app/picture_button.h"
#include "gui/shell/commands.h"
#include "gui/shell/menu_builder.h"

namespace pellanor::gui {
namespace {

const QColor kBackground(192, 192, 192);

// Where a button of the strip sits and which face of the picture it shows.
struct ButtonLayout {
  MainCommand command;
  const char* name;
  // Left edge of the button in the client area. The buttons sit 90 pixels apart and are 89 wide,
  // so neighbours leave a 1-pixel gap; the last one ends at 380 + 89 = 469, inside the 490-pixel
  // client width.
  int x;
  // Left edge of this button's face in the strip. Faces are 91 pixels apart there (1, 92, 183...),
  // unlike the 90-pixel spacing on screen.
  int face_x;
};
constexpr ButtonLayout kButtons[] = {
    {MainCommand::kFileMaintenance, "fileMaintenanceButton", 20, 1},
    {MainCommand::kTerminal, "terminalButton", 110, 92},
    {MainCommand::kDaily, "dailyButton", 200, 183},
    {MainCommand::kManual, "manualButton", 290, 274},
    {MainCommand::kHistorical, "historicalButton", 380, 365},
};

// The client area: logo and the two caption lines on light grey.
class LauncherArea : public QWidget {
 public:
  LauncherArea(const QPixmap& logo, QWidget* parent) : QWidget(parent), logo_(logo) {
    setObjectName("clientArea");
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
    // The width is fixed and the height follows the logo. The extra 131 pixels hold the button row
    // above the logo and the two caption lines below it.
    setFixedSize(MainWindow::kClientWidth, logo_.height() + 131);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The logo is centred across the area at kLogoTop. That is below the button row, which starts
    // at y = 1 and is 66 pixels tall.
    painter.drawPixmap((width() - logo_.width()) / 2, MainWindow::kLogoTop, logo_);
    const QFontMetrics metrics = painter.fontMetrics();
    const int line_height = metrics.height() + metrics.leading();
    // The first caption line starts a third of a line's height below the logo. Each following line
    // moves down by height plus leading.
    int top = MainWindow::kLogoTop + logo_.height() + line_height / 3;
    painter.setPen(Qt::black);
    for (const QString& line : {tr("End-of-day price files, kept up to date"),
                                tr("from the web, by modem, by your own script, or by hand")}) {
      painter.drawText(QRect(0, top, width(), line_height), Qt::AlignHCenter | Qt::AlignTop, line);
      top += line_height;
    }
  }

 private:
  QPixmap logo_;
};

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  // The help window's topic table has no entry for this name. F1 in an owned window without a
  // topic of its own therefore falls back to the index.
  setObjectName("Pellanor");
  setWindowTitle("Pellanor");
  // A caption, a system menu, a frame and a minimize box; no maximize box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  auto* client = new LauncherArea(QPixmap(":/images/logo.png"), this);
  setCentralWidget(client);
  // BuildMenu must run first. BuildButtons looks up each command's action in actions_, and an
  // empty map would hand it nullptr, which it then dereferences.
  BuildMenu();
  BuildButtons(client);

  // The frame cannot change the size; minimizing still works.
  adjustSize();
  // The fixed size is taken after adjustSize, so it covers the menu bar as well as the client
  // area.
  setFixedSize(sizeHint());
}

void MainWindow::BuildButtons(QWidget* client) {
  const QPixmap strip(":/images/mainbtn.png");
  for (const ButtonLayout& placement : kButtons) {
    auto* button = new PictureButton(strip, placement.face_x, client);
    button->setObjectName(QString::fromLatin1(placement.name));
    button->move(placement.x, 1);
    QAction* action = CommandAction(placement.command);
    AttachButton(button, action);
    // The tooltip drops ampersands and the ellipsis, so "&Daily..." becomes "Daily".
    button->setToolTip(action->text().remove('&').remove("..."));
    buttons_[placement.command] = button;
  }
}

void MainWindow::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("PLmenu");
  MenuBuilder menu(this, bar);
  // The lambda returns the action so that a caller can chain calls on it, as the Help > Index
  // entry does with its shortcut.
  auto add = [this, &menu](MainCommand command, const char* name, const QString& text) {
    QAction* action = menu.Add(name, text);
    // A command is enabled once its subsystem has installed its handler.
    action->setEnabled(false);
    // Only ampersands are removed here, so the menu tooltip keeps the ellipsis: "&Daily..." gives
    // "Daily...".
    action->setToolTip(action->text().remove('&'));
    actions_[command] = action;
    return action;
  };

  menu.Menu(tr("&File"));
  add(MainCommand::kFileMaintenance, "fileMaintenanceAction", tr("&File Maintenance..."));
  menu.Separator();
  add(MainCommand::kExit, "exitAction", tr("E&xit"));

  menu.Menu(tr("&Update"));
  add(MainCommand::kDaily, "dailyAction", tr("&Daily..."));
  add(MainCommand::kHistorical, "historicalAction", tr("&Historical..."));
  menu.Separator();
  add(MainCommand::kManual, "manualAction", tr("&Manual..."));

  menu.Menu(tr("&Configure"));
  add(MainCommand::kDailySymbols, "dailySymbolsAction", tr("&Daily Symbols..."));
  menu.Separator();
  add(MainCommand::kDataAccess, "dataAccessAction", tr("Data &Access..."));
  menu.Separator();
  add(MainCommand::kModem, "modemAction", tr("&Modem..."));
  add(MainCommand::kPorts, "portsAction", tr("&Ports..."));
  add(MainCommand::kScriptEditor, "scriptEditorAction", tr("&Script Editor..."));

  menu.OnBar();
  add(MainCommand::kTerminal, "terminalAction", tr("&Terminal!"));

  menu.Menu(tr("&Help"));
  // F1 brings up the help index. (F7 belongs to the terminal window; here it
  // has nothing to do.)
  add(MainCommand::kHelpIndex, "helpIndexAction", tr("&Index"))
      ->setShortcut(QKeySequence(Qt::Key_F1));
  add(MainCommand::kHelpCommands, "helpCommandsAction", tr("&Commands"));
  add(MainCommand::kHelpProcedures, "helpProceduresAction", tr("&Procedures"));
  menu.Separator();
  add(MainCommand::kAbout, "aboutAction", tr("&About Pellanor..."));
}

void MainWindow::SetCommandHandler(MainCommand command, std::function<void()> handler) {
  QAction* action = CommandAction(command);
  // A command with no action is ignored and is not recorded in handled_, so HasHandler stays false
  // for it.
  if (action == nullptr) return;
  handled_.insert(command);
  // One handler per command: a second replaces the first.
  action->disconnect(this);
  connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
  action->setEnabled(true);
}

QAction* MainWindow::CommandAction(MainCommand command) const {
  const auto found = actions_.find(command);
  return found == actions_.end() ? nullptr : found->second;
}

PictureButton* MainWindow::CommandButton(MainCommand command) const {
  const auto found = buttons_.find(command);
  return found == buttons_.end() ? nullptr : found->second;
}

void MainWindow::Centre() {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize outer = frameGeometry().size();
  // The whole screen's geometry is used, not its free area, and the outer frame size is centred.
  // For example, a 1920-wide screen and a 496-wide frame give x = 712.
  move(area.x() + CentredOrigin(area.width(), outer.width()),
       area.y() + CentredOrigin(area.height(), outer.height()));
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) {
      // remembered_focus_ is a QPointer, so a deleted control reads as nullptr here and falls
      // through to the default.
      QWidget* target = remembered_focus_;
      if (target == nullptr || !target->isEnabled()) {
        // On the first activation, or when the remembered control is gone,
        // the File Maintenance button takes the focus.
        target = CommandButton(MainCommand::kFileMaintenance);
      }
      if (target != nullptr) target->setFocus(Qt::ActiveWindowFocusReason);
    } else if (QWidget* focus = focusWidget(); focus != nullptr && isAncestorOf(focus)) {
      remembered_focus_ = focus;
    }
  }
  // The base class still sees every change event, including the activation changes handled above.
  QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // The close is accepted before ShutDown is emitted. The application connects ShutDown to closing
  // the help and leaving the event loop with code 0.
  emit ShutDown();
}

}  // namespace pellanor::gui
