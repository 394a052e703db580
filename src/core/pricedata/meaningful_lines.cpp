#include "core/pricedata/meaningful_lines.h"

#include <algorithm>
#include <cstring>

#include "core/util/text.h"

namespace pellanor {

bool MeaningfulLines::NextPiece(std::string_view& piece) {
  if (pos_ >= text_.size()) {
    piece = {};
    return false;
  }
  const std::size_t left = text_.size() - pos_;
  const std::size_t window = left < kMeaningfulLinePiece ? left : kMeaningfulLinePiece;
  const void* lf = std::memchr(text_.data() + pos_, '\n', window);
  const std::size_t take =
      lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - (text_.data() + pos_)) + 1
         : window;
  piece = text_.substr(pos_, take);
  pos_ += take;
  return true;
}

bool MeaningfulLines::Next(std::string_view& line) {
  std::string_view piece;
  std::size_t start = pos_;
  for (; NextPiece(piece); start = pos_) {
    std::size_t first = 0;
    while (first < piece.size() &&
           (piece[first] == ' ' || piece[first] == '\t' || piece[first] == ',')) {
      ++first;
    }
    if (first < piece.size() && (piece[first] == ';' || piece[first] == '\r')) continue;
    if (piece.find('"') == std::string_view::npos) {
      // CR and LF are blanks to the trim, so turning them into spaces first
      // would change nothing but a CR or LF inside the line, and a piece
      // holds a line feed only at its end; a lone CR inside is the one case
      // that needs the copy below.
      const std::string_view trimmed = TrimmedView(piece);
      if (trimmed.find('\r') == std::string_view::npos) {
        line = trimmed;
        line_offset_ = start;
        return true;
      }
    }
    scratch_.assign(piece);
    std::replace_if(
        scratch_.begin(), scratch_.end(), [](char c) { return c == '"' || c == '\r' || c == '\n'; },
        ' ');
    line = TrimmedView(scratch_);
    line_offset_ = start;
    return true;
  }
  line = {};
  return false;
}

}  // namespace pellanor
