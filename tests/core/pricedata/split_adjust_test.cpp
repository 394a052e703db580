// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/split_adjust.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pellanor {
namespace {

using ::testing::ElementsAre;

// Worked: a split of 100 into 200 gives 200 / 100 = 2.000000; a distribution with first 50 and
// second 1 gives 50 / (50 - 1) = 1.020408, and 1 with 2 gives 1 / (1 - 2) = -1. Blanks around a
// number and text after it are ignored, so ' 3 ' and '2 shares' give 2 / 3.
TEST(ComputeFactorTest, FactorsFromSharesAndDistributions) {
  struct Case {
    AdjustmentType type;
    const char* first;
    const char* second;
    // kSet carries a new factor text, kUnchanged leaves the factor as it was and kClear empties
    // it; the text is empty unless the kind is kSet.
    FactorUpdate::Kind kind;
    const char* text;
  } cases[] = {
      {AdjustmentType::kSplit, "100", "200", FactorUpdate::kSet, "2.000000"},
      {AdjustmentType::kDistribution, "50", "1", FactorUpdate::kSet, "1.020408"},
      {AdjustmentType::kDistribution, "1", "2", FactorUpdate::kSet, "-1.000000"},
      {AdjustmentType::kSplit, " 3 ", "2 shares", FactorUpdate::kSet, "0.666667"},
      // Either number still 0 or not a number: the factor stays as it was.
      {AdjustmentType::kSplit, "100", "", FactorUpdate::kUnchanged, ""},
      {AdjustmentType::kSplit, "abc", "200", FactorUpdate::kUnchanged, ""},
      // A distribution equal to the close makes no factor at all.
      {AdjustmentType::kDistribution, "50", "50", FactorUpdate::kClear, ""},
      // Six decimals that would not fit the factor field: the shortest exact text.
      {AdjustmentType::kSplit, "0.000000000000000000000000001", "1000000000000000000000000000000",
       FactorUpdate::kSet, "1e+57"},
      {AdjustmentType::kSplit, "1", "1000000000000000000000000", FactorUpdate::kSet,
       "999999999999999983222784.000000"},  // 31 characters still fit
      {AdjustmentType::kSplit, "1", "1e300", FactorUpdate::kSet, "1e+300"},
  };
  // 1e24 as a double is 999999999999999983222784, which with six decimals makes 24 + 1 + 6 = 31
  // characters and still fits; 1e57 with six decimals would not.
  for (const Case& c : cases) {
    const FactorUpdate update = ComputeFactor(c.type, c.first, c.second);
    EXPECT_EQ(update.kind, c.kind) << c.first << " " << c.second;
    EXPECT_EQ(update.text, c.text) << c.first << " " << c.second;
    // Adjust Data! reads back exactly the factor that was worked out.
    if (c.kind == FactorUpdate::kSet && c.text[0] != '-') {
      // The text goes through the same check as a typed factor and must parse to exactly the
      // double ReadFactor gives.
      const auto checked = CheckAdjustment("930301", "930301", update.text);
      ASSERT_TRUE(std::holds_alternative<Adjustment>(checked)) << update.text;
      EXPECT_EQ(std::get<Adjustment>(checked).factor, *ReadFactor(update.text));
    }
  }
}

// error_field is 0 for the start date, 1 for the end and 2 for the factor. Blanks around a date
// are accepted, month 13 is refused, and 991201 to 000131 passes because 00 is read as 2000.
// Unlike ComputeFactor, a factor with trailing text such as '2x' is refused.
TEST(CheckAdjustmentTest, DatesAndFactorAreChecked) {
  struct Case {
    const char* start;
    const char* end;
    const char* factor;
    int error_field;  // -1 accepted
  } cases[] = {
      {"930301", "930301", "2", -1},  {" 930301 ", "930401", "0.5", -1},
      {"991201", "000131", "2", -1},  // across the century
      {"", "930301", "2", 0},         {"931301", "940101", "2", 0},
      {"930301", "930201", "2", 1},   {"930301", "", "2", 1},
      {"930301", "930401", "0", 2},   {"930301", "930401", "-1.000000", 2},
      {"930301", "930401", "abc", 2}, {"930301", "930401", "2x", 2},
      {"930301", "930401", "", 2},
  };
  for (const Case& c : cases) {
    const auto result = CheckAdjustment(c.start, c.end, c.factor);
    if (c.error_field < 0) {
      EXPECT_TRUE(std::holds_alternative<Adjustment>(result)) << c.start << " " << c.end;
    } else {
      ASSERT_TRUE(std::holds_alternative<AdjustmentError>(result)) << c.start << " " << c.end;
      const AdjustmentError& error = std::get<AdjustmentError>(result);
      EXPECT_EQ(error.field, c.error_field) << c.start << " " << c.end << " " << c.factor;
      // A factor refusal carries the factor title; both date refusals carry the date-entry title.
      EXPECT_EQ(error.title, c.error_field == 2 ? kFactorErrorTitle : kDateEntryErrorTitle);
    }
  }
  // An end date before the start gives kEndDateError as its text.
  EXPECT_EQ(std::get<AdjustmentError>(CheckAdjustment("930301", "930201", "2")).text,
            kEndDateError);
}

Adjustment Range(const char* start, const char* end, const char* factor) {
  // std::get throws std::bad_variant_access if the check refuses, so only valid ranges may be
  // passed.
  return std::get<Adjustment>(CheckAdjustment(start, end, factor));
}

TEST(AdjustRecordsTest, RecordsInTheRangeAreAdjustedOthersKeptExactly) {
  RecordLines records;
  records.Add("02/28/95\t1000\t45\t44\t44.5");
  records.Add("03/01/95\t1000\t45\t44\t44.5");
  records.Add("03/02/95\t100000\t45 1/2\t0\t99:16");
  records.Add("03/03/95\t1000\t45\t44\t44.5");
  std::size_t adjusted = 0;
  const Result<RecordLines> adjusted_records =
      AdjustRecords(records, "D0VHLC", Range("950301", "950302", "2"), &adjusted);
  ASSERT_TRUE(adjusted_records.ok()) << adjusted_records.status().text();
  const RecordLines& result = *adjusted_records;
  EXPECT_EQ(adjusted, 2u);
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result[0], "02/28/95\t1000\t45\t44\t44.5");
  // Factor 2: volume 1000 × 2 = 2000, while prices are divided and written with three decimals, 45
  // / 2 = 22.500 and 44.5 / 2 = 22.250.
  EXPECT_EQ(result[1], "03/01/95\t2000\t22.500\t22.000\t22.250");
  // A volume past 16 bits is read whole; a zero low stays; fractions and
  // thirty-seconds are read as prices.
  EXPECT_EQ(result[2], "03/02/95\t200000\t22.750\t0\t49.750");
  EXPECT_EQ(result[3], "03/03/95\t1000\t45\t44\t44.5");
}

TEST(AdjustRecordsTest, OpenInterestMultipliedAndRangeByDateOrder) {
  RecordLines records;
  records.Add("991231,10,20,21,19,20.5,300");
  records.Add("000103,10,20,21,19,20.5,300");
  records.Add("000201,10,20,21,19,20.5,300");
  // Factor 0.5 multiplies volume 10 to 5 and open interest 300 to 150 and divides prices, 20 / 0.5
  // = 40.000; adjusted records are rewritten with tabs while the out-of-range 000201 keeps its
  // commas.
  const Result<RecordLines> adjusted =
      AdjustRecords(records, "D3VOHLCI", Range("991201", "000131", "0.5"));
  ASSERT_TRUE(adjusted.ok()) << adjusted.status().text();
  const RecordLines& result = *adjusted;
  EXPECT_EQ(result[0], "991231\t5\t40.000\t42.000\t38.000\t41.000\t150");
  EXPECT_EQ(result[1], "000103\t5\t40.000\t42.000\t38.000\t41.000\t150");
  EXPECT_EQ(result[2], "000201,10,20,21,19,20.5,300");
}

// A day number counts its years from 1900: 1 January 1950 was taken for
// 2050 and adjusted with the records of 2000 to 2050.
TEST(AdjustRecordsTest, DayNumbersAreInTheRangeByTheirOwnCentury) {
  RecordLines records;
  records.Add("18264\t10\t2\t1\t1.5");  // 1 January 1950
  records.Add("32874\t10\t2\t1\t1.5");  // 1 January 1990
  std::size_t adjusted = 0;
  // The range runs from 1 January 2000 to 1 January 2050, which leaves out day 18264, so nothing
  // is adjusted.
  const Result<RecordLines> result =
      AdjustRecords(records, "D9VHLC", Range("000101", "500101", "2"), &adjusted);
  ASSERT_TRUE(result.ok()) << result.status().text();
  EXPECT_EQ(adjusted, 0u);
  EXPECT_EQ((*result)[0], "18264\t10\t2\t1\t1.5");
  const Result<RecordLines> nineties =
      AdjustRecords(records, "D9VHLC", Range("891231", "900101", "2"), &adjusted);
  ASSERT_TRUE(nineties.ok()) << nineties.status().text();
  EXPECT_EQ(adjusted, 1u);
  EXPECT_EQ((*nineties)[0], "18264\t10\t2\t1\t1.5");
  // Only 1 January 1990 lies in 891231..900101: volume 10 × 2 = 20, and prices 2, 1 and 1.5 become
  // 1.000, 0.500 and 0.750.
  EXPECT_EQ((*nineties)[1], "32874\t20\t1.000\t0.500\t0.750");
}

// With 1e-320 the volume passes, but 45.5 / 1e-320 is about 4.55e321, past the largest double, so
// the High is named. With 1e300 and 1e8 the volume is the first field too long: 120000000000 has
// 12 digits.
TEST(AdjustRecordsTest, AFactorGivingAValueNoFieldHoldsIsRefused) {
  RecordLines records;
  records.Add("02/28/95\t1200\t45.5\t44.25\t45");  // outside the range: never read
  records.Add("03/01/95\t1200\t45.5\t44.25\t45");
  const struct {
    const char* factor;
    const char* refusal;  // nullptr: adjusted
    const char* adjusted;
  } cases[] = {
      {"1e-320",
       "Record 2: Adjusting by the factor 1e-320 would turn the High 45.5 into a number too "
       "large to write.",
       nullptr},
      {"1e300",
       "Record 2: Adjusting by the factor 1e+300 would turn the Volume 1200 into 1.2e+303, longer "
       "than the 11 characters a field holds.",
       nullptr},
      {"100000000",
       "Record 2: Adjusting by the factor 100000000 would turn the Volume 1200 into 120000000000, "
       "longer than the 11 characters a field holds.",
       nullptr},
      // Eleven digits still fit; a price that needs the room goes without the
      // zeros at the end of its three decimals, but no other digit is cut.
      {"10000000", nullptr, "03/01/95\t12000000000\t0.000\t0.000\t0.000"},
      {"0.0000001", nullptr, "03/01/95\t0\t455000000\t442500000\t450000000"},
      {"0.00001", nullptr, "03/01/95\t0\t4550000.000\t4425000.000\t4500000.000"},
      {"0.0000000001",
       "Record 2: Adjusting by the factor 1e-10 would turn the High 45.5 into 455000000000, "
       "longer than the 11 characters a field holds.",
       nullptr},
  };
  // With 10000000 the volume 12000000000 has exactly 11 digits; with 0.0000001 the High
  // 455000000.000 would be 13 characters, so its trailing zeros and point go, while 4550000.000
  // for 0.00001 fits. 1e-10 gives 455000000000, 12 digits even without decimals, and the refusal
  // echoes the factor as 1e-10.
  for (const auto& c : cases) {
    const Result<RecordLines> result =
        AdjustRecords(records, "D0VHLC", Range("950301", "950331", c.factor));
    EXPECT_EQ(result.status().text(), c.refusal ? c.refusal : "") << c.factor;
    if (c.adjusted) {
      // Index 1 is the second record, the only one in the March range.
      EXPECT_EQ((*result)[1], c.adjusted) << c.factor;
    }
  }
}

}  // namespace
}  // namespace pellanor
