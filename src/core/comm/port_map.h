// Which device a port number means: section "Ports", keys "COM1", "COM2"…
// naming a device path or "tcp:HOST:PORT"; without a key COMn is
// /dev/ttyS(n-1).
#pragma once

#include <string>

#include "core/config/settings_file.h"

namespace pellanor {

// The device path or "tcp:HOST:PORT" of COM`port_number`.
std::string PortDevicePath(const SettingsFile& settings, int port_number);

// Ports offered in the settings lists: COM1 to COM4 at least, and every
// port the "Ports" section maps.
int PortCount(const SettingsFile& settings);

// "tcp:HOST:PORT" taken apart; false when `path` is not of that form.
bool ParseTcpAddress(const std::string& path, std::string& host, int& port);

}  // namespace pellanor
