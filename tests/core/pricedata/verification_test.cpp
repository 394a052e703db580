// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/verification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellanor_test/record_lines.h"

namespace pellanor {
namespace {

using test::Lines;

struct RecordCase {
  const char* sequence;
  const char* record;
  MessageId message;  // kNone: passes
};

// A good record, then the same record with one thing spoiled.
class VerifyRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(VerifyRecordTest, GivesTheFirstFailedCheck) {
  const RecordCase& c = GetParam();
  EXPECT_EQ(VerifyRecord(c.record, c.sequence, nullptr), c.message)
      << c.sequence << " " << c.record;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, VerifyRecordTest,
    ::testing::Values(
        RecordCase{"D0VHLC", "03/01/95\t1200\t45.5\t44.25\t45", MessageId::kNone},
        // kEmptyField: an empty volume field leaves the record a field short.
        RecordCase{"D0VHLC", "03/01/95\t\t45.5\t44.25\t45", MessageId::kEmptyField},
        RecordCase{"D0VHLC", "", MessageId::kEmptyField},
        // kNoDateOrClose: no close (or no date) in the sequence.
        RecordCase{"D0VHL", "03/01/95\t1200\t45.5\t44.25", MessageId::kNoDateOrClose},
        RecordCase{"VHLC", "1200\t45.5\t44.25\t45", MessageId::kNoDateOrClose},
        // kBadDate: the date does not read in its format.
        RecordCase{"D0VHLC", "13/01/95\t1200\t45.5\t44.25\t45", MessageId::kBadDate},
        RecordCase{"D0VHLC", "1/32/95\t1200\t45.5\t44.25\t45", MessageId::kBadDate},
        // A year in full is read from 1900 to 2099, in the layouts with separators.
        RecordCase{"D0VHLC", "01/05/1995\t1200\t45.5\t44.25\t45", MessageId::kNone},
        RecordCase{"D2VHLC", "2069/01/02\t1200\t45.5\t44.25\t45", MessageId::kNone},
        RecordCase{"D0VHLC", "01/05/1899\t1200\t45.5\t44.25\t45", MessageId::kBadDate},
        RecordCase{"D0VHLC", "01/05/2100\t1200\t45.5\t44.25\t45", MessageId::kBadDate},
        RecordCase{"D0VHLC", "01/05/995\t1200\t45.5\t44.25\t45", MessageId::kBadDate},
        RecordCase{"D3VHLC", "19950105\t1200\t45.5\t44.25\t45", MessageId::kBadDate},
        RecordCase{"D3VHLC", "03/01/95\t1200\t45.5\t44.25\t45", MessageId::kBadDate},
        // A serialized date is not checked by itself.
        RecordCase{"D9VHLC", "abc\t1200\t45.5\t44.25\t45", MessageId::kNone},
        // kOpenOutsideHighLow: open below the low.
        RecordCase{"D0VOHLC", "03/01/95\t1200\t44\t45.5\t44.25\t45",
                   MessageId::kOpenOutsideHighLow},
        RecordCase{"D0VOHLC", "03/01/95\t1200\t44.5\t45.5\t44.25\t45", MessageId::kNone},
        // kHighTooLow: close above the high; a low above the high is found first.
        RecordCase{"D0VHLC", "03/01/95\t1200\t45.5\t44.25\t46", MessageId::kHighTooLow},
        RecordCase{"D0VHLC", "03/01/95\t1200\t45.5\t45.75\t45", MessageId::kHighTooLow},
        // kLowTooHighOrZero: a zero low under a real high; high and low both 0 pass.
        RecordCase{"D0VHLC", "03/01/95\t1200\t45.5\t0\t45", MessageId::kLowTooHighOrZero},
        RecordCase{"D0VHLC", "03/01/95\t1200\t0\t0\t45", MessageId::kNone},
        RecordCase{"D0VHLC", "03/01/95\t1200\t45.5\t44.25\t44", MessageId::kLowTooHighOrZero},
        // kZeroClose comes before any open, high or low check.
        RecordCase{"D0VOHLC", "03/01/95\t1200\t50\t45.5\t44.25\t0", MessageId::kZeroClose},
        // kMissingHighLow: an open without high and low.
        RecordCase{"DVC", "03/01/95\t1200\t45", MessageId::kNone},
        RecordCase{"D0VOC", "03/01/95\t1200\t44\t45", MessageId::kMissingHighLow},
        // Eight field letters, seven fields: never more than a message.
        RecordCase{"D0VOHLCIV", "03/01/95\t1\t45\t46\t44\t45\t7", MessageId::kEmptyField}));

// A file writes its years one way: two digits, or four throughout once it
// reaches past 1969-2068. A file that mixes them is reported at the first
// record that breaks with the ones before.
TEST(VerifyAllTest, AFileDoesNotMixYearWidths) {
  EXPECT_EQ(VerifyAll(Lines({"12/31/1968\t1\t2\t1\t1.5", "01/02/1969\t1\t2\t1\t1.5",
                             "01/02/2069\t1\t2\t1\t1.5"}),
                      "D0VHLC")
                .index,
            -1);
  const VerifyAllResult mixed =
      VerifyAll(Lines({"12/31/1968\t1\t2\t1\t1.5", "01/02/69\t1\t2\t1\t1.5"}), "D0VHLC");
  EXPECT_EQ(mixed.index, 1);
  EXPECT_EQ(mixed.message, MessageId::kBadDate);
  EXPECT_EQ(
      VerifyAll(Lines({"99/12/31\t1\t2\t1\t1.5", "2000/01/03\t1\t2\t1\t1.5"}), "D2VHLC").index, 1);
}

TEST(VerifyAllTest, DateOrderByTheOrderingKey) {
  // Equal dates fail at the second record; a later century passes.
  EXPECT_EQ(VerifyAll(Lines({"03/01/95\t1\t2\t1\t1.5", "03/01/95\t1\t2\t1\t1.5"}), "D0VHLC").index,
            1);
  EXPECT_EQ(
      VerifyAll(Lines({"03/01/95\t1\t2\t1\t1.5", "03/01/95\t1\t2\t1\t1.5"}), "D0VHLC").message,
      MessageId::kDateOutOfOrder);
  EXPECT_EQ(VerifyAll(Lines({"12/31/99\t1\t2\t1\t1.5", "01/03/00\t1\t2\t1\t1.5"}), "D0VHLC").index,
            -1);
  const VerifyAllResult earlier =
      VerifyAll(Lines({"01/03/00\t1\t2\t1\t1.5", "12/31/99\t1\t2\t1\t1.5"}), "D0VHLC");
  EXPECT_EQ(earlier.index, 1);
  EXPECT_EQ(earlier.message, MessageId::kDateOutOfOrder);
  // Serialized dates compare as day numbers; "abc" reads as 0.
  EXPECT_EQ(VerifyAll(Lines({"34759\t1\t2\t1\t1.5", "abc\t1\t2\t1\t1.5"}), "D9VHLC").index, 1);
  EXPECT_EQ(VerifyAll(Lines({"34759\t1\t2\t1\t1.5", "34760\t1\t2\t1\t1.5"}), "D9VHLC").index, -1);
  // The first failure stops the run, whatever it is.
  const VerifyAllResult bad =
      VerifyAll(Lines({"03/01/95\t1\t2\t1\t1.5", "03/02/95\t1\t2\t1\t0", "03/01/95\t1\t2\t1\t1.5"}),
                "D0VHLC");
  EXPECT_EQ(bad.index, 1);
  EXPECT_EQ(bad.message, MessageId::kZeroClose);
}

TEST(VerifyAllTest, EmptyListPassesAndMessagesHaveTheirBoxes) {
  EXPECT_EQ(VerifyAll(RecordLines(), "D0VHLC").index, -1);
  EXPECT_EQ(VerificationMessage(MessageId::kVerifyComplete).box, kInformationBox);
  EXPECT_EQ(VerificationMessage(MessageId::kDateOutOfOrder).box, kQuestionBox);
}

}  // namespace
}  // namespace pellanor
