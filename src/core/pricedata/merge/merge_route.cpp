// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/merge/merge_route.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/merge_form.h"
#include "core/pricedata/record_codec.h"

namespace pellanor {
namespace {

constexpr bool IsSeparator(char c) { return c == ',' || c == '\t'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool HasSlashes(char code) { return code == '0' || code == '2' || code == '4'; }

// Records up to this long are taken apart through bit maps of their bytes.
constexpr std::size_t kMapped = 64;

struct ByteMaps {
  std::uint64_t commas = 0;
  std::uint64_t tabs = 0;
};

// Which of the `n` (at most 64) bytes at `p` are commas and which tabs,
// bit i for byte i. Only those bytes are read. With `copy`, they are also
// copied there, which must have room for sixteen bytes more.
ByteMaps MapBytes(const char* p, std::size_t n, char* copy = nullptr) {
  ByteMaps maps;
#if defined(__SSE2__)
  const __m128i commas = _mm_set1_epi8(',');
  const __m128i tabs = _mm_set1_epi8('\t');
  auto add = [&](__m128i bytes, std::size_t at, unsigned drop) {
    const auto comma_bits =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, commas)));
    const auto tab_bits =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, tabs)));
    maps.commas |= static_cast<std::uint64_t>(comma_bits >> drop) << at;
    maps.tabs |= static_cast<std::uint64_t>(tab_bits >> drop) << at;
  };
  if (n < 16) {
    alignas(16) char part[16] = {};
    if (n > 0) std::memcpy(part, p, n);
    if (copy != nullptr && n > 0) std::memcpy(copy, p, n);
    add(_mm_load_si128(reinterpret_cast<const __m128i*>(part)), 0, 0);
    return maps;
  }
  auto load = [&](std::size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    if (copy != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + at), bytes);
    return bytes;
  };
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) add(load(i), i, 0);
  // The last bytes in the sixteen that end the record, less those already
  // looked at.
  if (i < n) add(load(n - 16), i, static_cast<unsigned>(16 - (n - i)));
#else
  for (std::size_t i = 0; i < n; ++i) {
    maps.commas |= static_cast<std::uint64_t>(p[i] == ',') << i;
    maps.tabs |= static_cast<std::uint64_t>(p[i] == '\t') << i;
  }
  if (copy != nullptr && n > 0) std::memcpy(copy, p, n);
#endif
  return maps;
}

constexpr std::uint64_t LowBits(std::size_t n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// Copies the `n` (at most 64) bytes at `from` to `to` and finds which of
// them are commas or tabs, bit i for byte i. Only those bytes are read;
// `to` must have room for sixteen bytes more.
std::uint64_t CopyAndMapSeparators(const char* from, std::size_t n, char* to) {
#if defined(__SSE2__)
  if (n < 16) {
    if (n > 0) std::memcpy(to, from, n);
    const ByteMaps maps = MapBytes(from, n);
    return maps.commas | maps.tabs;
  }
  const __m128i commas = _mm_set1_epi8(',');
  const __m128i tabs = _mm_set1_epi8('\t');
  std::uint64_t map = 0;
  auto add = [&](std::size_t at, unsigned drop) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at - drop));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at - drop), bytes);
    const __m128i either = _mm_or_si128(_mm_cmpeq_epi8(bytes, commas), _mm_cmpeq_epi8(bytes, tabs));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(either));
    map |= static_cast<std::uint64_t>(bits >> drop) << at;
  };
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) add(i, 0);
  // The rest in the sixteen bytes that end the record.
  if (i < n) add(i, static_cast<unsigned>(16 - (n - i)));
  return map;
#else
  std::memcpy(to, from, n);
  const ByteMaps maps = MapBytes(from, n);
  return maps.commas | maps.tabs;
#endif
}

std::size_t PopLowest(std::uint64_t& bits) {
  const auto at = static_cast<std::size_t>(std::countr_zero(bits));
  bits &= bits - 1;
  return at;
}

// Case folded as the sort list folds it.
constexpr unsigned char Folded(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Eight bytes, the first the highest, each case folded as Folded folds it.
std::uint64_t FoldedBytes(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  // Adds 0x20 to each byte from 'A' to 'Z': no byte carries into another.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const std::uint64_t low = word & ~kHighs;
  const std::uint64_t from_a = low + (0x80 - 'A') * kOnes;
  const std::uint64_t past_z = low + (0x80 - 'Z' - 1) * kOnes;
  const std::uint64_t upper = from_a & ~past_z & ~word & kHighs;
  return word + (upper >> 2);
}

// Where year, month and day stand among a layout's three numbers.
struct NumberPlaces {
  int year, month, day;
};
constexpr NumberPlaces PlacesOf(char code) {
  if (code == '2' || code == '3') return {0, 1, 2};
  if (code == '4' || code == '5') return {2, 1, 0};
  return {2, 0, 1};
}

// A sequence the usual way handles: each field named once, a date among
// them, and a numeric date layout (not the serial one).
bool Plain(const SequenceShape& shape) {
  bool seen[kMaxFields + 1] = {};
  for (int k = 0; k < shape.field_count; ++k) {
    const std::int16_t code = shape.field_codes[static_cast<std::size_t>(k)];
    if (seen[code]) return false;
    seen[code] = true;
  }
  return seen[kDateField] && shape.date_format <= 5;
}

bool SameShape(const SequenceShape& a, const SequenceShape& b) {
  return a.field_count == b.field_count && a.field_codes == b.field_codes &&
         a.date_format == b.date_format;
}

// "00" to "99", each number's two digits.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// FormatDate's "%02d", for numbers up to 9999.
char* PutNumber(int value, char* out) {
  if (value >= 1000) *out++ = static_cast<char>('0' + value / 1000);
  if (value >= 100) *out++ = static_cast<char>('0' + value / 100 % 10);
  out[0] = static_cast<char>('0' + value / 10 % 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

// A date as ParseDate reads it from `text` under `code`, for the texts the
// usual way takes: six digits for the layouts without separators (what
// follows them is not read); for the others three numbers parted by '/',
// '.' or '-', month and day of one or two digits and the year of one to
// four, and no digit after the last. False for any other text.
bool ReadDate(std::string_view text, char code, int& year, int& month, int& day) {
  int numbers[3];
  const NumberPlaces places = PlacesOf(code);
  if (!HasSlashes(code)) {
    if (text.size() < 6) return false;
    for (std::size_t i = 0; i < 6; ++i) {
      if (!IsDigit(text[i])) return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      numbers[i] = (text[2 * i] - '0') * 10 + (text[2 * i + 1] - '0');
    }
  } else {
    std::size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
      if (i > 0) {
        if (pos >= text.size() || (text[pos] != '/' && text[pos] != '.' && text[pos] != '-')) {
          return false;
        }
        ++pos;
      }
      const int longest = i == places.year ? 4 : 2;
      int value = 0;
      int digits = 0;
      while (pos < text.size() && digits <= longest && IsDigit(text[pos])) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
      }
      if (digits == 0 || digits > longest) return false;
      numbers[i] = value;
    }
  }
  year = numbers[places.year];
  month = numbers[places.month];
  day = numbers[places.day];
  return true;
}

// Copies a field of at most eleven bytes, `text` being readable and `out`
// writable for sixteen.
char* Put(std::string_view text, char* out) {
  std::memcpy(out, text.data(), 16);
  return out + text.size();
}

// "0", the text of a field a record lacks, readable for sixteen bytes.
constexpr char kZeroField[16] = {'0'};

// The fields of the common form after the date, in its order.
constexpr int kAfterDate[] = {kVolumeField, kOpenField,  kHighField,
                              kLowField,    kCloseField, kOpenInterestField};

}  // namespace

MergeRoute::MergeRoute(std::string_view from, std::string_view to, bool refuse_unwritable)
    : from_sequence_(from),
      to_sequence_(to),
      from_(ParseSequenceShape(from)),
      to_(ParseSequenceShape(to)),
      from_code_(DateFormatChar(from_.date_format)),
      to_code_(DateFormatChar(to_.date_format)),
      target_(to_code_),
      refuse_unwritable_(refuse_unwritable) {
  slot_of_.fill(-1);
  for (int k = 0; k < from_.field_count; ++k) {
    const std::int16_t code = from_.field_codes[static_cast<std::size_t>(k)];
    if (slot_of_[static_cast<std::size_t>(code)] < 0) {
      slot_of_[static_cast<std::size_t>(code)] = static_cast<std::int8_t>(k);
    }
  }
  date_slot_ = slot_of_[kDateField];
  // The serial layout holds only the twentieth century, and its dates
  // count their years another way: it goes the long way.
  usual_ = Plain(from_) && Plain(to_);
  same_shape_ = SameShape(from_, to_);
  after_date_in_line_ =
      usual_ && date_slot_ + static_cast<int>(std::size(kAfterDate)) < from_.field_count;
  for (std::size_t j = 0; after_date_in_line_ && j < std::size(kAfterDate); ++j) {
    after_date_in_line_ =
        from_.field_codes[static_cast<std::size_t>(date_slot_) + 1 + j] == kAfterDate[j];
  }
}

bool MergeRoute::Split(std::string_view line, Fields& fields, int needed) const {
  if (!usual_) return false;
  // Taken apart exactly as ParseRecord takes it apart: a run of commas and
  // tabs parts two fields, and the fields past the sequence's are not read.
  if (line.size() > kLongestRecordLine) line = line.substr(0, kLongestRecordLine);
  const int wanted = needed < from_.field_count ? needed : from_.field_count;
  char* const data = fields.copy.data();
  auto keep = [&](int k, std::size_t begin, std::size_t end) {
    const std::size_t size = end - begin;
    fields.texts[k] = {data + begin, size < kLongestFieldText ? size : kLongestFieldText};
  };
  int k = 0;
  if (line.size() <= kMapped) {
    const std::uint64_t text =
        ~CopyAndMapSeparators(line.data(), line.size(), data) & LowBits(line.size());
    std::uint64_t firsts = text & ~(text << 1);
    std::uint64_t lasts = text & ~(text >> 1);
    for (; k < wanted && firsts != 0; ++k) {
      const std::size_t begin = PopLowest(firsts);
      keep(k, begin, PopLowest(lasts) + 1);
    }
  } else {
    std::memcpy(data, line.data(), line.size());
    std::size_t p = 0;
    const std::size_t end = line.size();
    while (p < end && IsSeparator(data[p])) ++p;
    for (; k < wanted && p < end; ++k) {
      const std::size_t begin = p;
      while (p < end && !IsSeparator(data[p])) ++p;
      keep(k, begin, p);
      while (p < end && IsSeparator(data[p])) ++p;
    }
  }
  fields.filled = k;
  if (k <= date_slot_) return false;

  const auto& date = fields.texts[date_slot_];
  return ReadDate(std::string_view(date.data, date.size), from_code_, fields.year, fields.month,
                  fields.day);
}

std::string_view MergeRoute::FieldOf(const Fields& fields, int code) const {
  const int slot = slot_of_[static_cast<std::size_t>(code)];
  return slot >= 0 && slot < fields.filled
             ? std::string_view(fields.texts[slot].data, fields.texts[slot].size)
             : std::string_view(kZeroField, 1);
}

bool MergeRoute::Valid(const Fields& fields) {
  return fields.month >= 1 && fields.month <= 12 && fields.day >= 1 && fields.day <= 31;
}

std::int32_t MergeRoute::OrderKey(const Fields& fields) {
  // The common form starts with the date as YYMMDD, a year of three or
  // four digits written in full, which the ordering key reads with the
  // century rule.
  const int year = fields.year < 100 ? FullYear(fields.year) : fields.year;
  return year * 65536 + fields.month * 256 + fields.day;
}

bool MergeRoute::Refused(const Fields& fields) const {
  // Only a year written in full can be out of the two-digit range, and
  // only the layouts without separators hold no other.
  return fields.year >= 100 && !HasSlashes(to_code_) && Valid(fields) &&
         (fields.year < kFirstTwoDigitYear || fields.year > kLastTwoDigitYear);
}

char* MergeRoute::PutDate(const Fields& fields, char code, bool common, char* out) {
  const NumberPlaces places = PlacesOf(code);
  int numbers[3];
  // Going out to a layout without separators, a valid date's year in full
  // (in the two-digit range, or it is refused) is written with two digits.
  const bool two_digits = !common && !HasSlashes(code) && Valid(fields);
  numbers[places.year] = two_digits ? fields.year % 100 : fields.year;
  numbers[places.month] = fields.month;
  numbers[places.day] = fields.day;
  const bool slashes = HasSlashes(code);
  auto two_digit = [](int n) { return static_cast<unsigned>(n) < 100u; };
  if (!slashes && two_digit(numbers[0]) && two_digit(numbers[1]) && two_digit(numbers[2])) {
    // Six digits, the usual date of these layouts.
    for (int i = 0; i < 3; ++i) {
      std::memcpy(out + 2 * i, kDigitPairs.data() + 2 * numbers[i], 2);
    }
    return out + 6;
  }
  for (int i = 0; i < 3; ++i) {
    if (i > 0 && slashes) *out++ = '/';
    out = PutNumber(numbers[i], out);
  }
  return out;
}

Status MergeRoute::LongKey(std::string_view line, std::int32_t& key) const {
  std::string common;
  if (refuse_unwritable_) {
    PELLANOR_RETURN_IF_ERROR(ToCommonFormFor(target_, line, from_sequence_, common));
  } else {
    ToCommonForm(line, from_sequence_, common);
  }
  key = LeadingYymmddOrderKey(common).value_or(-1);
  return Status::Ok();
}

Status MergeRoute::Key(std::string_view line, std::int32_t& key) const {
  Fields fields;
  if (!Split(line, fields, date_slot_ + 1) || (refuse_unwritable_ && Refused(fields))) {
    return LongKey(line, key);
  }
  key = OrderKey(fields);
  return Status::Ok();
}

std::uint64_t MergeRoute::AfterDate(const Fields& fields) const {
  // The common form's fields after the date, joined by commas, to eight
  // bytes: five fields of at least one byte and their commas make nine.
  std::uint64_t after = 0;
  int taken = 0;
  for (const int code : kAfterDate) {
    if (taken > 0) {
      after = (after << 8) | static_cast<unsigned char>(',');
      if (++taken == 8) break;
    }
    for (const char c : FieldOf(fields, code)) {
      after = (after << 8) | Folded(c);
      if (++taken == 8) break;
    }
    if (taken == 8) break;
  }
  return after;
}

Status MergeRoute::Locate(std::string_view line, char separator, MergePlace& place, char* out,
                          Status& written) const {
  Fields fields;
  // A record written back as it stands is copied as it is looked at.
  bool date_rewritten = false;
  const bool as_written = AsWritten(line, separator, fields, out, &date_rewritten);
  place.date_only = false;
  if (!as_written && (!Split(line, fields) || Refused(fields))) {
    place.date_form = 0;
    place.after_date = 0;
    place.unchanged = false;
    PELLANOR_RETURN_IF_ERROR(LongKey(line, place.key));
    if (out == nullptr) {
      place.written_size = 0;
      written = Status::Ok();
      return Status::Ok();
    }
    written = LongOut(line, separator, out, place.written_size);
    return Status::Ok();
  }
  place.key = OrderKey(fields);
  // A year in full makes a longer date than a two-digit year of the same
  // key; years in full of the same key are the same year.
  place.date_form = fields.year < 100 ? 1 : 2;
  if (as_written && separator == ',' && after_date_in_line_) {
    // The common form's text after the date stands in the record as it
    // is, eleven bytes at least.
    const auto& date = fields.texts[date_slot_];
    place.after_date = FoldedBytes(date.data + date.size + 1);
  } else {
    place.after_date = AfterDate(fields);
  }
  place.unchanged = as_written && !date_rewritten;
  if (place.unchanged) {
    place.written_size = line.size();
  } else if (as_written) {
    // The record as it stands around a date written anew.
    const auto& date = fields.texts[date_slot_];
    place.date_only = true;
    place.date_begin = static_cast<std::uint8_t>(date.data - line.data());
    place.date_end = static_cast<std::uint8_t>(place.date_begin + date.size);
    place.written_size = 0;
    if (out != nullptr) {
      std::memmove(out, line.data(), place.date_begin);
      char* p = PutDate(fields, to_code_, /*common=*/false, out + place.date_begin);
      const std::string_view rest = line.substr(place.date_end);
      std::memmove(p, rest.data(), rest.size());
      place.written_size = static_cast<std::size_t>(p + rest.size() - out);
    }
  } else {
    place.written_size = out == nullptr ? 0 : PutOut(fields, separator, out);
  }
  written = Status::Ok();
  return Status::Ok();
}

char* MergeRoute::PutDateOf(std::int32_t key, std::uint8_t date_form, char* out) const {
  Fields fields;
  const int year = key >> 16;
  fields.year = date_form == 1 ? year % 100 : year;
  fields.month = (key >> 8) & 0xff;
  fields.day = key & 0xff;
  return PutDate(fields, to_code_, /*common=*/false, out);
}

void MergeRoute::Common(std::string_view line, std::string& out) const {
  Fields fields;
  if (!Split(line, fields)) {
    ToCommonForm(line, from_sequence_, out);
    return;
  }
  char buffer[kMergedRecordRoom];
  char* const begin = buffer;
  char* p = PutDate(fields, '3', /*common=*/true, begin);
  for (const int code : kAfterDate) {
    *p++ = ',';
    p = Put(FieldOf(fields, code), p);
  }
  out.assign(begin, static_cast<std::size_t>(p - begin));
}

Status MergeRoute::LongOut(std::string_view line, char separator, char* out,
                           std::size_t& size) const {
  std::string common;
  std::string written;
  ToCommonForm(line, from_sequence_, common);
  PELLANOR_RETURN_IF_ERROR(FromCommonForm(common, to_sequence_, separator, written));
  // Seven fields of at most eleven bytes: it fits.
  if (!written.empty()) std::memcpy(out, written.data(), written.size());
  size = written.size();
  return Status::Ok();
}

std::size_t MergeRoute::PutOut(const Fields& fields, char separator, char* out) const {
  char* p = out;
  for (int k = 0; k < to_.field_count; ++k) {
    if (k > 0) *p++ = separator;
    const int code = to_.field_codes[static_cast<std::size_t>(k)];
    p = code == kDateField ? PutDate(fields, to_code_, /*common=*/false, p)
                           : Put(FieldOf(fields, code), p);
  }
  return static_cast<std::size_t>(p - out);
}

Status MergeRoute::WriteOut(std::string_view line, char separator, char* out,
                            std::size_t& size) const {
  Fields fields;
  if (!Split(line, fields) || Refused(fields)) return LongOut(line, separator, out, size);
  size = PutOut(fields, separator, out);
  return Status::Ok();
}

bool MergeRoute::AsWritten(std::string_view line, char separator, Fields& fields, char* copy,
                           bool* date_rewritten) const {
  if (!usual_ || !same_shape_ || line.empty() || line.size() > kMapped) return false;
  // One field to a slot, parted by single separators, none cut short, and
  // a date written the way the layout writes it.
  const ByteMaps maps = MapBytes(line.data(), line.size(), copy);
  if ((separator == ',' ? maps.tabs : maps.commas) != 0) return false;
  std::uint64_t separators = separator == ',' ? maps.commas : maps.tabs;
  std::size_t begin = 0;
  for (int k = 0; k < from_.field_count; ++k) {
    std::size_t end = line.size();
    if (k + 1 < from_.field_count) {
      if (separators == 0) return false;
      end = PopLowest(separators);
    } else if (separators != 0) {
      return false;
    }
    const std::size_t size = end - begin;
    if (size == 0 || size > kLongestFieldText) return false;
    // A layout without separators writes six digits, whatever it read.
    if (k == date_slot_ && !HasSlashes(from_code_) && size != 6 && date_rewritten == nullptr) {
      return false;
    }
    fields.texts[k] = {line.data() + begin, size};
    begin = end + 1;
  }
  fields.filled = from_.field_count;
  const auto& date_text = fields.texts[date_slot_];
  const std::string_view date(date_text.data, date_text.size);
  // Three numbers of two digits each are written back as they are.
  const bool slashes = HasSlashes(from_code_);
  const char* const d = date.data();
  auto two = [](const char* p) { return IsDigit(p[0]) && IsDigit(p[1]); };
  const bool two_digits_each =
      slashes ? date.size() == 8 && two(d) && d[2] == '/' && two(d + 3) && d[5] == '/' && two(d + 6)
              : date.size() == 6 && two(d) && two(d + 2) && two(d + 4);
  // A layout without separators reads the first six digits of a longer
  // date as well (and the year of two digits it finds there is never
  // refused), but writes them back without what follows.
  const bool six_digits_first = !slashes && date.size() > 6 && two(d) && two(d + 2) && two(d + 4);
  if (two_digits_each || six_digits_first) {
    const int step = slashes ? 3 : 2;
    int numbers[3];
    for (int i = 0; i < 3; ++i) numbers[i] = (d[i * step] - '0') * 10 + (d[i * step + 1] - '0');
    const NumberPlaces places = PlacesOf(from_code_);
    fields.year = numbers[places.year];
    fields.month = numbers[places.month];
    fields.day = numbers[places.day];
    if (two_digits_each) return true;
    if (date_rewritten != nullptr) *date_rewritten = true;
    return date_rewritten != nullptr;
  }
  // Read and written again, the date must be the same text (and one that
  // the layout holds going out).
  if (!ReadDate(date, from_code_, fields.year, fields.month, fields.day) || Refused(fields)) {
    return false;
  }
  if (!slashes && date.size() != 6) {
    // Written again with six digits: not the same text.
    if (date_rewritten != nullptr) *date_rewritten = true;
    return date_rewritten != nullptr;
  }
  char written[16];
  const char* const written_end = PutDate(fields, to_code_, /*common=*/false, written);
  const bool same =
      date == std::string_view(written, static_cast<std::size_t>(written_end - written));
  if (!same && date_rewritten != nullptr) {
    *date_rewritten = true;
    return true;
  }
  return same;
}

bool MergeRoute::Unchanged(std::string_view line, std::int32_t* key) const {
  Fields fields;
  if (!AsWritten(line, ',', fields)) return false;
  if (key != nullptr) *key = OrderKey(fields);
  return true;
}

}  // namespace pellanor
