// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The telnet filter on whatever a modem server sends: the input is the
// received stream, read once whole and once in pieces whose sizes the
// input's last bytes choose.
//
// Whatever arrives, the pieces give what the whole gives, the replies are
// whole negotiation commands and never more than one per command received,
// the server confirming what we last told it gets no answer, and data
// escaped by one filter comes out of another unchanged.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "core/comm/telnet.h"
#include "fuzz_support.h"

namespace {

constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
constexpr std::string_view kBackToData = "\xFF\xF0\xFF\xF0";  // IAC SE, twice

// Commands "IAC WILL/WONT/DO/DONT option" in `text`, as a reader that knows
// nothing of the state would count them: an upper bound of the requests.
std::size_t NegotiationCommands(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto verb = static_cast<std::uint8_t>(text[i + 1]);
    if (static_cast<std::uint8_t>(text[i]) == kIac && verb >= kWill && verb <= kDont) ++count;
  }
  return count;
}

bool WholeCommands(std::string_view replies) {
  if (replies.size() % 3 != 0) return false;
  for (std::size_t i = 0; i < replies.size(); i += 3) {
    const auto verb = static_cast<std::uint8_t>(replies[i + 1]);
    if (static_cast<std::uint8_t>(replies[i]) != kIac || verb < kWill || verb > kDont) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  // Sometimes after our greeting, as on a real connection.
  const bool greeted = size > 0 && (data[size - 1] & 1) != 0;

  TelnetFilter whole;
  std::string whole_data, whole_replies;
  if (greeted) whole.Greeting();
  whole.Receive(stream, whole_data, whole_replies);
  PELLANOR_FUZZ_CHECK(whole_data.size() <= stream.size(), "data is never longer than received");
  PELLANOR_FUZZ_CHECK(WholeCommands(whole_replies), "replies are whole negotiation commands");
  PELLANOR_FUZZ_CHECK(whole_replies.size() / 3 <= NegotiationCommands(stream),
                      "at most one reply per command received");

  FuzzedDataProvider provider(data, size);
  TelnetFilter pieces;
  std::string pieces_data, pieces_replies;
  if (greeted) pieces.Greeting();
  std::size_t at = 0;
  while (at < stream.size()) {
    const std::size_t length = provider.ConsumeIntegralInRange<std::size_t>(1, 16);
    pieces.Receive(stream.substr(at, length), pieces_data, pieces_replies);
    at += length;
  }
  PELLANOR_FUZZ_CHECK(pieces_data == whole_data, "reads in pieces give the same data");
  PELLANOR_FUZZ_CHECK(pieces_replies == whole_replies, "reads in pieces give the same replies");

  // Whatever state the stream left, IAC SE twice brings the filter back to
  // data. Then, for each option we answered about, the server stating what
  // our last answer made of it is a confirmation, and a confirmation is
  // never answered: that is what keeps the two ends from answering each
  // other forever.
  std::string settled;
  whole.Receive(kBackToData, settled, whole_replies);
  std::map<std::pair<bool, std::uint8_t>, std::uint8_t> last_told;  // (ours?, option) -> verb
  for (std::size_t i = 0; i + 2 < whole_replies.size(); i += 3) {
    const auto verb = static_cast<std::uint8_t>(whole_replies[i + 1]);
    const auto option = static_cast<std::uint8_t>(whole_replies[i + 2]);
    last_told[{verb == kWill || verb == kWont, option}] = verb;
  }
  std::string confirmations;
  for (const auto& [key, verb] : last_told) {
    // WILL is confirmed by DO, WONT by DONT, and the other way round.
    const std::uint8_t mirror = verb == kWill   ? kDo
                                : verb == kWont ? kDont
                                : verb == kDo   ? kWill
                                                : kWont;
    confirmations += static_cast<char>(kIac);
    confirmations += static_cast<char>(mirror);
    confirmations += static_cast<char>(key.second);
  }
  std::string confirmation_data, answers;
  whole.Receive(confirmations, confirmation_data, answers);
  PELLANOR_FUZZ_CHECK(confirmation_data.empty(), "negotiation carries no data");
  PELLANOR_FUZZ_CHECK(answers.empty(), "a confirmation is not answered");

  // The stream sent as data: escaped, it reaches the other end unchanged.
  std::string wire;
  for (const char c : stream) wire += TelnetFilter::Escape(static_cast<std::uint8_t>(c));
  TelnetFilter other_end;
  std::string echoed, echo_replies;
  other_end.Receive(wire, echoed, echo_replies);
  PELLANOR_FUZZ_CHECK(echoed == stream, "escaped data arrives unchanged");
  PELLANOR_FUZZ_CHECK(echo_replies.empty(), "escaped data asks for nothing");
  return 0;
}
