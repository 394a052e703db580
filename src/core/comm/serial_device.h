// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The serial line as the rest of the program sees it: a byte stream with line
// settings, DTR, a modem-status byte and error flags. The terminal, the
// modem control and the script interpreter work only through this interface;
// the desktop program supplies a real serial device or a TCP connection, the
// tests a fake.
#pragma once

#include <cstdint>
#include <string>

#include "core/config/serial_settings.h"

namespace pellanor {

// Receive and transmit queue sizes the terminal opens a port with.
inline constexpr int kPortQueueSize = 8192;

// Why a port would not open. The numbers are those the settings dialogs and
// the open-failure message have always used; kOpenNoPermission is ours (a
// device the user may not use is neither missing nor in use).
enum OpenError : int {
  kOpenOk = 0,
  kOpenInvalidPort = -1,
  kOpenInUse = -2,
  kOpenNoMemory = -4,
  kOpenBadDefaults = -5,
  kOpenUnavailable = -10,
  kOpenBadByteSize = -11,
  kOpenBadBaud = -12,
  kOpenNoPermission = -13,
};

struct OpenResult {
  int code = kOpenOk;
  std::string detail;  // what the device layer knows: the device and the system's reason
  bool ok() const { return code == kOpenOk; }
};

// Error flags (shown as "[TX%04X]" / "[RX%04X]").
inline constexpr std::uint16_t kErrorReceiveOverflow = 0x0001;
inline constexpr std::uint16_t kErrorOverrun = 0x0002;
inline constexpr std::uint16_t kErrorParity = 0x0004;
inline constexpr std::uint16_t kErrorFraming = 0x0008;
inline constexpr std::uint16_t kErrorBreak = 0x0010;
inline constexpr std::uint16_t kErrorTransmitFull = 0x0100;
inline constexpr std::uint16_t kErrorUnsupported = 0x8000;

// Modem-status bits.
inline constexpr std::uint8_t kStatusCts = 0x10;
inline constexpr std::uint8_t kStatusDsr = 0x20;
inline constexpr std::uint8_t kStatusRing = 0x40;
inline constexpr std::uint8_t kStatusCarrier = 0x80;

struct ErrorStatus {
  std::uint16_t flags = 0;
  int receive_waiting = 0;  // bytes waiting in the receive queue
};

enum class PortQueue { kTransmit = 0, kReceive = 1 };

class SerialDevice {
 public:
  // Told about the device from the event loop, never from inside a call the
  // program made into the device.
  class Listener {
   public:
    virtual ~Listener() = default;
    // Received bytes wait (only while data notification is enabled).
    virtual void DataArrived() = 0;
    // The other end went away; the device has closed itself.
    virtual void DeviceLost() = 0;
  };

  virtual ~SerialDevice() = default;

  // Opens COM`port_number` with the given queue sizes. Nothing stays open on
  // failure.
  virtual OpenResult Open(int port_number, int receive_queue, int transmit_queue) = 0;
  virtual bool IsOpen() const = 0;
  // Applies the line settings; false when the device cannot realise them.
  virtual bool Configure(const SerialSettings& settings) = 0;
  // Queues one byte for sending; false when it was not accepted.
  virtual bool WriteByte(std::uint8_t byte) = 0;
  // Reads up to `max` bytes that have already arrived, never waiting. A
  // negative result is the negated count read before an error stopped it.
  virtual int Read(char* buffer, int max) = 0;
  // Reads and clears the error flags.
  virtual ErrorStatus ReadErrorFlags() = 0;
  virtual std::uint8_t ModemStatus() = 0;
  virtual void SetDtr(bool raised) = 0;
  virtual void Flush(PortQueue queue) = 0;
  virtual void SetListener(Listener* listener) = 0;
  virtual void EnableDataNotification(bool enabled) = 0;
  virtual void Close() = 0;
};

// A device a program without an event loop can wait on: the command-line
// tool's devices. Instead of telling a Listener, it is asked.
class WaitableDevice : public SerialDevice {
 public:
  // Waits at most `milliseconds` for received bytes or for the other end to
  // go away; true when there is something to read or to notice.
  virtual bool WaitForInput(int milliseconds) = 0;
  // Whether the other end has gone away since the device was opened; the
  // device has then closed itself.
  virtual bool Lost() const = 0;
};

}  // namespace pellanor
