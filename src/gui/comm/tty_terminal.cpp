// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/comm/tty_terminal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFontDialog>
#include <QFontInfo>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "core/comm/terminal_layout.h"
#include "core/config/settings_keys.h"
#include "core/util/status.h"
#include "gui/comm/script_chooser.h"
#include "gui/comm/tty_display.h"
#include "gui/config/settings_dlg.h"
#include "gui/shell/menu_builder.h"
#include "gui/shell/run_dialog.h"
#include "ui_TTYTerminal.h"

namespace pellanor::gui {
namespace {

// How long one receive pass may read before it lets other events in.
constexpr qint64 kReceiveSliceMs = 8;
// How often a script's wait is checked against its TIMEOUT.
constexpr int kTickMs = 250;

int TimerInterval(std::int64_t milliseconds) {
  // A longer pause than a timer holds is resumed in steps: the session asks
  // again for what is left.
  constexpr std::int64_t kLongestTimer = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, kLongestTimer));
}

// The captions of the two buttons that tell the state they change.
QString ConnectCaption(bool connected) {
  return connected ? TTYTerminal::tr("Disconnect") : TTYTerminal::tr("Connect");
}
QString CaptureCaption(bool capturing) {
  return capturing ? TTYTerminal::tr("Capturing") : TTYTerminal::tr("Capture OFF");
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
  AttachButtons();
  // The buttons whose captions change keep room for the longer one.
  for (const auto& [button, caption] : {std::pair{ui_->connectButton, &ConnectCaption},
                                        std::pair{ui_->captureButton, &CaptureCaption}}) {
    int widest = 0;
    for (const bool state : {true, false}) {
      button->setText(caption(state));
      widest = std::max(widest, button->sizeHint().width());
    }
    button->setMinimumWidth(widest);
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
  if (!pending_script.empty()) PostCommand(TerminalCommand::kConnect);
  display()->setFocus();
}

TTYTerminal::~TTYTerminal() {
  if (!finished_) session_->Close();
  context_.device->SetListener(nullptr);
}

TTYDisplay* TTYTerminal::display() const { return ui_->display; }

void TTYTerminal::BuildMenu() {
  menu_bar_ = new QMenuBar(this);
  menu_bar_->setObjectName("terminalMenu");
  MenuBuilder menu(this, menu_bar_);
  menu.Menu(tr("&Control"));
  menu.Add("connectAction", tr("&Connect"), this, &TTYTerminal::OnConnect);
  menu.Add("disconnectAction", tr("&Disconnect"), this, &TTYTerminal::OnDisconnect);
  menu.Add("captureAction", tr("Capture"), this, &TTYTerminal::OnCapture)->setCheckable(true);
  menu.Add("hangUpAction", tr("Hang Up"), this, &TTYTerminal::OnHangUp);
  menu.Separator();
  menu.Add("exitAction", tr("E&xit"), this, &TTYTerminal::OnExit);
  menu.Menu(tr("&Script"));
  menu.Add("loadAction", tr("&Load..."), this, &TTYTerminal::OnLoad);
  menu.Add("executeAction", tr("&Execute"), this, &TTYTerminal::OnExecute);
  menu.Add("cancelAction", tr("&Cancel"), this, &TTYTerminal::OnCancel);
  menu.Separator();
  menu.Add("editScriptAction", tr("Edit Script..."), this, &TTYTerminal::OnEditScript);
  menu.Menu(tr("Con&figure"));
  menu.Add("communicationsAction", tr("&Communications..."), this, &TTYTerminal::OnCommunications);
  menu.Add("fontAction", tr("&Font..."), this, &TTYTerminal::OnFont);
  menu.Add("scriptEditorAction", tr("&Script Editor..."), this, &TTYTerminal::OnScriptEditor);
  layout()->setMenuBar(menu_bar_);

  // F7 is on no menu; it works wherever the focus is in the window.
  auto* go_on = new QAction(tr("Continue"), this);
  go_on->setObjectName("continueAction");
  go_on->setShortcut(QKeySequence(Qt::Key_F7));
  go_on->setShortcutContext(Qt::WindowShortcut);
  connect(go_on, &QAction::triggered, this, &TTYTerminal::OnContinue);
  addAction(go_on);
}

void TTYTerminal::AttachButtons() {
  AttachButton(ui_->hangUpButton, Command("hangUpAction"));
  AttachButton(ui_->loadButton, Command("loadAction"));
  AttachButton(ui_->executeButton, Command("executeAction"));
  AttachButton(ui_->cancelButton, Command("cancelAction"));
  // The Connect button also disconnects, so it stays enabled when its menu
  // item is not; ShowConnected sets its caption. The Capture button follows
  // its menu item's enabling (ShowConnected) but runs the command itself:
  // a click must not tick the menu item before the command has run.
  connect(ui_->connectButton, &QPushButton::clicked, this, &TTYTerminal::OnConnect);
  connect(ui_->captureButton, &QPushButton::clicked, this, &TTYTerminal::OnCapture);
}

QAction* TTYTerminal::Command(const char* name) const { return FindCommand(this, name); }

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

void TTYTerminal::OnConnect() { Run(TerminalCommand::kConnect); }
void TTYTerminal::OnDisconnect() { Run(TerminalCommand::kDisconnect); }
void TTYTerminal::OnCapture() { Run(TerminalCommand::kCapture); }
void TTYTerminal::OnHangUp() { Run(TerminalCommand::kHangUp); }
void TTYTerminal::OnExit() { Run(TerminalCommand::kExit); }
void TTYTerminal::OnLoad() { Run(TerminalCommand::kLoad); }
void TTYTerminal::OnExecute() { Run(TerminalCommand::kExecute); }
void TTYTerminal::OnCancel() { Run(TerminalCommand::kCancel); }
void TTYTerminal::OnContinue() { Run(TerminalCommand::kContinue); }
void TTYTerminal::OnEditScript() { Run(TerminalCommand::kEditScript); }
void TTYTerminal::OnCommunications() { Run(TerminalCommand::kCommunications); }
void TTYTerminal::OnFont() { Run(TerminalCommand::kFont); }
void TTYTerminal::OnScriptEditor() { Run(TerminalCommand::kScriptEditor); }

// While a modem string is on its way, the commands that need neither the
// line nor the scripts go on, and so do the two that cut it short (Cancel
// and Exit); the others wait until it is through.
TTYTerminal::CommandEntry TTYTerminal::EntryOf(TerminalCommand command) {
  switch (command) {
    case TerminalCommand::kConnect:
      return {&TTYTerminal::ConnectOrDisconnect, false};
    case TerminalCommand::kDisconnect:
      return {&TTYTerminal::Disconnect, false};
    case TerminalCommand::kCapture:
      return {&TTYTerminal::ToggleCapture, false};
    case TerminalCommand::kHangUp:
      return {&TTYTerminal::HangUp, false};
    case TerminalCommand::kExit:
      return {&TTYTerminal::Exit, true};
    case TerminalCommand::kLoad:
      return {&TTYTerminal::LoadScript, false};
    case TerminalCommand::kExecute:
      return {&TTYTerminal::Execute, false};
    case TerminalCommand::kCancel:
      return {&TTYTerminal::CancelScript, true};
    case TerminalCommand::kContinue:
      return {&TTYTerminal::ContinueScript, false};
    case TerminalCommand::kEditScript:
      return {&TTYTerminal::EditScript, true};
    case TerminalCommand::kCommunications:
      return {&TTYTerminal::Communications, false};
    case TerminalCommand::kFont:
      return {&TTYTerminal::ChooseFont, true};
    case TerminalCommand::kScriptEditor:
      return {&TTYTerminal::ChooseScriptEditor, true};
  }
  return {&TTYTerminal::Exit, true};  // not reached: every command has its case
}

void TTYTerminal::Run(TerminalCommand command, bool posted) {
  const CommandEntry entry = EntryOf(command);
  Handle(
      [this, body = entry.body] {
        (this->*body)();
        if (!finished_) display()->setFocus();
      },
      entry.during_modem_string && !posted);
}

void TTYTerminal::ConnectOrDisconnect() {
  if (session_->connected()) {
    session_->DisconnectAndCloseCapture();
  } else {
    Connect();
  }
}

void TTYTerminal::Connect() {
  const bool automatic = !session_->pending_script().empty();
  if (!session_->Connect() && automatic) Finish(false);
}

void TTYTerminal::Disconnect() { session_->DisconnectAndCloseCapture(); }
void TTYTerminal::ToggleCapture() { session_->ToggleCapture(); }
void TTYTerminal::HangUp() { session_->HangUp(); }
void TTYTerminal::Execute() { session_->Execute(); }
void TTYTerminal::CancelScript() { session_->CancelScript(); }
void TTYTerminal::ContinueScript() { session_->ContinueScript(); }

void TTYTerminal::LoadScript() {
  ChooseScriptFile(this, ScriptChoice::kLoad, *context_.settings, *context_.messages, nullptr,
                   [this](const std::string& path) { return session_->LoadScript(path); });
}

void TTYTerminal::EditScript() {
  ChooseScriptFile(this, ScriptChoice::kEditScript, *context_.settings, *context_.messages);
}

void TTYTerminal::ChooseScriptEditor() {
  ChooseScriptFile(this, ScriptChoice::kChooseEditor, *context_.settings, *context_.messages);
}

void TTYTerminal::Exit() {
  if (!exiting_) {
    exiting_ = true;
    exit_result_ = !session_->run_failed();
    if (!exit_result_) context_.failure_reason = session_->FailureText();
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
  // The options are set before the font: the dialog filters its list of
  // faces when it is given a font, not when it is given options.
  QFontDialog font_dialog(this);
  font_dialog.setOptions(QFontDialog::MonospacedFonts | QFontDialog::DontUseNativeDialog);
  // It starts on the face's own style by name: left to match "Normal" among a
  // face's "Book" and "Oblique", it may pick the slanted one.
  QFont current = TTYDisplay::MakeFont(display()->font_description());
  current.setStyleName(QFontInfo(current).styleName());
  // The dialog lists sizes in points, so the terminal's pixels are given
  // to it as points at this screen's resolution.
  current.setPointSizeF(QFontInfo(current).pointSizeF());
  font_dialog.setCurrentFont(current);
  font_dialog.setWindowTitle(tr("Font"));
  MakeOwnerModal(font_dialog);
  if (font_dialog.exec() != QDialog::Accepted) return;
  const FontDescription description =
      TTYDisplay::Describe(font_dialog.selectedFont(), display()->font_description());
  std::uint32_t color = display()->color();
  QColorDialog color_dialog(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF), this);
  color_dialog.setOption(QColorDialog::DontUseNativeDialog);
  color_dialog.setWindowTitle(tr("Text Colour"));
  MakeOwnerModal(color_dialog);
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

// The Execute and Cancel buttons follow their menu items.
void TTYTerminal::EnableExecute(bool enabled) { Command("executeAction")->setEnabled(enabled); }
void TTYTerminal::EnableCancel(bool enabled) { Command("cancelAction")->setEnabled(enabled); }

void TTYTerminal::ShowCapture(bool capturing) {
  ui_->captureButton->setText(CaptureCaption(capturing));
  Command("captureAction")->setChecked(capturing);
}

void TTYTerminal::ShowConnected(bool connected) {
  ui_->connectButton->setText(ConnectCaption(connected));
  ui_->captureButton->setEnabled(connected);
  Command("connectAction")->setEnabled(!connected);
  Command("disconnectAction")->setEnabled(connected);
  Command("captureAction")->setEnabled(connected);
  display()->SetConnected(connected);
}

void TTYTerminal::PostCommand(TerminalCommand command) {
  // A posted command (the connect of an automatic run, the disconnect and
  // exit at its end) comes in its turn, after a modem string on its way,
  // whether or not its menu item is enabled.
  QMetaObject::invokeMethod(
      this, [this, command] { Run(command, true); }, Qt::QueuedConnection);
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
  // The controls above the display keep room for their captions even where
  // the font makes them wider than the window's own smallest size.
  const QSize controls = layout()->totalMinimumSize();
  return QSize(std::max(500, controls.width()),
               std::max(2 * (display()->cell_height() + 83), controls.height()));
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
  // The capture's last write happens on closing; one that failed there
  // fails the run as much as one in the middle of it.
  if (!session_->capture_failure().ok()) result = false;
  finished_ = true;
  pause_timer_->stop();
  modem_timer_->stop();
  deferred_.clear();
  done(result ? QDialog::Accepted : QDialog::Rejected);
}

void TTYTerminal::reject() { OnExit(); }

void TTYTerminal::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (!finished_) OnExit();
}

void TTYTerminal::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !finished_) {
    display()->setFocus();
  }
  QDialog::changeEvent(event);
}

}  // namespace pellanor::gui
