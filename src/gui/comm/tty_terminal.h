// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The terminal window: the user connects to the modem, types, captures the
// session and loads, runs and edits scripts; the retrieval flows run it
// unattended through RunTerminalScript. The logic lives in TerminalSession;
// this window supplies its controls, its menu, the display, the posted
// commands, the timers that end a script's pause and a modem string's, and
// the turn-taking between received data and everything else.
//
// Every handler of the terminal (a command, a receive pass, the tick, the end
// of a pause, a lost line) runs from the event loop and returns to it; the
// only loop inside one is a modal box or dialog it shows. While that is open,
// the other handlers wait their turn and run once it has returned.
// While a modem string of the connect, disconnect or hang-up step is on its
// way, the handlers that would use the line or the scripts wait their turn
// too, and run in order once it is through, as if the step had taken that
// long; the window itself stays live. Cancel cuts the string short; Exit (or
// closing the window) cuts it short unless it is the disconnect string, and
// the window closes once the disconnect string is through.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/comm/clock.h"
#include "core/comm/serial_device.h"
#include "core/comm/terminal_host.h"
#include "core/comm/terminal_runner.h"
#include "core/comm/terminal_session.h"
#include "core/config/serial_settings.h"
#include "core/config/settings_file.h"
#include "core/util/messages.h"

class QAction;
class QMenuBar;
class QTimer;

namespace Ui {
class TTYTerminal;
}

namespace pellanor::gui {

class TTYDisplay;

// What the terminal works with; it outlives every terminal window.
struct TerminalContext {
  SettingsFile* settings = nullptr;
  MessageService* messages = nullptr;
  std::string program_directory;
  SerialSettings* terminal_settings = nullptr;  // "Communications" "Standard" in memory
  SerialDevice* device = nullptr;
  Clock* clock = nullptr;
  // The serial settings of the historical or the daily access.
  std::function<SerialSettings(SerialSelector)> access_settings;
  // Why the last automatic run failed, left by the terminal as it closes.
  std::string failure_reason;
};

class TTYTerminal : public QDialog, public TerminalHost, private SerialDevice::Listener {
  Q_OBJECT
 public:
  // Opens with the serial settings `selector` names; a `pending_script`
  // connects at once and runs it.
  TTYTerminal(QWidget* owner, SerialSelector selector, TerminalContext& context,
              const std::string& pending_script = {});
  ~TTYTerminal() override;

  TTYDisplay* display() const;
  TerminalSession& session() { return *session_; }

  // The smallest size the window can take with the current font.
  QSize MinimumWindowSize() const;

  // TerminalHost.
  void DisplayText(std::string_view bytes) override;
  void SetStatus(std::string_view text) override;
  void SetScriptName(std::string_view path) override;
  void EnableExecute(bool enabled) override;
  void EnableCancel(bool enabled) override;
  void ShowCapture(bool capturing) override;
  void ShowConnected(bool connected) override;
  void PostCommand(TerminalCommand command) override;
  void Beep(BeepKind kind) override;
  void SetBusy(bool busy) override;
  void ResumeScriptAfter(std::int64_t milliseconds) override;
  void ResumeModemAfter(std::int64_t milliseconds) override;

 public slots:
  // The commands. Their menu items ("connectAction", ...), the buttons and
  // F7 run them; code that runs one itself calls its slot, which runs even
  // while the menu item is disabled. Each takes its turn with the other
  // handlers.
  void OnConnect();  // connects, or disconnects a connected line
  void OnDisconnect();
  void OnCapture();
  void OnHangUp();
  void OnExit();
  void OnLoad();
  void OnExecute();
  void OnCancel();
  void OnContinue();  // F7
  void OnEditScript();
  void OnCommunications();
  void OnFont();
  void OnScriptEditor();

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // SerialDevice::Listener.
  void DataArrived() override;
  void DeviceLost() override;

  // What a command does inside its handler, and whether it goes on while a
  // modem string is on its way.
  struct CommandEntry {
    void (TTYTerminal::*body)();
    bool during_modem_string;
  };
  static CommandEntry EntryOf(TerminalCommand command);

  void BuildMenu();
  void AttachButtons();
  QAction* Command(const char* name) const;
  // Runs `step` as a handler now, or, while another handler has a modal box
  // open, once that handler has returned. While a modem string is on its way
  // it waits until the string is through, unless `during_modem_string`.
  void Handle(std::function<void()> step, bool during_modem_string = false);
  void RunDeferred();
  // Runs `command` as a handler; the display has the focus after it. A
  // `posted` command waits for a modem string on its way, whatever it is.
  void Run(TerminalCommand command, bool posted = false);
  void ScheduleReceive();
  void ReceivePass();
  // Lets the session end a script whose wait ran past its TIMEOUT.
  void Tick();
  void EndPause();
  void EndModemWait();
  void ConnectOrDisconnect();
  void Connect();
  void Disconnect();
  void ToggleCapture();
  void HangUp();
  // Exit: the disconnect string goes out first; the window closes once it
  // is through.
  void Exit();
  void LoadScript();
  void Execute();
  void CancelScript();
  void ContinueScript();
  void EditScript();
  void Communications();
  void ChooseFont();
  void ChooseScriptEditor();
  void RestorePlacement();
  void SavePlacement();
  void Finish(bool result);

  std::unique_ptr<Ui::TTYTerminal> ui_;
  TerminalContext& context_;
  std::unique_ptr<TerminalSession> session_;
  QMenuBar* menu_bar_ = nullptr;
  QTimer* pause_timer_ = nullptr;                // ends the script's pause
  QTimer* modem_timer_ = nullptr;                // ends a modem string's pause
  bool handling_ = false;                        // a handler is running (it shows a box)
  std::vector<std::function<void()>> deferred_;  // handlers held back meanwhile
  bool receive_queued_ = false;
  bool finished_ = false;
  bool exiting_ = false;  // Exit waits for the disconnect string
  bool exit_result_ = false;
};

}  // namespace pellanor::gui
