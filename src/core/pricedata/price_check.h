// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The data-quality check: what a price file can hold that Verify lets pass
// but a chart or an analysis trips over. Duplicate dates, dates out of
// order, gaps in daily data, prices of zero or below, a high under its low,
// and a day's move in the close so large that it usually means a missed
// split. It reads the records and changes nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pricedata/adjust_journal.h"
#include "core/pricedata/record_lines.h"

namespace pellanor {

struct CheckOptions {
  // A gap between two days of daily data is told when more than this many
  // weekdays (Monday to Friday) lie between them.
  int gap_weekdays = 5;
  // A close that moves by more than this many percent from the record
  // before is told.
  double jump_percent = 50;
};

struct Finding {
  enum class Kind {
    kNotADay,
    kDuplicateDate,
    kOutOfOrder,
    kGap,
    kNotPositive,
    kHighBelowLow,
    kJump,
    kBadTick,    // a close that jumps and comes straight back
    kWrongDate,  // an adjustment where the prices it changed show no jump
  };
  std::size_t index = 0;  // the record, from 0
  Kind kind = Kind::kNotADay;
  std::string what;  // one line, without the record's place
};

// Every finding of `records` (fields separated by commas or tabs) under
// `sequence`, in record order. `place_of` names a record's place ("line 7",
// "record 6") for findings that point back at an earlier record.
std::vector<Finding> CheckPrices(const RecordLines& records, std::string_view sequence,
                                 const CheckOptions& options,
                                 const std::function<std::string(std::size_t)>& place_of);

// What the adjustment journal of a price file tells of its prices. `text`
// is the whole file as it is, `entries` its journal, `state` how that reads
// against it. An adjustment large enough to be a split (one the jump check
// would tell) should sit where the prices it was made on jumped: at the
// edge of its range inside the file, the close it recorded before the
// adjustment moves beyond the jump threshold and the adjustment makes that
// move smaller. One where no edge does is told at its last record (its
// first when the range runs to the file's end) as a wrong date. Nothing is
// read from a journal whose file was changed elsewhere.
std::vector<Finding> CheckAdjustments(std::string_view text, std::span<const JournalEntry> entries,
                                      const JournalState& state, const CheckOptions& options);

}  // namespace pellanor
