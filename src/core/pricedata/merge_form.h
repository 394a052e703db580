// The common form in which merges carry records through the sort list. It
// names every field a price file can hold, so a record comes out of a merge
// with all the fields it went in with (a source without open or open
// interest gives "0" for them), and it starts with the YYMMDD date, so the
// sort list gives the records in date order.
#pragma once

#include <string>
#include <string_view>

namespace pellanor {

inline constexpr std::string_view kCommonMergeSequence = "D3VOHLCI";

// Re-expresses `line`, a record under `sequence` (commas or tabs between the
// fields), in the common form, joined by commas, into `out`.
void ToCommonForm(std::string_view line, std::string_view sequence, std::string& out);

// Re-expresses a common-form line under `sequence`, joined by `separator`,
// into `out`. A date written with a full year ("19950301") is read back
// whole rather than as year 19, month 95.
void FromCommonForm(std::string_view common_line, std::string_view sequence, char separator,
                    std::string& out);

}  // namespace pellanor
