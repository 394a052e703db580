// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The simulated line: a Hayes-style modem (command echo, result codes, dial,
// the "+++" escape with its guard time, hang-up) and, once "connected", a
// quote service with a login, a daily-quote command in the layout the daily
// reader takes and a historical-quote command in the layout the historical
// reader takes. Quotes fall on trading days, Monday to Friday. Everything
// is driven by bytes in, bytes out and the time,
// so one session object serves the pseudo-terminal and each TCP client.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sim {

struct Quote {
  std::string date;  // YYMMDD
  long volume = 0;
  double high = 0, low = 0, close = 0;
};

// A split or dividend the historical listing marks with an "S<factor>" line
// before the quote of its date.
struct Split {
  std::string symbol;
  std::string date;    // YYMMDD
  std::string factor;  // as the service prints it, e.g. 2.000
};

struct Config {
  std::string user = "70000,100";
  std::string password = "SECRET";
  std::string dial_result = "CONNECT 2400";  // or "BUSY", "NO CARRIER"
  std::string date = "930315";               // the trading date of the daily quotes
  int dial_ms = 50;                          // from ATD to the dial result
  int guard_ms = 1000;                       // silence around "+++"
  // Quotes from a file ("SYMBOL,YYMMDD,volume,high,low,close" lines); the
  // generator covers every symbol the file lacks.
  std::map<std::string, std::vector<Quote>> data;
  std::vector<Split> splits;
  // Faults.
  long drop_after = -1;     // carrier drops after this many bytes sent while online
  long drop_in_table = -1;  // carrier drops after this many bytes of the first quote table
  int noise_per_mille = 0;
  int chunk = 0;             // bytes per write (0: as much as fits)
  int bytes_per_second = 0;  // 0: full speed
  bool silent = false;       // answers nothing at all
  bool stay_online = false;  // the service does not hang up after BYE
  // Flood line: no modem and no service; each "!" received starts a flood of
  // this many bytes of quote lines ending with "END-OF-FLOOD".
  long flood_bytes = 0;
  std::uint32_t seed = 1;
};

// The quotes of `symbol`: from the data file, or generated from a seed
// derived from the symbol, so every run gives the same numbers.
std::vector<Quote> QuotesFor(const Config& config, const std::string& symbol, int count);

// A trading day's quote as the web side serves it: the generator's quote
// (its date as YYMMDD) and an opening price, the day before's close kept
// within the day's range.
struct DayQuote {
  std::chrono::sys_days day;
  double open = 0;
  Quote quote;
};

// The quotes of `symbol` from `first` to `last`, oldest first: those of the
// data file, or the generator's. Up to the daily date (Config::date) they
// are the quotes the modem side serves, reaching back as far as its longest
// listing; after it the walk goes on forward to `last`, so that a web
// source can be asked for days up to today. A day's quote depends on the
// seed and the daily date only, never on the range asked for.
std::vector<DayQuote> DailySeries(const Config& config, const std::string& symbol,
                                  std::chrono::sys_days first, std::chrono::sys_days last);

// What a historical request selects: the frequency (D daily, W weekly taking
// every 5th trading day, M monthly taking every 21st) and either the `count`
// most recent quotes or the quotes from `from` to `to` (YYMMDD, `to` empty
// meaning up to the latest).
inline constexpr int kMostHistoryQuotes = 5000;
struct HistorySelection {
  char frequency = 'D';
  int count = 20;
  std::string from, to;
};

// "D,50", "W,930101,930315", "M,930101," or a bare count "50"; nothing for
// any other text.
std::optional<HistorySelection> ParseHistorySelection(const std::string& text);

// The daily table for `symbols` and the historical listing for one symbol,
// oldest quote first.
std::string DailyTable(const Config& config, const std::vector<std::string>& symbols);
std::string HistoryListing(const Config& config, const std::string& symbol,
                           const HistorySelection& selection);

// The telnet side of the TCP port with --telnet, as modem servers speak it:
// on accepting a call the server offers suppress-go-ahead and binary, asks
// for both from the client and asks for its terminal type too (which a
// client that has no use for it refuses). The negotiation is taken out of
// what the client sends before the modem sees it (IAC IAC as one 0xFF), and
// 0xFF is doubled in what the modem sends. Only a change of an option's
// state is answered, never the answer to a request of the server's own.
class TelnetServer {
 public:
  // What the server sends on accepting the call.
  std::string Greeting();
  // Bytes from the client: what is meant for the modem is appended to
  // `data`, the answers to its negotiation to `replies`.
  void Receive(const char* bytes, std::size_t size, std::string& data, std::string& replies);
  // Bytes from the modem as they go on the wire.
  static std::string Escape(const std::string& bytes);

 private:
  enum class Option : std::uint8_t { kNo, kYes, kAsked };
  enum class Parse { kData, kIac, kVerb, kSub, kSubIac };

  void Command(unsigned char byte);
  void Negotiate(unsigned char verb, unsigned char option, std::string& replies);
  void Ask(unsigned char verb, unsigned char option, std::string& out);

  Parse parse_ = Parse::kData;
  unsigned char verb_ = 0;
  bool after_cr_ = false;
  Option ours_[256] = {};    // options at the server's end (DO and DONT ask about them)
  Option theirs_[256] = {};  // options at the client's end (WILL and WONT tell of them)
};

class Session {
 public:
  explicit Session(const Config& config);

  // Bytes from the terminal, at `now_ms`.
  void Receive(const char* data, std::size_t size, std::int64_t now_ms);
  // Timers (dial result, guard time, flood refill); call often.
  void Tick(std::int64_t now_ms);
  // Up to `max` bytes to send now (after noise and the chunk and rate limits).
  std::string TakeOutput(std::size_t max, std::int64_t now_ms);
  // Bytes the line would not take yet go back in front.
  void PutBack(const std::string& bytes) { out_.insert(0, bytes); }
  bool has_output() const { return !out_.empty() || flood_left_ > 0; }
  // True once a TCP connection should be closed (carrier dropped).
  bool hang_up_requested() const { return hang_up_; }
  bool online() const { return mode_ == Mode::kOnline; }

 private:
  enum class Mode { kCommand, kDialling, kOnline };
  // kLoggedOff: after BYE with stay_online, the call stays up and nothing
  // more is answered.
  enum class Service { kUser, kPassword, kCommand, kLoggedOff };

  void Send(const std::string& text);
  void Result(const std::string& text);
  void ModemByte(char c, std::int64_t now_ms);
  void ModemCommand(const std::string& line, std::int64_t now_ms);
  void OnlineByte(char c, std::int64_t now_ms);
  void InputByte(char c);
  void ServiceLine(const std::string& line);
  void StartService();
  void DropCarrier();
  void RefillFlood();

  const Config& config_;
  std::mt19937 noise_;
  Mode mode_ = Mode::kCommand;
  Service service_ = Service::kUser;
  bool echo_ = true;
  bool carrier_ = false;  // a call is up (online or escaped to command mode)
  bool hang_up_ = false;
  std::string line_;
  std::string user_;
  int tries_ = 0;
  std::string out_;
  std::int64_t dial_done_ms_ = 0;
  // "+++": pluses seen after a silence, and when the last byte came.
  int pluses_ = 0;
  std::int64_t last_rx_ms_ = -1000000;
  std::int64_t plus_ms_ = 0;
  long online_sent_ = 0;
  long drop_at_ = -1;  // online byte count at which the carrier drops
  long flood_left_ = 0;
  long flood_line_ = 0;
  std::int64_t rate_start_ms_ = -1;
  long rate_sent_ = 0;
};

}  // namespace sim
