// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Stand-ins for the serial line, the clock and the terminal window, shared by
// the core and window tests of the terminal. The device and the clock write
// into one transcript, so a test sees sent bytes and waits in their order:
// "+++<1025><1025>ATH\r<1025>".
#pragma once

#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/comm/clock.h"
#include "core/comm/serial_device.h"
#include "core/comm/terminal_host.h"
#include "core/comm/terminal_screen.h"

namespace pellanor::test {

class FakeClock : public BlockingClock {
 public:
  explicit FakeClock(std::string* transcript = nullptr) : transcript_(transcript) {}
  void Wait(std::int64_t milliseconds) override {
    // Saturates as Delay does: the longest wait must not wrap the count.
    elapsed_ = milliseconds > std::numeric_limits<std::int64_t>::max() - elapsed_
                   ? std::numeric_limits<std::int64_t>::max()
                   : elapsed_ + milliseconds;
    if (transcript_) *transcript_ += "<" + std::to_string(milliseconds) + ">";
    if (on_wait) on_wait();
  }
  std::int64_t Now() override { return elapsed_; }
  std::int64_t elapsed() const { return elapsed_; }
  std::function<void()> on_wait;  // data arriving during a pause, for example

 private:
  std::string* transcript_;
  std::int64_t elapsed_ = 0;
};

class FakeSerialDevice : public SerialDevice {
 public:
  explicit FakeSerialDevice(std::string* transcript = nullptr) : transcript_(transcript) {}

  // What the test sets up.
  OpenResult open_result;
  bool configure_ok = true;
  bool accept_writes = true;
  std::uint8_t modem_status = 0;
  std::deque<std::uint16_t> error_flags;  // each read once, after the transmit ones
  // The other side sends `bytes`.
  void Arrive(std::string_view bytes) {
    incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
  }

  // What the test looks at.
  std::string sent;                // bytes accepted for sending
  std::vector<std::string> calls;  // Open/Configure/Flush/Dtr/Notify/Close in order
  SerialSettings configured;
  bool notifying = false;
  int read_calls = 0;
  std::size_t waiting() const { return incoming_.size(); }

  OpenResult Open(int port_number, int receive_queue, int transmit_queue) override {
    calls.push_back("Open " + std::to_string(port_number) + " " + std::to_string(receive_queue) +
                    " " + std::to_string(transmit_queue));
    open_ = open_result.ok();
    return open_result;
  }
  bool IsOpen() const override { return open_; }
  bool Configure(const SerialSettings& settings) override {
    calls.push_back("Configure");
    if (configure_ok) configured = settings;
    return configure_ok && open_;
  }
  bool WriteByte(std::uint8_t byte) override {
    if (!accept_writes || !open_) {
      error_flags.push_front(kErrorTransmitFull);
      return false;
    }
    sent += static_cast<char>(byte);
    if (transcript_) *transcript_ += static_cast<char>(byte);
    return true;
  }
  int Read(char* buffer, int max) override {
    ++read_calls;
    int n = 0;
    while (n < max && !incoming_.empty()) {
      buffer[n++] = incoming_.front();
      incoming_.pop_front();
    }
    return n;
  }
  ErrorStatus ReadErrorFlags() override {
    ErrorStatus status;
    if (!error_flags.empty()) {
      status.flags = error_flags.front();
      error_flags.pop_front();
    }
    status.receive_waiting = static_cast<int>(incoming_.size());
    return status;
  }
  std::uint8_t ModemStatus() override { return modem_status; }
  void SetDtr(bool raised) override { calls.push_back(raised ? "Dtr 1" : "Dtr 0"); }
  void Flush(PortQueue queue) override {
    calls.push_back(queue == PortQueue::kTransmit ? "Flush 0" : "Flush 1");
    if (queue == PortQueue::kReceive) incoming_.clear();
  }
  void SetListener(Listener* listener) override { listener_ = listener; }
  void EnableDataNotification(bool enabled) override {
    calls.push_back(enabled ? "Notify 1" : "Notify 0");
    notifying = enabled;
  }
  void Close() override {
    calls.push_back("Close");
    open_ = false;
  }
  Listener* listener() const { return listener_; }
  // The other end goes away.
  void Vanish() { open_ = false; }

 private:
  std::string* transcript_;
  std::deque<char> incoming_;
  bool open_ = false;
  Listener* listener_ = nullptr;
};

// Records what the terminal logic asks of its window; the display is a real
// screen model so tests can read what is shown.
class FakeTerminalHost : public TerminalHost {
 public:
  std::string status;
  std::string script_name;
  bool execute_enabled = false;
  bool cancel_enabled = false;
  bool capturing = false;
  bool connected = false;
  std::vector<TerminalCommand> posted;
  std::string shown;  // every byte given to the display
  TerminalScreen screen;
  int exclamation_beeps = 0;
  int busy_depth = 0;
  std::vector<std::string> statuses;
  std::vector<std::int64_t> resume_requests;  // each ResumeScriptAfter, in order
  std::vector<std::int64_t> modem_requests;   // each ResumeModemAfter, in order

  void DisplayText(std::string_view bytes) override {
    shown.append(bytes);
    screen.Write(bytes, {});
  }
  void SetStatus(std::string_view text) override {
    status = std::string(text);
    statuses.push_back(status);
  }
  void SetScriptName(std::string_view path) override { script_name = std::string(path); }
  void EnableExecute(bool enabled) override { execute_enabled = enabled; }
  void EnableCancel(bool enabled) override { cancel_enabled = enabled; }
  void ShowCapture(bool on) override { capturing = on; }
  void ShowConnected(bool on) override { connected = on; }
  void PostCommand(TerminalCommand command) override { posted.push_back(command); }
  void Beep(BeepKind kind) override {
    if (kind == BeepKind::kExclamation) ++exclamation_beeps;
  }
  void SetBusy(bool busy) override { busy_depth += busy ? 1 : -1; }
  void ResumeScriptAfter(std::int64_t milliseconds) override {
    resume_requests.push_back(milliseconds);
  }
  void ResumeModemAfter(std::int64_t milliseconds) override {
    modem_requests.push_back(milliseconds);
  }
};

}  // namespace pellanor::test
