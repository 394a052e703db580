// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/entry_row.h"

#include <gtest/gtest.h>

namespace pellanor {
namespace {

TEST(PlanEntryRow, CaptionsEachFieldLetterInOrder) {
  const struct {
    std::string sequence;
    std::vector<std::string> captions;
    int date_field;
    bool too_many;
  } cases[] = {
      {"D0VHLC", {"Date", "Volume", "High", "Low", "Close"}, 0, false},
      {"d0vhlc", {"Date", "Volume", "High", "Low", "Close"}, 0, false},
      {" VW3OHLCI", {"Volume", "Date", "Open", "High", "Low", "Close", "OpenInt"}, 1, false},
      {"Y9 C", {"Date", "Close"}, 0, false},
      {"xyz 123", {"Date"}, 0, false},  // y is a date letter once upper-cased
      {"", {}, -1, false},
      {"DVOHLCIV", {}, -1, true},  // eight field letters: refused whole
  };
  for (const auto& c : cases) {
    const EntryRowPlan plan = PlanEntryRow(c.sequence);
    EXPECT_EQ(plan.captions, c.captions) << c.sequence;
    EXPECT_EQ(plan.date_field, c.date_field) << c.sequence;
    EXPECT_EQ(plan.too_many_fields, c.too_many) << c.sequence;
  }
}

TEST(CollectEntry, JoinsCutsAndRefusesEmptyFields) {
  std::string record;
  EXPECT_TRUE(CollectEntry({"3/15/93", "1200", "45", "44", "44.5"}, record));
  EXPECT_EQ(record, "3/15/93,1200,45,44,44.5");
  EXPECT_TRUE(CollectEntry({"1234567890123456789", "1"}, record));
  EXPECT_EQ(record, "123456789012345,1");
  EXPECT_FALSE(CollectEntry({"3/15/93", "", "45"}, record));
}

// Typed records are stored as typed, so the date must read back as typed
// under the file's date format, wherever the sequence puts it.
TEST(CheckEntryDate, RefusesADateTheFilesFormatCannotHoldAsTyped) {
  const struct {
    const char* record;
    const char* sequence;
    bool held;
  } cases[] = {
      {"031593,1200,45", "D1VC", true},      {"03151993,1200,45", "D1VC", false},
      {"1200\t03151993\t45", "vd1c", false},  // tabs, lower case, date second
      {"03/15/1993,1200,45", "D0VC", true},  {"34759,1200,45", "D9VC", true},
      {"99999,1200,45", "W9VC", false},      {"1200,45", "VC", true},  // no date to check
  };
  for (const auto& c : cases) {
    const Status status = CheckEntryDate(c.record, c.sequence);
    EXPECT_EQ(status.ok(), c.held) << c.record << " " << c.sequence << ": " << status.text();
  }
}

}  // namespace
}  // namespace pellanor
