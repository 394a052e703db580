#include "core/pricedata/record_codec.h"

#include <bit>
#include <cstring>

#include "core/pricedata/dates.h"

namespace pellanor {
namespace {

constexpr bool IsSeparator(char c) { return c == ',' || c == '\t'; }

// The first comma or tab from `p` on, or `end`. Eight bytes at a time where
// the machine is little-endian: a record's fields are short, but a million
// records make the scan the codec's main cost.
const char* FindSeparator(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      const std::uint64_t commas = word ^ (kOnes * ',');
      const std::uint64_t tabs = word ^ (kOnes * '\t');
      // A byte that is zero sets its high bit here; the lowest one set is
      // always a true match.
      const std::uint64_t found =
          ((commas - kOnes) & ~commas & kHighs) | ((tabs - kOnes) & ~tabs & kHighs);
      if (found != 0) return p + (std::countr_zero(found) >> 3);
      p += 8;
    }
  }
  while (p < end && !IsSeparator(*p)) ++p;
  return p;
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
  if (line.size() > kLongestRecordLine) line = line.substr(0, kLongestRecordLine);
  layout.field_codes = {};
  layout.date_format = 0;
  for (FieldText& text : layout.field_texts) text.Assign({});
  // Plain pointer walks: this runs for every record of a file.
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end && IsSeparator(*p)) ++p;
  std::size_t k = 0;
  for (std::size_t i = 0; i < sequence.size() && p < end && k < kMaxFields; ++i) {
    const FieldCode code = FieldCodeOf(sequence[i]);
    if (code == kNoField) continue;
    if (code == kDateField) {
      const char next = i + 1 < sequence.size() ? sequence[i + 1] : '\0';
      layout.date_format = static_cast<std::int16_t>(DateFormatAfterDateLetter(next));
      if (layout.date_format != 0) ++i;
    }
    const char* const start = p;
    p = FindSeparator(p, end);
    layout.field_codes[k] = code;
    layout.field_texts[k].AssignFrom(start, static_cast<std::size_t>(p - start),
                                     static_cast<std::size_t>(end - start));
    while (p < end && IsSeparator(*p)) ++p;
    ++k;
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
  if (k < 0) return false;
  layout.field_texts[static_cast<std::size_t>(k)].Assign(text);
  return true;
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
      if (fresh.field_codes[k] == kDateField) fresh.field_texts[k].Assign(date_text);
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

}  // namespace pellanor
