// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/posix_serial_device.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "core/comm/port_map.h"

namespace pellanor {
namespace {

// How long a connection to a modem server may take to open, and how long a
// byte may wait for room on the line.
constexpr int kConnectMs = 5000;
constexpr int kWriteRoomMs = 1000;
// Received bytes held at most before the terminal reads them.
constexpr std::size_t kPendingMost = 1 << 16;

std::string Reason(int error) { return std::strerror(error); }

std::optional<speed_t> Speed(int rate) {
  switch (rate) {
    case 110:
      return B110;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return std::nullopt;
  }
}

}  // namespace

PosixSerialDevice::~PosixSerialDevice() { Close(); }

OpenResult PosixSerialDevice::Open(int port_number, int, int) {
  Close();
  lost_ = false;
  flags_ = 0;
  const std::string path = PortDevicePath(settings_, port_number);
  const PortAddress address = ParsePortAddress(path);
  switch (address.kind) {
    case PortAddress::kDevice:
      return OpenTerminal(path);
    case PortAddress::kTcp:
      return OpenSocket(address.host, address.port, path);
    case PortAddress::kTelnet:
      telnet_ = std::make_unique<TelnetFilter>();
      return OpenSocket(address.host, address.port, path);
    case PortAddress::kInvalid:
      break;
  }
  return {kOpenInvalidPort, InvalidAddressText(path)};
}

OpenResult PosixSerialDevice::OpenTerminal(const std::string& path) {
  kind_ = Kind::kTerminal;
  // The line is locked before it is opened, as serial programs do: opening
  // a modem's line can already disturb a call another program is making.
  // The desktop program's lock is seen here whoever runs us; the device's
  // exclusive mode below does not stop the superuser.
  Result<UucpLock> lock = UucpLock::Take(path, lock_folders_);
  if (!lock.ok()) return {kOpenInUse, path + ": " + lock.status().text()};
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    const std::string detail = path + ": " + Reason(error);
    switch (error) {
      case ENOENT:
      case ENOTDIR:
        return {kOpenInvalidPort, detail};
      case EACCES:
      case EPERM:
        return {kOpenNoPermission, detail};
      case EBUSY:
        return {kOpenInUse, detail};
      default:
        return {kOpenUnavailable, detail};
    }
  }
  if (::isatty(fd) != 1) {
    ::close(fd);
    return {kOpenInvalidPort, path + ": not a serial device."};
  }
  // One program at a time on a line: the lock another program holds, or the
  // exclusive mode it set, says the port is in use.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return {kOpenInUse, path + ": " + Reason(error)};
  }
  ::ioctl(fd, TIOCEXCL);  // a pseudo-terminal may refuse: harmless
  fd_ = fd;
  line_lock_ = std::move(*lock);
  return {};
}

OpenResult PosixSerialDevice::OpenSocket(const std::string& host, int port,
                                         const std::string& name) {
  kind_ = Kind::kSocket;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int looked_up = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (looked_up != 0) {
    telnet_.reset();
    return {kOpenUnavailable, name + ": " + ::gai_strerror(looked_up)};
  }
  std::string reason = "no address";
  for (addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
    const int fd =
        ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      reason = Reason(errno);
      continue;
    }
    int error = 0;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        const int ready = ::poll(&waiting, 1, kConnectMs);
        socklen_t size = sizeof(error);
        if (ready == 0) {
          error = ETIMEDOUT;
        } else if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
          error = errno;
        }
      }
    }
    if (error != 0) {
      reason = Reason(error);
      ::close(fd);
      continue;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    fd_ = fd;
  }
  ::freeaddrinfo(found);
  if (fd_ < 0) {
    telnet_.reset();
    return {kOpenUnavailable, name + ": " + reason};
  }
  if (telnet_ && !WriteAll(telnet_->Greeting())) {
    Close();
    return {kOpenUnavailable, name + ": the server does not take what is sent."};
  }
  return {};
}

bool PosixSerialDevice::Configure(const SerialSettings& s) {
  if (!IsOpen()) return false;
  if (kind_ == Kind::kSocket) return true;  // a modem server sets its own line
  const std::optional<int> rate = BaudRate(s.baud);
  const std::optional<speed_t> speed = rate ? Speed(*rate) : std::nullopt;
  if (!speed || s.data_bits < 5 || s.data_bits > 8) return false;
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return false;
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD | HUPCL;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[s.data_bits - 5];
  switch (s.parity) {
    case kParityNone:
      break;
    case kParityOdd:
      t.c_cflag |= PARENB | PARODD;
      break;
    case kParityEven:
      t.c_cflag |= PARENB;
      break;
    case kParityMark:
      t.c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case kParitySpace:
      t.c_cflag |= PARENB | CMSPAR;
      break;
    default:
      return false;
  }
  switch (s.stop_bits) {
    case kStopBits1:
      break;
    case kStopBits2:
      t.c_cflag |= CSTOPB;
      break;
    default:
      return false;  // one and a half stop bits: termios has none
  }
  // One flow control, as the desktop program's device does: RTS/CTS wins
  // over XON/XOFF.
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (s.flow & kFlowRtsCts) {
    t.c_cflag |= CRTSCTS;
  } else if (s.flow & kFlowXonXoff) {
    t.c_iflag |= IXON | IXOFF;
  }
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return ::cfsetispeed(&t, *speed) == 0 && ::cfsetospeed(&t, *speed) == 0 &&
         ::tcsetattr(fd_, TCSANOW, &t) == 0;
}

bool PosixSerialDevice::WriteAll(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size() && fd_ >= 0) {
    const ssize_t n = kind_ == Kind::kSocket
                          ? ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                          : ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{fd_, POLLOUT, 0};
      if (::poll(&room, 1, kWriteRoomMs) > 0) continue;
      flags_ |= kErrorTransmitFull;
      return false;
    }
    MarkLost();
    return false;
  }
  return done == bytes.size();
}

bool PosixSerialDevice::WriteByte(std::uint8_t byte) {
  if (!IsOpen()) return false;
  return WriteAll(telnet_ ? TelnetFilter::Escape(byte) : std::string(1, static_cast<char>(byte)));
}

void PosixSerialDevice::Fill() {
  char buffer[4096];
  while (fd_ >= 0 && pending_.size() < kPendingMost) {
    const ssize_t n = ::read(fd_, buffer, sizeof(buffer));
    if (n > 0) {
      const std::string_view bytes(buffer, static_cast<std::size_t>(n));
      if (telnet_) {
        std::string replies;
        telnet_->Receive(bytes, pending_, replies);
        if (!replies.empty()) WriteAll(replies);
      } else {
        pending_.append(bytes);
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The other end closed the connection (0 from a socket), or the line
    // went away (EIO from a terminal whose other side is gone).
    if (n == 0 && kind_ == Kind::kTerminal) return;
    MarkLost();
    return;
  }
}

int PosixSerialDevice::Read(char* buffer, int max) {
  if (max <= 0) return 0;
  if (pending_.empty()) Fill();
  const std::size_t count = std::min(pending_.size(), static_cast<std::size_t>(max));
  std::memcpy(buffer, pending_.data(), count);
  pending_.erase(0, count);
  return static_cast<int>(count);
}

ErrorStatus PosixSerialDevice::ReadErrorFlags() {
  ErrorStatus status;
  status.flags = flags_;
  flags_ = 0;
  int queued = 0;
  if (fd_ >= 0 && ::ioctl(fd_, FIONREAD, &queued) != 0) queued = 0;
  status.receive_waiting = static_cast<int>(pending_.size()) + queued;
  return status;
}

std::uint8_t PosixSerialDevice::ModemStatus() {
  if (!IsOpen()) return 0;
  if (kind_ == Kind::kSocket) {
    return static_cast<std::uint8_t>(kStatusCarrier | kStatusDsr | kStatusCts);
  }
  int lines = 0;
  if (::ioctl(fd_, TIOCMGET, &lines) != 0) return 0;  // a pseudo-terminal has no modem lines
  std::uint8_t status = 0;
  if (lines & TIOCM_CTS) status |= kStatusCts;
  if (lines & TIOCM_DSR) status |= kStatusDsr;
  if (lines & TIOCM_RI) status |= kStatusRing;
  if (lines & TIOCM_CD) status |= kStatusCarrier;
  return status;
}

void PosixSerialDevice::SetDtr(bool raised) {
  if (!IsOpen() || kind_ != Kind::kTerminal) return;
  const int line = TIOCM_DTR;
  ::ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &line);  // fails on a pseudo-terminal: harmless
}

void PosixSerialDevice::Flush(PortQueue queue) {
  if (!IsOpen()) return;
  if (kind_ == Kind::kTerminal) {
    ::tcflush(fd_, queue == PortQueue::kTransmit ? TCOFLUSH : TCIFLUSH);
    if (queue == PortQueue::kReceive) pending_.clear();
    return;
  }
  // Bytes handed to a socket are on their way; received ones are dropped
  // (after the telnet filter has answered what they asked).
  if (queue == PortQueue::kReceive) {
    Fill();
    pending_.clear();
  }
}

bool PosixSerialDevice::WaitForInput(int milliseconds) {
  if (!pending_.empty()) return true;
  if (fd_ < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return false;
  }
  pollfd waiting{fd_, POLLIN, 0};
  const int ready = ::poll(&waiting, 1, milliseconds);
  return ready > 0;
}

void PosixSerialDevice::MarkLost() {
  // What arrived before the end stays readable.
  lost_ = true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  line_lock_.Release();
  telnet_.reset();
}

void PosixSerialDevice::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  line_lock_.Release();
  telnet_.reset();
  pending_.clear();
}

}  // namespace pellanor
