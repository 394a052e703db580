// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The serial port session: opening a port with its failure message,
// configuring it, sending bytes, reading received data in chunks into the capture file, and caret
// notation. Port errors appear as "[TX%04X]" and "[RX%04X]" on the terminal display.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/comm/capture_file.h"
#include "core/comm/clock.h"
#include "core/comm/serial_device.h"
#include "core/util/messages.h"

namespace pellanor {

// Where the port session shows what it has to say: the terminal display.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void DisplayText(std::string_view bytes) = 0;
};

// The most a receive chunk holds.
inline constexpr int kChunkSize = 80;

// "Unable to open COM port!\n\n" with the reason for `code` (nothing for a code
// without one) and, when the device layer said more, that detail on a line
// of its own.
std::string OpenFailureText(int code, std::string_view detail);

// Caret notation: each "^" is removed and the character after it lowered by
// 64 ("^M" is CR, "^[" ESC, "^^" 30). A caret at the very end has nothing to
// lower and is kept as it is.
std::string ExpandCarets(std::string_view text);

// The bytes a script's SEND or OUT of `text` puts on the line: its carets
// expanded as the script line is read, and each "~" a pause that sends
// nothing. What the other end receives, and echoes, is this.
std::string BytesSentFor(std::string_view text);

class SerialPort {
 public:
  SerialPort(SerialDevice& device, Clock& clock, TextSink& display)
      : device_(device), clock_(clock), display_(display) {}

  SerialDevice& device() { return device_; }
  Clock& clock() { return clock_; }

  // Opens the port the record names with 8192-byte queues; shows the
  // open-failure message and returns false when it does not open.
  bool Open(const SerialSettings& settings, MessageService& messages);
  bool Configure(const SerialSettings& settings) { return device_.Configure(settings); }
  void Close() { device_.Close(); }

  // Sends one byte; 0 when it was accepted, else the error flags (shown).
  std::uint16_t WriteByte(std::uint8_t byte);
  // Reads at most `max` waiting bytes into `buffer` and returns their count;
  // receive errors are shown; the chunk goes into `capture` when it is on.
  int ReadChunk(char* buffer, int max, Capture& capture);
  // Shows the error flags, when any are set; returns the bytes still waiting.
  int ShowPendingErrors();

 private:
  void ShowFlags(const char* format, std::uint16_t flags);

  SerialDevice& device_;
  Clock& clock_;
  TextSink& display_;
};

}  // namespace pellanor
