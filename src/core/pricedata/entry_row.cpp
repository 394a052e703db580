// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/entry_row.h"

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/record_codec.h"

namespace pellanor {

EntryRowPlan PlanEntryRow(std::string_view sequence) {
  EntryRowPlan plan;
  for (char c : sequence) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const FieldCode code = FieldCodeOf(c);
    if (code == kNoField) continue;
    // The date's index is the number of captions before it is added, so "D0VHLC" puts the date at
    // 0; a second date letter overwrites it with its own index.
    if (code == kDateField) plan.date_field = plan.field_count();
    plan.captions.emplace_back(FieldCaption(code));
  }
  // A sequence with eight field letters, such as "DVOHLCII", yields an empty plan flagged
  // too_many_fields instead of a cut row.
  if (plan.field_count() > kEntryRowFields) {
    plan.captions.clear();
    plan.date_field = -1;
    plan.too_many_fields = true;
  }
  return plan;
}

bool CollectEntry(const std::vector<std::string>& fields, std::string& record) {
  record.clear();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // An empty field fails at once, leaving `record` holding the fields joined before it.
    if (fields[i].empty()) return false;
    if (i > 0) record.push_back(',');
    record.append(fields[i], 0, kEntryFieldLongest);
  }
  return true;
}

Status CheckEntryDate(std::string_view record, std::string_view sequence) {
  // Upper-casing makes lower-case letters name fields here as they do in PlanEntryRow.
  std::string upper(sequence);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  SequenceLayout layout;
  ParseRecord(layout, record, upper);
  // Only the first date field is checked; a record whose sequence names none passes.
  for (std::size_t k = 0; k < kMaxFields; ++k) {
    if (layout.field_codes[k] != kDateField) continue;
    return CheckTypedDate(layout.field_texts[k].view(), DateFormatChar(layout.date_format));
  }
  return Status::Ok();
}

}  // namespace pellanor
