// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/util/line_reader.h"

#include <cstring>
#include <utility>

namespace pellanor {
namespace {
// Each Refill asks the file for up to this many bytes (64 KiB) at once, so a long file is read in
// a few large reads rather than many small ones.
constexpr std::size_t kBlockSize = 1 << 16;
}

LineReader::LineReader(std::string_view text) : text_(text) {}

LineReader::LineReader(std::unique_ptr<File> file) : file_(std::move(file)) {}

Result<LineReader> LineReader::Open(const std::string& path, const OpenOptions& options) {
  Result<std::unique_ptr<File>> file = FileSystem::Current().Open(path, options);
  if (!file.ok()) return file.status();
  return LineReader(std::move(*file));
}

LineReader::LineReader(LineReader&& other) noexcept = default;
LineReader& LineReader::operator=(LineReader&& other) noexcept = default;
LineReader::~LineReader() = default;

std::string_view LineReader::Unread() const {
  // `pos_` indexes whichever view this picks: the last block in file mode, the whole text in
  // memory mode.
  const std::string_view all = file_ ? std::string_view(buffer_) : text_;
  return all.substr(pos_);
}

bool LineReader::Refill() {
  // Memory mode never refills, and once a read has failed no further read is tried.
  if (!file_ || !status_.ok()) return false;
  buffer_.resize(kBlockSize);
  pos_ = 0;
  Result<std::size_t> n = file_->Read(buffer_.data(), buffer_.size());
  if (!n.ok()) status_ = n.status();
  // On a failed read the buffer is left empty, so the caller stops just as it would at the end of
  // the file.
  buffer_.resize(n.ok() ? *n : 0);
  return !buffer_.empty();
}

bool LineReader::ReadPiece(std::string& piece, std::size_t max_length) {
  piece.clear();
  // A `max_length` of 0 skips the loop and returns false with `piece` empty.
  while (piece.size() < max_length) {
    std::string_view unread = Unread();
    if (unread.empty()) {
      // A piece can run past the end of a block; the loop then carries on in the next block until
      // it finds a line feed or reaches the limit.
      if (!Refill()) break;
      unread = Unread();
    }
    const std::size_t room = max_length - piece.size();
    const std::size_t window = room < unread.size() ? room : unread.size();
    const void* lf = std::memchr(unread.data(), '\n', window);
    // The search covers only `room` bytes, so `piece` never grows past `max_length`. When a line
    // feed is found, it is taken along with the bytes before it: with unread "ab\ncd" and room 10,
    // take is 3.
    const std::size_t take =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - unread.data()) + 1 : window;
    piece.append(unread.data(), take);
    pos_ += take;
    if (lf) break;
  }
  return !piece.empty();
}

}  // namespace pellanor
