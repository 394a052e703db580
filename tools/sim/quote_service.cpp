#include "sim/quote_service.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace sim {
namespace {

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

std::uint32_t SymbolSeed(const std::string& symbol, std::uint32_t seed) {
  std::uint32_t h = 2166136261u ^ seed;
  for (const char c : symbol) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Trading days backwards from the daily date, as YYMMDD (weekends are not
// skipped: the readers do not care).
std::string DaysBefore(const std::string& yymmdd, int days) {
  int y = std::stoi(yymmdd.substr(0, 2)), m = std::stoi(yymmdd.substr(2, 2)),
      d = std::stoi(yymmdd.substr(4, 2));
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int i = 0; i < days; ++i) {
    if (--d == 0) {
      if (--m == 0) {
        m = 12;
        y = (y + 99) % 100;
      }
      d = kDays[m - 1] + (m == 2 && y % 4 == 0 ? 1 : 0);
    }
  }
  char text[8];
  std::snprintf(text, sizeof text, "%02d%02d%02d", y, m, d);
  return text;
}

std::string Price(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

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
  for (int i = 0; i < count; ++i) {
    Quote q;
    q.date = DaysBefore(config.date, i);
    q.close = close;
    q.high = close + static_cast<double>(random() % 200) / 100.0;
    q.low = std::max(0.125, close - static_cast<double>(random() % 200) / 100.0);
    q.volume = 1000 + static_cast<long>(random() % 500000);
    quotes.push_back(q);
    close = std::max(1.0, close + (static_cast<double>(random() % 201) - 100.0) / 100.0);
  }
  return quotes;
}

std::string DailyTable(const Config& config, const std::vector<std::string>& symbols) {
  std::string text = "\r\nDATE\r\n" + config.date + "\r\n\r\n";
  text += "Issue Name                Volume     High       Low        Close\r\n";
  text += "------------------------- ---------- ---------- ---------- ----------\r\n";
  for (const std::string& symbol : symbols) {
    const std::vector<Quote> quotes = QuotesFor(config, symbol, 1);
    if (quotes.empty()) continue;
    const Quote& q = quotes.front();
    char line[160];
    std::snprintf(line, sizeof line, "%-25.25s %-10ld %-10s %-10s %s\r\n", symbol.c_str(),
                  q.volume, Price(q.high).c_str(), Price(q.low).c_str(), Price(q.close).c_str());
    text += line;
  }
  return text + "\r\n";
}

std::string HistoryListing(const Config& config, const std::string& symbol, int count) {
  std::string text = ":" + symbol + "," + symbol + " historical quotes\r\n";
  const std::vector<Quote> quotes = QuotesFor(config, symbol, count);
  for (auto q = quotes.rbegin(); q != quotes.rend(); ++q) {
    char line[160];
    std::snprintf(line, sizeof line, "%s %ld %s %s %s\r\n", q->date.c_str(), q->volume,
                  Price(q->high).c_str(), Price(q->high - q->low).c_str(),
                  Price(q->high - q->close).c_str());
    text += line;
  }
  return text + "\r\n";
}

Session::Session(const Config& config) : config_(config), noise_(config.seed) {}

void Session::Send(const std::string& text) { out_ += text; }

void Session::Result(const std::string& text) { Send("\r\n" + text + "\r\n"); }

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
    last_rx_ms_ = now_ms;
  }
}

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
      case ' ': break;
      case 'Z': echo_ = true; number(); break;
      case '&': if (i < line.size()) ++i; number(); break;  // &F, &C1, ...
      case 'E': echo_ = number() != 0; break;
      case 'V': case 'Q': case 'M': case 'L': case 'X': number(); break;
      case 'S':
        number();
        if (i < line.size() && (line[i] == '=' || line[i] == '?')) ++i;
        number();
        break;
      case 'H':
        number();
        carrier_ = false;
        hang_up_ = false;
        break;
      case 'O':
        number();
        if (!carrier_) {
          Result("NO CARRIER");
          return;
        }
        mode_ = Mode::kOnline;
        Result(config_.dial_result);
        return;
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

void Session::StartService() {
  mode_ = Mode::kOnline;
  carrier_ = true;
  online_sent_ = 0;
  service_ = Service::kUser;
  tries_ = 0;
  line_.clear();
  Send("\r\nPellanor Simulated Quote Service\r\n\r\nUser ID: ");
}

void Session::DropCarrier() {
  mode_ = Mode::kCommand;
  carrier_ = false;
  flood_left_ = 0;
  line_.clear();
  Result("NO CARRIER");
  hang_up_ = true;
}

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
  }
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  verb = Upper(verb);
  std::string rest;
  std::getline(words, rest);
  if (verb == "BASICQUOTES" || verb == "QUOTES") {
    Send(DailyTable(config_, SplitSymbols(rest)));
  } else if (verb == "MQINT" || verb == "HISTORY") {
    std::vector<std::string> parts = SplitSymbols(rest);
    int count = 20;
    if (parts.size() > 1 && std::all_of(parts.back().begin(), parts.back().end(), ::isdigit)) {
      count = std::clamp(std::stoi(parts.back()), 1, 2000);
      parts.pop_back();
    }
    for (const std::string& symbol : parts) Send(HistoryListing(config_, symbol, count));
  } else if (verb == "FLOOD") {
    flood_left_ = std::max(0L, std::atol(rest.c_str()));
    flood_line_ = 0;
    return;  // the prompt follows the flood
  } else if (verb == "BYE" || verb == "OFF" || verb == "LOGOFF") {
    Send("\r\nThank you for using the service.\r\n");
    DropCarrier();
    return;
  } else if (!verb.empty()) {
    Send("\r\nUnknown command " + verb + "\r\n");
  }
  Send("\r\nEnter command: ");
}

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

std::string Session::TakeOutput(std::size_t max, std::int64_t now_ms) {
  RefillFlood();
  if (config_.chunk > 0) max = std::min<std::size_t>(max, static_cast<std::size_t>(config_.chunk));
  if (config_.bytes_per_second > 0) {
    if (rate_start_ms_ < 0) rate_start_ms_ = now_ms;
    const long allowed =
        static_cast<long>((now_ms - rate_start_ms_) * config_.bytes_per_second / 1000) + 1 - rate_sent_;
    if (allowed <= 0) return {};
    max = std::min<std::size_t>(max, static_cast<std::size_t>(allowed));
  }
  if (mode_ == Mode::kOnline && config_.drop_after >= 0) {
    const long left = config_.drop_after - online_sent_;
    if (left <= 0) {
      DropCarrier();
    } else {
      max = std::min<std::size_t>(max, static_cast<std::size_t>(left));
    }
  }
  std::string taken = out_.substr(0, max);
  out_.erase(0, taken.size());
  if (mode_ == Mode::kOnline) online_sent_ += static_cast<long>(taken.size());
  rate_sent_ += static_cast<long>(taken.size());
  if (config_.noise_per_mille > 0) {
    for (char& c : taken) {
      if (static_cast<int>(noise_() % 1000) < config_.noise_per_mille) c = static_cast<char>(noise_() & 0xFF);
    }
  }
  return taken;
}

}  // namespace sim
