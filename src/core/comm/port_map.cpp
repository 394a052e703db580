#include "core/comm/port_map.h"

#include <algorithm>

#include "core/config/settings_keys.h"
#include "core/util/text.h"

namespace pellanor {

std::string PortDevicePath(const SettingsFile& settings, int port_number) {
  const std::string key = "COM" + std::to_string(port_number);
  std::string path = settings.ReadSetting(settings::kPorts, key, "", 255);
  if (path.empty()) path = "/dev/ttyS" + std::to_string(port_number - 1);
  return path;
}

int PortCount(const SettingsFile& settings) {
  // Key lines "COMn=" of the "Ports" section with a device named.
  int highest = 4;
  for (const auto& [key, value] : settings.ReadSection(settings::kPorts)) {
    const std::string_view name(key);
    if (name.size() < 4 || !EqualsNoCase(name.substr(0, 3), "COM")) continue;
    const std::string_view digits = TrimmedView(name.substr(3));
    if (digits.empty() || digits.size() > 3 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const int n = std::stoi(std::string(digits));
    if (n >= 1 && n <= 255 && !TrimmedView(value).empty()) highest = std::max(highest, n);
  }
  return highest;
}

bool ParseTcpAddress(const std::string& path, std::string& host, int& port) {
  if (path.size() < 4 || !EqualsNoCase(std::string_view(path).substr(0, 4), "tcp:")) return false;
  const std::size_t colon = path.rfind(':');
  if (colon <= 4) return false;
  host = path.substr(4, colon - 4);
  const std::string digits = path.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  port = std::stoi(digits);
  return !host.empty() && port > 0 && port < 65536;
}

}  // namespace pellanor
