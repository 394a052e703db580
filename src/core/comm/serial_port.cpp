// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/serial_port.h"

#include <climits>
#include <cstdio>

#include "core/util/text.h"

namespace pellanor {

std::string OpenFailureText(int code, std::string_view detail) {
  std::string text = "Unable to open COM port!\n\n";
  switch (code) {
    case kOpenInvalidPort:
      text += "Selected COM port is invalid or not supported!";
      break;
    case kOpenInUse:
      text += "Selected COM port is in use by another device!";
      break;
    case kOpenNoMemory:
      text += "Cannot allocate memory for buffers!";
      break;
    case kOpenBadDefaults:
      text += "Invalid default parameters!";
      break;
    case kOpenUnavailable:
      text += "Hardware is locked or unavailable!";
      break;
    case kOpenBadByteSize:
      text += "Invalid data byte size!";
      break;
    case kOpenBadBaud:
      text += "Unsupported baud rate!";
      break;
    case kOpenNoPermission:
      text += "You have no permission to use the selected COM port!";
      break;
    default:
      break;
  }
  // For a code with a reason the text ends in that reason, so a blank line is added before the
  // detail; for an unknown code the header's "\n\n" already separates it.
  if (!detail.empty()) {
    if (text.back() != '\n') text += "\n\n";
    text += detail;
  }
  return text;
}

std::string ExpandCarets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A caret with a character after it consumes both: "^M" is 77 - 64 = 13. A character below '@'
    // wraps around in the narrowing cast.
    if (text[i] == '^' && i + 1 < text.size()) {
      ++i;
      out += static_cast<char>(static_cast<unsigned char>(text[i]) - 64);
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string BytesSentFor(std::string_view text) {
  std::string sent = ExpandCarets(text);
  // Tildes are removed after expansion, so "^~" (126 - 64 = 62, '>') survives as a sent byte.
  std::erase(sent, '~');
  return sent;
}

bool SerialPort::Open(const SerialSettings& settings, MessageService& messages) {
  const OpenResult result = device_.Open(settings.port, kPortQueueSize, kPortQueueSize);
  if (result.ok()) return true;
  // Close is called even after a failed open, so the device is left closed whatever Open did.
  device_.Close();
  messages.Show(kErrorBox, OpenFailureText(result.code, result.detail), kMessageTitle);
  return false;
}

void SerialPort::ShowFlags(const char* format, std::uint16_t flags) {
  // Sixteen bytes fit "[TX" or "[RX", four hex digits for the 16-bit flags, "]" and the
  // terminator.
  char text[16];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(flags));
  display_.DisplayText(text);
}

std::uint16_t SerialPort::WriteByte(std::uint8_t byte) {
  if (device_.WriteByte(byte)) return 0;
  // Reading the flags also clears them; a refused byte with no flags set returns 0, the same as an
  // accepted one.
  const std::uint16_t flags = device_.ReadErrorFlags().flags;
  if (flags != 0) ShowFlags("[TX%04X]", flags);
  return flags;
}

int SerialPort::ReadChunk(char* buffer, int max, Capture& capture) {
  int count = device_.Read(buffer, max);
  // A zero or negative result is turned into the count read before the error, then pending error
  // flags are shown until the device reports none, at most 16 times.
  if (count <= 0) {
    count = -count;
    // A device that keeps reporting errors must not hold the terminal here.
    for (int guard = 0; guard < 16; ++guard) {
      const std::uint16_t flags = device_.ReadErrorFlags().flags;
      if (flags == 0) break;
      ShowFlags("[RX%04X]", flags);
    }
  }
  // The count is clamped to `max`, so the capture append never reaches past what the buffer was
  // given to hold.
  if (count > max) count = max;
  if (count > 0) capture.Append(std::string_view(buffer, static_cast<std::size_t>(count)));
  return count;
}

int SerialPort::ShowPendingErrors() {
  const ErrorStatus status = device_.ReadErrorFlags();
  // The waiting count is returned whether or not any flags were set.
  if (status.flags != 0) ShowFlags("[RX%04X]", status.flags);
  return status.receive_waiting;
}

}  // namespace pellanor
