// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The serial line of the command-line tool, which has no Qt: the port map's
// device path opened with termios, or a TCP connection to a modem server,
// raw ("tcp:HOST:PORT") or speaking telnet ("telnet:HOST:PORT"). The desktop
// program has its own Qt devices; both read the same port map and, for
// telnet, use the same filter.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/comm/serial_device.h"
#include "core/comm/telnet.h"
#include "core/comm/uucp_lock.h"
#include "core/config/settings_file.h"

namespace pellanor {

class PosixSerialDevice : public WaitableDevice {
 public:
  // COMn is looked up in `settings` when the port is opened. A serial line
  // is locked in `lock_folders` (UucpLock) for as long as it is open.
  explicit PosixSerialDevice(const SettingsFile& settings,
                             std::vector<std::string> lock_folders = SystemLockFolders())
      : settings_(settings), lock_folders_(std::move(lock_folders)) {}
  ~PosixSerialDevice() override;
  PosixSerialDevice(const PosixSerialDevice&) = delete;
  PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

  OpenResult Open(int port_number, int receive_queue, int transmit_queue) override;
  bool IsOpen() const override { return fd_ >= 0; }
  bool Configure(const SerialSettings& settings) override;
  bool WriteByte(std::uint8_t byte) override;
  int Read(char* buffer, int max) override;
  ErrorStatus ReadErrorFlags() override;
  std::uint8_t ModemStatus() override;
  void SetDtr(bool raised) override;
  void Flush(PortQueue queue) override;
  // Nothing is ever told: the tool asks WaitForInput and Lost.
  void SetListener(Listener*) override {}
  void EnableDataNotification(bool) override {}
  void Close() override;

  bool WaitForInput(int milliseconds) override;
  bool Lost() const override { return lost_; }

 private:
  enum class Kind { kTerminal, kSocket };
  OpenResult OpenTerminal(const std::string& path);
  OpenResult OpenSocket(const std::string& host, int port, const std::string& name);
  // Writes all of `bytes`, waiting a little for room; false when they could
  // not all go.
  bool WriteAll(const std::string& bytes);
  // Reads what the socket or terminal holds into `pending_` (through the
  // telnet filter when there is one).
  void Fill();
  void MarkLost();

  const SettingsFile& settings_;
  std::vector<std::string> lock_folders_;
  UucpLock line_lock_;  // of the serial line open, none for a connection
  int fd_ = -1;
  Kind kind_ = Kind::kTerminal;
  std::unique_ptr<TelnetFilter> telnet_;
  std::string pending_;  // received data not yet read
  std::uint16_t flags_ = 0;
  bool lost_ = false;
};

}  // namespace pellanor
