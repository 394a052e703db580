// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Re-expressing a whole list of records under another data sequence, as the
// editor's Apply Changes! does: fields follow the new order, fields it adds
// hold "0", fields it drops are gone, and every date is rewritten in the new
// date format. A sequence that names no field, or a date the new format
// cannot hold, is refused (naming the record), and nothing is rewritten.
#pragma once

#include <string_view>

#include "core/pricedata/record_lines.h"
#include "core/util/status.h"

namespace pellanor {

Result<RecordLines> ResequenceRecords(const RecordLines& records, std::string_view from_sequence,
                                      std::string_view to_sequence, char separator = '\t');

// Whether `sequence` can be applied to records at all: one that names no
// field would leave every record empty, which is every record lost.
Status CheckNewSequence(std::string_view sequence);

}  // namespace pellanor
