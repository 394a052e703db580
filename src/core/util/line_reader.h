// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Byte-exact, buffered reading of a text file piece by piece: a piece ends
// after a line feed or when it has reached the caller's limit. Line ends are
// delivered as they are in the file. Price files of a million lines go
// through here, so it reads large blocks and never seeks.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/util/file_system.h"
#include "core/util/status.h"

namespace pellanor {

class LineReader {
 public:
  // Reads from a text held in memory (the caller keeps it alive).
  explicit LineReader(std::string_view text);
  // Reads from a file; kCannotOpenFile with the reason when it cannot be opened
  // for reading (missing, not a regular file, too large, or locked against
  // the lock `options` asks for).
  static Result<LineReader> Open(const std::string& path, const OpenOptions& options = {});

  LineReader(LineReader&& other) noexcept;
  LineReader& operator=(LineReader&& other) noexcept;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();

  // Replaces `piece` with the bytes up to and including the next line feed,
  // or with the next `max_length` bytes when no line feed comes sooner.
  // Returns false, with `piece` empty, when nothing is left (or the file
  // could not be read any further).
  bool ReadPiece(std::string& piece, std::size_t max_length);

  // True once a read has failed with an error (not merely the end).
  bool failed() const { return !status_.ok(); }
  // Why reading stopped early; success when it did not.
  const Status& status() const { return status_; }

 private:
  explicit LineReader(std::unique_ptr<File> file);
  bool Refill();

  std::string_view Unread() const;

  std::unique_ptr<File> file_;  // file mode when set
  std::string_view text_;       // memory mode: the whole text
  std::string buffer_;          // file mode: the block read last
  std::size_t pos_ = 0;         // first unread byte of text_ or buffer_
  Status status_;
};

}  // namespace pellanor
