#include "core/pricedata/price_merge.h"

#include <optional>

#include "core/pricedata/meaningful_lines.h"
#include "core/pricedata/merge_form.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/sort_list.h"
#include "core/util/text.h"

namespace pellanor {

namespace {

// The records on show join the list after the other file's, then the list
// gives every line back in date order under the window's sequence.
RecordLines FinishMerge(SortList& list, const RecordLines& records, std::string_view sequence) {
  std::string common;
  for (std::size_t i = 0; i < records.size(); ++i) {
    ToCommonForm(records[i], sequence, common);
    list.Add(common);
  }
  RecordLines merged;
  const std::size_t count = list.Count();
  merged.Reserve(count);
  std::string line;
  for (std::size_t i = 0; i < count; ++i) {
    FromCommonForm(list.At(i), sequence, '\t', line);
    merged.Add(line);
  }
  // A merge of two large files leaves a large list; give its memory back.
  list.Reset();
  return merged;
}

}  // namespace

RecordLines MergeRecords(const RecordLines& records, std::string_view sequence,
                         const RecordLines& other, std::string_view other_sequence) {
  SortList& list = CreateSortList();
  list.Reset();
  std::string common;
  for (std::size_t i = 0; i < other.size(); ++i) {
    ToCommonForm(other[i], other_sequence, common);
    list.Add(common);
  }
  return FinishMerge(list, records, sequence);
}

std::variant<RecordLines, Message> MergePriceFile(const std::string& path,
                                                  const RecordLines& records,
                                                  std::string_view sequence) {
  std::optional<PriceFile> file = PriceFile::Open(path, PriceFileAccess::kReadOnly);
  LargeBuffer text;
  if (!file || !file->ReadContents(text)) return CannotOpenMessage(path);
  file.reset();

  // The first line or two are read as plain lines, trimmed; a first line
  // that reads as a number other than 0 is the count line.
  MeaningfulLines lines(text.view());
  std::string_view piece;
  std::string other_sequence;
  if (lines.NextPiece(piece)) {
    other_sequence.assign(TrimmedView(piece));
    if (ReadLeadingLong(other_sequence) != 0) {
      other_sequence.clear();
      if (lines.NextPiece(piece)) other_sequence.assign(TrimmedView(piece));
    }
  }
  if (other_sequence.size() > kMergedSequenceLongest) other_sequence.resize(kMergedSequenceLongest);

  SortList& list = CreateSortList();
  list.Reset();
  std::string common;
  std::string_view line;
  while (lines.Next(line)) {
    ToCommonForm(line, other_sequence, common);
    list.Add(common);
  }
  return FinishMerge(list, records, sequence);
}

}  // namespace pellanor
