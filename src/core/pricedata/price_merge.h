// Merging a second price file into the records on show: every record of
// both goes through the common merge form and the hidden sort list, and
// comes back in date order under the window's own data sequence and date
// format. The common form carries every field, so open and open interest
// survive; records are never compared with each other, so two records of
// the same date both stay.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/pricedata/record_lines.h"
#include "core/util/messages.h"
#include "core/util/status.h"

namespace pellanor {

// The longest data sequence line of a merged file that is read.
inline constexpr std::size_t kMergedSequenceLongest = 17;

// Merges `other` (records under `other_sequence`, commas or tabs between
// fields) with `records` (under `sequence`) and gives the merged records
// joined by tabs under `sequence`. A record whose date `sequence`'s date
// format cannot hold is refused, naming it, and nothing is merged. Uses the
// program's hidden sort list, which it empties before and after.
Result<RecordLines> MergeRecords(const RecordLines& records, std::string_view sequence,
                                 const RecordLines& other, std::string_view other_sequence);

// Reads the price file at `path` (for reading, others may not write it
// meanwhile) and merges it as MergeRecords does. Message 1 with the name
// and the reason when the file cannot be opened or read; a refused date
// names the file and its line. `records` are then untouched.
Result<RecordLines> MergePriceFile(const std::string& path, const RecordLines& records,
                                   std::string_view sequence);

}  // namespace pellanor
