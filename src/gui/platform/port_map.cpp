/*
 * Maps numbered COM ports to the device paths kept in the settings' Ports section, counts how many
 * ports the settings name, and splits a "tcp:" path into host and port. PortDevicePath asks
 * SettingsFile for one key. PortCount scans the settings file's text line by line instead.
 * ParseTcpAddress works on a path alone and does not touch the settings.
 */
#include "gui/platform/port_map.h"

#include <algorithm>

#include "core/config/settings_keys.h"
#include "core/util/atomic_file.h"
#include "core/util/text.h"

namespace pellanor::gui {

std::string PortDevicePath(const SettingsFile& settings, int port_number) {
  const std::string key = "COM" + std::to_string(port_number);
  std::string path = settings.ReadSetting(settings::kPorts, key, "", 255);
  // A missing key or an empty value falls back to the serial device one number lower: COM1 gives
  // /dev/ttyS0 and COM3 gives /dev/ttyS2.
  if (path.empty()) path = "/dev/ttyS" + std::to_string(port_number - 1);
  return path;
}

int PortCount(const SettingsFile& settings) {
  // The settings file has no call that lists a section's keys, so the
  // "Ports" section is read here the same simple way: key lines "COMn=".
  std::string contents;
  // At least four ports are always reported, even when the file cannot be read or names none. A
  // line such as COM12=/dev/ttyUSB0 in Ports raises the count to 12.
  int highest = 4;
  if (!ReadWholeFile(settings.path(), contents)) return highest;
  bool in_ports = false;
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    const std::string_view line = TrimmedView(std::string_view(contents).substr(start, end - start));
    start = end + 1;
    // A section header decides whether the following keys belong to Ports. The header is compared
    // trimmed and without regard to case, and a header without ']' turns the section off.
    if (!line.empty() && line.front() == '[') {
      const std::size_t close = line.find(']');
      in_ports = close != std::string_view::npos &&
                 EqualsNoCase(TrimmedView(line.substr(1, close - 1)), settings::kPorts);
      continue;
    }
    if (!in_ports || line.size() < 4 || !EqualsNoCase(line.substr(0, 3), "COM")) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // Only one to three digits between "COM" and '=' are taken. A number outside 1–255, or a key
    // with an empty value, does not count, so "COM0=x" and "COM7=" leave the count unchanged.
    const std::string_view digits = TrimmedView(line.substr(3, eq - 3));
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const int n = std::stoi(std::string(digits));
    if (n >= 1 && n <= 255 && !TrimmedView(line.substr(eq + 1)).empty()) highest = std::max(highest, n);
  }
  return highest;
}

bool ParseTcpAddress(const std::string& path, std::string& host, int& port) {
  if (path.size() < 4 || !EqualsNoCase(std::string_view(path).substr(0, 4), "tcp:")) return false;
  // The last colon separates the port, so everything after "tcp:" and before it is the host. For
  // "tcp:host1:2323" the host is "host1" and the port is 2323. A colon at index 4 or below means
  // the host is empty.
  const std::size_t colon = path.rfind(':');
  if (colon <= 4) return false;
  host = path.substr(4, colon - 4);
  const std::string digits = path.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // host is already written when a later check fails, so callers should use it only after a true
  // result.
  port = std::stoi(digits);
  return !host.empty() && port > 0 && port < 65536;
}

}  // namespace pellanor::gui
