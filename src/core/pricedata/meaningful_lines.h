// A fast reader of the meaningful lines of a text held in memory, for whole
// price files: it applies exactly the rules of ReadMeaningfulLine (pieces of
// at most 255 bytes, comment and blank lines skipped, double quotes, CR and
// LF turned into blanks, the result trimmed) but hands out views into the
// text, copying only lines that hold a double quote.
#pragma once

#include <string>
#include <string_view>

namespace pellanor {

class MeaningfulLines {
 public:
  explicit MeaningfulLines(std::string_view text) : text_(text) {}

  // The next meaningful line, valid until the next call; false at the end.
  bool Next(std::string_view& line);
  // The next piece as it stands (up to and including its line feed, at most
  // 255 bytes), for the first lines that some readers take as plain lines.
  bool NextPiece(std::string_view& piece);
  // Where in the text the piece that gave the last line from Next begins,
  // so that a reader can tell the user which line of the file it was.
  std::size_t line_offset() const { return line_offset_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_offset_ = 0;
  std::string scratch_;
};

}  // namespace pellanor
