#include "core/pricedata/merge_form.h"

#include "core/pricedata/date_order.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/record_codec.h"

namespace pellanor {

void ToCommonForm(std::string_view line, std::string_view sequence, std::string& out) {
  SequenceLayout layout;
  ParseRecord(layout, line, sequence);
  ResequenceRecord(layout, kCommonMergeSequence);
  JoinRecord(layout, out, ',');
}

void FromCommonForm(std::string_view common_line, std::string_view sequence, char separator,
                    std::string& out) {
  SequenceLayout layout;
  ParseRecord(layout, common_line, kCommonMergeSequence);
  // The YYMMDD layout reads two digits per number, which would take a year
  // written in full apart; the common form's own reader keeps it whole.
  const std::string_view date_text = FieldTextOf(layout, kDateField);
  const std::optional<DateRecord> wide = ReadLeadingYymmdd(date_text);
  const bool wide_year = wide && date_text.size() > 6 &&
                         date_text.find_first_not_of("0123456789") == std::string_view::npos;
  ResequenceRecord(layout, sequence);
  if (wide_year) {
    std::string date;
    AppendFormattedDate(*wide, DateFormatChar(layout.date_format), date);
    SetFieldText(layout, kDateField, date);
  }
  JoinRecord(layout, out, separator);
}

}  // namespace pellanor
