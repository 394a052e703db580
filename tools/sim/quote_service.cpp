// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "sim/quote_service.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <sstream>

namespace sim {
namespace {

// ASCII letters only, whatever the locale.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Commas and spaces both separate, and empty pieces are dropped: "ibm, dec" gives IBM and DEC.
std::vector<std::string> SplitSymbols(const std::string& text) {
  std::vector<std::string> symbols;
  std::string current;
  for (const char c : text) {
    if (c == ',' || c == ' ') {
      if (!current.empty()) symbols.push_back(Upper(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) symbols.push_back(Upper(current));
  return symbols;
}

// FNV-1a over the symbol, with the seed mixed into the offset basis, so that one symbol under one
// seed always draws the same quotes.
std::uint32_t SymbolSeed(const std::string& symbol, std::uint32_t seed) {
  std::uint32_t h = 2166136261u ^ seed;
  for (const char c : symbol) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Days since 1 January 1970 of a civil date, and back (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: shifts the origin back to 0000-03-01, then finds the era, the year
// of the era and the day of that March-based year.
void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// A two-digit year as the program orders it: 69-99 are 1969-1999, 00-68 2000-2068.
int FullYear(int yy) { return yy < 69 ? 2000 + yy : 1900 + yy; }

// Expects six digits; stoi throws on anything else. For example, "930315" is 1993-03-15.
long ParseDay(const std::string& yymmdd) {
  return DaysFromCivil(FullYear(std::stoi(yymmdd.substr(0, 2))), std::stoi(yymmdd.substr(2, 2)),
                       std::stoi(yymmdd.substr(4, 2)));
}

// The year is written modulo 100, so 2005 becomes "05", matching FullYear's reading.
std::string FormatDay(long day) {
  int y = 0, m = 0, d = 0;
  CivilFromDays(day, y, m, d);
  char text[8];
  std::snprintf(text, sizeof text, "%02d%02d%02d", y % 100, m, d);
  return text;
}

// The trading day (Monday to Friday) before `day`.
long PreviousTradingDay(long day) {
  for (;;) {
    --day;
    // Adding 7 keeps days before 1970 non-negative; for example, day 2 gives (2 + 7 + 4) % 7 = 6,
    // a Saturday.
    const long weekday = ((day % 7) + 7 + 4) % 7;  // 0 Sunday; day 0 was a Thursday
    if (weekday != 0 && weekday != 6) return day;
  }
}

long NextTradingDay(long day) {
  for (;;) {
    ++day;
    const long weekday = ((day % 7) + 7 + 4) % 7;
    if (weekday != 0 && weekday != 6) return day;
  }
}

// YYMMDD as a number that orders across the century.
long DateKey(const std::string& yymmdd) {
  // The full year leads, so "050101" gives 20050101, which sorts after "930315" at 19930315.
  return FullYear(std::stoi(yymmdd.substr(0, 2))) * 10000L + std::stol(yymmdd.substr(2, 4));
}

bool IsYymmdd(const std::string& text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), ::isdigit);
}

std::string Price(double value) {
  char text[32];
  // Always three decimals: 12.5 prints as "12.500".
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// The day's quote around `close`: its high, low and volume drawn from
// `random`, in that order.
Quote MadeQuote(long day, double close, std::mt19937& random) {
  Quote q;
  q.date = FormatDay(day);
  q.close = close;
  q.high = close + static_cast<double>(random() % 200) / 100.0;
  q.low = std::max(0.125, close - static_cast<double>(random() % 200) / 100.0);
  q.volume = 1000 + static_cast<long>(random() % 500000);
  return q;
}

}  // namespace

// A data file's rows are returned as stored, the first `count` of them. Otherwise the series
// starts from a close of 10.00 to 99.99 and walks back, newest first, one trading day at a time
// from config.date, the close moving by -1.00 to +1.00 per day and never below 1.0. A count of 0
// or less gives no quotes.
std::vector<Quote> QuotesFor(const Config& config, const std::string& symbol, int count) {
  const auto found = config.data.find(symbol);
  if (found != config.data.end()) {
    std::vector<Quote> quotes = found->second;
    if (static_cast<int>(quotes.size()) > count) quotes.resize(static_cast<std::size_t>(count));
    return quotes;
  }
  std::mt19937 random(SymbolSeed(symbol, config.seed));
  double close = 10 + static_cast<double>(random() % 9000) / 100.0;
  std::vector<Quote> quotes;
  long day = ParseDay(config.date);
  // The first quote is dated config.date itself, even on a weekend; only the later ones step back
  // to weekdays.
  for (int i = 0; i < count; ++i, day = PreviousTradingDay(day)) {
    quotes.push_back(MadeQuote(day, close, random));
    close = std::max(1.0, close + (static_cast<double>(random() % 201) - 100.0) / 100.0);
  }
  return quotes;
}

// Builds the web source's quotes, oldest first. For a data file these are its rows sorted by day.
// Otherwise it takes the modem's own history and continues it day by day up to `last`. Each quote
// then gets an open, and only the days between `first` and `last` are kept.
std::vector<DayQuote> DailySeries(const Config& config, const std::string& symbol,
                                  std::chrono::sys_days first, std::chrono::sys_days last) {
  std::vector<std::pair<long, Quote>> oldest_first;
  const auto found = config.data.find(symbol);
  if (found != config.data.end()) {
    for (const Quote& q : found->second) oldest_first.emplace_back(ParseDay(q.date), q);
    std::stable_sort(oldest_first.begin(), oldest_first.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  } else {
    const std::vector<Quote> back = QuotesFor(config, symbol, kMostHistoryQuotes);
    for (auto q = back.rbegin(); q != back.rend(); ++q)
      oldest_first.emplace_back(ParseDay(q->date), *q);
    // The days after the daily date come from a stream of their own, so
    // that the modem's days stay as they were and a day's quote does not
    // depend on how far the walk goes.
    std::mt19937 random(SymbolSeed(symbol, config.seed) ^ 0x9e3779b9u);
    // The continuation starts from the close of config.date, the newest of `back`.
    double close = back.front().close;
    const long end = last.time_since_epoch().count();
    for (long day = NextTradingDay(ParseDay(config.date)); day <= end; day = NextTradingDay(day)) {
      close = std::max(1.0, close + (static_cast<double>(random() % 201) - 100.0) / 100.0);
      oldest_first.emplace_back(day, MadeQuote(day, close, random));
    }
  }
  std::vector<DayQuote> series;
  const Quote* before = nullptr;
  // `before` is the previous quote even when that day lies outside the range, so the first day in
  // range still opens at the day before's close.
  for (const auto& [day, q] : oldest_first) {
    const std::chrono::sys_days when{std::chrono::days(day)};
    if (when >= first && when <= last) {
      // Not std::clamp: a data file's low may stand above its high.
      const double open = before ? std::min(std::max(before->close, q.low), q.high) : q.close;
      series.push_back({when, open, q});
    }
    before = &q;
  }
  return series;
}

std::string DailyTable(const Config& config, const std::vector<std::string>& symbols) {
  // The same date heads the table whatever the symbols' data holds.
  std::string text = "\r\nDATE\r\n" + config.date + "\r\n\r\n";
  text += "Issue Name                Volume     High       Low        Close\r\n";
  text += "------------------------- ---------- ---------- ---------- ----------\r\n";
  for (const std::string& symbol : symbols) {
    const std::vector<Quote> quotes = QuotesFor(config, symbol, 1);
    if (quotes.empty()) continue;
    const Quote& q = quotes.front();
    char line[160];
    // The symbol is cut or padded to 25 columns and the volume left-aligned in 10.
    std::snprintf(line, sizeof line, "%-25.25s %-10ld %-10s %-10s %s\r\n", symbol.c_str(), q.volume,
                  Price(q.high).c_str(), Price(q.low).c_str(), Price(q.close).c_str());
    text += line;
  }
  return text + "\r\n";
}

std::optional<HistorySelection> ParseHistorySelection(const std::string& text) {
  HistorySelection selection;
  // A bare number is a count at the default frequency, held to 1..kMostHistoryQuotes, so "0" means
  // 1.
  if (!text.empty() && std::all_of(text.begin(), text.end(), ::isdigit)) {
    selection.count = std::clamp(std::atoi(text.c_str()), 1, kMostHistoryQuotes);
    return selection;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // Splits at every comma and keeps empty pieces: "D,930101," gives "D", "930101" and "".
    parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (parts.size() < 2 || parts[0].size() != 1) return std::nullopt;
  selection.frequency = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[0][0])));
  if (selection.frequency != 'D' && selection.frequency != 'W' && selection.frequency != 'M') {
    return std::nullopt;
  }
  if (parts.size() == 2) {
    if (parts[1].empty() || !std::all_of(parts[1].begin(), parts[1].end(), ::isdigit)) {
      return std::nullopt;
    }
    selection.count = std::clamp(std::atoi(parts[1].c_str()), 1, kMostHistoryQuotes);
    return selection;
  }
  // With three pieces, FROM must be YYMMDD and TO either empty or YYMMDD; four or more pieces are
  // refused.
  if (parts.size() != 3 || !IsYymmdd(parts[1]) || !(parts[2].empty() || IsYymmdd(parts[2]))) {
    return std::nullopt;
  }
  selection.from = parts[1];
  selection.to = parts[2];
  return selection;
}

std::string HistoryListing(const Config& config, const std::string& symbol,
                           const HistorySelection& selection) {
  // A week is taken as every 5th trading day and a month as every 21st.
  const int step = selection.frequency == 'W' ? 5 : selection.frequency == 'M' ? 21 : 1;
  const bool range = !selection.from.empty();
  // For a count, step times count trading days are enough to pick count rows; a range fetches the
  // most there are.
  const int wanted = range ? kMostHistoryQuotes : selection.count * step;
  std::vector<Quote> quotes = QuotesFor(config, symbol, wanted);
  std::vector<Quote> picked;  // newest first
  for (const Quote& q : quotes) {
    // The quotes run newest first, so the first one older than FROM ends the walk, while those
    // newer than TO are only skipped.
    if (range && DateKey(q.date) < DateKey(selection.from)) break;
    if (range && !selection.to.empty() && DateKey(q.date) > DateKey(selection.to)) continue;
    picked.push_back(q);
  }
  std::string text = ":" + symbol + "," + symbol + " historical quotes\r\n";
  std::vector<const Quote*> listed;
  // Takes every step-th quote from the newest: for W with a count of 3, 15 quotes are fetched and
  // those at 0, 5 and 10 are listed.
  for (std::size_t i = 0; i < picked.size(); i += static_cast<std::size_t>(step)) {
    if (!range && listed.size() >= static_cast<std::size_t>(selection.count)) break;
    listed.push_back(&picked[i]);
  }
  // Printed oldest first, with a split's "S" line just before the quote of its date.
  for (auto q = listed.rbegin(); q != listed.rend(); ++q) {
    for (const Split& split : config.splits) {
      if (split.symbol == symbol && split.date == (*q)->date) text += "S" + split.factor + "\r\n";
    }
    char line[160];
    // After the high come the high minus the low and the high minus the close: high 13.000, low
    // 11.250, close 12.000 print as "13.000 1.750 1.000".
    std::snprintf(line, sizeof line, "%s %ld %s %s %s\r\n", (*q)->date.c_str(), (*q)->volume,
                  Price((*q)->high).c_str(), Price((*q)->high - (*q)->low).c_str(),
                  Price((*q)->high - (*q)->close).c_str());
    text += line;
  }
  return text + "\r\n";
}

namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                        kSe = 240;
constexpr unsigned char kBinary = 0, kSuppressGoAhead = 3, kTerminalType = 24;

// ServerTakes lists the options this side will turn on for itself; ClientMay lists those the
// client may turn on.
bool ServerTakes(unsigned char option) { return option == kBinary || option == kSuppressGoAhead; }
bool ClientMay(unsigned char option) {
  return option == kBinary || option == kSuppressGoAhead || option == kTerminalType;
}

}  // namespace

// A WILL concerns our own option and a DO the client's. Asking only from kNo, and marking the
// option kAsked, sends each request once and lets Negotiate read the client's reply as an answer.
void TelnetServer::Ask(unsigned char verb, unsigned char option, std::string& out) {
  Option& state = verb == kWill ? ours_[option] : theirs_[option];
  if (state != Option::kNo) return;
  state = Option::kAsked;
  out += static_cast<char>(kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

std::string TelnetServer::Greeting() {
  std::string out;
  Ask(kWill, kSuppressGoAhead, out);
  Ask(kWill, kBinary, out);
  Ask(kDo, kBinary, out);
  Ask(kDo, kSuppressGoAhead, out);
  Ask(kDo, kTerminalType, out);
  return out;
}

// DO and DONT concern this side's options, WILL and WONT the client's. A request from the client
// is granted or refused, while an answer to our own request is taken without reply, so no
// negotiation loops. For example, a WILL for an option ClientMay does not list gets a DONT.
void TelnetServer::Negotiate(unsigned char verb, unsigned char option, std::string& replies) {
  const bool about_us = verb == kDo || verb == kDont;
  const bool on = verb == kDo || verb == kWill;
  Option& state = about_us ? ours_[option] : theirs_[option];
  const bool acceptable = about_us ? ServerTakes(option) : ClientMay(option);
  unsigned char answer = 0;
  if (on) {
    if (state == Option::kNo) {
      // The client's own request: granted or refused.
      state = acceptable ? Option::kYes : Option::kNo;
      if (about_us) {
        answer = acceptable ? kWill : kWont;
      } else {
        answer = acceptable ? kDo : kDont;
      }
    } else {
      state = Option::kYes;  // the answer to our request, or what is already so
    }
  } else {
    // Turning off an option that was on is acknowledged; one that was already off gets no reply.
    if (state == Option::kYes) answer = about_us ? kWont : kDont;
    state = Option::kNo;  // a refusal of our request is not answered either
  }
  if (answer == 0) return;
  replies += static_cast<char>(kIac);
  replies += static_cast<char>(answer);
  replies += static_cast<char>(option);
}

void TelnetServer::Command(unsigned char byte) {
  if (byte == kWill || byte == kWont || byte == kDo || byte == kDont) {
    verb_ = byte;
    parse_ = Parse::kVerb;
  } else if (byte == kSb) {
    parse_ = Parse::kSub;
  } else {
    parse_ = Parse::kData;  // NOP, go-ahead, are-you-there, ...: nothing for a modem
  }
}

// The parse state persists between calls, so a command split across two reads is still understood.
void TelnetServer::Receive(const char* bytes, std::size_t size, std::string& data,
                           std::string& replies) {
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    switch (parse_) {
      case Parse::kData:
        if (byte == kIac) {
          parse_ = Parse::kIac;
          break;
        }
        // A client without binary sends a lone CR as CR NUL.
        if (!(byte == 0 && after_cr_ && theirs_[kBinary] != Option::kYes)) {
          data += static_cast<char>(byte);
        }
        after_cr_ = byte == '\r';
        break;
      case Parse::kIac:
        if (byte == kIac) {
          // IAC IAC stands for one literal 255 data byte.
          data += static_cast<char>(kIac);
          after_cr_ = false;
          parse_ = Parse::kData;
        } else {
          Command(byte);
        }
        break;
      case Parse::kVerb:
        Negotiate(verb_, byte, replies);
        parse_ = Parse::kData;
        break;
      // Subnegotiation content, such as the terminal type the client reports, is discarded up to
      // IAC SE.
      case Parse::kSub:
        if (byte == kIac) parse_ = Parse::kSubIac;
        break;
      case Parse::kSubIac:
        if (byte == kIac) {
          parse_ = Parse::kSub;
        } else if (byte == kSe) {
          parse_ = Parse::kData;
        } else {
          Command(byte);  // a subnegotiation left unended
        }
        break;
    }
  }
}

// Doubles every 255 byte so the client does not read it as a command: 41 FF becomes 41 FF FF.
std::string TelnetServer::Escape(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
  return out;
}

// The noise generator starts from the configured seed, so the same seed corrupts the same bytes.
Session::Session(const Config& config) : config_(config), noise_(config.seed) {}

void Session::Send(const std::string& text) { out_ += text; }

void Session::Result(const std::string& text) { Send("\r\n" + text + "\r\n"); }

// A silent session drops everything. In flood mode only '!' matters, and each one restarts the
// flood. While dialling, bytes are dropped but still count as received.
void Session::Receive(const char* data, std::size_t size, std::int64_t now_ms) {
  if (config_.silent) return;
  if (config_.flood_bytes > 0) {
    for (std::size_t i = 0; i < size; ++i) {
      if (data[i] == '!') {
        flood_left_ = config_.flood_bytes;
        flood_line_ = 0;
      }
    }
    return;
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (mode_ == Mode::kOnline) {
      OnlineByte(data[i], now_ms);
    } else if (mode_ == Mode::kCommand) {
      ModemByte(data[i], now_ms);
    }
    // Set after the byte is handled, so OnlineByte measures the guard time from the byte before.
    last_rx_ms_ = now_ms;
  }
}

// The echo comes first. CR ends a command line, LF is dropped, backspace and DEL remove a
// character, and a line stops growing at 256 characters.
void Session::ModemByte(char c, std::int64_t now_ms) {
  if (echo_) out_ += c;
  if (c == '\r') {
    const std::string line = Trim(line_);
    line_.clear();
    if (!line.empty()) ModemCommand(line, now_ms);
    return;
  }
  if (c == '\b' || c == 127) {
    if (!line_.empty()) line_.pop_back();
    return;
  }
  if (c != '\n' && line_.size() < 256) line_ += c;
}

// Each letter after AT may take a number; for example, "ATE0" turns the echo off and answers OK.
// An unknown letter answers ERROR and ignores the rest of the line.
void Session::ModemCommand(const std::string& raw, std::int64_t now_ms) {
  const std::string line = Upper(raw);
  if (line.size() < 2 || line.compare(0, 2, "AT") != 0) {
    Result("ERROR");
    return;
  }
  std::size_t i = 2;
  while (i < line.size()) {
    const char c = line[i++];
    auto number = [&] {
      int n = 0;
      while (i < line.size() && line[i] >= '0' && line[i] <= '9') n = n * 10 + (line[i++] - '0');
      return n;
    };
    switch (c) {
      case ' ':
        break;
      // A reset here only restores the echo.
      case 'Z':
        echo_ = true;
        number();
        break;
      case '&':
        // Skips the letter after & and then its number; for example, &C1.
        if (i < line.size()) ++i;
        number();
        break;  // &F, &C1, ...
      case 'E':
        echo_ = number() != 0;
        break;
      case 'V':
      case 'Q':
      case 'M':
      case 'L':
      case 'X':
        number();
        break;
      // Reads a register, an optional = or ?, and a value; none of them is kept.
      case 'S':
        number();
        if (i < line.size() && (line[i] == '=' || line[i] == '?')) ++i;
        number();
        break;
      // Clears the carrier and any hang-up request the main loop has not acted on yet.
      case 'H':
        number();
        carrier_ = false;
        hang_up_ = false;
        break;
      // Going back online is allowed only with a carrier, and repeats the dial result as its
      // answer.
      case 'O':
        number();
        if (!carrier_) {
          Result("NO CARRIER");
          return;
        }
        mode_ = Mode::kOnline;
        Result(config_.dial_result);
        return;
      // The number itself is ignored. Tick gives the result once dial_ms has passed, so no OK is
      // sent here.
      case 'D':
        // The rest of the line is the number (T or P first, tone or pulse).
        mode_ = Mode::kDialling;
        dial_done_ms_ = now_ms + config_.dial_ms;
        return;
      default:
        Result("ERROR");
        return;
    }
  }
  Result("OK");
}

// Each connection starts the login anew, with the byte count for --drop-after at zero.
void Session::StartService() {
  mode_ = Mode::kOnline;
  carrier_ = true;
  online_sent_ = 0;
  service_ = Service::kUser;
  tries_ = 0;
  line_.clear();
  Send("\r\nPellanor Simulated Quote Service\r\n\r\nUser ID: ");
}

// Setting hang_up_ makes the main loop close a TCP line once its output has drained.
void Session::DropCarrier() {
  mode_ = Mode::kCommand;
  carrier_ = false;
  flood_left_ = 0;
  line_.clear();
  Result("NO CARRIER");
  hang_up_ = true;
}

// For example, after 1000 ms of silence "+++" holds three pluses. A fourth '+' fails the pluses_ <
// 3 test, so all four become input. Any other byte before the guard time passes also turns the
// held pluses into input.
void Session::OnlineByte(char c, std::int64_t now_ms) {
  // "+++" counts only after a silence of the guard time; the escape takes
  // effect once the guard time passes again in silence (see Tick).
  if (c == '+' && (pluses_ > 0 || now_ms - last_rx_ms_ >= config_.guard_ms) && pluses_ < 3) {
    ++pluses_;
    plus_ms_ = now_ms;
    return;
  }
  // Pluses that did not make an escape were ordinary input.
  for (; pluses_ > 0; --pluses_) InputByte('+');
  InputByte(c);
}

// CR also gets an LF in the echo, and a line stops growing at 4096 characters.
void Session::InputByte(char c) {
  out_ += c;  // the host echoes what it is sent
  if (c == '\r') {
    out_ += '\n';
    const std::string line = Trim(line_);
    line_.clear();
    ServiceLine(line);
  } else if (c != '\n' && line_.size() < 4096) {
    line_ += c;
  }
}

// A wrong user ID or password returns to the User ID prompt; the third failure ends the call.
void Session::ServiceLine(const std::string& line) {
  switch (service_) {
    case Service::kUser:
      user_ = line;
      service_ = Service::kPassword;
      Send("Password: ");
      return;
    case Service::kPassword:
      if (user_ == config_.user && line == config_.password) {
        service_ = Service::kCommand;
        Send("\r\nWelcome, " + user_ + "\r\n\r\nEnter command: ");
      } else if (++tries_ >= 3) {
        Send("\r\nToo many tries.\r\n");
        DropCarrier();
      } else {
        service_ = Service::kUser;
        Send("\r\nInvalid user ID or password.\r\n\r\nUser ID: ");
      }
      return;
    case Service::kCommand:
      break;
    // After BYE under --stay-online, lines are still echoed but go unanswered.
    case Service::kLoggedOff:
      return;
  }
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  verb = Upper(verb);
  std::string rest;
  std::getline(words, rest);
  // A drop inside the first quote table counts from where the table starts.
  if (config_.drop_in_table >= 0 && drop_at_ < 0 &&
      (verb == "BASICQUOTES" || verb == "QUOTES" || verb == "MQINT" || verb == "HISTORY")) {
    drop_at_ = online_sent_ + static_cast<long>(out_.size()) + config_.drop_in_table;
  }
  if (verb == "BASICQUOTES" || verb == "QUOTES") {
    Send(DailyTable(config_, SplitSymbols(rest)));
  } else if (verb == "MQINT" || verb == "HISTORY") {
    // MQINT SYMBOL[,SYMBOL...] [SELECTION]: the selection is F,COUNT or
    // F,FROM,TO (F is D, W or M; TO may be empty), or a bare count.
    std::istringstream args(rest);
    std::string symbols, selection_text;
    // The first word holds the symbols and the second the selection; further words are ignored.
    args >> symbols >> selection_text;
    const std::optional<HistorySelection> selection =
        selection_text.empty() ? HistorySelection{} : ParseHistorySelection(selection_text);
    if (!selection) {
      Send("\r\nInvalid selection " + selection_text + "\r\n");
    } else {
      for (const std::string& symbol : SplitSymbols(symbols)) {
        Send(HistoryListing(config_, symbol, *selection));
      }
    }
  } else if (verb == "FLOOD") {
    // A negative or non-numeric size floods nothing.
    flood_left_ = std::max(0L, std::atol(rest.c_str()));
    flood_line_ = 0;
    return;  // the prompt follows the flood
  } else if (verb == "BYE" || verb == "OFF" || verb == "LOGOFF") {
    Send("\r\nThank you for using the service.\r\n");
    if (config_.stay_online) {
      service_ = Service::kLoggedOff;
    } else {
      DropCarrier();
    }
    return;
  } else if (!verb.empty()) {
    Send("\r\nUnknown command " + verb + "\r\n");
  }
  Send("\r\nEnter command: ");
}

// Makes flood lines only while fewer than 64 KiB are queued, so a large flood is produced as it is
// sent. Symbol names cycle through SYM0 to SYM996. A line that would use up the remaining count is
// replaced by END-OF-FLOOD and the prompt.
void Session::RefillFlood() {
  while (flood_left_ > 0 && out_.size() < 65536) {
    char line[96];
    std::snprintf(line, sizeof line, "%-25.25s %-10ld %-10s %-10s %s\r\n",
                  ("SYM" + std::to_string(flood_line_ % 997)).c_str(), 1000 + flood_line_ % 90000,
                  "12.500", "11.250", "12.000");
    ++flood_line_;
    std::string text(line);
    if (static_cast<long>(text.size()) >= flood_left_) {
      // The flood ends with a line the terminal can wait for.
      text = "END-OF-FLOOD\r\n";
      flood_left_ = 0;
      out_ += text + "\r\nEnter command: ";
      return;
    }
    flood_left_ -= static_cast<long>(text.size());
    out_ += text;
  }
}

// A dial result beginning with CONNECT goes online and starts the service; any other result, such
// as BUSY, returns to command mode.
void Session::Tick(std::int64_t now_ms) {
  if (mode_ == Mode::kDialling && now_ms >= dial_done_ms_) {
    if (config_.dial_result.rfind("CONNECT", 0) == 0) {
      Result(config_.dial_result);
      StartService();
    } else {
      mode_ = Mode::kCommand;
      Result(config_.dial_result);
    }
  }
  if (mode_ == Mode::kOnline && pluses_ == 3 && now_ms - plus_ms_ >= config_.guard_ms) {
    pluses_ = 0;
    mode_ = Mode::kCommand;
    flood_left_ = 0;
    Result("OK");
  }
  RefillFlood();
}

// The bytes taken are limited in turn by --chunk, by the rate, and by the drop point.
std::string Session::TakeOutput(std::size_t max, std::int64_t now_ms) {
  RefillFlood();
  if (config_.chunk > 0) max = std::min<std::size_t>(max, static_cast<std::size_t>(config_.chunk));
  if (config_.bytes_per_second > 0) {
    if (rate_start_ms_ < 0) rate_start_ms_ = now_ms;
    // The budget is the bytes due since the first send, plus one so that the first byte goes at
    // once: at 100 B/s, 500 ms in and with 30 bytes sent, 50 + 1 - 30 = 21.
    const long allowed =
        static_cast<long>((now_ms - rate_start_ms_) * config_.bytes_per_second / 1000) + 1 -
        rate_sent_;
    if (allowed <= 0) return {};
    max = std::min<std::size_t>(max, static_cast<std::size_t>(allowed));
  }
  // Whichever drop point comes first, --drop-after or the table's, applies.
  long drop_at = config_.drop_after;
  if (drop_at_ >= 0 && (drop_at < 0 || drop_at_ < drop_at)) drop_at = drop_at_;
  if (mode_ == Mode::kOnline && drop_at >= 0) {
    const long left = drop_at - online_sent_;
    // Once the limit is reached, the queue is replaced by NO CARRIER. The mode is now command, so
    // that message goes out in this same call.
    if (left <= 0) {
      // What the service had still to send is lost with the line.
      out_.clear();
      flood_left_ = 0;
      DropCarrier();
    } else {
      max = std::min<std::size_t>(max, static_cast<std::size_t>(left));
    }
  }
  std::string taken = out_.substr(0, max);
  out_.erase(0, taken.size());
  if (mode_ == Mode::kOnline) online_sent_ += static_cast<long>(taken.size());
  rate_sent_ += static_cast<long>(taken.size());
  // Each byte draws once; a byte that is hit gets a second draw as its replacement, which may
  // equal the original.
  if (config_.noise_per_mille > 0) {
    for (char& c : taken) {
      if (static_cast<int>(noise_() % 1000) < config_.noise_per_mille)
        c = static_cast<char>(noise_() & 0xFF);
    }
  }
  return taken;
}

}  // namespace sim
