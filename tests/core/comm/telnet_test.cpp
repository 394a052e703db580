// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/telnet.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace pellanor {
namespace {

// The protocol's numbers, spelled out here so that the test does not share
// the code's constants.
constexpr int kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kGa = 249,
              kAyt = 246, kDm = 242, kNop = 241, kSe = 240;
// kTtype stands in for an option the filter does not take: the cases expect DO TTYPE to be
// answered WONT and WILL ECHO to be answered DONT.
constexpr int kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24;

// Each int is narrowed to a char, so 255 becomes the byte 0xFF; the cases can then spell command
// sequences by name instead of escaped string literals.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// What the filter gives back: the bytes that pass as data, and the bytes it wants sent back to the
// other end.
struct Result {
  std::string data;
  std::string replies;
};

// Every read goes to the same filter and appends to the same two strings, so a command or doubled
// IAC cut between reads has to be carried over in the filter's state. Because the filter is passed
// in, a caller can call Greeting() on it first.
Result Feed(TelnetFilter& filter, const std::vector<std::string>& reads) {
  Result result;
  for (const std::string& read : reads) filter.Receive(read, result.data, result.replies);
  return result;
}

// One row of the table: whether we greeted first, the reads in order, and the data and replies
// expected from them.
struct NegotiationCase {
  const char* name;
  bool greeted;  // our greeting went out before the reads
  std::vector<std::string> reads;
  std::string data;
  std::string replies;
};

// Lets gtest name a failing case by its name instead of dumping its raw bytes.
void PrintTo(const NegotiationCase& c, std::ostream* os) { *os << c.name; }

class TelnetNegotiationTest : public testing::TestWithParam<NegotiationCase> {};

TEST_P(TelnetNegotiationTest, DataAndReplies) {
  const NegotiationCase& c = GetParam();
  TelnetFilter filter;
  // The greeting's bytes are thrown away; only what it leaves in the filter matters, because it
  // changes which of the server's answers need a reply.
  if (c.greeted) filter.Greeting();
  const Result result = Feed(filter, c.reads);
  EXPECT_EQ(result.data, c.data);
  EXPECT_EQ(result.replies, c.replies);
}

// Worked example, OtherOptionsAreRefused: WILL ECHO gets DONT ECHO, DO TTYPE gets WONT TTYPE, and
// DO 200 gets WONT 200. The data stays empty, since every byte read was part of a command.
const NegotiationCase kNegotiationCases[] = {
    {"PlainDataPasses", false, {"ATZ\r\n", std::string(1, '\0')}, std::string("ATZ\r\n\0", 6), ""},
    {"DoubledIacIsOneDataByte",
     false,
     {"a" + Bytes({kIac, kIac}) + "b"},
     "a\xFF"
     "b",
     ""},
    {"DoubledIacSplitOverTwoReads",
     false,
     {"a" + Bytes({kIac}), Bytes({kIac}) + "b"},
     "a\xFF"
     "b",
     ""},
    {"TwoByteCommandsAreDropped",
     false,
     {"x" + Bytes({kIac, kNop}) + "y" + Bytes({kIac, kGa, kIac, kAyt, kIac, kDm, kIac, kSe}) + "z"},
     "xyz",
     ""},
    {"SubnegotiationIsDropped",
     false,
     {"a" + Bytes({kIac, kSb, kTtype, 1, kIac, kSe}) + "b"},
     "ab",
     ""},
    {"DoubledIacInsideSubnegotiationDoesNotEndIt",
     false,
     {Bytes({kIac, kSb, kTtype, 0}) + "vt" + Bytes({kIac, kIac, kSe}) + "x" + Bytes({kIac, kSe}) +
      "b"},
     "b",
     ""},
    {"SubnegotiationSplitOverReads",
     false,
     {"a" + Bytes({kIac, kSb}), Bytes({kTtype, 1, kIac}), Bytes({kSe}) + "b"},
     "ab",
     ""},
    {"UnendedSubnegotiationEndsAtTheNextCommand",
     false,
     {Bytes({kIac, kSb, kTtype, 1, kIac, kWill, kEcho}) + "ok"},
     "ok",
     Bytes({kIac, kDont, kEcho})},
    {"OtherOptionsAreRefused",
     false,
     {Bytes({kIac, kWill, kEcho, kIac, kDo, kTtype, kIac, kDo, 200})},
     "",
     Bytes({kIac, kDont, kEcho, kIac, kWont, kTtype, kIac, kWont, 200})},
    {"WishToHaveAnOtherOptionOffIsNotAnswered",
     false,
     {Bytes({kIac, kWont, kEcho, kIac, kDont, kTtype})},
     "",
     ""},
    {"BinaryAndSgaAreAccepted",
     false,
     {Bytes({kIac, kDo, kBinary, kIac, kWill, kBinary, kIac, kDo, kSga, kIac, kWill, kSga})},
     "",
     Bytes({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSga, kIac, kDo, kSga})},
    {"ARepeatedWishIsAnsweredOnce",
     false,
     {Bytes({kIac, kDo, kBinary}),
      Bytes({kIac, kDo, kBinary, kIac, kWill, kSga, kIac, kWill, kSga})},
     "",
     Bytes({kIac, kWill, kBinary, kIac, kDo, kSga})},
    {"CommandSplitByteByByte",
     false,
     {"a" + Bytes({kIac}), Bytes({kDo}), Bytes({kBinary}) + "b"},
     "ab",
     Bytes({kIac, kWill, kBinary})},
    {"AgreementToOurGreetingIsNotAnswered",
     true,
     {Bytes({kIac, kDo, kBinary, kIac, kWill, kBinary}),
      Bytes({kIac, kDo, kSga, kIac, kWill, kSga, kIac, kDo, kBinary})},
     "",
     ""},
    {"RefusalOfOurGreetingIsNotAnswered",
     true,
     {Bytes({kIac, kDont, kBinary, kIac, kWont, kBinary, kIac, kDont, kSga, kIac, kWont, kSga})},
     "",
     ""},
    {"AfterARefusalTheServersOwnWishIsAnswered",
     true,
     {Bytes({kIac, kDont, kBinary}), Bytes({kIac, kDo, kBinary})},
     "",
     Bytes({kIac, kWill, kBinary})},
    {"TurningAnOptionOffIsAnsweredOnce",
     false,
     {Bytes({kIac, kWill, kBinary, kIac, kWont, kBinary, kIac, kWont, kBinary})},
     "",
     Bytes({kIac, kDo, kBinary, kIac, kDont, kBinary})},
};

// Each instance is named after its row, so every name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TelnetNegotiationTest, testing::ValuesIn(kNegotiationCases),
                         [](const testing::TestParamInfo<NegotiationCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(TelnetFilterTest, GreetingAsksForBinaryAndSgaBothWaysOnce) {
  TelnetFilter filter;
  // One WILL and one DO for each of BINARY and SGA, in this order.
  EXPECT_EQ(filter.Greeting(),
            Bytes({kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kSga, kIac, kDo, kSga}));
  // A second call returns nothing, so the offer goes out only once per filter.
  EXPECT_EQ(filter.Greeting(), "");
}

// However the stream is cut into reads, the filter gives the same data and
// the same replies as for the stream in one piece.
TEST(TelnetFilterTest, AnyCutOfTheStreamGivesTheSameResult) {
  // The stream mixes DO BINARY, a doubled IAC that is data, a subnegotiation holding a doubled
  // IAC, a NOP, WILL ECHO and WILL SGA, then CRLF, DO TTYPE and DONT BINARY, with plain text
  // around them.
  const std::string stream =
      "CONNECT" + Bytes({kIac, kDo, kBinary, kIac, kIac, kIac,  kSb,   kTtype, 1,     kIac, kIac,
                         kIac, kSe, kIac,    kNop, kIac, kWill, kEcho, kIac,   kWill, kSga}) +
      "\r\n" + Bytes({kIac, kDo, kTtype, kIac, kDont, kBinary}) + "END";
  TelnetFilter whole_filter;
  const Result whole = Feed(whole_filter, {stream});
  // Of all those bytes, only the text, the one 0xFF and the CRLF remain as data.
  ASSERT_EQ(whole.data, "CONNECT\xFF\r\nEND");
  // Cuts run from 0 up to the stream's size, so an empty first read and an empty second read are
  // both tried, each with a fresh filter.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    TelnetFilter filter;
    const Result result = Feed(filter, {stream.substr(0, cut), stream.substr(cut)});
    EXPECT_EQ(result.data, whole.data) << "cut at " << cut;
    EXPECT_EQ(result.replies, whole.replies) << "cut at " << cut;
  }
  // The finest cut: one read for each byte.
  std::vector<std::string> single_bytes;
  for (const char c : stream) single_bytes.emplace_back(1, c);
  TelnetFilter filter;
  const Result result = Feed(filter, single_bytes);
  EXPECT_EQ(result.data, whole.data);
  EXPECT_EQ(result.replies, whole.replies);
}

TEST(TelnetFilterTest, EscapeDoublesOnlyIac) {
  EXPECT_EQ(TelnetFilter::Escape(0xFF), Bytes({kIac, kIac}));
  // We ask for binary, so a CR goes without the NUL a plain network
  // terminal would add.
  EXPECT_EQ(TelnetFilter::Escape('\r'), "\r");
  // NUL and 0xFE pass through unchanged; only 0xFF is doubled.
  EXPECT_EQ(TelnetFilter::Escape(0), std::string(1, '\0'));
  EXPECT_EQ(TelnetFilter::Escape(0xFE), "\xFE");
}

// Two ends that both greet settle in one exchange each way, and from then on
// every byte value sent escaped arrives as it was, with nothing to answer.
TEST(TelnetFilterTest, TwoEndsSettleAndThenCarryEveryByte) {
  // The two filters are the two ends of one connection; whatever one sends is fed to the other.
  TelnetFilter a, b;
  std::string to_b = a.Greeting(), to_a = b.Greeting();
  int exchanges = 0;
  while (!to_a.empty() || !to_b.empty()) {
    // The limit stops the loop if the ends keep answering each other forever; ASSERT ends the test
    // at once.
    ASSERT_LT(++exchanges, 4) << "the ends keep answering each other";
    std::string data, from_b, from_a;
    b.Receive(to_b, data, from_b);
    a.Receive(to_a, data, from_a);
    EXPECT_EQ(data, "");
    to_a = from_b;
    to_b = from_a;
  }
  // One round is enough: each end has already asked for what the other offers, so an agreement
  // needs no answer, as in AgreementToOurGreetingIsNotAnswered.
  EXPECT_EQ(exchanges, 1);

  std::string sent, wire;
  // All 256 byte values, 0xFF included, each escaped on its own.
  for (int byte = 0; byte < 256; ++byte) {
    sent += static_cast<char>(byte);
    wire += TelnetFilter::Escape(static_cast<std::uint8_t>(byte));
  }
  std::string data, replies;
  b.Receive(wire, data, replies);
  EXPECT_EQ(data, sent);
  EXPECT_EQ(replies, "");
}

}  // namespace
}  // namespace pellanor
