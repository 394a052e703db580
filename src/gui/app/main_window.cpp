#include "gui/app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>

#include "gui/app/picture_button.h"
#include "gui/shell/commands.h"
#include "gui/shell/controls.h"

namespace pellanor::gui {
namespace {

const QColor kBackground(192, 192, 192);

struct ButtonSpec {
  int command;
  int x;
  int face_x;
};
constexpr ButtonSpec kButtons[] = {
    {kCmdFileMaintenance, 20, 1}, {kCmdTerminal, 110, 92},    {kCmdDaily, 200, 183},
    {kCmdManual, 290, 274},       {kCmdHistorical, 380, 365},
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
    setFixedSize(MainWindow::kClientWidth, logo_.height() + 131);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap((width() - logo_.width()) / 2, MainWindow::kLogoTop, logo_);
    const QFontMetrics metrics = painter.fontMetrics();
    const int line_height = metrics.height() + metrics.leading();
    int top = MainWindow::kLogoTop + logo_.height() + line_height / 3;
    painter.setPen(Qt::black);
    for (const QString& line : {tr("End-of-day price files, kept up to date"),
                                tr("by modem, by your own script, or by hand")}) {
      painter.drawText(QRect(0, top, width(), line_height), Qt::AlignHCenter | Qt::AlignTop, line);
      top += line_height;
    }
  }

 private:
  QPixmap logo_;
};

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Pellanor");
  setWindowTitle("Pellanor");
  // A caption, a system menu, a frame and a minimize box; no maximize box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  auto* client = new LauncherArea(QPixmap(":/images/logo.png"), this);
  setCentralWidget(client);
  BuildButtons(client);
  BuildMenu();

  // The frame cannot change the size; minimizing still works.
  adjustSize();
  setFixedSize(sizeHint());
}

void MainWindow::BuildButtons(QWidget* client) {
  const QPixmap strip(":/images/mainbtn.png");
  for (const ButtonSpec& spec : kButtons) {
    auto* button = new PictureButton(strip, spec.face_x, client);
    button->setObjectName(QString("button%1").arg(spec.command));
    SetControlId(button, spec.command);
    button->move(spec.x, 1);
    connect(button, &QAbstractButton::clicked, this,
            [this, command = spec.command] { Dispatch(command); });
    buttons_[spec.command] = button;
  }
}

QAction* MainWindow::AddCommand(QMenu* menu, const QString& text, int command) {
  QAction* action = menu ? menu->addAction(text) : menuBar()->addAction(text);
  action->setProperty("commandId", command);
  connect(action, &QAction::triggered, this, [this, command] { Dispatch(command); });
  actions_[command] = action;
  return action;
}

void MainWindow::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("PLmenu");

  QMenu* file = bar->addMenu(tr("&File"));
  AddCommand(file, tr("&File Maintenance..."), kCmdFileMaintenance);
  file->addSeparator();
  AddCommand(file, tr("E&xit"), kCmdExit);

  QMenu* update = bar->addMenu(tr("&Update"));
  AddCommand(update, tr("&Daily..."), kCmdDaily);
  AddCommand(update, tr("&Historical..."), kCmdHistorical);
  update->addSeparator();
  AddCommand(update, tr("&Manual..."), kCmdManual);

  QMenu* configure = bar->addMenu(tr("&Configure"));
  AddCommand(configure, tr("&Daily Symbols..."), kCmdDailySymbols);
  configure->addSeparator();
  AddCommand(configure, tr("Data &Access..."), kCmdDataAccess);
  configure->addSeparator();
  AddCommand(configure, tr("&Modem..."), kCmdModem);
  AddCommand(configure, tr("&Script Editor..."), kCmdScriptEditor);

  AddCommand(nullptr, tr("&Terminal!"), kCmdTerminal);

  QMenu* help = bar->addMenu(tr("&Help"));
  // F1 brings up the help index. (F7 belongs to the terminal window; here it
  // has nothing to do.)
  AddCommand(help, tr("&Index"), kCmdHelpIndex)->setShortcut(QKeySequence(Qt::Key_F1));
  AddCommand(help, tr("&Commands"), kCmdHelpCommands);
  AddCommand(help, tr("&Procedures"), kCmdHelpProcedures);
  help->addSeparator();
  AddCommand(help, tr("&About Pellanor..."), kCmdAbout);

  for (const auto& [command, action] : actions_) UpdateCommandState(command);
}

void MainWindow::UpdateCommandState(int command) {
  // A command is enabled once its subsystem has installed its handler.
  const bool available = HasHandler(command);
  if (QAction* action = CommandAction(command)) {
    action->setEnabled(available);
    action->setToolTip(action->text().remove('&'));
  }
  if (PictureButton* button = CommandButton(command)) {
    button->setEnabled(available);
    button->setToolTip(CommandAction(command)->text().remove('&').remove("..."));
  }
}

void MainWindow::SetCommandHandler(int command, std::function<void()> handler) {
  handlers_[command] = std::move(handler);
  UpdateCommandState(command);
}

void MainWindow::Dispatch(int command) {
  const auto found = handlers_.find(command);
  if (found != handlers_.end()) found->second();
}

QAction* MainWindow::CommandAction(int command) const {
  const auto found = actions_.find(command);
  return found == actions_.end() ? nullptr : found->second;
}

PictureButton* MainWindow::CommandButton(int command) const {
  const auto found = buttons_.find(command);
  return found == buttons_.end() ? nullptr : found->second;
}

void MainWindow::Centre() {
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QRect area = screen->geometry();
  const QSize outer = frameGeometry().size();
  move(area.x() + CentredOrigin(area.width(), outer.width()),
       area.y() + CentredOrigin(area.height(), outer.height()));
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) {
      QWidget* target = remembered_focus_;
      if (target == nullptr || !target->isEnabled()) {
        // On the first activation, or when the remembered control is gone,
        // the File Maintenance button takes the focus.
        target = CommandButton(kCmdFileMaintenance);
      }
      if (target != nullptr) target->setFocus(Qt::ActiveWindowFocusReason);
    } else if (QWidget* focus = focusWidget(); focus != nullptr && isAncestorOf(focus)) {
      remembered_focus_ = focus;
    }
  }
  QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit ShutDown();
}

}  // namespace pellanor::gui
