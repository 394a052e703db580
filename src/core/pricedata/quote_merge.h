// A price file with new quotes merged among its records by date, as the
// historical update merges a symbol's retrieved quotes into its file. The
// order is the sort list's (sort_list.h) by the records' common merge form
// (merge_form.h), and every record comes out under the file's own data
// sequence.
//
// A file's records are mostly in that order already, and the quotes few:
// such a file keeps its record lines as they stand (each one that the
// common form would write differently is written as it would be), and the
// quotes go in among them in a single pass. A file out of order goes the
// whole way through the sort list. Both ways give the same text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/pricedata/merge_route.h"
#include "core/pricedata/record_lines.h"
#include "core/util/status.h"

namespace pellanor {

class QuoteMerge {
 public:
  // How the merged text is made: kAuto as above; kSortList through the
  // sort list whatever the order, so that the two ways can be compared.
  enum class Way { kAuto, kSortList };

  // `text` is a whole price file. Its data sequence is read from the first
  // line or two as plain lines (the first one is a count line when it reads
  // as a number other than 0), trimmed and cut to `longest_sequence`
  // characters; the records are its meaningful lines after that.
  QuoteMerge(LargeBuffer text, std::size_t longest_sequence);
  QuoteMerge(QuoteMerge&&) noexcept = default;

  // Empty when the file has no data sequence line.
  const std::string& sequence() const { return sequence_; }
  std::size_t records() const { return lines_.size(); }

  // Adds `common`, a quote in the common form, unless the day it begins
  // with (as the ordering key reads it) already stands in the file or came
  // with an earlier quote: false then, and the record there is kept.
  bool Add(std::string_view common);
  std::size_t quotes() const { return quotes_.size(); }

  // The merged file: the data sequence line and every record in date
  // order, each with CR LF, and no count line. The first record that the
  // sequence's date format cannot hold is refused instead, with
  // FromCommonForm's refusal.
  Result<std::string> Text(Way way = Way::kAuto) const;

  // The same text in pieces, in order: runs of records that stand as they
  // are in the file's own text, and the rest (the sequence line, quotes,
  // records written anew) kept in `written`. The views into the file's
  // text last as long as this merge.
  struct Pieces {
    std::string written;
    std::vector<std::string_view> views;
  };
  Result<Pieces> TextPieces(Way way = Way::kAuto) const;

 private:
  Result<std::string> SortedText() const;

  RecordLines lines_;
  std::string sequence_;
  MergeRoute route_;
  // The records' ordering keys in file order (-1 for one without).
  std::vector<std::int32_t> keys_;
  // Which records the common form writes back as they stand.
  std::vector<std::uint8_t> unchanged_;
  // The keys in order, to look days up in.
  std::vector<std::int32_t> held_;
  bool in_order_ = true;
  std::vector<std::string> quotes_;
  std::vector<std::int32_t> quote_keys_;  // -1 for a quote without a key
  std::unordered_set<std::int32_t> added_;
};

}  // namespace pellanor
