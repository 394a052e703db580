// Modem control: the presence check before anything is sent, and the three
// strings the terminal sends itself (initialisation on connect, disconnect
// on disconnect, hang-up on Hang Up), each followed by a carriage return and
// a pause. Responses are never parsed here; they reach the display and the
// scripts like any received text.
#pragma once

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

// Sends "Init", CR, then waits 1 second.
void SendModemInit(SerialPort& port, const SettingsFile& settings);
// Sends "Disconnect", CR, then waits 2 seconds.
void SendModemDisconnect(SerialPort& port, const SettingsFile& settings);
// Sends "HangUp" ("+++~~ATH" when missing), CR, then waits 1 second.
void ModemHangUp(SerialPort& port, const SettingsFile& settings);

}  // namespace pellanor
