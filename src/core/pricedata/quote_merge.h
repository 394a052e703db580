// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A price file with new quotes merged among its records by date, as the
// historical update merges a symbol's retrieved quotes into its file. The
// records already in the file are the user's: each one is written back
// with its own field texts, as they stand, only joined by single commas
// (a tab or a run of separators between fields becomes one comma), and only
// its place may change, when the file was out of date order. The quotes go
// in among them in the file's own data sequence (merge_form.h).
//
// Before a file is merged or appended to, CheckUpdatableText tells whether
// its records can be kept that way at all: a file whose first line names no
// date field, or whose records do not read under it, is not a price file the
// update can add to without losing what it holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/pricedata/merge/merge_route.h"
#include "core/pricedata/record_lines.h"
#include "core/util/status.h"

namespace pellanor {

// Why the records of `text`, a whole price file, could not be kept exactly
// while records are added in its own data sequence; Ok when they can. The
// data sequence is read as the updates read it (the first line, or the
// second after a count line, trimmed), and `longest_sequence` characters
// of it name the fields. Refused: a file without a sequence line, one with
// a comment there (kCommentForSequence), a sequence that names no date
// (CheckSequenceNamesDate) or names a field past `longest_sequence`
// characters, and a record that does not read under the sequence with
// nothing lost or shifted (CheckRecordReads), named by its line in the file
// (counted from 1): "line 7: ...". An empty record line (a lone line feed)
// holds nothing to lose and passes.
Status CheckUpdatableText(std::string_view text, std::size_t longest_sequence);

class QuoteMerge {
 public:
  // `text` is a whole price file. Its data sequence is read from the first
  // line or two as plain lines (the first one is a count line when it reads
  // as a number other than 0), trimmed and cut to `longest_sequence`
  // characters; the records are its meaningful lines after that. The caller
  // has checked it with CheckUpdatableText.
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

  // The merged file: the data sequence line as it stands (trimmed), then
  // every record and quote in date order (records of one day in the
  // file's order), each with CR LF, and no count line. A quote that the
  // sequence's date format cannot hold is refused instead, with
  // FromCommonForm's refusal.
  Result<std::string> Text() const;

  // The same text in pieces, in order: runs of records that stand as they
  // are in the file's own text, and the rest (the sequence line, quotes,
  // records joined anew) kept in `written`. The views into the file's
  // text last as long as this merge.
  struct Pieces {
    std::string written;
    std::vector<std::string_view> views;
  };
  Result<Pieces> TextPieces() const;

 private:
  RecordLines lines_;
  std::string sequence_;
  std::string sequence_line_;
  MergeRoute route_;
  // The records' ordering keys in file order (-1 for one without).
  std::vector<std::int32_t> keys_;
  // The keys in order, to look days up in.
  std::vector<std::int32_t> held_;
  bool in_order_ = true;
  std::vector<std::string> quotes_;
  std::vector<std::int32_t> quote_keys_;  // -1 for a quote without a key
  std::unordered_set<std::int32_t> added_;
};

}  // namespace pellanor
