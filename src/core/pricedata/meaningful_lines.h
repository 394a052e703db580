// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A fast reader of the meaningful lines of a text held in memory, for whole
// price files: it applies exactly the rules of ReadMeaningfulLine (pieces of
// at most 255 bytes, comment and blank lines skipped, double quotes, CR and
// LF turned into blanks, the result trimmed) but hands out views into the
// text, copying only lines that hold a double quote or a carriage return
// other than the one of their CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellanor {

// A text that another thread is still reading into place, from its start on.
class ArrivingText {
 public:
  virtual ~ArrivingText() = default;
  // Waits until at least `bytes` bytes from the start are in place or no
  // more will come, and returns how many are in place.
  virtual std::size_t WaitFor(std::size_t bytes) = 0;
};

class MeaningfulLines {
 public:
  explicit MeaningfulLines(std::string_view text);
  // Over a text that is still arriving: no byte is looked at before it is
  // in place, and should fewer bytes come than `text` holds, the text ends
  // where they end.
  MeaningfulLines(std::string_view text, ArrivingText& arriving);

  // The next meaningful line, valid until the next call; false at the end.
  bool Next(std::string_view& line);
  // The next piece as it stands (up to and including its line feed, at most
  // 255 bytes), for the first lines that some readers take as plain lines.
  bool NextPiece(std::string_view& piece);
  // Where in the text the piece that gave the last line from Next begins,
  // so that a reader can tell the user which line of the file it was.
  std::size_t line_offset() const { return line_offset_; }

 private:
  // The length of the piece at pos_, and in `first_odd` where in it its
  // first double quote or carriage return lies (npos when it has none).
  std::size_t ScanPiece(std::size_t& first_odd);
  // Finds the bit maps below for the 64 bytes from block_ on.
  void MapBlock();
  // Makes sure that the bytes a piece from pos_ on may look at are in place.
  void Arrive() {
    if (arriving_ != nullptr && pos_ + kArrivalMargin > arrived_) WaitForText();
  }
  void WaitForText();
  // What a piece from pos_ looks at: its own bytes, at most 255, and the
  // rest of the last block of 64 that it maps.
  static constexpr std::size_t kArrivalMargin = 512;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_offset_ = 0;
  std::string scratch_;
  ArrivingText* arriving_ = nullptr;
  std::size_t arrived_ = 0;
  // The 64 bytes of the text from block_ on as bit maps (bit i for the
  // byte at block_ + i) of its line feeds and of its double quotes and
  // carriage returns, less those of the pieces already read. Found once for
  // every 64 bytes, so that finding where a line ends does not wait on the
  // search for the line before.
  std::size_t block_ = 0;
  std::uint64_t line_feeds_ = 0;
  std::uint64_t odd_ = 0;
};

}  // namespace pellanor
