// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/telnet.h"

namespace pellanor {
namespace {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;

constexpr std::uint8_t kBinary = 0;
constexpr std::uint8_t kSuppressGoAhead = 3;

void AddCommand(std::string& out, std::uint8_t verb, std::uint8_t option) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

std::string TelnetFilter::Greeting() {
  std::string greeting;
  // Each wish is marked as asked, so that the server's agreement (or its
  // refusal) settles it without an answer of ours.
  const auto ask = [&](bool on, bool& asked, std::uint8_t verb, std::uint8_t option) {
    if (on || asked) return;
    asked = true;
    AddCommand(greeting, verb, option);
  };
  ask(binary_local_, binary_local_asked_, kWill, kBinary);
  ask(binary_remote_, binary_remote_asked_, kDo, kBinary);
  ask(sga_local_, sga_local_asked_, kWill, kSuppressGoAhead);
  ask(sga_remote_, sga_remote_asked_, kDo, kSuppressGoAhead);
  return greeting;
}

void TelnetFilter::Negotiate(std::uint8_t option, std::string& replies) {
  // DO and DONT are about this end, WILL and WONT about the server's.
  const bool local = verb_ == kDo || verb_ == kDont;
  const bool enable = verb_ == kDo || verb_ == kWill;
  bool* on = nullptr;
  bool* asked = nullptr;
  if (option == kBinary) {
    on = local ? &binary_local_ : &binary_remote_;
    asked = local ? &binary_local_asked_ : &binary_remote_asked_;
  } else if (option == kSuppressGoAhead) {
    on = local ? &sga_local_ : &sga_remote_;
    asked = local ? &sga_local_asked_ : &sga_remote_asked_;
  }
  if (on == nullptr) {
    // Every other option stays off at both ends: a wish for it is refused,
    // and a wish to have it off is what is already so.
    if (enable) AddCommand(replies, local ? kWont : kDont, option);
    return;
  }
  // Only a change of state is answered, and not when it answers a wish of
  // ours: that is what keeps two ends from confirming each other forever.
  const bool was_asked = *asked;
  *asked = false;
  if (*on == enable) return;
  *on = enable;
  if (was_asked) return;
  if (local) {
    AddCommand(replies, enable ? kWill : kWont, option);
  } else {
    AddCommand(replies, enable ? kDo : kDont, option);
  }
}

void TelnetFilter::Receive(std::string_view bytes, std::string& data, std::string& replies) {
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kCommand;
        } else {
          data += c;
        }
        break;
      case State::kCommand:
        TakeCommand(byte, data);
        break;
      case State::kOption:
        Negotiate(byte, replies);
        state_ = State::kData;
        break;
      case State::kSubnegotiation:
        // Nothing we agree to has a subnegotiation: its bytes are dropped.
        if (byte == kIac) state_ = State::kSubnegotiationCommand;
        break;
      case State::kSubnegotiationCommand:
        if (byte == kSe) {
          state_ = State::kData;
        } else if (byte == kIac) {
          state_ = State::kSubnegotiation;  // a doubled 0xFF inside it
        } else {
          // A subnegotiation that never ends with IAC SE must not swallow
          // the rest of the session: the next command ends it.
          TakeCommand(byte, data);
        }
        break;
    }
  }
}

void TelnetFilter::TakeCommand(std::uint8_t byte, std::string& data) {
  switch (byte) {
    case kIac:
      data += static_cast<char>(kIac);
      state_ = State::kData;
      break;
    case kWill:
    case kWont:
    case kDo:
    case kDont:
      verb_ = byte;
      state_ = State::kOption;
      break;
    case kSb:
      state_ = State::kSubnegotiation;
      break;
    default:
      // NOP, go-ahead, data mark, are-you-there and the rest: nothing to do
      // for a terminal that only shows what it receives.
      state_ = State::kData;
      break;
  }
}

std::string TelnetFilter::Escape(std::uint8_t byte) {
  // With binary on in our direction a CR goes as it is; without it a bare
  // CR should go as CR NUL. Binary is what we ask for and what modem
  // servers agree to, so only 0xFF is escaped.
  if (byte == kIac) return std::string(2, static_cast<char>(kIac));
  return std::string(1, static_cast<char>(byte));
}

}  // namespace pellanor
