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

class MeaningfulLines {
 public:
  explicit MeaningfulLines(std::string_view text);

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

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_offset_ = 0;
  std::string scratch_;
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
