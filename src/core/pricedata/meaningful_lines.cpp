// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/meaningful_lines.h"

#include <algorithm>
#include <bit>

#include "core/util/byte_block.h"
#include "core/util/text.h"

namespace pellanor {
namespace {
constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kReadAhead = 1024;
constexpr std::uint64_t kAll = ~std::uint64_t{0};
}  // namespace

MeaningfulLines::MeaningfulLines(std::string_view text) : text_(text) { MapBlock(); }

MeaningfulLines::MeaningfulLines(std::string_view text, ArrivingText& arriving)
    : text_(text), arriving_(&arriving) {
  Arrive();
  MapBlock();
}

void MeaningfulLines::WaitForText() {
  if (arrived_ >= text_.size()) return;
  const std::size_t wanted = std::min(text_.size(), pos_ + kArrivalMargin);
  arrived_ = arriving_->WaitFor(wanted);
  // Every block mapped so far lay within what had arrived, and what
  // arrived stays: a text that came short ends where it came to.
  if (arrived_ < wanted) text_ = text_.substr(0, arrived_);
}

void MeaningfulLines::MapBlock() {
  line_feeds_ = 0;
  odd_ = 0;
  if (block_ >= text_.size()) return;
  const char* const p = text_.data() + block_;
  const std::size_t left = text_.size() - block_;
  // The text of a large file comes from memory, not the cache; asking for
  // it well ahead keeps the scan from waiting on it.
  if (left > kReadAhead) __builtin_prefetch(p + kReadAhead);
  if (left >= kBlockBytes) {
    for (std::size_t i = 0; i < kBlockBytes; i += ByteBlock::kSize) {
      const ByteBlock block = ByteBlock::At(p + i);
      line_feeds_ |= std::uint64_t{block.Match('\n')} << i;
      odd_ |= std::uint64_t{block.Match('"', '\r')} << i;
    }
    return;
  }
  for (std::size_t i = 0; i < left; i += ByteBlock::kSize) {
    // Past the end of the text a block reads as NUL bytes, which are none
    // of the three.
    const ByteBlock block = ByteBlock::Part(p + i, left - i);
    line_feeds_ |= std::uint64_t{block.Match('\n')} << i;
    odd_ |= std::uint64_t{block.Match('"', '\r')} << i;
  }
}

inline std::size_t MeaningfulLines::ScanPiece(std::size_t& first_odd) {
  // Every bit left in the maps is at or after pos_: each piece clears those
  // up to its end.
  const std::size_t start = pos_;
  const std::size_t left = text_.size() - start;
  const std::size_t limit = start + (left < kMeaningfulLinePiece ? left : kMeaningfulLinePiece);
  first_odd = std::string_view::npos;
  const auto note_odd = [&](std::uint64_t odd) {
    if (odd != 0 && first_odd == std::string_view::npos) {
      first_odd = block_ + static_cast<std::size_t>(std::countr_zero(odd)) - start;
    }
  };
  for (;;) {
    if (line_feeds_ != 0) {
      const std::size_t lf = block_ + static_cast<std::size_t>(std::countr_zero(line_feeds_));
      if (lf < limit) {
        const std::uint64_t before = (line_feeds_ & (~line_feeds_ + 1)) - 1;
        note_odd(odd_ & before);
        odd_ &= ~before;
        line_feeds_ &= line_feeds_ - 1;
        return lf + 1 - start;
      }
    }
    if (limit <= block_ + kBlockBytes) {
      // No line feed before the piece's limit, which lies in this block.
      const std::size_t cut = limit - block_;
      const std::uint64_t before = cut >= kBlockBytes ? kAll : (std::uint64_t{1} << cut) - 1;
      note_odd(odd_ & before);
      odd_ &= ~before;
      return limit - start;
    }
    note_odd(odd_);
    block_ += kBlockBytes;
    MapBlock();
  }
}

bool MeaningfulLines::NextPiece(std::string_view& piece) {
  Arrive();
  if (pos_ >= text_.size()) {
    piece = {};
    return false;
  }
  std::size_t first_odd;
  const std::size_t take = ScanPiece(first_odd);
  piece = text_.substr(pos_, take);
  pos_ += take;
  return true;
}

bool MeaningfulLines::Next(std::string_view& line) {
  for (;;) {
    Arrive();
    if (pos_ >= text_.size()) break;
    const std::size_t start = pos_;
    std::size_t first_odd;
    const std::size_t take = ScanPiece(first_odd);
    const std::string_view piece = text_.substr(start, take);
    pos_ += take;
    std::size_t first = 0;
    while (first < piece.size() &&
           (piece[first] == ' ' || piece[first] == '\t' || piece[first] == ',')) {
      ++first;
    }
    if (first < piece.size() && (piece[first] == ';' || piece[first] == '\r')) continue;
    line_offset_ = start;
    // CR and LF are blanks to the trim, so turning them into spaces first
    // would change nothing but a CR or LF inside the line, and a piece
    // holds a line feed only at its end. A piece without a double quote and
    // without a CR, or whose only one is the CR of its CR LF, is therefore
    // its own trimmed text.
    const bool plain = first_odd == std::string_view::npos ||
                       (first_odd + 2 == take && piece[first_odd] == '\r' && piece.back() == '\n');
    if (plain) {
      line = TrimmedView(piece);
      return true;
    }
    if (piece.find('"') == std::string_view::npos) {
      // The lone CR may still be among the blanks the trim takes away.
      const std::string_view trimmed = TrimmedView(piece);
      if (trimmed.find('\r') == std::string_view::npos) {
        line = trimmed;
        return true;
      }
    }
    scratch_.assign(piece);
    std::replace_if(
        scratch_.begin(), scratch_.end(), [](char c) { return c == '"' || c == '\r' || c == '\n'; },
        ' ');
    line = TrimmedView(scratch_);
    return true;
  }
  line = {};
  return false;
}

}  // namespace pellanor
