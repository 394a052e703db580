#include "core/pricedata/resequence_records.h"

#include <string>

#include "core/pricedata/record_codec.h"

namespace pellanor {

RecordLines ResequenceRecords(const RecordLines& records, std::string_view from_sequence,
                              std::string_view to_sequence, char separator) {
  RecordLines result;
  result.Reserve(records.size());
  SequenceLayout layout;
  std::string line;
  for (std::size_t i = 0; i < records.size(); ++i) {
    ParseRecord(layout, records[i], from_sequence);
    ResequenceRecord(layout, to_sequence);
    JoinRecord(layout, line, separator);
    result.Add(line);
  }
  return result;
}

}  // namespace pellanor
