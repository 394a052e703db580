// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Which device a port number means: section "Ports", keys "COM1", "COM2"…
// naming a device path, "tcp:HOST:PORT" (a raw TCP connection) or
// "telnet:HOST:PORT" (a modem server that speaks telnet); without a key COMn
// is /dev/ttyS(n-1).
#pragma once

#include <string>
#include <string_view>

#include "core/config/settings_file.h"

namespace pellanor {

// The device path or "tcp:HOST:PORT" of COM`port_number`.
std::string PortDevicePath(const SettingsFile& settings, int port_number);

// The device of COM`port_number` when the map names none: /dev/ttyS(n-1).
std::string DefaultPortDevice(int port_number);

// Ports offered in the settings lists: COM1 to COM4 at least, and every
// port the "Ports" section maps.
int PortCount(const SettingsFile& settings);

// What a mapped port path names.
struct PortAddress {
  enum Kind {
    kDevice,   // `path` is a serial device
    kTcp,      // a raw TCP connection to `host`:`port`
    kTelnet,   // a TCP connection that speaks telnet
    kInvalid,  // starts "tcp:" or "telnet:" but is no HOST:PORT
  };
  Kind kind = kDevice;
  std::string path;
  std::string host;
  int port = 0;
};
PortAddress ParsePortAddress(const std::string& path);

// The open-failure detail of an address of kind kInvalid.
std::string InvalidAddressText(const std::string& path);

// Why `device`, entered as the device of COM`port_number`, cannot be stored:
// a "tcp:" or "telnet:" address without a host or a port number from 1 to
// 65535. Empty when it can: a path, a good address, or nothing (the default
// device). Blanks around it do not count.
std::string PortDeviceProblem(int port_number, std::string_view device);

}  // namespace pellanor
