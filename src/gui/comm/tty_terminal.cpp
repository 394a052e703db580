#include "gui/comm/tty_terminal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "core/comm/terminal_layout.h"
#include "core/config/settings_keys.h"
#include "core/util/status.h"
#include "gui/comm/script_chooser.h"
#include "gui/comm/tty_display.h"
#include "gui/config/settings_dlg.h"
#include "gui/shell/controls.h"
#include "gui/shell/run_dialog.h"
#include "ui_TTYTerminal.h"

namespace pellanor::gui {
namespace {

// How long one receive pass may read before it lets other events in.
constexpr qint64 kReceiveSliceMs = 8;
// How often a script's wait is checked against its TIMEOUT.
constexpr int kTickMs = 250;

// The commands that go on while a modem string is on its way: the ones that
// need neither the line nor the scripts, and the two that cut it short.
bool RunsDuringModemString(int command) {
  switch (command) {
    case kTermCancel:
    case kTermExit:
    case kTermFont:
    case kTermEditScript:
    case kTermScriptEditor:
      return true;
    default:
      return false;
  }
}

int TimerInterval(std::int64_t milliseconds) {
  // A longer pause than a timer holds is resumed in steps: the session asks
  // again for what is left.
  constexpr std::int64_t kLongestTimer = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, kLongestTimer));
}

QString Bytes(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TTYTerminal::TTYTerminal(QWidget* owner, SerialSelector selector, TerminalContext& context,
                         const std::string& pending_script)
    : QDialog(owner), ui_(std::make_unique<Ui::TTYTerminal>()), context_(context) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  BuildMenu();
  auto* f7 = new QShortcut(QKeySequence(Qt::Key_F7), this);
  f7->setContext(Qt::WindowShortcut);
  connect(f7, &QShortcut::activated, this, [this] { Dispatch(kTermContinue); });

  const std::pair<QPushButton*, int> buttons[] = {
      {ui_->connectButton, kTermConnect}, {ui_->hangUpButton, kTermHangUp},
      {ui_->captureButton, kTermCapture}, {ui_->loadButton, kTermLoad},
      {ui_->executeButton, kTermExecute}, {ui_->cancelButton, kTermCancel},
  };
  for (const auto& [button, command] : buttons) {
    connect(button, &QPushButton::clicked, this, [this, command = command] { Dispatch(command); });
  }
  display()->on_typed = [this](char c) {
    // A key that reaches the display while a box is open is not kept.
    if (!handling_) Handle([this, c] { session_->TypeCharacter(c); });
  };

  session_ = std::make_unique<TerminalSession>(
      *context_.device, *context_.clock, *context_.settings, *context_.messages, *this,
      context_.program_directory, *context_.terminal_settings);
  context_.device->SetListener(this);

  const SerialSettings active = selector == SerialSelector::kTerminal
                                    ? *context_.terminal_settings
                                    : context_.access_settings(selector);
  display()->set_options({active.autowrap != 0, active.new_line != 0});
  display()->Reset(ParseFontDescription(context_.settings->ReadSetting(settings::kTerminalFont)),
                   ParseFontColor(context_.settings->ReadSetting(settings::kTerminalFontColor)));
  RestorePlacement();
  session_->Open(active, pending_script);
  auto* tick = new QTimer(this);
  connect(tick, &QTimer::timeout, this, &TTYTerminal::Tick);
  tick->start(kTickMs);
  // A child of the window: it cannot fire once the window is gone.
  pause_timer_ = new QTimer(this);
  pause_timer_->setObjectName("scriptPauseTimer");
  pause_timer_->setSingleShot(true);
  pause_timer_->setTimerType(Qt::PreciseTimer);
  connect(pause_timer_, &QTimer::timeout, this, &TTYTerminal::EndPause);
  modem_timer_ = new QTimer(this);
  modem_timer_->setObjectName("modemWaitTimer");
  modem_timer_->setSingleShot(true);
  modem_timer_->setTimerType(Qt::PreciseTimer);
  connect(modem_timer_, &QTimer::timeout, this, &TTYTerminal::EndModemWait);
  if (!pending_script.empty()) PostCommand(kTermConnect);
  display()->setFocus();
}

TTYTerminal::~TTYTerminal() {
  if (!finished_) session_->Close();
  context_.device->SetListener(nullptr);
}

TTYDisplay* TTYTerminal::display() const { return ui_->display; }

QAction* TTYTerminal::AddCommand(QMenu* menu, const QString& text, int command) {
  QAction* action = menu->addAction(text);
  action->setProperty("commandId", command);
  connect(action, &QAction::triggered, this, [this, command] { Dispatch(command); });
  actions_[command] = action;
  return action;
}

void TTYTerminal::BuildMenu() {
  menu_bar_ = new QMenuBar(this);
  menu_bar_->setObjectName("TermMenu");
  QMenu* control = menu_bar_->addMenu(tr("&Control"));
  AddCommand(control, tr("&Connect"), kTermConnect);
  AddCommand(control, tr("&Disconnect"), kTermDisconnect);
  AddCommand(control, tr("Capture"), kTermCapture)->setCheckable(true);
  AddCommand(control, tr("Hang Up"), kTermHangUp);
  control->addSeparator();
  AddCommand(control, tr("E&xit"), kTermExit);
  QMenu* script = menu_bar_->addMenu(tr("&Script"));
  AddCommand(script, tr("&Load..."), kTermLoad);
  AddCommand(script, tr("&Execute"), kTermExecute);
  AddCommand(script, tr("&Cancel"), kTermCancel);
  script->addSeparator();
  AddCommand(script, tr("Edit Script..."), kTermEditScript);
  QMenu* configure = menu_bar_->addMenu(tr("Con&figure"));
  AddCommand(configure, tr("&Communications..."), kTermCommunications);
  AddCommand(configure, tr("&Font..."), kTermFont);
  AddCommand(configure, tr("&Script Editor..."), kTermScriptEditor);
  layout()->setMenuBar(menu_bar_);
}

QAction* TTYTerminal::CommandAction(int command) const {
  const auto found = actions_.find(command);
  return found == actions_.end() ? nullptr : found->second;
}

void TTYTerminal::SetEnabled(int command, bool enabled) {
  if (QAction* action = CommandAction(command)) action->setEnabled(enabled);
  if (auto* button = FindControl<QPushButton>(this, command)) button->setEnabled(enabled);
}

// ---- commands ----

void TTYTerminal::Handle(std::function<void()> step, bool during_modem_string) {
  if (finished_) return;
  if (handling_ || (session_->modem_busy() && !during_modem_string)) {
    deferred_.push_back([this, step = std::move(step), during_modem_string]() mutable {
      Handle(std::move(step), during_modem_string);
    });
    return;
  }
  {
    const QScopedValueRollback<bool> running(handling_, true);
    step();
  }
  // What waits for a modem string runs once the string is through: the
  // handler that ends it comes back here.
  if (!deferred_.empty() && !finished_ && !session_->modem_busy()) {
    QMetaObject::invokeMethod(this, &TTYTerminal::RunDeferred, Qt::QueuedConnection);
  }
}

void TTYTerminal::RunDeferred() {
  std::vector<std::function<void()>> steps;
  steps.swap(deferred_);
  for (auto& step : steps) step();
}

void TTYTerminal::Dispatch(int command) {
  Handle(
      [this, command] {
        RunCommand(command);
        if (!finished_) display()->setFocus();
      },
      RunsDuringModemString(command));
}

void TTYTerminal::RunCommand(int command) {
  switch (command) {
    case kTermConnect:
      if (session_->connected()) {
        session_->DisconnectAndCloseCapture();
      } else {
        Connect();
      }
      break;
    case kTermDisconnect:
      session_->DisconnectAndCloseCapture();
      break;
    case kTermCapture:
      session_->ToggleCapture();
      break;
    case kTermHangUp:
      session_->HangUp();
      break;
    case kTermExecute:
      session_->Execute();
      break;
    case kTermCancel:
      session_->CancelScript();
      break;
    case kTermContinue:
      session_->ContinueScript();
      break;
    case kTermCommunications:
      Communications();
      break;
    case kTermFont:
      ChooseFont();
      break;
    case kTermLoad:
      ChooseScriptFile(this, kTermLoad, *context_.settings, *context_.messages, nullptr,
                       [this](const std::string& path) { return session_->LoadScript(path); });
      break;
    case kTermEditScript:
    case kTermScriptEditor:
      ChooseScriptFile(this, command, *context_.settings, *context_.messages);
      break;
    case kTermExit:
      Exit();
      break;
    default:
      break;
  }
}

void TTYTerminal::Connect() {
  const bool automatic = !session_->pending_script().empty();
  if (!session_->Connect() && automatic) Finish(false);
}

void TTYTerminal::Exit() {
  if (!exiting_) {
    exiting_ = true;
    exit_result_ = !session_->run_failed();
  }
  session_->StartClose();
  if (!session_->modem_busy()) Finish(exit_result_);
}

void TTYTerminal::Communications() {
  if (RunDialog<SettingsDlg>(this, *context_.terminal_settings, *context_.settings,
                             *context_.messages) != QDialog::Accepted) {
    return;
  }
  session_->ApplySettings(*context_.terminal_settings);
  display()->set_options({session_->active().autowrap != 0, session_->active().new_line != 0});
}

void TTYTerminal::ChooseFont() {
  // The font dialog lists fixed-pitch fonts only; it offers no colour, so
  // the colour is chosen right after it (Cancel there keeps the colour).
  QFontDialog font_dialog(TTYDisplay::MakeFont(display()->font_description()), this);
  font_dialog.setOptions(QFontDialog::MonospacedFonts | QFontDialog::DontUseNativeDialog);
  font_dialog.setWindowTitle(tr("Font"));
  if (font_dialog.exec() != QDialog::Accepted) return;
  const FontDescription description =
      TTYDisplay::Describe(font_dialog.selectedFont(), display()->font_description());
  std::uint32_t color = display()->color();
  QColorDialog color_dialog(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF), this);
  color_dialog.setOption(QColorDialog::DontUseNativeDialog);
  color_dialog.setWindowTitle(tr("Text Colour"));
  if (color_dialog.exec() == QDialog::Accepted) {
    const QColor chosen = color_dialog.selectedColor();
    color = static_cast<std::uint32_t>(chosen.red()) |
            (static_cast<std::uint32_t>(chosen.green()) << 8) |
            (static_cast<std::uint32_t>(chosen.blue()) << 16);
  }
  // The font is used even when it cannot be remembered; the failure is told once.
  Status saved =
      context_.settings->WriteSetting(settings::kTerminalFontColor, std::to_string(color));
  if (saved.ok()) {
    saved = context_.settings->WriteSetting(settings::kTerminalFont,
                                            FormatFontDescription(description));
  }
  if (!saved.ok()) ShowStatus(*context_.messages, saved);
  display()->ApplyFont(description, color);
  setMinimumSize(MinimumWindowSize());
}

// ---- received data ----

void TTYTerminal::DataArrived() {
  // The device tells this from the event loop, so the chunks can be read
  // right here unless a pass is queued already.
  if (!receive_queued_) ReceivePass();
}

void TTYTerminal::DeviceLost() {
  QMetaObject::invokeMethod(
      this, [this] { Handle([this] { session_->DeviceLost(); }); }, Qt::QueuedConnection);
}

void TTYTerminal::ScheduleReceive() {
  if (receive_queued_) return;
  receive_queued_ = true;
  QMetaObject::invokeMethod(this, &TTYTerminal::ReceivePass, Qt::QueuedConnection);
}

void TTYTerminal::ReceivePass() {
  receive_queued_ = true;  // until the pass has run, however late
  Handle([this] {
    receive_queued_ = false;
    QElapsedTimer slice;
    slice.start();
    // Nothing is read during a script's pause: the data waits in the port
    // until EndPause reads it.
    if (session_->Receive([&slice] { return slice.elapsed() >= kReceiveSliceMs; })) {
      ScheduleReceive();
    }
  });
}

void TTYTerminal::Tick() {
  // While a handler shows a box, or a modem string is on its way, the check
  // waits for a later tick.
  if (!handling_ && !session_->modem_busy()) Handle([this] { session_->Tick(); });
}

void TTYTerminal::EndPause() {
  Handle([this] {
    QElapsedTimer slice;
    slice.start();
    if (session_->ResumeScript([&slice] { return slice.elapsed() >= kReceiveSliceMs; })) {
      ScheduleReceive();
    }
  });
}

void TTYTerminal::EndModemWait() {
  Handle(
      [this] {
        QElapsedTimer slice;
        slice.start();
        if (session_->ResumeModem([&slice] { return slice.elapsed() >= kReceiveSliceMs; })) {
          ScheduleReceive();
        }
        if (exiting_ && !session_->modem_busy()) Finish(exit_result_);
      },
      true);
}

// ---- TerminalHost ----

void TTYTerminal::DisplayText(std::string_view bytes) { display()->DisplayText(bytes); }

void TTYTerminal::SetStatus(std::string_view text) { ui_->statusLine->setText(Bytes(text)); }

void TTYTerminal::SetScriptName(std::string_view path) {
  ui_->scriptName->setText(
      QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
}

void TTYTerminal::EnableExecute(bool enabled) { SetEnabled(kTermExecute, enabled); }
void TTYTerminal::EnableCancel(bool enabled) { SetEnabled(kTermCancel, enabled); }

void TTYTerminal::ShowCapture(bool capturing) {
  ui_->captureButton->setText(capturing ? tr("Capturing") : tr("Capture OFF"));
  CommandAction(kTermCapture)->setChecked(capturing);
}

void TTYTerminal::ShowConnected(bool connected) {
  ui_->connectButton->setText(connected ? tr("Disconnect") : tr("Connect"));
  ui_->captureButton->setEnabled(connected);
  CommandAction(kTermConnect)->setEnabled(!connected);
  CommandAction(kTermDisconnect)->setEnabled(connected);
  CommandAction(kTermCapture)->setEnabled(connected);
  display()->SetConnected(connected);
}

void TTYTerminal::PostCommand(int command) {
  // A posted command (the connect of an automatic run, the disconnect and
  // exit at its end) comes in its turn, after a modem string on its way.
  QMetaObject::invokeMethod(
      this,
      [this, command] {
        Handle([this, command] {
          RunCommand(command);
          if (!finished_) display()->setFocus();
        });
      },
      Qt::QueuedConnection);
}

void TTYTerminal::Beep(BeepKind) { QApplication::beep(); }

void TTYTerminal::ResumeScriptAfter(std::int64_t milliseconds) {
  pause_timer_->start(TimerInterval(milliseconds));
}

void TTYTerminal::ResumeModemAfter(std::int64_t milliseconds) {
  modem_timer_->start(TimerInterval(milliseconds));
}

void TTYTerminal::SetBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

// ---- window ----

QSize TTYTerminal::MinimumWindowSize() const {
  return QSize(500, 2 * (display()->cell_height() + 83));
}

void TTYTerminal::RestorePlacement() {
  const WindowPlacement placement =
      ParseWindowPlacement(context_.settings->ReadSetting(settings::kTerminalWindow));
  const QSize minimum = MinimumWindowSize();
  setMinimumSize(minimum);
  move(placement.left, placement.top);
  resize(std::max(placement.width, minimum.width()), std::max(placement.height, minimum.height()));
}

void TTYTerminal::SavePlacement() {
  WindowPlacement placement{pos().x(), pos().y(), width(), height()};
  // A window that reaches above or left of the screen is stored at 0, with
  // a size it can be used at.
  const QRect screen = this->screen() ? this->screen()->geometry() : QRect();
  if (placement.left < screen.left()) placement.left = 0;
  if (placement.top < screen.top()) placement.top = 0;
  const QSize minimum = MinimumWindowSize();
  placement.width = std::max(placement.width, minimum.width());
  placement.height = std::max(placement.height, minimum.height());
  if (!screen.isEmpty()) {
    placement.width = std::min(placement.width, std::max(screen.width(), minimum.width()));
    placement.height = std::min(placement.height, std::max(screen.height(), minimum.height()));
  }
  // The window closes even when its place cannot be remembered.
  const Status saved =
      context_.settings->WriteSetting(settings::kTerminalWindow, FormatWindowPlacement(placement));
  if (!saved.ok()) ShowStatus(*context_.messages, saved);
}

void TTYTerminal::Finish(bool result) {
  if (finished_) return;
  SavePlacement();
  session_->Close();
  finished_ = true;
  pause_timer_->stop();
  modem_timer_->stop();
  deferred_.clear();
  done(result ? QDialog::Accepted : QDialog::Rejected);
}

void TTYTerminal::reject() { Dispatch(kTermExit); }

void TTYTerminal::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (!finished_) Dispatch(kTermExit);
}

void TTYTerminal::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !finished_) {
    display()->setFocus();
  }
  QDialog::changeEvent(event);
}

}  // namespace pellanor::gui
