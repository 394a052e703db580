// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/platform/qt_serial_device.h"

#include <unistd.h>

#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "core/comm/port_map.h"

namespace pellanor::gui {

// ---- shared ----

ErrorStatus QtDeviceBase::ReadErrorFlags() {
  // The flags gather between calls, and each call reports them once and clears them.
  // receive_waiting includes telnet bytes that are already decoded.
  ErrorStatus status;
  status.flags = flags_;
  flags_ = 0;
  status.receive_waiting = BytesWaiting();
  return status;
}

void QtDeviceBase::NotifyData() {
  // When notification is off, or no listener is set, readyRead is dropped but the data stays
  // buffered for the next Read.
  if (notifying_ && listener_ != nullptr) listener_->DataArrived();
}

void QtDeviceBase::Lost() {
  // lost_ makes repeated error signals schedule only one close and one DeviceLost.
  if (lost_) return;
  lost_ = true;
  // Closing right here could happen inside one of our own calls into the
  // device (a write that found the other end gone), so it waits for the
  // event loop; from then on the device reads nothing and the error signal
  // stops repeating.
  QTimer::singleShot(0, this, [this] {
    // The device is the timer's context object, so a device destroyed before the event loop runs
    // never gets this call.
    Close();
    if (listener_ != nullptr) listener_->DeviceLost();
  });
}

// ---- serial line ----

QtSerialDevice::QtSerialDevice(std::string path) : path_(std::move(path)) {}
QtSerialDevice::~QtSerialDevice() { Close(); }

// The port number is ignored because the device path is fixed at construction. Close and
// ResetState make a reopen start without the previous port or its state.
OpenResult QtSerialDevice::Open(int, int receive_queue, int transmit_queue) {
  Close();
  ResetState();
  transmit_queue_ = transmit_queue;
  const std::string device = path_;
  // The access checks come before QSerialPort so that a missing device and a refused permission
  // get their own results. Any other access failure falls through to open.
  if (::access(device.c_str(), F_OK) != 0) {
    return {kOpenInvalidPort, device + ": there is no such device."};
  }
  if (::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
    return {kOpenNoPermission, device + ": you may not read and write this device."};
  }
  port_ = std::make_unique<QSerialPort>();
  port_->setPortName(QString::fromStdString(device));
  port_->setReadBufferSize(receive_queue * 8);
  if (!port_->open(QIODevice::ReadWrite)) {
    const QSerialPort::SerialPortError error = port_->error();
    const std::string reason = port_->errorString().toStdString();
    // The port is dropped before returning, so IsOpen is false after a failed open.
    port_.reset();
    switch (error) {
      case QSerialPort::DeviceNotFoundError:
        return {kOpenInvalidPort, device + ": " + reason};
      case QSerialPort::PermissionError:
        // Access was checked above, so this is the lock another program holds.
        return {kOpenInUse, device + ": " + reason};
      default:
        return {kOpenUnavailable, device + ": " + reason};
    }
  }
  // These connections are made only after a successful open, and Close removes them with
  // disconnect(this).
  QObject::connect(port_.get(), &QSerialPort::readyRead, this, [this] { NotifyData(); });
  QObject::connect(port_.get(), &QSerialPort::errorOccurred, this,
                   [this](QSerialPort::SerialPortError error) {
                     switch (error) {
                       case QSerialPort::NoError:
                         break;
                       case QSerialPort::ReadError:
                       case QSerialPort::ResourceError:
                       case QSerialPort::WriteError:
                         Lost();
                         break;
                       case QSerialPort::UnsupportedOperationError:
                         // A pseudo-terminal has no modem lines: harmless.
                         break;
                       // Any other error is reported to callers as an overrun through
                       // ReadErrorFlags.
                       default:
                         flags_ |= kErrorOverrun;
                         break;
                     }
                   });
  return {};
}

bool QtSerialDevice::IsOpen() const { return port_ && port_->isOpen(); }

bool QtSerialDevice::Configure(const SerialSettings& s) {
  if (!IsOpen()) return false;
  const std::optional<int> rate = BaudRate(s.baud);
  // Every value is checked before anything is set, so an unknown rate, data bits outside 5–8, or
  // an unknown parity or stop setting returns false with the port untouched.
  if (!rate || s.data_bits < 5 || s.data_bits > 8) return false;
  QSerialPort::Parity parity = QSerialPort::NoParity;
  switch (s.parity) {
    case kParityNone:
      parity = QSerialPort::NoParity;
      break;
    case kParityOdd:
      parity = QSerialPort::OddParity;
      break;
    case kParityEven:
      parity = QSerialPort::EvenParity;
      break;
    case kParityMark:
      parity = QSerialPort::MarkParity;
      break;
    case kParitySpace:
      parity = QSerialPort::SpaceParity;
      break;
    default:
      return false;
  }
  QSerialPort::StopBits stop = QSerialPort::OneStop;
  switch (s.stop_bits) {
    case kStopBits1:
      stop = QSerialPort::OneStop;
      break;
    case kStopBits1_5:
      stop = QSerialPort::OneAndHalfStop;
      break;
    case kStopBits2:
      stop = QSerialPort::TwoStop;
      break;
    default:
      return false;
  }
  // QSerialPort offers one flow control at a time; RTS/CTS wins over
  // XON/XOFF, and DTR/DSR has no equivalent (the line is simply not gated).
  QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
  if (s.flow & kFlowRtsCts) {
    flow = QSerialPort::HardwareControl;
  } else if (s.flow & kFlowXonXoff) {
    flow = QSerialPort::SoftwareControl;
  }
  // The && chain stops at the first setting the port refuses, and settings applied before it stay
  // in force. The cast is valid because QSerialPort::DataBits uses the values 5 to 8.
  const bool ok = port_->setBaudRate(*rate) &&
                  port_->setDataBits(static_cast<QSerialPort::DataBits>(s.data_bits)) &&
                  port_->setParity(parity) && port_->setStopBits(stop) &&
                  port_->setFlowControl(flow);
  // Clears the port's error state so that a refused setting does not linger in error().
  port_->clearError();
  return ok;
}

bool QtSerialDevice::WriteByte(std::uint8_t byte) {
  if (!IsOpen()) return false;
  // A byte is refused while the port's pending output has reached transmit_queue. For example,
  // with a queue of 512 and 512 bytes waiting, the byte is refused and kErrorTransmitFull is
  // raised.
  if (port_->bytesToWrite() >= transmit_queue_) {
    flags_ |= kErrorTransmitFull;
    return false;
  }
  const char c = static_cast<char>(byte);
  if (port_->write(&c, 1) != 1) return false;
  // Hand it to the line now: a pause in sent text must come between the
  // bytes on the line, not only in the program.
  port_->flush();
  return true;
}

int QtSerialDevice::Read(char* buffer, int max) {
  if (!IsOpen()) return 0;
  const qint64 n = port_->read(buffer, max);
  // A read error from QSerialPort (-1) is reported as no bytes.
  return n < 0 ? 0 : static_cast<int>(n);
}

std::uint8_t QtSerialDevice::ModemStatus() {
  if (!IsOpen()) return 0;
  const QSerialPort::PinoutSignals pins = port_->pinoutSignals();
  // Reading the pins can set an error on a port without modem lines; it is cleared so it does not
  // stay in the port's error state.
  port_->clearError();
  std::uint8_t status = 0;
  if (pins & QSerialPort::ClearToSendSignal) status |= kStatusCts;
  if (pins & QSerialPort::DataSetReadySignal) status |= kStatusDsr;
  if (pins & QSerialPort::RingIndicatorSignal) status |= kStatusRing;
  if (pins & QSerialPort::DataCarrierDetectSignal) status |= kStatusCarrier;
  return status;
}

void QtSerialDevice::SetDtr(bool raised) {
  if (!IsOpen()) return;
  port_->setDataTerminalReady(raised);  // fails on a pseudo-terminal: harmless
  port_->clearError();
}

void QtSerialDevice::Flush(PortQueue queue) {
  if (!IsOpen()) return;
  port_->clear(queue == PortQueue::kTransmit ? QSerialPort::Output : QSerialPort::Input);
  port_->clearError();
}

void QtSerialDevice::Close() {
  if (!port_) return;
  // The signals are cut first so that nothing the close emits reaches Lost or NotifyData. A second
  // call finds port_ empty and does nothing.
  port_->disconnect(this);
  if (port_->isOpen()) port_->close();
  port_.reset();
}

int QtSerialDevice::BytesWaiting() const {
  return IsOpen() ? static_cast<int>(port_->bytesAvailable()) : 0;
}

// ---- TCP ----

TcpSerialDevice::TcpSerialDevice(std::string host, int port, bool telnet)
    : host_(std::move(host)), port_(port), telnet_(telnet) {}
TcpSerialDevice::~TcpSerialDevice() { Close(); }

// The port number is ignored, as on the serial line. The telnet filter and the decoded bytes are
// reset, so nothing from the previous connection carries over. waitForConnected blocks the caller
// for up to 5000 ms.
OpenResult TcpSerialDevice::Open(int, int receive_queue, int transmit_queue) {
  Close();
  ResetState();
  transmit_queue_ = transmit_queue;
  filter_ = TelnetFilter();
  data_.clear();
  socket_ = std::make_unique<QTcpSocket>();
  socket_->setReadBufferSize(receive_queue);
  socket_->connectToHost(QString::fromStdString(host_), static_cast<quint16>(port_));
  if (!socket_->waitForConnected(5000)) {
    const std::string reason = socket_->errorString().toStdString();
    socket_.reset();
    return {kOpenUnavailable, std::string(telnet_ ? "telnet:" : "tcp:") + host_ + ":" +
                                  std::to_string(port_) + ": " + reason};
  }
  // LowDelayOption disables Nagle's algorithm, so single bytes are sent at once instead of being
  // held for coalescing.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  if (telnet_) {
    // The greeting goes out before the signals are connected, so answers to it are seen only after
    // Open returns.
    const std::string greeting = filter_.Greeting();
    socket_->write(greeting.data(), static_cast<qint64>(greeting.size()));
    socket_->flush();
  }
  QObject::connect(socket_.get(), &QTcpSocket::readyRead, this, [this] { NotifyData(); });
  // A drop can emit both disconnected and errorOccurred, and the lost_ guard turns the second into
  // a no-op.
  QObject::connect(socket_.get(), &QTcpSocket::disconnected, this, [this] { Lost(); });
  QObject::connect(socket_.get(), &QTcpSocket::errorOccurred, this,
                   [this](QAbstractSocket::SocketError) { Lost(); });
  return {};
}

bool TcpSerialDevice::IsOpen() const {
  return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool TcpSerialDevice::WriteByte(std::uint8_t byte) {
  if (!IsOpen()) return false;
  // The limit counts the socket's pending bytes, so in telnet mode an escaped byte takes more than
  // one place.
  if (socket_->bytesToWrite() >= transmit_queue_) {
    flags_ |= kErrorTransmitFull;
    return false;
  }
  const std::string bytes =
      telnet_ ? TelnetFilter::Escape(byte) : std::string(1, static_cast<char>(byte));
  const auto size = static_cast<qint64>(bytes.size());
  if (socket_->write(bytes.data(), size) != size) return false;
  socket_->flush();
  return true;
}

void TcpSerialDevice::Decode(std::size_t want) {
  char raw[4096];
  std::string replies;
  // The loop reads 4096-byte chunks until data_ holds want bytes or the socket is empty. The last
  // chunk can decode past want, and the rest waits in data_. Replies to negotiation are collected
  // and sent in one write.
  while (data_.size() < want && socket_->bytesAvailable() > 0) {
    const qint64 n = socket_->read(raw, sizeof raw);
    if (n <= 0) break;
    filter_.Receive(std::string_view(raw, static_cast<std::size_t>(n)), data_, replies);
  }
  if (!replies.empty()) {
    socket_->write(replies.data(), static_cast<qint64>(replies.size()));
    socket_->flush();
  }
}

int TcpSerialDevice::Read(char* buffer, int max) {
  if (!socket_ || max <= 0) return 0;
  if (!telnet_) {
    const qint64 n = socket_->read(buffer, max);
    return n < 0 ? 0 : static_cast<int>(n);
  }
  // A read of the socket may bring more data than asked for: the rest waits
  // for the next call.
  Decode(static_cast<std::size_t>(max));
  const std::size_t n = std::min(data_.size(), static_cast<std::size_t>(max));
  std::memcpy(buffer, data_.data(), n);
  data_.erase(0, n);
  return static_cast<int>(n);
}

std::uint8_t TcpSerialDevice::ModemStatus() {
  // A TCP link has no modem lines, so carrier, DSR and CTS all read as raised while connected and
  // all clear otherwise.
  return IsOpen() ? static_cast<std::uint8_t>(kStatusCarrier | kStatusDsr | kStatusCts) : 0;
}

void TcpSerialDevice::Flush(PortQueue queue) {
  if (!socket_) return;
  if (queue == PortQueue::kReceive) {
    if (telnet_) {
      // The negotiation in what is dropped is still answered.
      Decode(static_cast<std::size_t>(-1));
      data_.clear();
    } else {
      socket_->readAll();
    }
  }
  // Bytes handed to the socket are on their way; there is no transmit queue
  // of ours to empty.
}

void TcpSerialDevice::Close() {
  if (!socket_) return;
  socket_->disconnect(this);
  // abort drops the connection at once and discards unsent bytes. Its signals no longer reach Lost
  // because of the disconnect above.
  socket_->abort();
  socket_.reset();
  data_.clear();
}

int TcpSerialDevice::BytesWaiting() const {
  // In telnet mode the socket's bytes may be negotiation only: a read then
  // takes them and finds nothing, and they count no more.
  const std::size_t waiting =
      data_.size() + (socket_ ? static_cast<std::size_t>(socket_->bytesAvailable()) : 0);
  // Clamped to INT_MAX so that a large backlog does not wrap to a negative count.
  return static_cast<int>(std::min<std::size_t>(waiting, INT_MAX));
}

// ---- mapped ----

std::unique_ptr<QtDeviceBase> MakePortDevice(const std::string& path) {
  const PortAddress address = ParsePortAddress(path);
  // The address kind chooses the device. An invalid address gives null, and a device path is
  // passed on unchanged to the serial line.
  switch (address.kind) {
    case PortAddress::kTcp:
      return std::make_unique<TcpSerialDevice>(address.host, address.port);
    case PortAddress::kTelnet:
      return std::make_unique<TcpSerialDevice>(address.host, address.port, true);
    case PortAddress::kInvalid:
      return nullptr;
    case PortAddress::kDevice:
      break;
  }
  return std::make_unique<QtSerialDevice>(path);
}

OpenResult MappedSerialDevice::Open(int port_number, int receive_queue, int transmit_queue) {
  // The path is looked up again on every Open, so a mapping changed in the settings takes effect
  // at the next open. The stored listener and notification state are applied to each new device
  // before it opens.
  if (device_) device_->Close();
  device_.reset();
  const std::string path = PortDevicePath(settings_, port_number);
  device_ = MakePortDevice(path);
  if (!device_) return {kOpenInvalidPort, InvalidAddressText(path)};
  device_->SetListener(listener_);
  device_->EnableDataNotification(notifying_);
  return device_->Open(port_number, receive_queue, transmit_queue);
}

// The listener is kept even with no device, so a later Open can hand it on.
void MappedSerialDevice::SetListener(Listener* listener) {
  listener_ = listener;
  if (device_) device_->SetListener(listener);
}

void MappedSerialDevice::EnableDataNotification(bool enabled) {
  notifying_ = enabled;
  if (device_) device_->EnableDataNotification(enabled);
}

}  // namespace pellanor::gui
