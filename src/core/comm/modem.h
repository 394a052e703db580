// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Modem control: the presence check before anything is sent, and the three
// strings the terminal sends itself (initialisation on connect, disconnect
// on disconnect, hang-up on Hang Up), each followed by a carriage return and
// a pause. Nothing here waits: a string goes out up to its next pause, and
// the terminal sends on once that pause is over. Responses are never parsed
// here; they reach the display and the scripts like any received text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/comm/serial_port.h"
#include "core/config/settings_file.h"
#include "core/util/messages.h"

namespace pellanor {

inline constexpr std::string_view kNoModemText =
    "Unable to communicate with the modem. Check that the modem is turned on and connected.";

// True when "Override" is set or any modem-status bit is; otherwise asks
// with Retry and Cancel until a bit shows up (true) or the user cancels
// (false). "Override" is read once.
bool CheckModemPresent(SerialDevice& device, const SettingsFile& settings,
                       MessageService& messages);

// A modem string on its way: its text (caret notation expanded), a carriage
// return, then the closing pause. Each "~" in the text is a pause of one
// second instead of a byte.
class ModemString {
 public:
  ModemString() = default;
  ModemString(std::string_view text, int pause_seconds);

  // Sends up to the next pause and returns its length in milliseconds; 0
  // once the string is through (its closing pause over), and from then on.
  std::int64_t SendOn(SerialPort& port);
  bool done() const { return done_; }

 private:
  std::string text_;
  std::size_t next_ = 0;
  std::int64_t closing_pause_ = 0;
  bool return_sent_ = false;
  bool done_ = true;
};

// "Init", then a pause of 1 second.
ModemString ModemInitString(const SettingsFile& settings);
// "Disconnect", then a pause of 2 seconds.
ModemString ModemDisconnectString(const SettingsFile& settings);
// "HangUp" ("+++~~ATH" when missing), then a pause of 1 second.
ModemString ModemHangUpString(const SettingsFile& settings);

}  // namespace pellanor
