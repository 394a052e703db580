// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/port_map.h"

#include <gtest/gtest.h>

#include <string>

namespace pellanor {
namespace {

// Each case gives a device string and whether PortDeviceProblem refuses it for port 3. Plain
// device paths and the empty string pass; tcp and telnet addresses are refused when the host or
// port is missing, the port is not all digits, or it lies outside 1 to 65535. In "tcp:::1:80" the
// port is read after the last colon, so the host "::1" stands.
TEST(PortDeviceProblemTest, RefusesOnlyAnAddressWithoutHostOrPort) {
  struct Case {
    const char* device;
    bool refused;
  };
  const Case cases[] = {
      {"", false},  // nothing: the default device
      {"/dev/ttyUSB0", false},
      {"  tcp:127.0.0.1:2323\t", false},
      {"TELNET:modems.example:23", false},
      {"tcp:h:1", false},
      {"tcp:h:65535", false},
      {"tcp:::1:80", false},  // the port follows the last colon
      {"tcp:", true},
      {"tcp:host", true},
      {"tcp:host:", true},
      {"tcp::80", true},
      {"tcp:host:0", true},
      {"tcp:host:65536", true},
      {"tcp:host:123456", true},
      {"tcp:host:8o", true},
      {"telnet:host:-1", true},
  };
  for (const Case& c : cases) {
    // An empty problem text means the device is accepted; any other text is the reason shown to
    // the user.
    const std::string problem = PortDeviceProblem(3, c.device);
    EXPECT_EQ(!problem.empty(), c.refused) << '"' << c.device << "\": " << problem;
  }
}

// The message names the port as COM plus its number, quotes the address with its surrounding
// blanks trimmed, and states the expected form.
TEST(PortDeviceProblemTest, NamesThePortTheAddressAndItsForm) {
  EXPECT_EQ(PortDeviceProblem(2, " telnet:host "),
            "COM2: \"telnet:host\" is not an address of the form telnet:HOST:PORT, with a host "
            "and a port number from 1 to 65535.");
}

}  // namespace
}  // namespace pellanor
