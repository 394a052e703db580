// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// pellanor-sim: offers a pseudo-terminal (its path printed, or linked to the
// path given with --link) and a loopback TCP port (raw, or speaking telnet as
// a modem server does), each behaving as a Hayes modem with the quote
// service behind it, and a loopback HTTP port where the same service answers
// as a web source. Runs until it is killed.
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/quote_service.h"
#include "sim/web_service.h"
#include "version/version.h"

namespace {

// Monotonic milliseconds, so guard times, dial delays and the send rate do not jump when the wall
// clock is set; for example 5 s and 250000000 ns give 5250.
std::int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Writes to stderr by default, as after a wrong argument; only --help passes stdout.
void Usage(std::FILE* out = stderr) {
  std::fprintf(
      out,
      "usage: pellanor-sim [options]\n"
      "  --link PATH          also reach the pseudo-terminal as PATH (a symbolic link)\n"
      "  --tcp PORT           listen on 127.0.0.1:PORT (0 picks a free port; default off)\n"
      "  --telnet             the TCP port speaks telnet as a modem server does: it\n"
      "                       offers and asks for binary and suppress-go-ahead, asks\n"
      "                       for the terminal type, and doubles 0xFF (with --tcp)\n"
      "  --no-pty             offer no pseudo-terminal\n"
      "  --user ID            user ID the service accepts (default 70000,100)\n"
      "  --password TEXT      password the service accepts (default SECRET)\n"
      "  --password-file F    the password is the first line of F (kept out of ps)\n"
      "  --dial-result TEXT   CONNECT 2400 (default), BUSY or NO CARRIER\n"
      "  --date YYMMDD        date of the daily quotes (default 930315)\n"
      "  --data FILE          quotes from FILE: SYMBOL,YYMMDD,volume,high,low,close\n"
      "  --split S,YYMMDD,F   mark a split of symbol S with factor F before that date's\n"
      "                       historical quote (may be given several times)\n"
      "  --seed N             seed of the quote generator (default 1)\n"
      "  --guard-ms N         silence around +++ (default 1000)\n"
      "  --dial-ms N          time from ATD to the result (default 50)\n"
      "  --drop-after N       drop carrier after N bytes sent while online\n"
      "  --drop-in-table N    drop carrier after N bytes of the first quote table\n"
      "  --noise N            corrupt N of every 1000 bytes sent\n"
      "  --chunk N            send at most N bytes per write\n"
      "  --slow BPS           send at most BPS bytes per second\n"
      "  --silence            never answer\n"
      "  --stay-online        do not hang up after BYE (the caller must)\n"
      "  --flood BYTES        no modem: each \"!\" received starts BYTES of quote lines\n"
      "  --http PORT          answer as a web source on 127.0.0.1:PORT (0 picks a free\n"
      "                       port; default off)\n"
      "  --http-key KEY       the web source asks for this key (apikey= or token=)\n"
      "  --http-today YYMMDD  the last day the web source serves (default: the local date)\n"
      "  --http-fault F       every web answer goes wrong: 429 (Retry-After: 1), 500,\n"
      "                       html (a web page), truncate (cut mid-row), hang-up (closed\n"
      "                       before the announced length), slow (a trickle) or\n"
      "                       silence (never answered)\n"
      "  --help               print this and exit\n"
      "  --version            print the name, version and licence and exit\n"
      "Once connected and logged in, the service takes:\n"
      "  BASICQUOTES SYM[,SYM...]              the daily table of the symbols\n"
      "  MQINT SYM[,SYM...] F,COUNT             the COUNT most recent quotes (F: D, W, M)\n"
      "  MQINT SYM[,SYM...] F,YYMMDD,[YYMMDD]   the quotes of a date range\n"
      "  BYE                                   log off (the carrier drops)\n"
      "The web source answers, with the quotes of every weekday up to today:\n"
      "  /q/d/l/?s=SYM&d1=YYYYMMDD&d2=YYYYMMDD&i=d    Date,Open,High,Low,Close,Volume,\n"
      "                                               oldest first\n"
      "  /query?function=TIME_SERIES_DAILY&symbol=SYM&datatype=csv\n"
      "                                               timestamp,open,...,volume, newest\n"
      "                                               first, 100 days (&outputsize=full:\n"
      "                                               all)\n");
}

// Reads one quote per line as six comma-separated fields; a line with fewer fields is skipped, and
// the last field takes the rest of the line. Non-numeric numbers become 0 through atol and atof.
// Rows are appended per symbol in file order, and the quote service treats a symbol's first row as
// its newest. False only when the file cannot be opened.
bool LoadData(const std::string& path, sim::Config& config) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string symbol, date, volume, high, low, close;
    if (!std::getline(fields, symbol, ',') || !std::getline(fields, date, ',') ||
        !std::getline(fields, volume, ',') || !std::getline(fields, high, ',') ||
        !std::getline(fields, low, ',') || !std::getline(fields, close)) {
      continue;
    }
    config.data[symbol].push_back({date, std::atol(volume.c_str()), std::atof(high.c_str()),
                                   std::atof(low.c_str()), std::atof(close.c_str())});
  }
  return true;
}

// The local calendar day, which the web source serves up to.
std::chrono::sys_days LocalToday() {
  // tm_year counts from 1900 and tm_mon from 0, hence the corrections below.
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return std::chrono::sys_days(
      std::chrono::year_month_day(std::chrono::year(local.tm_year + 1900),
                                  std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                  std::chrono::day(static_cast<unsigned>(local.tm_mday))));
}

// Uses the same century rule as the quote service: 68 is 2068 and 69 is 1969. day.ok() rejects a
// date that does not exist, such as 930231.
std::optional<std::chrono::sys_days> ParseYymmdd(const std::string& text) {
  if (text.size() != 6 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  // stoi cannot throw here, since only six digits got this far.
  const int yy = std::stoi(text.substr(0, 2));
  const std::chrono::year_month_day day(
      std::chrono::year(yy < 69 ? 2000 + yy : 1900 + yy),
      std::chrono::month(static_cast<unsigned>(std::stoul(text.substr(2, 2)))),
      std::chrono::day(static_cast<unsigned>(std::stoul(text.substr(4, 2)))));
  if (!day.ok()) return std::nullopt;
  return std::chrono::sys_days(day);
}

// Puts a web answer on the wire, the way its delivery says.
void Deliver(const sim::WebAnswer& answer, httplib::Response& response) {
  // The status and Retry-After header go out whatever the delivery is.
  response.status = answer.status;
  if (!answer.retry_after.empty()) response.set_header("Retry-After", answer.retry_after);
  switch (answer.delivery) {
    case sim::WebAnswer::Delivery::kWhole:
      response.set_content(answer.body, answer.content_type.c_str());
      return;
    case sim::WebAnswer::Delivery::kNever:
      // The worker stays here for good: the caller waits until it gives up.
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    // The announced length is the whole body, but only its first half is written; for a 100-byte
    // body, Content-Length says 100 and 50 bytes arrive.
    case sim::WebAnswer::Delivery::kHangUp:
      response.set_content_provider(
          answer.body.size(), answer.content_type,
          [body = answer.body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset > 0) return false;  // closes the connection short of the length
            sink.write(body.data(), body.size() / 2);
            return true;
          });
      return;
    // Each call sleeps 100 ms and sends at most 8 bytes from `offset`, about 80 bytes a second, so
    // a 1000-byte body takes some 12.5 s. It stops early once the caller no longer reads.
    case sim::WebAnswer::Delivery::kSlow:
      response.set_content_provider(
          answer.body.size(), answer.content_type,
          [body = answer.body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::size_t size = std::min<std::size_t>(8, body.size() - offset);
            return sink.is_writable() && sink.write(body.data() + offset, size);
          });
      return;
  }
}

// One line to a terminal: a file descriptor with its own modem and service.
struct Line {
  // The pseudo-terminal's master side, or a socket accepted from the TCP listener.
  int fd = -1;
  // A pseudo-terminal line is never closed, not on end of input nor on a write error; only TCP
  // lines leave the list.
  bool is_pty = false;
  // Each line has its own modem state, built from the shared configuration.
  std::unique_ptr<sim::Session> session;
  // A telnet connection: its negotiation, and the bytes ready for the wire
  // (answers and escaped output) that it has not taken yet.
  std::unique_ptr<sim::TelnetServer> telnet;
  std::string wire;
};

}  // namespace

int main(int argc, char** argv) {
  // A write to a TCP peer that has gone then fails with EPIPE instead of killing the process, and
  // the loop below closes that line.
  signal(SIGPIPE, SIG_IGN);
  sim::Config config;
  std::string link_path;
  // -1 leaves TCP off; 0 lets the system choose the port.
  int tcp_port = -1;
  bool telnet = false;
  bool want_pty = true;
  int http_port = -1;
  sim::WebConfig web;
  std::optional<std::chrono::sys_days> http_today;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Consumes the next argument by advancing `i`; when there is none, prints usage and exits with
    // status 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        Usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--help") {
      Usage(stdout);
      return 0;
    } else if (arg == "--version") {
      std::fputs(pellanor::VersionText("pellanor-sim").c_str(), stdout);
      return 0;
    } else if (arg == "--link")
      link_path = value();
    else if (arg == "--tcp")
      tcp_port = std::atoi(value().c_str());
    else if (arg == "--telnet")
      telnet = true;
    else if (arg == "--no-pty")
      want_pty = false;
    else if (arg == "--user")
      config.user = value();
    else if (arg == "--password")
      config.password = value();
    else if (arg == "--password-file") {
      const std::string path = value();
      std::ifstream in(path);
      if (!in || !std::getline(in, config.password)) {
        std::fprintf(stderr, "pellanor-sim: cannot read %s\n", path.c_str());
        return 2;
      }
      // Strips a trailing CR so that a file saved with CRLF line ends still gives the bare
      // password.
      if (!config.password.empty() && config.password.back() == '\r') config.password.pop_back();
    } else if (arg == "--split") {
      std::istringstream fields(value());
      sim::Split split;
      // A split needs three fields, and the factor takes the rest of the text. The date is only
      // checked for six characters.
      if (!std::getline(fields, split.symbol, ',') || !std::getline(fields, split.date, ',') ||
          !std::getline(fields, split.factor) || split.date.size() != 6) {
        Usage();
        return 2;
      }
      config.splits.push_back(split);
    } else if (arg == "--dial-result")
      config.dial_result = value();
    else if (arg == "--date")
      config.date = value();
    else if (arg == "--data") {
      const std::string path = value();
      if (!LoadData(path, config)) {
        std::fprintf(stderr, "pellanor-sim: cannot read %s\n", path.c_str());
        return 2;
      }
    } else if (arg == "--seed")
      config.seed = static_cast<std::uint32_t>(std::atol(value().c_str()));
    else if (arg == "--guard-ms")
      config.guard_ms = std::atoi(value().c_str());
    else if (arg == "--dial-ms")
      config.dial_ms = std::atoi(value().c_str());
    else if (arg == "--drop-after")
      config.drop_after = std::atol(value().c_str());
    else if (arg == "--drop-in-table")
      config.drop_in_table = std::atol(value().c_str());
    else if (arg == "--noise")
      config.noise_per_mille = std::atoi(value().c_str());
    else if (arg == "--chunk")
      config.chunk = std::atoi(value().c_str());
    else if (arg == "--slow")
      config.bytes_per_second = std::atoi(value().c_str());
    else if (arg == "--silence")
      config.silent = true;
    else if (arg == "--stay-online")
      config.stay_online = true;
    else if (arg == "--flood")
      config.flood_bytes = std::atol(value().c_str());
    else if (arg == "--http")
      http_port = std::atoi(value().c_str());
    else if (arg == "--http-key")
      web.key = value();
    else if (arg == "--http-today") {
      http_today = ParseYymmdd(value());
      if (!http_today) {
        Usage();
        return 2;
      }
    } else if (arg == "--http-fault") {
      const std::optional<sim::WebFault> fault = sim::ParseWebFault(value());
      if (!fault) {
        Usage();
        return 2;
      }
      web.fault = *fault;
    } else {
      Usage();
      return 2;
    }
  }

  // --telnet describes the TCP port, so it is refused without --tcp.
  if (telnet && tcp_port < 0) {
    Usage();
    return 2;
  }

  std::vector<Line> lines;
  if (want_pty) {
    // grantpt and unlockpt must succeed before the terminal side named by ptsname can be opened.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
      std::perror("pellanor-sim: pseudo-terminal");
      return 1;
    }
    const std::string slave = ptsname(master);
    // Keep the terminal side open and raw, so nothing is echoed or changed by
    // the line discipline before (or between) the program's opens.
    const int keep = open(slave.c_str(), O_RDWR | O_NOCTTY);
    termios raw;
    if (keep >= 0 && tcgetattr(keep, &raw) == 0) {
      cfmakeraw(&raw);
      tcsetattr(keep, TCSANOW, &raw);
    }
    // Non-blocking, so that read and write in the loop return at once when there is nothing to
    // read or no room to write.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (!link_path.empty()) {
      // Removes whatever is at the path first, since symlink fails when the name already exists.
      unlink(link_path.c_str());
      if (symlink(slave.c_str(), link_path.c_str()) != 0) {
        std::perror("pellanor-sim: --link");
        return 1;
      }
    }
    std::printf("pty %s\n", slave.c_str());
    lines.push_back({master, true, std::make_unique<sim::Session>(config), nullptr, {}});
  }
  int listener = -1;
  if (tcp_port >= 0) {
    // Non-blocking, so that accept4 returns instead of waiting should the caller vanish between
    // poll and accept.
    listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
    address.sin_port = htons(static_cast<std::uint16_t>(tcp_port));
    socklen_t size = sizeof address;
    // getsockname reports the port actually bound, which is how a --tcp 0 port is learnt and
    // printed.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      std::perror("pellanor-sim: tcp");
      return 1;
    }
    std::printf("tcp 127.0.0.1:%d\n", ntohs(address.sin_port));
  }
  httplib::Server http;
  std::thread http_thread;
  if (http_port >= 0) {
    // Everything the handler reads was settled above and is not changed
    // while the server runs, so its worker threads share it unlocked.
    http.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
      Deliver(sim::AnswerWebRequest(config, web, http_today ? *http_today : LocalToday(),
                                    request.path, request.params),
              response);
    });
    // SO_REUSEADDR only: the library's default adds SO_REUSEPORT, with which
    // a second simulator on the same port would share its callers instead of
    // being told the port is taken.
    http.set_socket_options([](int socket) {
      const int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // bind_to_any_port returns the chosen port, or -1 on failure; bind_to_port returns success
    // only, so the asked-for port stands in for it.
    const int port = http_port == 0 ? http.bind_to_any_port("127.0.0.1")
                                    : (http.bind_to_port("127.0.0.1", http_port) ? http_port : -1);
    if (port < 0) {
      std::fprintf(stderr, "pellanor-sim: http: cannot listen on 127.0.0.1:%d\n", http_port);
      return 1;
    }
    std::printf("http 127.0.0.1:%d\n", port);
    // The HTTP server accepts on its own thread, leaving this thread for the pseudo-terminal and
    // TCP lines.
    http_thread = std::thread([&http] { http.listen_after_bind(); });
  }
  // stdout may be a pipe and so fully buffered; without the flush, the pty, tcp and http lines
  // would not reach a reader that waits for them.
  std::fflush(stdout);
  if (lines.empty() && listener < 0 && http_thread.joinable()) {
    http_thread.join();  // a web source alone
    return 0;
  }

  char buffer[4096];
  for (;;) {
    // Rebuilt each turn: entry i belongs to lines[i], and the listener, when there is one, comes
    // last.
    std::vector<pollfd> polls;
    for (const Line& line : lines) {
      short events = POLLIN;
      // POLLOUT is asked for only when bytes are waiting; otherwise poll would return at once on
      // every turn.
      if (line.session->has_output() || !line.wire.empty()) events |= POLLOUT;
      polls.push_back({line.fd, events, 0});
    }
    if (listener >= 0) polls.push_back({listener, POLLIN, 0});
    // A short timeout keeps chunked or rate-limited output flowing between writes. Even with no
    // traffic, the loop still wakes every 10 ms, so Tick can end a dial or a +++ escape.
    const int timeout = config.bytes_per_second > 0 || config.chunk > 0 ? 2 : 10;
    poll(polls.data(), polls.size(), timeout);
    const std::int64_t now = NowMs();

    // The listener's entry is the last one pushed.
    if (listener >= 0 && (polls.back().revents & POLLIN)) {
      const int client = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
      if (client >= 0) {
        const int yes = 1;
        // Small writes, such as echoed keystrokes, go out at once instead of waiting to be
        // coalesced.
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        Line line{client, false, std::make_unique<sim::Session>(config), nullptr, {}};
        if (telnet) {
          line.telnet = std::make_unique<sim::TelnetServer>();
          // The greeting waits in `wire` and goes out through the write loop below, like any
          // reply.
          line.wire = line.telnet->Greeting();
        }
        lines.push_back(std::move(line));
      }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Line& line = lines[i];
      // A line accepted during this turn has no poll entry. For example, with two lines and the
      // listener there are three entries; the new lines[2] fails 2 < 2 and gets 0, so it does not
      // take the listener's events.
      const short revents = i < polls.size() - (listener >= 0 ? 1 : 0) ? polls[i].revents : 0;
      bool closed = false;
      if (revents & POLLIN) {
        const ssize_t n = read(line.fd, buffer, sizeof buffer);
        if (n > 0 && line.telnet) {
          // Negotiation is no input for the modem, not even for its guard time.
          std::string data, replies;
          line.telnet->Receive(buffer, static_cast<std::size_t>(n), data, replies);
          line.wire += replies;
          if (!data.empty()) line.session->Receive(data.data(), data.size(), now);
        } else if (n > 0) {
          line.session->Receive(buffer, static_cast<std::size_t>(n), now);
        } else if (n == 0 && !line.is_pty) {
          closed = true;
        }
      }
      // Runs every turn, with or without input, so dial delays and the escape guard time come due.
      line.session->Tick(now);
      // Writes until nothing is left, the descriptor would block, or --chunk allows one write per
      // turn.
      while (!closed) {
        // On a telnet line the output is escaped once, when it joins the
        // wire, and waits there until the socket takes it.
        if (line.telnet && line.wire.empty() && line.session->has_output()) {
          line.wire = sim::TelnetServer::Escape(line.session->TakeOutput(sizeof buffer, NowMs()));
        }
        // On a telnet line `out` is a copy, and `wire` loses only what the write took.
        const std::string out = line.telnet ? line.wire
                                : line.session->has_output()
                                    ? line.session->TakeOutput(sizeof buffer, NowMs())
                                    : std::string();
        if (out.empty()) break;
        const ssize_t n = write(line.fd, out.data(), out.size());
        // EAGAIN leaves the bytes queued: written is 0, so a plain line puts all of them back and
        // a telnet line keeps them in `wire`.
        if (n < 0 && errno != EAGAIN) {
          if (!line.is_pty) closed = true;
          break;
        }
        const std::size_t written = n < 0 ? 0 : static_cast<std::size_t>(n);
        if (line.telnet) {
          line.wire.erase(0, written);
          if (!line.wire.empty()) break;
        } else if (written < out.size()) {
          // What the line did not take goes back to the front of the queue.
          line.session->PutBack(out.substr(written));
          break;
        }
        if (config.chunk > 0) break;  // one small write per turn
      }
      // The connection is closed only after NO CARRIER and everything before it have been written.
      if (!line.is_pty && line.session->hang_up_requested() && !line.session->has_output() &&
          line.wire.empty()) {
        closed = true;  // carrier dropped: the TCP connection ends
      }
      if (closed) {
        close(line.fd);
        // After the erase, --i makes the loop's ++i visit the line that moved into this slot. At i
        // == 0 the unsigned value wraps and comes back to 0.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        --i;
      }
    }
  }
}
