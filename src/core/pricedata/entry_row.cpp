#include "core/pricedata/entry_row.h"

#include "core/pricedata/data_sequence.h"

namespace pellanor {

EntryRowPlan PlanEntryRow(std::string_view sequence) {
  EntryRowPlan plan;
  for (char c : sequence) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const FieldCode code = FieldCodeOf(c);
    if (code == kNoField) continue;
    if (code == kDateField) plan.date_field = plan.field_count();
    plan.captions.emplace_back(FieldCaption(code));
  }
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
    if (fields[i].empty()) return false;
    if (i > 0) record.push_back(',');
    record.append(fields[i], 0, kEntryFieldLongest);
  }
  return true;
}

}  // namespace pellanor
