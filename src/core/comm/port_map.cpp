// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/port_map.h"

#include <algorithm>

#include "core/config/settings_keys.h"
#include "core/util/text.h"

namespace pellanor {

// Reads key "COMn" of the "Ports" section and trims it, so a key holding only blanks falls back to
// the default device just as a missing key does; COM3 without a key gives /dev/ttyS2.
std::string PortDevicePath(const SettingsFile& settings, int port_number) {
  const std::string key = "COM" + std::to_string(port_number);
  // A device is named by hand here; blanks around it name nothing.
  std::string path(TrimmedView(settings.ReadSetting(settings::kPorts, key, "", 255)));
  if (path.empty()) path = DefaultPortDevice(port_number);
  return path;
}

// Numbering on the device side starts at 0: COM1 is /dev/ttyS0.
std::string DefaultPortDevice(int port_number) {
  return "/dev/ttyS" + std::to_string(port_number - 1);
}

// Starts at 4 so that COM1 to COM4 are always offered. A key counts only when it is "COM" in any
// case, followed by one to three digits (blanks around them allowed), with a number from 1 to 255
// and a value that is not blank. "com12=/dev/ttyUSB0" raises the count to 12, while "COM300=x" and
// "COM7=" leave it as it is.
int PortCount(const SettingsFile& settings) {
  // Key lines "COMn=" of the "Ports" section with a device named.
  int highest = 4;
  for (const auto& [key, value] : settings.ReadSection(settings::kPorts)) {
    const std::string_view name(key);
    if (name.size() < 4 || !EqualsNoCase(name.substr(0, 3), "COM")) continue;
    const std::string_view digits = TrimmedView(name.substr(3));
    // Three digits at most keeps std::stoi far from overflow.
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const int n = std::stoi(std::string(digits));
    if (n >= 1 && n <= 255 && !TrimmedView(value).empty()) highest = std::max(highest, n);
  }
  return highest;
}

namespace {

// "HOST:PORT" after a scheme of `scheme_size` characters.
bool ParseHostPort(const std::string& path, std::size_t scheme_size, std::string& host, int& port) {
  // The last colon is taken, so the host may itself hold colons: "tcp:::1:23" gives host "::1" and
  // port 23.
  const std::size_t colon = path.rfind(':');
  // A colon found inside the scheme ("tcp:") or right after it ("tcp::23") leaves no host.
  if (colon == std::string::npos || colon <= scheme_size) return false;
  host = path.substr(scheme_size, colon - scheme_size);
  const std::string digits = path.substr(colon + 1);
  // Five digits at most keeps std::stoi in range; 0 and 65536 to 99999 are turned away on the
  // return line.
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  port = std::stoi(digits);
  return !host.empty() && port > 0 && port < 65536;
}

bool HasScheme(const std::string& path, std::string_view scheme) {
  return path.size() >= scheme.size() &&
         EqualsNoCase(std::string_view(path).substr(0, scheme.size()), scheme);
}

}  // namespace

// The scheme is matched in any case. A path with a known scheme but no good HOST:PORT is kInvalid
// rather than a device, so it is never opened as a file. "telnet:modem.local:2323" gives kTelnet
// with host "modem.local" and port 2323.
PortAddress ParsePortAddress(const std::string& path) {
  PortAddress address;
  address.path = path;
  for (const auto& [scheme, kind] :
       {std::pair<std::string_view, PortAddress::Kind>{"tcp:", PortAddress::kTcp},
        {"telnet:", PortAddress::kTelnet}}) {
    if (!HasScheme(path, scheme)) continue;
    address.kind = ParseHostPort(path, scheme.size(), address.host, address.port)
                       ? kind
                       : PortAddress::kInvalid;
    return address;
  }
  return address;
}

// The scheme is quoted as it was typed, up to the first colon: "TCP:x" gives "…of the form
// TCP:HOST:PORT."
std::string InvalidAddressText(const std::string& path) {
  const std::string scheme = path.substr(0, path.find(':'));
  return path + ": not an address of the form " + scheme + ":HOST:PORT.";
}

// Trimmed first, so an empty or blank entry parses as a device and needs no problem text.
std::string PortDeviceProblem(int port_number, std::string_view device) {
  const std::string path(TrimmedView(device));
  if (ParsePortAddress(path).kind != PortAddress::kInvalid) return {};
  const std::string scheme = path.substr(0, path.find(':'));
  return "COM" + std::to_string(port_number) + ": \"" + path + "\" is not an address of the form " +
         scheme + ":HOST:PORT, with a host and a port number from 1 to 65535.";
}

}  // namespace pellanor
