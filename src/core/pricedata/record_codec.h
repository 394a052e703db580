// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// One price record taken apart under a data sequence (the sequence layout),
// and the operations that read a record line into it, write it back out, get
// and set single fields, and move a record to another data sequence. Field
// texts are kept exactly as written; numbers are never reformatted here.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/pricedata/data_sequence.h"
#include "core/util/status.h"

namespace pellanor {

// The longest record line the codec looks at.
inline constexpr std::size_t kLongestRecordLine = 255;
// The longest text one field keeps.
inline constexpr std::size_t kLongestFieldText = 11;

// The longest text a field of one kind holds, and the characters besides
// digits that it is written with: what a window or a page must make room
// for so that every value of a column fits in it.
struct FieldValueLimit {
  std::size_t longest = 0;
  std::string_view marks;
};
// A date: 10 characters, the four-digit year a format with separators
// writes in full (03/01/1995); typed dates may separate with '.' or '-'.
// A volume or open interest: a count of up to 11 digits. A price: all 11
// characters in any notation ParsePrice reads (1234567.125, 12345 15/16,
// 12345678:31, a minus sign). Nothing for kNoField.
FieldValueLimit FieldValueLimitOf(int field_code);

// A field's text in a fixed buffer: a layout is a plain value that a million
// records can pass through without touching the heap.
class FieldText {
 public:
  FieldText() = default;
  // Takes at most kLongestFieldText characters of `text`; false when
  // `text` was longer, so that a writer can refuse rather than keep the cut.
  bool Assign(std::string_view text) {
    size_ = static_cast<std::uint8_t>(text.size() < kLongestFieldText ? text.size()
                                                                      : kLongestFieldText);
    if (size_ > 0) std::memcpy(chars_.data(), text.data(), size_);
    return text.size() <= kLongestFieldText;
  }
  // Takes `length` (cut to 11) bytes at `text`; `readable` bytes may be
  // read there, which lets the common case copy a fixed eleven.
  void AssignFrom(const char* text, std::size_t length, std::size_t readable) {
    const std::size_t n = length < kLongestFieldText ? length : kLongestFieldText;
    size_ = static_cast<std::uint8_t>(n);
    char* const to = chars_.data();
    // Fixed-size copies only (two that overlap for a short tail), which the
    // compiler makes into plain moves instead of a call.
    if (readable >= kLongestFieldText) {
      std::memcpy(to, text, kLongestFieldText);
    } else if (n >= 8) {
      std::memcpy(to, text, 8);
      std::memcpy(to + n - 8, text + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, text, 4);
      std::memcpy(to + n - 4, text + n - 4, 4);
    } else if (n > 0) {
      to[0] = text[0];
      to[n / 2] = text[n / 2];
      to[n - 1] = text[n - 1];
    }
  }
  std::string_view view() const { return std::string_view(chars_.data(), size_); }
  bool empty() const { return size_ == 0; }

 private:
  std::array<char, kLongestFieldText> chars_{};
  std::uint8_t size_ = 0;
};

struct SequenceLayout {
  std::array<std::int16_t, kMaxFields> field_codes{};  // the first 0 ends the slots
  std::int16_t date_format = 0;                        // numeric: 0-5 or 9
  std::array<FieldText, kMaxFields> field_texts{};
  // ParseRecord met a field longer than kLongestFieldText, or a line longer
  // than kLongestRecordLine, and kept only its start: the layout no longer
  // holds the record whole, and no writer may write it out.
  bool cut = false;
};

// Fills `layout` from `line` under `sequence`. Commas and tabs separate
// fields; a run of them counts as one, so an empty field gives no token. A
// field letter without a token left gets no slot; tokens past the sequence
// are dropped. Only the first kLongestRecordLine characters are read, and a
// field keeps kLongestFieldText; `cut` tells when either was too long.
bool ParseRecord(SequenceLayout& layout, std::string_view line, std::string_view sequence);

// Replaces `out` with the slots' texts joined by `separator`.
bool JoinRecord(const SequenceLayout& layout, std::string& out, char separator);

// The text of the first slot with `field_code`, or "0" when there is none.
std::string_view FieldTextOf(const SequenceLayout& layout, int field_code);
// True and the slot's text, or false and "0" when no slot has `field_code`.
bool GetFieldText(const SequenceLayout& layout, int field_code, std::string& out);
// Replaces the first slot's text for `field_code`; false and the layout
// untouched when no slot has that code or `text` is longer than
// kLongestFieldText (a field is never cut to fit).
bool SetFieldText(SequenceLayout& layout, int field_code, std::string_view text);

// Re-expresses `layout` under `new_sequence`: fields follow the new order,
// fields it drops are lost, fields it adds hold "0", and the date is
// rewritten from the old date format to the new one. A date the new format
// cannot hold (AppendDateIn in dates.h) is refused and `layout` stays as it
// was. A layout that ParseRecord had to cut is refused too, without naming
// the field (RecordCutStatus in record_check.h does, from the line).
Status ResequenceRecord(SequenceLayout& layout, std::string_view new_sequence);

// ResequenceRecord with the date slot's text carried over as it stands, for
// a caller that writes the date its own way (the merges' common form).
void MoveFields(SequenceLayout& layout, std::string_view new_sequence);

// `status` told of the record at `index` (from 0) of a list, as the
// record list counts them: "Record 3: ...".
Status ForRecord(const Status& status, std::size_t index);

}  // namespace pellanor
