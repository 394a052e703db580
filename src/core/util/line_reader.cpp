#include "core/util/line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace pellanor {
namespace {
constexpr std::size_t kBlockSize = 1 << 16;
}

LineReader::LineReader(std::string_view text) : text_(text) {}

LineReader::LineReader(int fd) : fd_(fd) {}

std::optional<LineReader> LineReader::Open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return LineReader(fd);
}

LineReader::LineReader(LineReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      text_(std::exchange(other.text_, {})),
      buffer_(std::move(other.buffer_)),
      pos_(std::exchange(other.pos_, 0)),
      failed_(other.failed_) {}

LineReader& LineReader::operator=(LineReader&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    text_ = std::exchange(other.text_, {});
    buffer_ = std::move(other.buffer_);
    pos_ = std::exchange(other.pos_, 0);
    failed_ = other.failed_;
  }
  return *this;
}

LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::string_view LineReader::Unread() const {
  const std::string_view all = fd_ >= 0 ? std::string_view(buffer_) : text_;
  return all.substr(pos_);
}

bool LineReader::Refill() {
  if (fd_ < 0 || failed_) return false;
  buffer_.resize(kBlockSize);
  pos_ = 0;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
      buffer_.resize(static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed_ = true;
    buffer_.clear();
    return false;
  }
}

bool LineReader::ReadPiece(std::string& piece, std::size_t max_length) {
  piece.clear();
  while (piece.size() < max_length) {
    std::string_view unread = Unread();
    if (unread.empty()) {
      if (!Refill()) break;
      unread = Unread();
    }
    const std::size_t room = max_length - piece.size();
    const std::size_t window = room < unread.size() ? room : unread.size();
    const void* lf = std::memchr(unread.data(), '\n', window);
    const std::size_t take =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - unread.data()) + 1 : window;
    piece.append(unread.data(), take);
    pos_ += take;
    if (lf) break;
  }
  return !piece.empty();
}

}  // namespace pellanor
