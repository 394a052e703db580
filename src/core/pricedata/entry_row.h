// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The row of entry fields laid out from a data sequence: one captioned field
// per field letter, in the sequence's order. The manual update and the
// file-maintenance window both type records through such a row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/util/status.h"

namespace pellanor {

inline constexpr int kEntryRowFields = 7;
// One typed field is taken up to this many characters.
inline constexpr std::size_t kEntryFieldLongest = 15;

struct EntryRowPlan {
  std::vector<std::string> captions;  // one per field, in order
  int date_field = -1;                // index of the date field, -1 when none
  // The sequence names more fields than the row has; nothing is laid out,
  // since a record typed into a cut row would not match the file.
  bool too_many_fields = false;
  int field_count() const { return static_cast<int>(captions.size()); }
};

// Lays out the row from a sequence in any case: D, W, M, Q and Y give
// "Date", V "Volume", O "Open", H "High", L "Low", C "Close", I "OpenInt";
// every other character takes no place.
EntryRowPlan PlanEntryRow(std::string_view sequence);

// Joins typed fields into a record: each is cut to 15 characters, and an
// empty one makes the whole collection fail (returns false).
bool CollectEntry(const std::vector<std::string>& fields, std::string& record);

// Whether the date typed into `record` (fields joined by commas or tabs,
// under `sequence` in any case) is held by the sequence's date format as
// typed (CheckTypedDate in dates.h). A record without a date passes.
Status CheckEntryDate(std::string_view record, std::string_view sequence);

}  // namespace pellanor
