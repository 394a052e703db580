// Re-expressing a whole list of records under another data sequence, as the
// editor's Apply Changes! does: fields follow the new order, fields it adds
// hold "0", fields it drops are gone, and every date is rewritten in the new
// date format.
#pragma once

#include <string_view>

#include "core/pricedata/record_lines.h"

namespace pellanor {

RecordLines ResequenceRecords(const RecordLines& records, std::string_view from_sequence,
                              std::string_view to_sequence, char separator = '\t');

}  // namespace pellanor
