// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The adjustment journal: a small text file beside a price file (NAME.adj)
// that keeps, for every split or dividend adjustment made to it, what was
// done and the original text of every line it changed, so that the latest
// adjustment can be listed, refused when made twice, and taken back byte for
// byte. Two files cannot be replaced at once, so each entry carries the
// checksum and size of the whole price file before and after it: the order
// of the writes and those marks tell, at any moment, whether an entry took
// effect, never did (a failure or a crash between the two writes), or
// whether the file was changed elsewhere since (and cannot be taken back).
// The format is documented in docs/price-files.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pricedata/split_adjust.h"
#include "core/util/status.h"

namespace pellanor {

// What identifies a whole price file's bytes: their count and their 64-bit
// FNV-1a checksum.
struct FileMark {
  std::uint64_t size = 0;
  std::uint64_t checksum = 0;
  bool operator==(const FileMark&) const = default;
};
FileMark MarkOf(std::string_view bytes);

// A run of lines of the file as the adjustment left it, and the lines of
// the file before it that stood there.
struct JournalHunk {
  std::size_t line = 1;         // its first line in the file after, from 1
  std::size_t after_count = 0;  // how many lines it spans there
  std::vector<std::string> original;
};

// One adjustment.
struct JournalEntry {
  std::string when;  // UTC, ISO 8601 ("2024-08-30T14:05:09Z")
  // The dates of the first and the last record adjusted, as written in the file.
  std::string first_date;
  std::string last_date;
  AdjustmentType type = AdjustmentType::kFactorEntry;
  std::string typed;  // "1:2" for a split, "50:5" for a dividend, the factor as typed
  double factor = 1.0;
  std::string sequence;
  FileMark before;
  FileMark after;
  std::vector<JournalHunk> hunks;
};

// What an adjustment was, for its entry.
struct AdjustmentDescription {
  std::string when;
  std::string first_date;
  std::string last_date;
  AdjustmentType type = AdjustmentType::kFactorEntry;
  std::string typed;
  double factor = 1.0;
  std::string sequence;
};

// "2024-08-30T14:05:09Z".
std::string UtcTimeText(std::time_t time);

// "split 1:2", "dividend 50:5", "factor 3": the kind as the journal and the
// listing show it.
std::string KindText(const JournalEntry& entry);
// "split 1:2 over 03/01/95 to 03/02/95 (factor 2), made 2024-08-30T14:05:09Z".
std::string EntrySummary(const JournalEntry& entry);
// The shortest text that reads back as exactly `factor`.
std::string ExactFactorText(double factor);

// The journal of the price file `price_path`: price_path + ".adj".
std::string JournalPathOf(const std::string& price_path);

// The entry for an adjustment that turned the file `before` into `after`.
// Only the lines that differ are kept: every line, when the two have as
// many lines (an adjustment rewrites lines, it adds none), else the run
// between what the two begin and end with alike.
JournalEntry MakeJournalEntry(std::string_view before, std::string_view after,
                              const AdjustmentDescription& description);

// The bytes before `entry`, made from `after`, the file as the entry left
// it. Refused when `after` is not that file, or when what comes out is not
// the file the entry recorded.
Result<std::string> RestoreBefore(std::string_view after, const JournalEntry& entry);

// The journal's text, and its entries from that text. A text that is not a
// journal is refused, naming the line of `name` that is wrong.
std::string JournalText(std::span<const JournalEntry> entries);
Result<std::vector<JournalEntry>> ParseJournal(std::string_view text, const std::string& name);
// The journal beside `price_path`; no entries when there is none.
Result<std::vector<JournalEntry>> ReadJournal(const std::string& price_path);

// How a journal reads against the file as it is now. Entries from
// `in_effect` on never took effect (the price file write after them failed,
// or an undo was cut short before the journal was rewritten) and count for
// nothing. When `changed_elsewhere`, the last entry in effect does not
// describe the file as it is: something else changed it since.
struct JournalState {
  std::size_t in_effect = 0;
  bool changed_elsewhere = false;
  // The entry an undo would take back, null when there is none (no entry in
  // effect, or the file was changed elsewhere).
  const JournalEntry* Standing(std::span<const JournalEntry> entries) const {
    return in_effect > 0 && !changed_elsewhere ? &entries[in_effect - 1] : nullptr;
  }
};
JournalState ReadJournalState(std::span<const JournalEntry> entries, const FileMark& file);

// The journal of the price file `path` and how it reads against the file.
struct JournalReport {
  std::vector<JournalEntry> entries;
  JournalState state;
};
Result<JournalReport> ReadJournalAgainstFile(const std::string& path);

// Whether `entry` does again what `standing` did: the same range and the
// same factor.
bool SameAdjustment(const JournalEntry& entry, const JournalEntry& standing);

// Writes the price file `path` as `after` together with its journal, which
// becomes `entries`: first the journal (replaced whole), then the price
// file. A failure of the price file's write leaves its last entry one that
// never took effect; the journal is then put back as it was where that can
// be done. A failure is told and the price file stays as it was.
Status WriteJournalled(const std::string& path, std::string_view after,
                       std::span<const JournalEntry> entries);

// An adjustment the file-maintenance window made and has not saved yet:
// the request and how its factor came about ("1:2" of a split, "50:5" of a
// dividend, the factor as typed).
struct SavedAdjustment {
  Adjustment adjustment;
  AdjustmentType type = AdjustmentType::kFactorEntry;
  std::string typed;
};

// The entry of one save from the window: `before` the file on disk, `after`
// what the save writes, `adjustments` those made since the file was read,
// oldest first. One adjustment is described as pellanor-data describes it
// (its range read as the first and the last record of `after` in it), so
// the same one made again is noticed either way; several are described
// together ("2 adjustments: split 1:2; factor 3", factor 1, over the span of
// their ranges). Taking the entry back takes the whole save back, the
// window's other edits in it included.
JournalEntry MakeSaveEntry(std::string_view before, std::string_view after,
                           std::span<const SavedAdjustment> adjustments, std::time_t when);

// The window's Save: the price file `path` written as `after`, and, when
// adjustments were made and the file is there, their entry (MakeSaveEntry)
// added to its journal with it, as SaveWithJournal does.
Status SaveAdjusted(const std::string& path, std::string_view after,
                    std::span<const SavedAdjustment> adjustments, std::time_t when);

// Whether `adjustment` of the records `text` holds (a price file's text)
// does again what `standing` did: the same factor over a range whose first
// and last record are the ones `standing` adjusted.
bool RepeatsEntry(std::string_view text, const Adjustment& adjustment,
                  const JournalEntry& standing);

// What the window calls at Save: the price file `path` written as `after`,
// and `pending` (entries made with MakeJournalEntry for the adjustments
// made since the file was read, oldest first) added to its journal after
// the entries in effect for the file as it is on disk, in the order above.
Status SaveWithJournal(const std::string& path, std::string_view after,
                       std::span<const JournalEntry> pending);

// The price file text `before` with every record in the adjustment's range
// adjusted as AdjustRecord does and written with commas; every other byte
// (the count line, the sequence line, comment and blank lines, the line
// ends) stays as it is. The sequence is the one the file's sequence line
// gives. A refused value names the record and leaves nothing adjusted.
struct AdjustedText {
  std::string text;
  std::string sequence;
  std::size_t records = 0;
  std::size_t adjusted = 0;
  std::string first_date;  // of the first and last record in the range
  std::string last_date;
};
Result<AdjustedText> AdjustPriceFileText(std::string_view before, const Adjustment& adjustment);

// The outcome of a journalled adjustment of a price file.
struct JournalledAdjustment {
  std::size_t records = 0;
  std::size_t adjusted = 0;
  JournalEntry entry;
  bool written = false;  // false when the adjustment changed nothing
};
// Adjusts the price file `path` and writes it, or `out` when that is not
// empty, with its journal entry. The journal of `out` becomes that of
// `path` (the entries in effect for it) followed by the new entry. The same
// adjustment as the standing entry is refused unless `again`. Refusals are
// failures with a text of their own; a file that cannot be read or written
// is told by its message.
struct JournalledRequest {
  std::string path;
  std::string out;
  Adjustment adjustment;
  AdjustmentType type = AdjustmentType::kFactorEntry;
  std::string typed;
  std::string when;
  bool again = false;
};
Result<JournalledAdjustment> AdjustJournalled(const JournalledRequest& request);

// Takes back the last adjustment in effect for the price file `path`: the
// file gets its bytes from before it, then the journal loses its entry (the
// journal goes when it is left empty). Refused, writing nothing, when there
// is nothing to take back or the file was changed since the entry.
Result<JournalEntry> UndoLastAdjustment(const std::string& path);

}  // namespace pellanor
