// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Merging a second price file into the records on show: every record of
// both goes into date order by its common merge form (merge_form.h) and
// comes back under the window's own data sequence and date format. The
// common form carries every field, so open and open interest survive;
// records are never compared with each other, so two records of the same
// date both stay.
//
// The order is the sort list's (sort_list.h): by the common form's date,
// then by its text without regard to case, and records that are equal so
// keep the order they came in, the other file's first. Two inputs that
// are each in that order already, as files mostly are, are merged in one
// pass; otherwise every record is sorted. Either way gives the same
// records.
//
// This folder is the merge's engine: the routes that take records apart
// and write them out (merge_route.h), the comparison every path orders by
// (CompareInMergeOrder), the sort list and the radix sort. Its oracle is
// ThroughTheSortList in the merge's tests: every record of both inputs
// turned into its common form (refused when the window's date format cannot
// hold its date), added to a sort list and written back. Whatever shortcut
// a path here takes, its records, or its refusal, must be the oracle's; the
// tests hold every path to it.
#pragma once

#include <string>
#include <string_view>

#include "core/pricedata/price_file.h"
#include "core/pricedata/record_lines.h"
#include "core/util/file_system.h"
#include "core/util/messages.h"
#include "core/util/status.h"

namespace pellanor {

// The longest data sequence line of a merged file that is read.
inline constexpr std::size_t kMergedSequenceLongest = 17;

// How a merge puts the records in order: kAuto as above; kSortAlways sorts
// even inputs that are in order, so that the two ways can be compared.
enum class MergeOrdering { kAuto, kSortAlways };

// Merges `other` (records under `other_sequence`, commas or tabs between
// fields) with `records` (under `sequence`) and gives the merged records
// joined by tabs under `sequence`. A record of either side that does not
// read whole under its own sequence (CheckRecordReads in record_check.h: a
// field missing, empty, too long, or a date its layout does not hold as
// written), or whose date `sequence`'s date format cannot hold, is refused,
// naming it and the field, and nothing is merged. The merged file's years
// are of one width (UnifyYearWidths in year_width.h).
Result<RecordLines> MergeRecords(const RecordLines& records, std::string_view sequence,
                                 const RecordLines& other, std::string_view other_sequence,
                                 MergeOrdering ordering = MergeOrdering::kAuto);

// Reads the price file at `path` (for reading, others may not write it
// meanwhile) and merges it as MergeRecords does. kCannotOpenFile with the name
// and the reason when the file cannot be opened or read; a refused date
// names the file and its line. `records` are then untouched.
Result<RecordLines> MergePriceFile(const std::string& path, const RecordLines& records,
                                   std::string_view sequence,
                                   MergeOrdering ordering = MergeOrdering::kAuto);

// A price file read to be merged into records: its records and its data
// sequence (the first line or two read as plain lines, trimmed, a count
// line passed over, cut to kMergedSequenceLongest).
struct MergeSource {
  std::string path;
  RecordLines records;
  std::string sequence;
};
// Reads the price file at `path` for reading, as MergePriceFile does.
// kCannotOpenFile with the name and the reason when it cannot be opened or read.
Result<MergeSource> ReadMergeSource(const std::string& path, ReadWay way = ReadWay::kRead);

// Where the text of a merged price file goes, a piece at a time.
class MergedTextOut {
 public:
  virtual ~MergedTextOut() = default;
  // Takes the next piece of the text.
  virtual Status Write(std::string_view piece) = 0;
  // Forgets every piece taken so far: the text begins again.
  virtual Status Restart() = 0;
};

// A MergedTextOut that writes the text into a file, at its end; Restart
// empties the file. Whether a write failed, as against the merge refusing
// a record, is kept.
class FileTextOut : public MergedTextOut {
 public:
  explicit FileTextOut(File& file) : file_(file) {}
  Status Write(std::string_view piece) override { return Kept(file_.Append(piece)); }
  Status Restart() override { return Kept(file_.Truncate(0)); }
  bool failed() const { return failed_; }

 private:
  Status Kept(Status status) {
    failed_ = failed_ || !status.ok();
    return status;
  }
  File& file_;
  bool failed_ = false;
};

// MergePriceFile's records written straight into the text of a whole
// price file, byte for byte what PriceFileText makes of them (count line
// when `with_count` and there are records, the sequence line, the records
// with commas, CR LF after each), handed to `out` piece by piece: a merge
// of two large files then never holds the merged records as a list, nor
// their text whole. `records` may have commas or tabs between fields. The
// number of records, or the first refusal or failure of `out`; what `out`
// was given is then not a whole file.
// A refused record of `records` is named by its line in `records_path`
// when they were read from that file (their text is the file's), otherwise
// by its number.
Result<std::size_t> WriteMergedPriceFile(const MergeSource& other, const RecordLines& records,
                                         std::string_view sequence, bool with_count,
                                         MergedTextOut& out,
                                         MergeOrdering ordering = MergeOrdering::kAuto,
                                         std::string_view records_path = {});

// The same text kept whole.
struct MergedPriceFile {
  std::string text;
  std::size_t records = 0;
};
Result<MergedPriceFile> MergePriceFileText(const MergeSource& other, const RecordLines& records,
                                           std::string_view sequence, bool with_count,
                                           MergeOrdering ordering = MergeOrdering::kAuto);

}  // namespace pellanor
