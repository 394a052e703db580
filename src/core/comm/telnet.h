// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The telnet side of a modem server: many modem servers, and the terminal
// servers in front of real modems, speak telnet on their TCP port. The
// filter takes the received stream apart into data and option negotiation,
// answers the negotiation (binary and suppress-go-ahead are accepted, as such
// servers expect; every other option is refused), and escapes the data sent.
// It knows no socket: the devices that speak telnet feed it what they read
// and send what it gives back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellanor {

class TelnetFilter {
 public:
  // What this end sends as soon as the connection is made: its own wishes
  // for the options it needs.
  std::string Greeting();

  // Takes `bytes` as received. The data bytes (IAC IAC as one 0xFF) are
  // appended to `data`, the answers to the negotiation to `replies` (to be
  // sent at once). A command split over two reads is completed by the next.
  void Receive(std::string_view bytes, std::string& data, std::string& replies);

  // `byte` as it goes on the wire: 0xFF doubled.
  static std::string Escape(std::uint8_t byte);

 private:
  // Implementation state: where in a command the last read stopped, and
  // which options are on at each end.
  enum class State { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationCommand };
  State state_ = State::kData;
  std::uint8_t verb_ = 0;
  bool binary_local_ = false, binary_remote_ = false, sga_local_ = false, sga_remote_ = false;
  // Wishes of ours (from the greeting) not answered yet: the answer settles
  // the option and is not answered in turn.
  bool binary_local_asked_ = false, binary_remote_asked_ = false, sga_local_asked_ = false,
       sga_remote_asked_ = false;

  // The byte after an IAC.
  void TakeCommand(std::uint8_t byte, std::string& data);
  // `verb_` `option` from the server: the state of the option, and the
  // answer when it changed at the server's wish.
  void Negotiate(std::uint8_t option, std::string& replies);
};

}  // namespace pellanor
