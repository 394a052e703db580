// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The serial devices of the desktop program: a real serial line (or a
// pseudo-terminal) through QSerialPort, a TCP connection for "tcp:HOST:PORT"
// (modem emulators) or "telnet:HOST:PORT" (modem servers that speak telnet),
// and the device that picks one of them from the port map when a port opens.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "core/comm/serial_device.h"
#include "core/comm/telnet.h"
#include "core/config/settings_file.h"

class QSerialPort;
class QTcpSocket;

namespace pellanor::gui {

// What the two adapters share: the listener, the data notification, the
// error flags, and ending the session when the other end goes away (told
// from the event loop, after the device has closed itself, once).
class QtDeviceBase : public QObject, public SerialDevice {
  Q_OBJECT
 public:
  void SetListener(Listener* listener) override { listener_ = listener; }
  void EnableDataNotification(bool enabled) override { notifying_ = enabled; }
  ErrorStatus ReadErrorFlags() override;

 protected:
  void NotifyData();
  // The other end is gone: close at the first sign and tell the listener
  // once, later, from the event loop.
  void Lost();
  virtual int BytesWaiting() const = 0;
  void ResetState() {
    flags_ = 0;
    lost_ = false;
  }

  std::uint16_t flags_ = 0;

 private:
  Listener* listener_ = nullptr;
  bool notifying_ = false;
  bool lost_ = false;
};

class QtSerialDevice : public QtDeviceBase {
  Q_OBJECT
 public:
  explicit QtSerialDevice(std::string path);
  ~QtSerialDevice() override;

  OpenResult Open(int port_number, int receive_queue, int transmit_queue) override;
  bool IsOpen() const override;
  bool Configure(const SerialSettings& settings) override;
  bool WriteByte(std::uint8_t byte) override;
  int Read(char* buffer, int max) override;
  std::uint8_t ModemStatus() override;
  void SetDtr(bool raised) override;
  void Flush(PortQueue queue) override;
  void Close() override;

 protected:
  int BytesWaiting() const override;

 private:
  std::string path_;
  std::unique_ptr<QSerialPort> port_;
  int transmit_queue_ = kPortQueueSize;
};

// A TCP connection. In telnet mode it greets the server with its options
// once connected, takes the negotiation out of what it reads (answering it
// at once) and doubles 0xFF in what it writes.
class TcpSerialDevice : public QtDeviceBase {
  Q_OBJECT
 public:
  TcpSerialDevice(std::string host, int port, bool telnet = false);
  ~TcpSerialDevice() override;

  OpenResult Open(int port_number, int receive_queue, int transmit_queue) override;
  bool IsOpen() const override;
  // Line settings mean nothing on a TCP connection: accepted and ignored.
  bool Configure(const SerialSettings&) override { return IsOpen(); }
  bool WriteByte(std::uint8_t byte) override;
  int Read(char* buffer, int max) override;
  // Carrier, DSR and CTS while connected.
  std::uint8_t ModemStatus() override;
  void SetDtr(bool) override {}
  void Flush(PortQueue queue) override;
  void Close() override;

 protected:
  int BytesWaiting() const override;

 private:
  // Reads what the socket holds through the telnet filter into `data_`
  // until `want` data bytes wait there or the socket is empty; the replies
  // go out at once.
  void Decode(std::size_t want);

  std::string host_;
  int port_;
  bool telnet_;
  std::unique_ptr<QTcpSocket> socket_;
  int transmit_queue_ = kPortQueueSize;
  TelnetFilter filter_;
  // Data bytes decoded but not yet read.
  std::string data_;
};

// The device a port-map entry names, not yet open: a TCP device for a
// "tcp:" or "telnet:" address, a serial device for a path. Null for an
// address that is no HOST:PORT.
std::unique_ptr<QtDeviceBase> MakePortDevice(const std::string& path);

// The device the terminal uses: on Open it looks the port number up in the
// port map and works through a serial or a TCP device from then on.
class MappedSerialDevice : public SerialDevice {
 public:
  explicit MappedSerialDevice(const SettingsFile& settings) : settings_(settings) {}

  OpenResult Open(int port_number, int receive_queue, int transmit_queue) override;
  bool IsOpen() const override { return device_ && device_->IsOpen(); }
  bool Configure(const SerialSettings& s) override { return device_ && device_->Configure(s); }
  bool WriteByte(std::uint8_t byte) override { return device_ && device_->WriteByte(byte); }
  int Read(char* buffer, int max) override { return device_ ? device_->Read(buffer, max) : 0; }
  ErrorStatus ReadErrorFlags() override {
    return device_ ? device_->ReadErrorFlags() : ErrorStatus{};
  }
  std::uint8_t ModemStatus() override { return device_ ? device_->ModemStatus() : 0; }
  void SetDtr(bool raised) override {
    if (device_) device_->SetDtr(raised);
  }
  void Flush(PortQueue queue) override {
    if (device_) device_->Flush(queue);
  }
  void SetListener(Listener* listener) override;
  void EnableDataNotification(bool enabled) override;
  void Close() override {
    if (device_) device_->Close();
  }

 private:
  const SettingsFile& settings_;
  std::unique_ptr<QtDeviceBase> device_;
  Listener* listener_ = nullptr;
  bool notifying_ = false;
};

}  // namespace pellanor::gui
