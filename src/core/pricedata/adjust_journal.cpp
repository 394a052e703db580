// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/adjust_journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>

#include "core/pricedata/price_file.h"
#include "core/pricedata/price_file_editor.h"
#include "core/pricedata/record_codec.h"
#include "core/util/file_system.h"

namespace pellanor {
namespace {

// JournalText writes this as the first line of every journal, and ParseJournal refuses any text
// whose first line differs.
constexpr std::string_view kJournalHeading = "Pellanor adjustment journal 1";

// A file's lines as the pieces between its line feeds: a file that ends
// with one has an empty last piece, so joining the pieces with line feeds
// gives back every byte, a carriage return before a line feed included.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      // Example: "a\nb\n" splits into "a", "b" and "", and an empty text gives one empty piece.
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string JoinLines(std::span<const std::string_view> lines) {
  // The size is the separators, one fewer than the pieces, plus the length of every piece.
  // JoinLines applied to the result of SplitLines gives back the original text unchanged.
  std::size_t size = lines.empty() ? 0 : lines.size() - 1;
  for (const std::string_view line : lines) size += line.size();
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

// A line of a price file may hold any byte but a line feed; in the journal
// a backslash and the control bytes are written as escapes, so that every
// journal line is one line of plain text and reads back byte for byte.
void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Example: a tab is written as "\x09" and a backslash as "\\". Bytes at 0x80 and above are
    // written as themselves.
    if (c == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes AppendEscaped: "\\" gives one backslash, and "\x" followed by two hex digits (either
// case) gives that byte. Any other backslash, including a lone one at the end, makes the text
// unreadable and nothing is returned.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
      continue;
    }
    if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
        HexDigit(text[i + 3]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
      i += 3;
      continue;
    }
    return std::nullopt;
  }
  return out;
}

std::string Hex64(std::uint64_t value) {
  // Always sixteen lowercase hex digits, zero-padded; the 17-byte buffer holds them and the
  // terminating NUL. ReadMark relies on this fixed width.
  char buffer[17];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
  return buffer;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value, int base = 10) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}
// The same whole-text rule applies to the factor. from_chars reads ExactFactorText's shortest form
// back to the identical double.
bool ReadFactorNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// A mark is written as its checksum in sixteen hex digits, a blank, and its size in decimal.
std::string MarkText(const FileMark& mark) {
  return Hex64(mark.checksum) + " " + std::to_string(mark.size);
}

bool ReadMark(std::string_view text, FileMark& mark) {
  const std::size_t space = text.find(' ');
  // The blank must come right after sixteen characters, matching Hex64's fixed width, so a
  // checksum written shorter or longer is refused.
  if (space != 16) return false;
  return ReadNumber(text.substr(0, space), mark.checksum, 16) &&
         ReadNumber(text.substr(space + 1), mark.size);
}

// This is the word that starts an entry's kind line, and ReadEntry maps these words back. The
// return after the switch covers a value outside the enumerators.
const char* TypeWord(AdjustmentType type) {
  switch (type) {
    case AdjustmentType::kSplit:
      return "split";
    case AdjustmentType::kDistribution:
      return "dividend";
    case AdjustmentType::kFactorEntry:
      return "factor";
  }
  return "factor";
}

// Writes one journal line: the key, a blank, the escaped value and a line feed.
// JournalReader::Field and Text read it back.
void AppendField(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += ' ';
  AppendEscaped(out, value);
  out += '\n';
}

// Reads a journal line by line, each a key and its value.
class JournalReader {
 public:
  JournalReader(std::string_view text, const std::string& name) : text_(text), name_(name) {}

  bool AtEnd() const { return pos_ >= text_.size(); }

  // The next line; false at the end of the text.
  bool Next(std::string_view& line) {
    // Next counts every line it is asked for, so Wrong can name the one that failed, even the one
    // past the end.
    if (AtEnd()) {
      // What was wanted is the line after the last one.
      ++number_;
      return false;
    }
    const std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) {
      // Every line ends with a line feed: a journal without its last one
      // was cut short.
      ++number_;
      pos_ = text_.size();
      line = {};
      cut_ = true;
      return false;
    }
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++number_;
    return true;
  }

  // The value of the next line, which must start with `key` and a blank.
  bool Field(std::string_view key, std::string_view& value) {
    std::string_view line;
    if (!Next(line) || !line.starts_with(key) || line.size() <= key.size() ||
        line[key.size()] != ' ') {
      return false;
    }
    value = line.substr(key.size() + 1);
    return true;
  }
  // Gives the field's value with escapes undone; a bad escape fails the field just as a wrong key
  // does.
  bool Text(std::string_view key, std::string& value) {
    std::string_view raw;
    if (!Field(key, raw)) return false;
    std::optional<std::string> text = Unescaped(raw);
    if (!text) return false;
    value = std::move(*text);
    return true;
  }

  // Names the last line Next counted, which is the line where reading stopped.
  Status Wrong() const {
    return Status::Failure(
        "The adjustment journal " + name_ + " is damaged at line " + std::to_string(number_) +
        (cut_ ? " (it ends in the middle of a line)" : "") + "; it was left as it is.");
  }

 private:
  std::string_view text_;
  const std::string& name_;
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
  bool cut_ = false;
};

// Reads one entry after its "entry" line, in the fixed order JournalText writes: first, last,
// kind, factor, sequence, before and after, then hunks until "end". Any field out of order, an
// unreadable number, a factor not above zero, or text that runs out fails the whole journal.
bool ReadEntry(JournalReader& in, std::string_view first_line, JournalEntry& entry) {
  if (!first_line.starts_with("entry ")) return false;
  std::optional<std::string> when = Unescaped(first_line.substr(6));
  if (!when) return false;
  entry.when = std::move(*when);
  std::string kind, factor, before, after;
  if (!in.Text("first", entry.first_date) || !in.Text("last", entry.last_date) ||
      !in.Text("kind", kind)) {
    return false;
  }
  // The kind holds a type word, a blank and free text. Everything after the first blank becomes
  // `typed`, which may itself hold blanks.
  const std::size_t space = kind.find(' ');
  if (space == std::string::npos) return false;
  const std::string_view word = std::string_view(kind).substr(0, space);
  if (word == "split") {
    entry.type = AdjustmentType::kSplit;
  } else if (word == "dividend") {
    entry.type = AdjustmentType::kDistribution;
  } else if (word == "factor") {
    entry.type = AdjustmentType::kFactorEntry;
  } else {
    return false;
  }
  entry.typed = kind.substr(space + 1);
  // `!(entry.factor > 0)` also refuses NaN, because NaN compares false.
  if (!in.Text("factor", factor) || !ReadFactorNumber(factor, entry.factor) ||
      !(entry.factor > 0) || !in.Text("sequence", entry.sequence) || !in.Text("before", before) ||
      !ReadMark(before, entry.before) || !in.Text("after", after) ||
      !ReadMark(after, entry.after)) {
    return false;
  }

  std::size_t next_free = 1;  // hunks come in order and do not overlap
  for (;;) {
    std::string_view line;
    if (!in.Next(line)) return false;
    if (line == "end") return true;
    if (!line.starts_with("lines ")) return false;
    const std::string_view numbers = line.substr(6);
    const std::size_t a = numbers.find(' ');
    const std::size_t b = a == std::string_view::npos ? a : numbers.find(' ', a + 1);
    if (b == std::string_view::npos) return false;
    JournalHunk hunk;
    std::size_t count = 0;
    if (!ReadNumber(numbers.substr(0, a), hunk.line) ||
        !ReadNumber(numbers.substr(a + 1, b - a - 1), hunk.after_count) ||
        !ReadNumber(numbers.substr(b + 1), count) || hunk.line < next_free) {
      return false;
    }
    next_free = hunk.line + hunk.after_count;
    hunk.original.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      std::string_view original;
      // Each original line carries a leading '=', so even an empty original line is a visible line
      // of the journal.
      if (!in.Next(original) || !original.starts_with('=')) return false;
      std::optional<std::string> text = Unescaped(original.substr(1));
      if (!text) return false;
      hunk.original.push_back(std::move(*text));
    }
    entry.hunks.push_back(std::move(hunk));
  }
}

// The whole file at `path`, read under the price file's read lock, which
// keeps any updater from changing it meanwhile.
Result<std::string> ReadPriceFileBytes(const std::string& path) {
  Result<PriceFile> file = PriceFile::Open(path, PriceFileAccess::kReadOnly);
  if (!file.ok()) return file.status();
  std::string bytes;
  PELLANOR_RETURN_IF_ERROR(file->ReadContents(bytes));
  return bytes;
}

// The journal's bytes as they are, nothing when there is none.
Result<std::optional<std::string>> ReadJournalBytes(const std::string& journal) {
  // A missing journal (ENOENT) means no journal at all; any other read error is returned.
  Result<std::string> text = ReadWholeFile(journal);
  if (text.ok()) return std::optional<std::string>(std::move(*text));
  if (text.status().system_error() == ENOENT) return std::optional<std::string>();
  return text.status();
}

Status WriteJournalText(const std::string& journal, std::string_view text) {
  return ReplaceFile(journal, text, {.new_file_mode = 0644, .owner_only = false});
}

Status RemoveJournal(const std::string& journal) {
  Status removed = FileSystem::Current().Remove(journal);
  // A journal that is already absent counts as removed, so removing twice is not an error.
  if (removed.ok() || removed.system_error() == ENOENT) return Status::Ok();
  return removed;
}

// The date text of `record` under `sequence`, empty when it has none.
std::string DateTextOf(std::string_view record, std::string_view sequence) {
  SequenceLayout layout;
  ParseRecord(layout, record, sequence);
  return std::string(FieldTextOf(layout, kDateField));
}

}  // namespace

// A file's mark is its size plus a 64-bit hash that folds in each byte with an xor and then a
// multiply. Two texts of different lengths always get different marks.
FileMark MarkOf(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return FileMark{bytes.size(), hash};
}

// Formats UTC time to the second as "YYYY-MM-DDTHH:MM:SSZ"; the 32-byte buffer fits it.
std::string UtcTimeText(std::time_t time) {
  std::tm parts{};
  gmtime_r(&time, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return buffer;
}

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// so the factor survives the journal exactly and SameAdjustment can compare it with ==.
std::string ExactFactorText(double factor) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, factor);
  return std::string(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

std::string KindText(const JournalEntry& entry) {
  return std::string(TypeWord(entry.type)) + " " + entry.typed;
}

std::string EntrySummary(const JournalEntry& entry) {
  return KindText(entry) + " over " + entry.first_date + " to " + entry.last_date + " (factor " +
         ExactFactorText(entry.factor) + "), made " + entry.when;
}

// The journal sits beside the price file, named by appending ".adj" to its path.
std::string JournalPathOf(const std::string& price_path) { return price_path + ".adj"; }

// Records what the adjustment changed as hunks: each hunk's position and line count in `after`,
// together with the lines `before` had there. RestoreBefore can then rebuild `before` from
// `after`.
JournalEntry MakeJournalEntry(std::string_view before, std::string_view after,
                              const AdjustmentDescription& description) {
  JournalEntry entry;
  entry.when = description.when;
  entry.first_date = description.first_date;
  entry.last_date = description.last_date;
  entry.type = description.type;
  entry.typed = description.typed;
  entry.factor = description.factor;
  entry.sequence = description.sequence;
  entry.before = MarkOf(before);
  entry.after = MarkOf(after);

  const std::vector<std::string_view> old_lines = SplitLines(before);
  const std::vector<std::string_view> new_lines = SplitLines(after);
  // When the line counts match, each changed line is recorded in place. Consecutive changed lines
  // share one hunk, and each hunk's after_count equals its number of originals.
  if (old_lines.size() == new_lines.size()) {
    for (std::size_t i = 0; i < new_lines.size(); ++i) {
      if (old_lines[i] == new_lines[i]) continue;
      if (entry.hunks.empty() ||
          entry.hunks.back().line - 1 + entry.hunks.back().after_count != i) {
        entry.hunks.push_back(JournalHunk{i + 1, 0, {}});
      }
      ++entry.hunks.back().after_count;
      entry.hunks.back().original.emplace_back(old_lines[i]);
    }
    return entry;
  }
  // When the line counts differ, one hunk covers everything between the longest common prefix and
  // the longest common suffix.
  std::size_t same_start = 0;
  const std::size_t shorter = std::min(old_lines.size(), new_lines.size());
  while (same_start < shorter && old_lines[same_start] == new_lines[same_start]) ++same_start;
  std::size_t same_end = 0;
  // The suffix is limited to what the prefix left of the shorter text, so the prefix and suffix
  // never claim the same line.
  while (same_end < shorter - same_start &&
         old_lines[old_lines.size() - 1 - same_end] == new_lines[new_lines.size() - 1 - same_end]) {
    ++same_end;
  }
  JournalHunk hunk{same_start + 1, new_lines.size() - same_start - same_end, {}};
  for (std::size_t i = same_start; i < old_lines.size() - same_end; ++i) {
    hunk.original.emplace_back(old_lines[i]);
  }
  entry.hunks.push_back(std::move(hunk));
  return entry;
}

// Refuses unless `after` is exactly what the entry left. It then copies the unchanged stretches
// between hunks and puts back each hunk's originals in place of its after_count lines. The result
// must also match the entry's `before` mark, so a journal that fits the lines but not the bytes
// gives an error instead of a wrong file.
Result<std::string> RestoreBefore(std::string_view after, const JournalEntry& entry) {
  if (MarkOf(after) != entry.after) {
    return Status::Failure("the file is not the one the adjustment of " + entry.when + " left");
  }
  const std::vector<std::string_view> lines = SplitLines(after);
  std::vector<std::string_view> restored;
  restored.reserve(lines.size());
  std::size_t next = 0;
  for (const JournalHunk& hunk : entry.hunks) {
    const std::size_t start = hunk.line - 1;
    if (hunk.line == 0 || start < next || start + hunk.after_count > lines.size()) {
      return Status::Failure("the journal's entry of " + entry.when +
                             " names lines the file does not have");
    }
    restored.insert(restored.end(), lines.begin() + static_cast<std::ptrdiff_t>(next),
                    lines.begin() + static_cast<std::ptrdiff_t>(start));
    restored.insert(restored.end(), hunk.original.begin(), hunk.original.end());
    next = start + hunk.after_count;
  }
  restored.insert(restored.end(), lines.begin() + static_cast<std::ptrdiff_t>(next), lines.end());
  std::string text = JoinLines(restored);
  if (MarkOf(text) != entry.before) {
    return Status::Failure("the journal's entry of " + entry.when +
                           " does not give back the file it recorded");
  }
  return text;
}

// Writes the heading, then for each entry the fields in the order ReadEntry expects. Each hunk
// gets its "lines" header with three counts and its originals prefixed with '=', and each entry
// closes with "end". Every line ends with a line feed, and the reader treats a missing final one
// as a journal cut short.
std::string JournalText(std::span<const JournalEntry> entries) {
  std::string out(kJournalHeading);
  out += '\n';
  for (const JournalEntry& entry : entries) {
    AppendField(out, "entry", entry.when);
    AppendField(out, "first", entry.first_date);
    AppendField(out, "last", entry.last_date);
    AppendField(out, "kind", KindText(entry));
    AppendField(out, "factor", ExactFactorText(entry.factor));
    AppendField(out, "sequence", entry.sequence);
    AppendField(out, "before", MarkText(entry.before));
    AppendField(out, "after", MarkText(entry.after));
    for (const JournalHunk& hunk : entry.hunks) {
      out += "lines " + std::to_string(hunk.line) + " " + std::to_string(hunk.after_count) + " " +
             std::to_string(hunk.original.size()) + "\n";
      for (const std::string& line : hunk.original) {
        out += '=';
        AppendEscaped(out, line);
        out += '\n';
      }
    }
    out += "end\n";
  }
  return out;
}

// After the heading, entries follow until the text is used up. An empty text, a wrong heading or
// any bad entry gives the damaged-journal error.
Result<std::vector<JournalEntry>> ParseJournal(std::string_view text, const std::string& name) {
  JournalReader in(text, name);
  std::string_view line;
  if (!in.Next(line) || line != kJournalHeading) return in.Wrong();
  std::vector<JournalEntry> entries;
  while (!in.AtEnd()) {
    JournalEntry entry;
    if (!in.Next(line) || !ReadEntry(in, line, entry)) return in.Wrong();
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<std::vector<JournalEntry>> ReadJournal(const std::string& price_path) {
  const std::string journal = JournalPathOf(price_path);
  Result<std::optional<std::string>> text = ReadJournalBytes(journal);
  if (!text.ok()) return text.status();
  // A missing journal file reads as an empty list of entries.
  if (!*text) return std::vector<JournalEntry>();
  return ParseJournal(**text, journal);
}

// Walks back from the newest entry. If the file matches that entry's after mark, that many entries
// stand unchanged. If it matches the before mark, the entry was taken back or never written, and
// the walk drops it. If it matches neither, the file was changed outside the journal. Example:
// entries A and B, with the file equal to B.before and A.after, give in_effect 1 and no change
// elsewhere.
JournalState ReadJournalState(std::span<const JournalEntry> entries, const FileMark& file) {
  std::size_t n = entries.size();
  while (n > 0) {
    const JournalEntry& last = entries[n - 1];
    if (last.after == file) return JournalState{n, false};
    if (last.before != file) return JournalState{n, true};
    --n;
  }
  return JournalState{0, false};
}

Result<JournalReport> ReadJournalAgainstFile(const std::string& path) {
  Result<std::string> now = ReadPriceFileBytes(path);
  if (!now.ok()) return now.status();
  Result<std::vector<JournalEntry>> entries = ReadJournal(path);
  if (!entries.ok()) return entries.status();
  JournalReport report;
  report.entries = std::move(*entries);
  report.state = ReadJournalState(report.entries, MarkOf(*now));
  return report;
}

// Only the range's dates and the factor decide; the type and its text are not compared.
bool SameAdjustment(const JournalEntry& entry, const JournalEntry& standing) {
  return entry.first_date == standing.first_date && entry.last_date == standing.last_date &&
         entry.factor == standing.factor;
}

// The journal is written before the price file, so the file is never newer than its journal. If
// replacing the price file fails, the old journal is restored, unless the file on disk already
// equals `after`.
Status WriteJournalled(const std::string& path, std::string_view after,
                       std::span<const JournalEntry> entries) {
  const std::string journal = JournalPathOf(path);
  Result<std::optional<std::string>> old_journal = ReadJournalBytes(journal);
  if (!old_journal.ok()) return old_journal.status();
  const std::string new_journal = JournalText(entries);
  // The journal's new last entry reads as never applied while the price
  // file is as it was; putting the journal back as well keeps the two
  // plainly old. A failure of that changes nothing the reading relies on.
  const auto put_back_journal = [&] {
    Result<std::optional<std::string>> now = ReadJournalBytes(journal);
    // The journal is written back only when it no longer holds the old bytes. When there was no
    // old journal, putting it back means removing the new one.
    if (now.ok() && *now == *old_journal) return;
    (*old_journal ? WriteJournalText(journal, **old_journal) : RemoveJournal(journal)).Ignore();
  };
  if (Status journalled = WriteJournalText(journal, new_journal); !journalled.ok()) {
    // Only the folder's sync may have failed, after the new journal took
    // the old one's place.
    put_back_journal();
    return journalled;
  }
  Status written = ReplacePriceFile(path, after);
  if (written.ok()) return written;
  // Should the file have been replaced after all (only the folder's sync
  // failed), the new journal describes it and stays.
  Result<std::string> now = ReadPriceFileBytes(path);
  if (!(now.ok() && MarkOf(*now) == MarkOf(after))) put_back_journal();
  return written;
}

Status SaveWithJournal(const std::string& path, std::string_view after,
                       std::span<const JournalEntry> pending) {
  // With nothing new to record, the file is replaced and the journal is left as it is.
  if (pending.empty()) return ReplacePriceFile(path, after);
  Result<std::vector<JournalEntry>> entries = ReadJournal(path);
  if (!entries.ok()) return entries.status();
  Result<std::string> on_disk = ReadPriceFileBytes(path);
  std::size_t keep = 0;
  // Entries that no longer stand for the file on disk are dropped before the new ones are
  // appended. A missing file keeps none of the old entries, and any other read error stops the
  // save.
  if (on_disk.ok()) {
    keep = ReadJournalState(*entries, MarkOf(*on_disk)).in_effect;
  } else if (on_disk.status().system_error() != ENOENT) {
    return on_disk.status();
  }
  entries->resize(keep);
  entries->insert(entries->end(), pending.begin(), pending.end());
  return WriteJournalled(path, after, *entries);
}

// Rewrites only the lines of records that the adjustment's range holds and keeps every other byte.
// A record that shares its line with another is refused, because rewriting it alone would change
// the others on that line.
Result<AdjustedText> AdjustPriceFileText(std::string_view before, const Adjustment& adjustment) {
  const PriceFileContents contents = ParsePriceFileText(before);
  AdjustedText result;
  result.sequence = PriceFileEditor::SequenceOfFieldText(contents.head.sequence);
  result.records = contents.records.size();
  const std::vector<long> line_numbers = RecordLineNumbers(before);
  std::vector<std::string_view> lines = SplitLines(before);
  // The adjusted lines live here while `lines` points at them.
  std::vector<std::string> adjusted_lines;
  adjusted_lines.reserve(contents.records.size());
  std::vector<std::size_t> adjusted_at;
  std::size_t first = 0, last = 0;
  std::string out;
  for (std::size_t i = 0; i < contents.records.size(); ++i) {
    Result<bool> in_range = AdjustRecord(contents.records[i], result.sequence, adjustment, out);
    if (!in_range.ok()) return ForRecord(in_range.status(), i);
    if (!*in_range) continue;
    const long number = line_numbers[i];
    // Neighbouring records with the same line number mean that line was read as several records.
    const bool shares_line = (i > 0 && line_numbers[i - 1] == number) ||
                             (i + 1 < line_numbers.size() && line_numbers[i + 1] == number);
    if (shares_line) {
      return Status::Failure("Line " + std::to_string(number) +
                             " is longer than a record line and reads as several records, so "
                             "it cannot be adjusted where it stands.");
    }
    // Record line numbers are 1-based, while `lines` is indexed from 0.
    const std::size_t at = static_cast<std::size_t>(number - 1);
    for (char& c : out) {
      if (c == '\t') c = ',';
    }
    // A line that ended in a carriage return keeps it, so a file with CRLF line ends keeps them on
    // the rewritten lines.
    if (lines[at].ends_with('\r')) out += '\r';
    adjusted_lines.push_back(out);
    adjusted_at.push_back(at);
    if (result.adjusted == 0) first = i;
    last = i;
    ++result.adjusted;
  }
  // When no record is in range, the text is returned unchanged with empty first and last dates.
  if (result.adjusted == 0) {
    result.text.assign(before);
    return result;
  }
  for (std::size_t k = 0; k < adjusted_at.size(); ++k) lines[adjusted_at[k]] = adjusted_lines[k];
  result.text = JoinLines(lines);
  // The dates are those written in the first and the last adjusted record.
  result.first_date = DateTextOf(contents.records[first], result.sequence);
  result.last_date = DateTextOf(contents.records[last], result.sequence);
  return result;
}

// Reads the file and its journal, adjusts the text, and builds the entry against the file as read.
// It refuses to repeat a standing adjustment unless `again` is set, then writes to the path or to
// `out` with the entries still in effect plus the new one.
Result<JournalledAdjustment> AdjustJournalled(const JournalledRequest& request) {
  Result<std::string> before = ReadPriceFileBytes(request.path);
  if (!before.ok()) return before.status();
  Result<std::vector<JournalEntry>> entries = ReadJournal(request.path);
  if (!entries.ok()) return entries.status();
  const JournalState state = ReadJournalState(*entries, MarkOf(*before));
  Result<AdjustedText> adjusted = AdjustPriceFileText(*before, request.adjustment);
  if (!adjusted.ok()) return adjusted.status();

  JournalledAdjustment outcome;
  outcome.records = adjusted->records;
  outcome.adjusted = adjusted->adjusted;
  outcome.entry = MakeJournalEntry(
      *before, adjusted->text,
      AdjustmentDescription{request.when, adjusted->first_date, adjusted->last_date, request.type,
                            request.typed, request.adjustment.factor, adjusted->sequence});
  const JournalEntry* standing = state.Standing(*entries);
  // When nothing was adjusted there is nothing to apply twice, so the repeat check is skipped.
  if (adjusted->adjusted > 0 && standing != nullptr && !request.again &&
      SameAdjustment(outcome.entry, *standing)) {
    return Status::Failure(request.path + ": this adjustment was made already (" +
                           EntrySummary(*standing) +
                           ") and still stands; making it again would adjust those records twice.");
  }

  const bool in_place = request.out.empty() || request.out == request.path;
  const std::string& target = in_place ? request.path : request.out;
  // Entries that no longer stand are dropped from what is written, whether the file stays in place
  // or goes to a copy.
  entries->resize(state.in_effect);
  // Unchanged text: in place, nothing is written. A copy gets the source's text and its standing
  // entries, and when none stand, any journal at the copy's path is removed.
  if (adjusted->text == *before) {
    if (in_place) return outcome;
    // A copy: its journal is the source's, or none.
    if (entries->empty()) {
      PELLANOR_RETURN_IF_ERROR(ReplacePriceFile(target, adjusted->text));
      PELLANOR_RETURN_IF_ERROR(RemoveJournal(JournalPathOf(target)));
    } else {
      PELLANOR_RETURN_IF_ERROR(WriteJournalled(target, adjusted->text, *entries));
    }
    outcome.written = true;
    return outcome;
  }
  entries->push_back(outcome.entry);
  PELLANOR_RETURN_IF_ERROR(WriteJournalled(target, adjusted->text, *entries));
  outcome.written = true;
  return outcome;
}

// Takes back only the newest standing entry, and only when the file is exactly what that entry
// left. The price file is written before the journal is shortened.
Result<JournalEntry> UndoLastAdjustment(const std::string& path) {
  Result<std::string> now = ReadPriceFileBytes(path);
  if (!now.ok()) return now.status();
  Result<std::vector<JournalEntry>> entries = ReadJournal(path);
  if (!entries.ok()) return entries.status();
  const JournalState state = ReadJournalState(*entries, MarkOf(*now));
  if (state.in_effect == 0) {
    return Status::Failure(path + ": nothing to take back: no adjustment of it is on record.");
  }
  const JournalEntry entry = (*entries)[state.in_effect - 1];
  if (state.changed_elsewhere) {
    return Status::Failure(path + " was changed after the adjustment of " + entry.when + " (" +
                           KindText(entry) + " over " + entry.first_date + " to " +
                           entry.last_date +
                           "); it cannot be taken back exactly. Nothing was written.");
  }
  Result<std::string> restored = RestoreBefore(*now, entry);
  if (!restored.ok()) {
    return Status::Failure(path + ": " + restored.status().text() + ". Nothing was written.");
  }
  PELLANOR_RETURN_IF_ERROR(ReplacePriceFile(path, *restored));
  // Should the journal not be rewritten now, its last entry's `before`
  // matches the file and reads as taken back all the same.
  entries->resize(state.in_effect - 1);
  const std::string journal = JournalPathOf(path);
  if (entries->empty()) {
    PELLANOR_RETURN_IF_ERROR(RemoveJournal(journal));
  } else {
    PELLANOR_RETURN_IF_ERROR(WriteJournalText(journal, JournalText(*entries)));
  }
  return entry;
}

namespace {

// The first and the last record of `contents` that `adjustment`'s range
// holds, by index, with their dates as written.
struct RangeEnds {
  std::size_t first = 0;
  std::size_t last = 0;
};
// AdjustRecord writes into `out`, which is discarded; only whether each record is in range counts.
// Records that fail to adjust are skipped, and nothing is returned when no record is in range.
std::optional<RangeEnds> RangeEndsIn(const PriceFileContents& contents, std::string_view sequence,
                                     const Adjustment& adjustment) {
  std::optional<RangeEnds> ends;
  std::string out;
  for (std::size_t i = 0; i < contents.records.size(); ++i) {
    const Result<bool> in_range = AdjustRecord(contents.records[i], sequence, adjustment, out);
    if (!in_range.ok() || !*in_range) continue;
    if (!ends) ends = RangeEnds{i, i};
    ends->last = i;
  }
  return ends;
}

// Builds a bare entry only to reuse KindText's wording.
std::string KindTextOf(const SavedAdjustment& adjustment) {
  JournalEntry entry;
  entry.type = adjustment.type;
  entry.typed = adjustment.typed;
  entry.factor = adjustment.adjustment.factor;
  return KindText(entry);
}

}  // namespace

// The dates span the in-range records of all the adjustments, read from `after`. When no record is
// in range, both dates stay empty.
JournalEntry MakeSaveEntry(std::string_view before, std::string_view after,
                           std::span<const SavedAdjustment> adjustments, std::time_t when) {
  const PriceFileContents contents = ParsePriceFileText(after);
  const std::string sequence = PriceFileEditor::SequenceOfFieldText(contents.head.sequence);
  AdjustmentDescription description;
  description.when = UtcTimeText(when);
  description.sequence = sequence;
  std::optional<RangeEnds> span;
  for (const SavedAdjustment& adjustment : adjustments) {
    const std::optional<RangeEnds> ends = RangeEndsIn(contents, sequence, adjustment.adjustment);
    if (!ends) continue;
    if (!span) span = ends;
    span->first = std::min(span->first, ends->first);
    span->last = std::max(span->last, ends->last);
  }
  if (span) {
    description.first_date = DateTextOf(contents.records[span->first], sequence);
    description.last_date = DateTextOf(contents.records[span->last], sequence);
  }
  if (adjustments.size() == 1) {
    description.type = adjustments.front().type;
    description.typed = adjustments.front().typed;
    description.factor = adjustments.front().adjustment.factor;
  } else {
    // No one factor stands for them: the entry is taken back whole.
    description.type = AdjustmentType::kFactorEntry;
    // Example: two adjustments give "2 adjustments:", a blank and the first one's kind, then "; "
    // and the second one's kind. The first element is recognised by its address in the span.
    description.typed = std::to_string(adjustments.size()) + " adjustments:";
    for (const SavedAdjustment& adjustment : adjustments) {
      description.typed +=
          (&adjustment == adjustments.data() ? " " : "; ") + KindTextOf(adjustment);
    }
    description.factor = 1.0;
  }
  return MakeJournalEntry(before, after, description);
}

Status SaveAdjusted(const std::string& path, std::string_view after,
                    std::span<const SavedAdjustment> adjustments, std::time_t when) {
  if (adjustments.empty()) return ReplacePriceFile(path, after);
  Result<std::string> before = ReadPriceFileBytes(path);
  if (!before.ok()) {
    // A new file has no before to take back to.
    if (before.status().system_error() == ENOENT) return ReplacePriceFile(path, after);
    return before.status();
  }
  const JournalEntry entry = MakeSaveEntry(*before, after, adjustments, when);
  return SaveWithJournal(path, after, std::span<const JournalEntry>(&entry, 1));
}

// True when the factor matches and the adjustment's range in `text` starts and ends on records
// whose written dates equal the standing entry's dates. A range that holds no record never counts
// as a repeat.
bool RepeatsEntry(std::string_view text, const Adjustment& adjustment,
                  const JournalEntry& standing) {
  if (adjustment.factor != standing.factor) return false;
  const PriceFileContents contents = ParsePriceFileText(text);
  const std::string sequence = PriceFileEditor::SequenceOfFieldText(contents.head.sequence);
  const std::optional<RangeEnds> ends = RangeEndsIn(contents, sequence, adjustment);
  return ends && DateTextOf(contents.records[ends->first], sequence) == standing.first_date &&
         DateTextOf(contents.records[ends->last], sequence) == standing.last_date;
}

}  // namespace pellanor
