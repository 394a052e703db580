#include "core/pricedata/price_csv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pricedata/verification.h"
#include "pellanor_test/record_lines.h"

namespace pellanor {
namespace {

using ::testing::ElementsAre;

using test::Lines;

struct RoundTrip {
  const char* sequence;
  std::vector<std::string> records;
  const char* csv;  // what the export writes
};

class CsvRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

// Export writes the fields the file has in the CSV order with ISO dates, and
// importing that CSV under the same sequence gives the same records back.
TEST_P(CsvRoundTripTest, ExportThenImportGivesTheRecordsBack) {
  const RoundTrip& c = GetParam();
  const Result<std::string> csv = ExportCsv(Lines(c.records), c.sequence);
  ASSERT_TRUE(csv.ok()) << csv.status().ToString();
  EXPECT_EQ(*csv, c.csv);
  const Result<CsvImport> back = ImportCsv(*csv, {c.sequence, false});
  ASSERT_TRUE(back.ok()) << back.status().ToString();
  EXPECT_EQ(back->records, c.records);
  EXPECT_EQ(back->skipped, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    DateFormats, CsvRoundTripTest,
    ::testing::Values(
        // Across 2000: the century comes from the ordering rule.
        RoundTrip{"D0VOHLCI",
                  {"12/31/99,1500,44,45,43.5,44.5,210", "01/03/00,1800,46,47,45.5,46.5,225"},
                  "Date,Open,High,Low,Close,Volume,OpenInterest\n"
                  "1999-12-31,44,45,43.5,44.5,1500,210\n2000-01-03,46,47,45.5,46.5,1800,225\n"},
        RoundTrip{"D1VHLC",
                  {"123199,1,2,1,1.5", "010300,1,2,1,1.5"},
                  "Date,High,Low,Close,Volume\n1999-12-31,2,1,1.5,1\n2000-01-03,2,1,1.5,1\n"},
        RoundTrip{"D2HLC",
                  {"99/12/31,2,1,1.5", "00/01/03,2,1,1.5"},
                  "Date,High,Low,Close\n1999-12-31,2,1,1.5\n2000-01-03,2,1,1.5\n"},
        RoundTrip{
            "D3C", {"991231,1.5", "000103,1.5"}, "Date,Close\n1999-12-31,1.5\n2000-01-03,1.5\n"},
        RoundTrip{"D4C",
                  {"31/12/99,1.5", "03/01/00,1.5"},
                  "Date,Close\n1999-12-31,1.5\n2000-01-03,1.5\n"},
        RoundTrip{
            "D5C", {"311299,1.5", "030100,1.5"}, "Date,Close\n1999-12-31,1.5\n2000-01-03,1.5\n"},
        // Serial day numbers count from 1900.
        RoundTrip{"D9C", {"34759,1.5", "36525,2"}, "Date,Close\n1995-03-01,1.5\n1999-12-31,2\n"},
        // A year outside the two-digit window is written in full and stays so;
        // fractions are numbers as stored.
        RoundTrip{"W0VC",
                  {"03/15/1953,100,45 3/8", "03/22/2075,100,99:16"},
                  "Date,Close,Volume\n1953-03-15,45 3/8,100\n2075-03-22,99:16,100\n"}));

TEST(CsvExportTest, RefusesARecordWhoseDateIsNotADay) {
  const Result<std::string> csv = ExportCsv(Lines({"03/01/95,1", "02/30/95,1"}), "D0C");
  ASSERT_FALSE(csv.ok());
  EXPECT_EQ(csv.status().text(),
            "Record 2: the date '02/30/95' is not a day in the mm/dd/yy "
            "date format.");
}

TEST(CsvExportTest, QuotesAFieldThatHoldsAQuote) {
  const Result<std::string> csv = ExportCsv(Lines({"03/01/95\t4\"5"}), "D0C");
  ASSERT_TRUE(csv.ok());
  EXPECT_EQ(*csv, "Date,Close\n1995-03-01,\"4\"\"5\"\n");
}

struct ImportCase {
  const char* name;
  const char* csv;
  const char* sequence;
  bool adjusted;
  std::vector<std::string> records;  // empty with `refusal`
  std::size_t skipped;
  const char* refusal;  // the failure's text, or "" when the import succeeds
};

class CsvImportTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(CsvImportTest, ReadsWhatItCanAndRefusesTheRest) {
  const ImportCase& c = GetParam();
  const Result<CsvImport> imported = ImportCsv(c.csv, {c.sequence, c.adjusted});
  if (*c.refusal != '\0') {
    ASSERT_FALSE(imported.ok()) << c.name;
    EXPECT_EQ(imported.status().text(), c.refusal) << c.name;
    return;
  }
  ASSERT_TRUE(imported.ok()) << c.name << ": " << imported.status().ToString();
  EXPECT_EQ(imported->records, c.records) << c.name;
  EXPECT_EQ(imported->skipped, c.skipped) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvImportTest,
    ::testing::Values(
        ImportCase{"a vendor's download: BOM, CR LF, quotes, any case, unknown columns",
                   "\xEF\xBB\xBF\"date\",\"OPEN\",High,Low,Close,Adj Close,Volume,Symbol\r\n"
                   "2020-01-03,10,11,9,10.5,10.5,\"1200\",\"A, Inc\"\r\n",
                   "D0VOHLC",
                   false,
                   {"01/03/20,1200,10,11,9,10.5"},
                   0,
                   ""},
        ImportCase{"rows put in date order, equal days kept in their order",
                   "Date,Close\n2000-01-04,3\n1/3/2000,1\n19991231,0.5\n2000-01-03,2\n",
                   "D3C",
                   false,
                   {"991231,0.5", "000103,1", "000103,2", "000104,3"},
                   0,
                   ""},
        ImportCase{"missing values leave the row out, counted; a field not needed may be missing",
                   "Date,Open,Close,Volume\n2020-01-02,null,1,\n2020-01-03,1,,5\n"
                   "2020-01-06,NULL,2,7\n2020-01-07,,3,\n",
                   "D0C",
                   false,
                   {"01/02/20,1", "01/06/20,2", "01/07/20,3"},
                   1,
                   ""},
        ImportCase{"short rows count as missing values",
                   "Date,Open,Close\n2020-01-02,1\n",
                   "D0OC",
                   false,
                   {},
                   1,
                   ""},
        ImportCase{"Open Interest in either spelling",
                   "Date,Close,Open Interest\n2020-01-02,1,77\n",
                   "D0CI",
                   false,
                   {"01/02/20,1,77"},
                   0,
                   ""},
        ImportCase{"adjusted: open, high, low and close scaled, volume not",
                   "Date,Open,High,Low,Close,Adj Close,Volume\n2020-01-02,10,12,8,10,5,1000\n",
                   "D0VOHLC",
                   true,
                   {"01/02/20,1000,5,6,4,5"},
                   0,
                   ""},
        ImportCase{"a long decimal loses only the zeros that say nothing",
                   "Date,Open,Close\n2020-01-02,0045.50000000,1438.35998500\n",
                   "D0OC",
                   false,
                   {"01/02/20,45.5,1438.359985"},
                   0,
                   ""},
        ImportCase{"a year beyond the two-digit window keeps four digits",
                   "Date,Close\n2075-01-02,1\n",
                   "D0C",
                   false,
                   {"01/02/2075,1"},
                   0,
                   ""},
        // Refusals name the line.
        ImportCase{"not a date",
                   "Date,Close\n2020-01-02,1\n2020-02-30,1\n",
                   "D0C",
                   false,
                   {},
                   0,
                   "line 3: '2020-02-30' is not a date written YYYY-MM-DD, M/D/YYYY or YYYYMMDD."},
        ImportCase{"not a number",
                   "Date,Close\n\n2020-01-02,1.2.3\n",
                   "D0C",
                   false,
                   {},
                   0,
                   "line 3: Close '1.2.3' is not a number."},
        ImportCase{"a decimal longer than a field holds is refused, never rounded",
                   "Date,Close\n2020-01-02,123.4567891234\n",
                   "D0C",
                   false,
                   {},
                   0,
                   "line 2: Close '123.4567891234' is longer than the 11 characters a field "
                   "holds."},
        ImportCase{"a day the format cannot hold",
                   "Date,Close\n2075-01-02,1\n",
                   "D3C",
                   false,
                   {},
                   0,
                   "line 2: The date '2075-01-02' (2 January 2075) cannot be written in the "
                   "yymmdd date format, whose two-digit years stand for 1969 to 2068 only. The "
                   "mm/dd/yy, yy/mm/dd and dd/mm/yy date formats hold it with its year in full."},
        ImportCase{"a year before 100 would read back as a two-digit year",
                   "Date,Close\n00200106,1\n",
                   "D4C",
                   false,
                   {},
                   0,
                   "line 2: The date '00200106' (6 January 20) cannot be written in the "
                   "dd/mm/yy date format, where a year before 100 would read as a two-digit "
                   "year."},
        ImportCase{"a column the sequence needs is absent",
                   "Date,Close\n2020-01-02,1\n",
                   "D0VHLC",
                   false,
                   {},
                   0,
                   "line 1: the header has no column for Volume, High, Low, which the data "
                   "sequence 'D0VHLC' needs."},
        ImportCase{"a stray quote",
                   "Date,Close\n2020-01-02,1\"2\n",
                   "D0C",
                   false,
                   {},
                   0,
                   "line 2: this line is not CSV as it is written (error parsing data while "
                   "strict checking enabled): a quote inside a field that is not quoted?"},
        ImportCase{"an unclosed quote",
                   "Date,Close\n2020-01-02,\"1\n",
                   "D0C",
                   false,
                   {},
                   0,
                   "line 2: a quoted field is not closed before the end of the file."},
        ImportCase{"no header",
                   "",
                   "D0C",
                   false,
                   {},
                   0,
                   "The CSV file is empty: it needs a header line naming its columns."},
        ImportCase{"a sequence without a date",
                   "Date,Close\n",
                   "VC",
                   false,
                   {},
                   0,
                   "The data sequence 'VC' names no date; the records of a CSV file need one."},
        ImportCase{"adjusting needs a close that is not 0",
                   "Date,Close,Adj Close\n2020-01-02,0,1\n",
                   "D0C",
                   true,
                   {},
                   0,
                   "line 2: Close '0' and Adj Close '1' must be numbers, and Close not 0, to "
                   "adjust."}),
    [](const ::testing::TestParamInfo<ImportCase>& info) {
      return test::CaseName(info.param.name);
    });

// A file that reaches past 1969-2068 writes every year in full, so that it
// passes its own Verify; one inside those years keeps two digits. The
// layouts without separators refuse the first day they cannot hold.
TEST(CsvImportCenturies, OneYearWidthForTheWholeFile) {
  const std::string csv =
      "Date,Open,High,Low,Close,Volume\n1968-12-31,1,2,1,1.5,100\n1969-01-02,1,2,1,1.5,100\n"
      "2000-01-03,1,2,1,1.5,100\n2069-01-02,1,2,1,1.5,100\n";
  const Result<CsvImport> wide = ImportCsv(csv, {"D0VOHLC", false});
  ASSERT_TRUE(wide.ok()) << wide.status().text();
  EXPECT_THAT(wide->records, ElementsAre("12/31/1968,100,1,2,1,1.5", "01/02/1969,100,1,2,1,1.5",
                                         "01/03/2000,100,1,2,1,1.5", "01/02/2069,100,1,2,1,1.5"));
  RecordLines lines;
  for (const std::string& record : wide->records) lines.Add(record);
  lines.ReplaceChar(',', '\t');
  EXPECT_EQ(VerifyAll(lines, "D0VOHLC").index, -1);

  const std::string inside =
      "Date,Open,High,Low,Close,Volume\n1969-01-02,1,2,1,1.5,100\n2068-12-31,1,2,1,1.5,100\n";
  EXPECT_THAT(ImportCsv(inside, {"D2VOHLC", false})->records,
              ElementsAre("69/01/02,100,1,2,1,1.5", "68/12/31,100,1,2,1,1.5"));
  EXPECT_EQ(ImportCsv(csv, {"D1VOHLC", false}).status().text(),
            "line 2: The date '1968-12-31' (31 December 1968) cannot be written in the mmddyy "
            "date format, whose two-digit years stand for 1969 to 2068 only. The mm/dd/yy, "
            "yy/mm/dd and dd/mm/yy date formats hold it with its year in full.");
}

}  // namespace
}  // namespace pellanor
