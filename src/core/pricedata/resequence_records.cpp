// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/resequence_records.h"

#include <string>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/record_check.h"
#include "core/pricedata/record_codec.h"
#include "core/pricedata/year_width.h"

namespace pellanor {

// Checks the new sequence before any record is read, so a sequence naming no field is refused at
// once. Each record is then parsed into one reused layout, moved to the new order and joined with
// `separator`. The first failure returns with its record index and no partial list.
Result<RecordLines> ResequenceRecords(const RecordLines& records, std::string_view from_sequence,
                                      std::string_view to_sequence, char separator) {
  PELLANOR_RETURN_IF_ERROR(CheckNewSequence(to_sequence));
  RecordLines result;
  result.Reserve(records.size());
  SequenceLayout layout;
  std::string line;
  for (std::size_t i = 0; i < records.size(); ++i) {
    ParseRecord(layout, records[i], from_sequence);
    // A record the codec had to cut is refused rather than rewritten short.
    if (layout.cut) return ForRecord(RecordCutStatus(records[i], from_sequence), i);
    if (Status moved = ResequenceRecord(layout, to_sequence); !moved.ok()) {
      return ForRecord(moved, i);
    }
    JoinRecord(layout, line, separator);
    result.Add(line);
  }
  // The year widths are unified only after every record has been rewritten. A failure here also
  // discards the whole list.
  PELLANOR_RETURN_IF_ERROR(UnifyYearWidths(result, to_sequence));
  return result;
}

// Passes when the sequence names at least one field. An empty sequence and one without field
// letters get separate messages, and only the second quotes the sequence.
Status CheckNewSequence(std::string_view sequence) {
  if (ParseSequenceShape(sequence).field_count > 0) return Status::Ok();
  if (sequence.empty()) {
    return Status::Failure("The data sequence is empty, so applying it would empty every record.");
  }
  return Status::Failure("The data sequence '" + std::string(sequence) +
                         "' names no field, so applying it would empty every record.");
}

}  // namespace pellanor
