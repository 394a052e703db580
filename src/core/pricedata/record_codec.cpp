// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/record_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/pricedata/dates.h"
#include "core/pricedata/record_check.h"
#include "core/util/byte_block.h"

namespace pellanor {
namespace {

// The commas and tabs among the 64 bytes of `line` from `from` on (fewer
// at its end) as bits, sixteen bytes at a time; nothing outside the line is
// read.
std::uint64_t SeparatorsIn(std::string_view line, std::size_t from) {
  constexpr std::size_t kBlock = ByteBlock::kSize;
  const char* const p = line.data() + from;
  const std::size_t bytes = std::min<std::size_t>(64, line.size() - from);
  std::uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + kBlock <= bytes; i += kBlock) {
    bits |= std::uint64_t{ByteBlock::At(p + i).Match(',', '\t')} << i;
  }
  if (i < bytes) {
    // The last few bytes: the block that ends with them where the line is
    // long enough.
    const std::size_t rest = bytes - i;
    const std::uint32_t last =
        from + bytes >= kBlock
            ? ByteBlock::At(p + bytes - kBlock).Match(',', '\t') >> (kBlock - rest)
            : ByteBlock::Part(p + i, rest).Match(',', '\t');
    bits |= std::uint64_t{last} << i;
  }
  return bits;
}

constexpr std::size_t kLineWords = (kLongestRecordLine + 63) / 64;
using LineBits = std::array<std::uint64_t, kLineWords>;

// Where the fields of a record line of at most kLongestRecordLine bytes
// begin and end (the runs of bytes between commas and tabs): bit i of
// `firsts` is set when a field begins at byte i, of `lasts` when one ends
// there. Found for all fields at once, so that taking one field after the
// other never waits on the search for the one before; over a million
// records that search was most of the codec's time. Returns how many words
// of the maps were set.
std::size_t MapFields(std::string_view line, LineBits& firsts, LineBits& lasts) {
  const std::size_t words = (line.size() + 63) / 64;
  LineBits others;  // the bytes that are no separator
  for (std::size_t w = 0; w < words; ++w) {
    const std::size_t bytes = std::min<std::size_t>(64, line.size() - w * 64);
    const std::uint64_t in_line = bytes == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bytes) - 1;
    others[w] = ~SeparatorsIn(line, w * 64) & in_line;
  }
  // A field begins at a byte whose predecessor is a separator (or that has
  // none) and ends at one whose successor is a separator (or the end).
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t before = w > 0 ? others[w - 1] >> 63 : 0;
    const std::uint64_t after = w + 1 < words ? others[w + 1] << 63 : 0;
    firsts[w] = others[w] & ~((others[w] << 1) | before);
    lasts[w] = others[w] & ~((others[w] >> 1) | after);
  }
  return words;
}

// The place of the lowest bit of `bits` in word `word`, which it clears.
std::size_t Pop(std::uint64_t& bits, std::size_t word) {
  const std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
  bits &= bits - 1;
  return at;
}

// The walk over a data sequence's characters that ParseRecord makes for
// every record, made once: the field codes in order, each with the date
// format its letter selects (-1 for a field that is not the date).
struct SequenceSteps {
  static constexpr std::size_t kKept = 32;  // longer sequences are walked every time
  char sequence[kKept];
  std::size_t size = kKept + 1;  // nothing kept yet
  std::array<std::int16_t, kMaxFields> codes;
  std::array<std::int16_t, kMaxFields> date_formats;
  std::size_t count = 0;

  bool Holds(std::string_view other) const {
    if (other.size() != size) return false;
    for (std::size_t i = 0; i < size; ++i) {
      if (sequence[i] != other[i]) return false;
    }
    return true;
  }
  void Walk(std::string_view text) {
    count = 0;
    for (std::size_t i = 0; i < text.size() && count < kMaxFields; ++i) {
      const FieldCode code = FieldCodeOf(text[i]);
      if (code == kNoField) continue;
      std::int16_t date_format = -1;
      if (code == kDateField) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        date_format = static_cast<std::int16_t>(DateFormatAfterDateLetter(next));
        if (date_format != 0) ++i;
      }
      codes[count] = code;
      date_formats[count] = date_format;
      ++count;
    }
  }
};

// The steps of `sequence`. A file's records all come with the same
// sequence, so the last one's are kept, one set per thread; a sequence too
// long to keep is walked into `scratch`.
const SequenceSteps& StepsOf(std::string_view sequence, SequenceSteps& scratch) {
  thread_local SequenceSteps kept;
  if (kept.Holds(sequence)) return kept;
  SequenceSteps& steps = sequence.size() <= SequenceSteps::kKept ? kept : scratch;
  steps.Walk(sequence);
  if (&steps == &kept) {
    if (!sequence.empty()) std::memcpy(kept.sequence, sequence.data(), sequence.size());
    kept.size = sequence.size();
  }
  return steps;
}

int FindSlot(const SequenceLayout& layout, int field_code) {
  if (field_code == kNoField) return -1;  // an unused slot is no field
  for (int k = 0; k < kMaxFields; ++k) {
    if (layout.field_codes[static_cast<std::size_t>(k)] == field_code) return k;
  }
  return -1;
}

}  // namespace

bool ParseRecord(SequenceLayout& layout, std::string_view line, std::string_view sequence) {
  layout.cut = line.size() > kLongestRecordLine;
  if (layout.cut) line = line.substr(0, kLongestRecordLine);
  layout.field_codes = {};
  layout.date_format = 0;
  for (FieldText& text : layout.field_texts) text.Assign({});
  if (line.empty()) return true;
  SequenceSteps scratch;
  const SequenceSteps& steps = StepsOf(sequence, scratch);
  const std::size_t count = steps.count;
  const auto take = [&](std::size_t k, std::size_t begin, std::size_t end) {
    if (steps.date_formats[k] >= 0) layout.date_format = steps.date_formats[k];
    layout.field_codes[k] = steps.codes[k];
    layout.cut |= end - begin > kLongestFieldText;
    layout.field_texts[k].AssignFrom(line.data() + begin, end - begin, line.size() - begin);
  };
  // The fields are taken in order: the k-th first bit and the k-th last
  // bit bound the k-th field.
  if (line.size() <= 64) {
    // The usual record: one word, all in registers.
    const std::uint64_t others = ~SeparatorsIn(line, 0) & (~std::uint64_t{0} >> (64 - line.size()));
    std::uint64_t firsts = others & ~(others << 1);
    std::uint64_t lasts = others & ~(others >> 1);
    for (std::size_t k = 0; k < count && firsts != 0; ++k) {
      const std::size_t begin = Pop(firsts, 0);
      take(k, begin, Pop(lasts, 0) + 1);
    }
    return true;
  }
  LineBits firsts_by_word;
  LineBits lasts_by_word;
  const std::size_t words = MapFields(line, firsts_by_word, lasts_by_word);
  std::size_t first_word = 0;
  std::size_t last_word = 0;
  std::uint64_t firsts = firsts_by_word[0];
  std::uint64_t lasts = lasts_by_word[0];
  for (std::size_t k = 0; k < count; ++k) {
    while (firsts == 0) {
      if (++first_word == words) return true;
      firsts = firsts_by_word[first_word];
    }
    while (lasts == 0) lasts = lasts_by_word[++last_word];  // a field that began also ends
    const std::size_t begin = Pop(firsts, first_word);
    take(k, begin, Pop(lasts, last_word) + 1);
  }
  return true;
}

bool JoinRecord(const SequenceLayout& layout, std::string& out, char separator) {
  out.clear();
  for (std::size_t k = 0; k < kMaxFields && layout.field_codes[k] != kNoField; ++k) {
    if (k > 0) out.push_back(separator);
    out.append(layout.field_texts[k].view());
  }
  return true;
}

std::string_view FieldTextOf(const SequenceLayout& layout, int field_code) {
  const int k = FindSlot(layout, field_code);
  return k < 0 ? std::string_view("0") : layout.field_texts[static_cast<std::size_t>(k)].view();
}

bool GetFieldText(const SequenceLayout& layout, int field_code, std::string& out) {
  const int k = FindSlot(layout, field_code);
  out.assign(FieldTextOf(layout, field_code));
  return k >= 0;
}

bool SetFieldText(SequenceLayout& layout, int field_code, std::string_view text) {
  const int k = FindSlot(layout, field_code);
  if (k < 0 || text.size() > kLongestFieldText) return false;
  return layout.field_texts[static_cast<std::size_t>(k)].Assign(text);
}

namespace {

// The fields of `layout` in the order of `shape`, with the date slot's text
// as it stands.
SequenceLayout Moved(const SequenceLayout& layout, const SequenceShape& shape) {
  SequenceLayout fresh;
  fresh.date_format = shape.date_format;
  for (std::size_t k = 0; k < static_cast<std::size_t>(shape.field_count); ++k) {
    const std::int16_t code = shape.field_codes[k];
    fresh.field_codes[k] = code;
    fresh.field_texts[k].Assign(FieldTextOf(layout, code));
  }
  return fresh;
}

}  // namespace

void MoveFields(SequenceLayout& layout, std::string_view new_sequence) {
  layout = Moved(layout, ParseSequenceShape(new_sequence));
}

Status ResequenceRecord(SequenceLayout& layout, std::string_view new_sequence) {
  if (layout.cut) {
    return Status::Failure("The record holds a field longer than the " +
                           std::to_string(kLongestFieldText) + " characters a field can hold");
  }
  SequenceLayout fresh = Moved(layout, ParseSequenceShape(new_sequence));
  if (FindSlot(fresh, kDateField) >= 0) {
    const char old_code = DateFormatChar(layout.date_format);
    const char new_code = DateFormatChar(fresh.date_format);
    const std::string_view old_text = FieldTextOf(layout, kDateField);
    DateRecord date;
    ParseDate(old_text, old_code, date);
    std::string date_text;
    if (FindSlot(layout, kDateField) >= 0) {
      PELLANOR_RETURN_IF_ERROR(AppendDateIn(date, old_text, old_code, new_code, date_text));
    } else {
      // A record without a date has none to keep: its "0" is written as it reads.
      AppendFormattedDate(date, new_code, date_text);
    }
    for (std::size_t k = 0; k < kMaxFields; ++k) {
      if (fresh.field_codes[k] != kDateField) continue;
      if (!fresh.field_texts[k].Assign(date_text)) {
        return CheckFieldText(kDateField, date_text);
      }
    }
  }
  layout = fresh;
  return Status::Ok();
}

Status ForRecord(const Status& status, std::size_t index) {
  if (status.ok()) return status;
  return Status::Failure("Record " + std::to_string(index + 1) + ": " + status.text(),
                         status.system_error());
}

FieldValueLimit FieldValueLimitOf(int field_code) {
  switch (field_code) {
    case kDateField:
      return {10, "/.-"};
    case kVolumeField:
    case kOpenInterestField:
      return {kLongestFieldText, ""};
    case kOpenField:
    case kHighField:
    case kLowField:
    case kCloseField:
      return {kLongestFieldText, "./: -"};
    default:
      return {};
  }
}

}  // namespace pellanor
