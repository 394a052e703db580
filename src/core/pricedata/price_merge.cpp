#include "core/pricedata/price_merge.h"

#include <algorithm>
#include <optional>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/meaningful_lines.h"
#include "core/pricedata/merge_form.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_codec.h"
#include "core/pricedata/sort_list.h"
#include "core/util/text.h"

namespace pellanor {

namespace {

// The date format the merged records are written in.
char TargetFormat(std::string_view sequence) {
  return DateFormatChar(ParseSequenceShape(sequence).date_format);
}

// The records on show join the list after the other file's, then the list
// gives every line back in date order under the window's sequence. Each
// record's date is checked against the window's date format as it goes in,
// so that a refusal can name it; nothing is merged then.
Result<RecordLines> FinishMerge(SortList& list, const RecordLines& records,
                                std::string_view sequence) {
  const char target = TargetFormat(sequence);
  std::string common;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (Status fits = ToCommonFormFor(target, records[i], sequence, common); !fits.ok()) {
      list.Reset();
      return ForRecord(fits, i);
    }
    list.Add(common);
  }
  RecordLines merged;
  const std::size_t count = list.Count();
  merged.Reserve(count);
  std::string line;
  for (std::size_t i = 0; i < count; ++i) {
    if (Status written = FromCommonForm(list.At(i), sequence, '\t', line); !written.ok()) {
      list.Reset();
      return written;
    }
    merged.Add(line);
  }
  // A merge of two large files leaves a large list; give its memory back.
  list.Reset();
  return merged;
}

}  // namespace

Result<RecordLines> MergeRecords(const RecordLines& records, std::string_view sequence,
                                 const RecordLines& other, std::string_view other_sequence) {
  SortList& list = CreateSortList();
  list.Reset();
  const char target = TargetFormat(sequence);
  std::string common;
  for (std::size_t i = 0; i < other.size(); ++i) {
    if (Status fits = ToCommonFormFor(target, other[i], other_sequence, common); !fits.ok()) {
      list.Reset();
      return Status::Failure("Record " + std::to_string(i + 1) +
                             " of the merged records: " + fits.text());
    }
    list.Add(common);
  }
  return FinishMerge(list, records, sequence);
}

Result<RecordLines> MergePriceFile(const std::string& path, const RecordLines& records,
                                   std::string_view sequence) {
  LargeBuffer text;
  {
    Result<PriceFile> file = PriceFile::Open(path, PriceFileAccess::kReadOnly);
    if (!file.ok()) return file.status();
    PELLANOR_RETURN_IF_ERROR(file->ReadContents(text));
  }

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
  const char target = TargetFormat(sequence);
  std::string common;
  std::string_view line;
  while (lines.Next(line)) {
    if (Status fits = ToCommonFormFor(target, line, other_sequence, common); !fits.ok()) {
      list.Reset();
      const std::string_view before = text.view().substr(0, lines.line_offset());
      const auto line_number = std::count(before.begin(), before.end(), '\n') + 1;
      return Status::Failure(path + ", line " + std::to_string(line_number) + ": " + fits.text());
    }
    list.Add(common);
  }
  return FinishMerge(list, records, sequence);
}

}  // namespace pellanor
