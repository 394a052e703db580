// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/price_csv.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pricedata/dates.h"
#include "core/pricedata/price_file_editor.h"
#include "core/pricedata/verification.h"
#include "pellanor_test/index_download.h"
#include "pellanor_test/record_lines.h"

namespace pellanor {
namespace {

using ::testing::ElementsAre;

using test::Lines;

// Tests the CSV side of price files: ExportCsv turns records into CSV, ImportCsv turns CSV back
// into records, and CsvPreview reads a CSV file and predicts what an import under a given data
// sequence would do. Each test builds records or CSV text, runs it through one of these paths and
// compares the result with fixed expectations. The preview tests also run ImportCsv on the same
// text and require the two to agree, so a change to one path must be matched in the other. The
// last test sends a long index download through PriceFileEditor and the file verifier. RoundTrip
// pairs a data sequence and its records with the exact CSV the export must write for them.
struct RoundTrip {
  const char* sequence;
  std::vector<std::string> records;
  const char* csv;  // what the export writes
};

// Each RoundTrip value runs the export-then-import test once.
class CsvRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

// Export writes the fields the file has in the CSV order with ISO dates, and
// importing that CSV under the same sequence gives the same records back.
TEST_P(CsvRoundTripTest, ExportThenImportGivesTheRecordsBack) {
  const RoundTrip& c = GetParam();
  // Lines builds record lines from the plain strings. The sequence string tells ExportCsv the
  // field order and date format the records use.
  const Result<std::string> csv = ExportCsv(Lines(c.records), c.sequence);
  ASSERT_TRUE(csv.ok()) << csv.status().ToString();
  // The CSV must match byte for byte, including the header, ISO dates and the trailing newline
  // after the last row.
  EXPECT_EQ(*csv, c.csv);
  // The CSV is read back under the sequence it was written from, unadjusted, so the records should
  // come back unchanged.
  const Result<CsvImport> back = ImportCsv(*csv, {c.sequence, false});
  ASSERT_TRUE(back.ok()) << back.status().ToString();
  // The round trip must give back the same records as strings. This means each date must be
  // rewritten in its format's own layout, with two or four year digits as before.
  EXPECT_EQ(back->records, c.records);
  // No row of a clean export may be left out for a missing value.
  EXPECT_EQ(back->skipped, 0u);
}

// Each case pairs the records for one date format digit with their CSV. Both records of each case
// straddle 2000, so a two-digit year must turn into the right century. For example, D1's "123199"
// must become 1999-12-31, and D1's "010300" must become 2000-01-03.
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

// The second record, 02/30/95, names a day that does not exist. The whole export fails and names
// it as record 2, so records are counted from 1.
TEST(CsvExportTest, RefusesARecordWhoseDateIsNotADay) {
  const Result<std::string> csv = ExportCsv(Lines({"03/01/95,1", "02/30/95,1"}), "D0C");
  ASSERT_FALSE(csv.ok());
  EXPECT_EQ(csv.status().text(),
            "Record 2: the date '02/30/95' is not a day in the mm/dd/yy "
            "date format.");
}

TEST(CsvExportTest, QuotesAFieldThatHoldsAQuote) {
  // The close field holds a double quote. CSV quoting wraps that field in quotes and doubles the
  // inner quote, so 4"5 is written as "4""5". The date field needs no quotes.
  const Result<std::string> csv = ExportCsv(Lines({"03/01/95\t4\"5"}), "D0C");
  ASSERT_TRUE(csv.ok());
  EXPECT_EQ(*csv, "Date,Close\n1995-03-01,\"4\"\"5\"\n");
}

// One import case. It either expects records and a skipped count, or the exact text of the
// failure.
struct ImportCase {
  const char* name;
  const char* csv;
  const char* sequence;
  bool adjusted;
  // Records are written in the sequence's own layout, with comma-separated fields and dates in its
  // format.
  std::vector<std::string> records;  // empty with `refusal`
  // Rows left out because a value the sequence needs is missing.
  std::size_t skipped;
  const char* refusal;  // the failure's text, or "" when the import succeeds
};

class CsvImportTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(CsvImportTest, ReadsWhatItCanAndRefusesTheRest) {
  const ImportCase& c = GetParam();
  // The options are the sequence to write records in and whether prices are scaled by Adj Close.
  const Result<CsvImport> imported = ImportCsv(c.csv, {c.sequence, c.adjusted});
  // Only the first character is checked. An empty refusal string means the case expects success;
  // any other text is the expected failure.
  if (*c.refusal != '\0') {
    ASSERT_FALSE(imported.ok()) << c.name;
    EXPECT_EQ(imported.status().text(), c.refusal) << c.name;
    return;
  }
  // The case name is printed on failure, because the parameter index alone does not say which row
  // of the table broke.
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
      // gtest gives each instance a name suffix, which must contain only letters, digits and
      // underscores and be unique in the suite. test::CaseName derives it from the case's
      // descriptive name.
      return test::CaseName(info.param.name);
    });

// A file that reaches past 1969-2068 writes every year in full, so that it
// passes its own Verify; one inside those years keeps two digits. The
// layouts without separators refuse the first day they cannot hold.
TEST(CsvImportCenturies, OneYearWidthForTheWholeFile) {
  // The rows run from 1968 to 2069, so two of them fall outside the 1969 to 2068 window that
  // two-digit years stand for.
  const std::string csv =
      "Date,Open,High,Low,Close,Volume\n1968-12-31,1,2,1,1.5,100\n1969-01-02,1,2,1,1.5,100\n"
      "2000-01-03,1,2,1,1.5,100\n2069-01-02,1,2,1,1.5,100\n";
  // D0 has separators, so it can take four-digit years. Because the file reaches past the window,
  // every year is written in full, even 2000.
  const Result<CsvImport> wide = ImportCsv(csv, {"D0VOHLC", false});
  ASSERT_TRUE(wide.ok()) << wide.status().text();
  EXPECT_THAT(wide->records, ElementsAre("12/31/1968,100,1,2,1,1.5", "01/02/1969,100,1,2,1,1.5",
                                         "01/03/2000,100,1,2,1,1.5", "01/02/2069,100,1,2,1,1.5"));
  // The records are copied into RecordLines, and their commas are replaced by tabs before
  // VerifyAll reads them.
  RecordLines lines;
  for (const std::string& record : wide->records) lines.Add(record);
  lines.ReplaceChar(',', '\t');
  // An index of -1 means VerifyAll found no failing record, so the four-digit years it was given
  // pass its checks.
  EXPECT_EQ(VerifyAll(lines, "D0VOHLC").index, -1);

  const std::string inside =
      "Date,Open,High,Low,Close,Volume\n1969-01-02,1,2,1,1.5,100\n2068-12-31,1,2,1,1.5,100\n";
  // Both days lie inside 1969 to 2068, so the yy/mm/dd format keeps two digits. The records stay
  // in date order: 69/01/02 comes before 68/12/31, because 68 stands for 2068.
  EXPECT_THAT(ImportCsv(inside, {"D2VOHLC", false})->records,
              ElementsAre("69/01/02,100,1,2,1,1.5", "68/12/31,100,1,2,1,1.5"));
  EXPECT_EQ(ImportCsv(csv, {"D1VOHLC", false}).status().text(),
            "line 2: The date '1968-12-31' (31 December 1968) cannot be written in the mmddyy "
            "date format, whose two-digit years stand for 1969 to 2068 only. The mm/dd/yy, "
            "yy/mm/dd and dd/mm/yy date formats hold it with its year in full.");
}

// ---- the preview -----------------------------------------------------------

// A quote site's daily download: Open comes before High, Adj Close is there.
constexpr char kDownloadHeader[] = "Date,Open,High,Low,Close,Adj Close,Volume\n";

// One preview-columns case. It gives the header line alone, the sequence currently on show, what
// each column should map to, and the sequence the preview should propose.
struct ColumnsCase {
  const char* name;
  const char* header;
  const char* shown;  // the sequence on show
  // Each column as "header=field", "header=" when it is ignored,
  // "header=field again" for a repeated one.
  std::vector<std::string> columns;
  // The proposal for this header, given the sequence on show.
  const char* proposed;
};

class CsvPreviewColumnsTest : public ::testing::TestWithParam<ColumnsCase> {};

// The preview names what each column becomes, and proposes the sequence
// that takes every column it can, in the files' field order, keeping the
// date letter and format on show.
TEST_P(CsvPreviewColumnsTest, NamesEachColumnAndProposesASequence) {
  const ColumnsCase& c = GetParam();
  // Read is given only a header line here. The column mapping and the proposal depend on the
  // header, not on any rows.
  const Result<CsvPreview> preview = CsvPreview::Read(c.header);
  ASSERT_TRUE(preview.ok()) << preview.status().ToString();
  std::vector<std::string> columns;
  // Each column is turned into "header=field" text, with " again" added when an earlier column
  // already took that field. This lets the whole mapping be compared as one vector.
  for (const CsvColumn& column : preview->columns()) {
    std::string text = column.header + "=";
    if (column.field) text += CsvFieldName(*column.field);
    if (column.repeated) text += " again";
    columns.push_back(text);
  }
  EXPECT_EQ(columns, c.columns);
  // ProposedSequence starts from the sequence on show. Only its date letter and format digit carry
  // into the proposal.
  EXPECT_EQ(preview->ProposedSequence(c.shown), c.proposed);
}

// The proposal lists the fields the header has, always in the order V O H L C I, whatever order
// the columns are in. So "OpenInterest,CLOSE,low,High,open,volume,DATE" becomes D0VOHLCI. Unknown
// columns, and a repeated Close, add nothing to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvPreviewColumnsTest,
    ::testing::Values(
        ColumnsCase{"a download with Open and Adj Close",
                    kDownloadHeader,
                    "D0VHLC",
                    {"Date=Date", "Open=Open", "High=High", "Low=Low", "Close=Close",
                     "Adj Close=Adj Close", "Volume=Volume"},
                    "D0VOHLC"},
        ColumnsCase{"without Open",
                    "Date,High,Low,Close,Volume\n",
                    "D0VHLC",
                    {"Date=Date", "High=High", "Low=Low", "Close=Close", "Volume=Volume"},
                    "D0VHLC"},
        ColumnsCase{"open interest, any case and spelling, in any order",
                    "OpenInterest,CLOSE,low,High,open,volume,DATE\n",
                    "D0VHLC",
                    {"OpenInterest=Open Interest", "CLOSE=Close", "low=Low", "High=High",
                     "open=Open", "volume=Volume", "DATE=Date"},
                    "D0VOHLCI"},
        ColumnsCase{"unknown columns ignored, a second Close too",
                    "\"Symbol\",Date,Close,Close,Dividends\n",
                    "D0VHLC",
                    {"Symbol=", "Date=Date", "Close=Close", "Close=Close again", "Dividends="},
                    "D0C"},
        ColumnsCase{"the date letter and format on show are kept",
                    "Date,Close,Volume\n",
                    "W3VHLC",
                    {"Date=Date", "Close=Close", "Volume=Volume"},
                    "W3VC"},
        ColumnsCase{"a date letter without a format digit is format 0",
                    "Date,Close\n",
                    "MVC",
                    {"Date=Date", "Close=Close"},
                    "M0C"},
        ColumnsCase{"a sequence on show without a date starts the proposal with D0",
                    "Date,Open,Close,Open Interest\n",
                    "VC",
                    {"Date=Date", "Open=Open", "Close=Close", "Open Interest=Open Interest"},
                    "D0OCI"}),
    [](const ::testing::TestParamInfo<ColumnsCase>& info) {
      return test::CaseName(info.param.name);
    });

// One preview-outcome case: a CSV text, a sequence and the adjust flag, with the numbers the
// preview should report. The same text is also imported, to check that the prediction holds.
struct OutcomeCase {
  const char* name;
  const char* csv;
  const char* sequence;
  bool adjusted;
  // Headers of recognised columns the sequence will not use, in header order, spelled as the
  // header spells them.
  std::vector<std::string> dropped;
  std::size_t kept;
  // Rows the import leaves out for a missing value, which is the same count as the import's
  // skipped.
  std::size_t left_out;
  std::string missing;  // "Open 2, Volume 1": the rows each field's missing values leave out
  // File line of the first row left out, or 0 when none is.
  long first_left_out_line;
  // First and last days of the rows kept, in ISO form, or empty when no row is kept.
  const char* first_day;
  const char* last_day;
  // Values the unadjusted import shortens, by dropping zeros that add nothing, to fit a field's 11
  // characters.
  std::size_t long_values;
  long first_long_line;
  // "" when nothing stops the import; "*" for a refusal whose words are
  // the date rules' (dates.h), which the preview must repeat.
  const char* refusal;
};

class CsvPreviewOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

// What the preview says an import under a sequence does, and the import
// does just that: the same rows kept and left out, the same refusal.
TEST_P(CsvPreviewOutcomeTest, TellsWhatTheImportThenDoes) {
  const OutcomeCase& c = GetParam();
  const Result<CsvPreview> preview = CsvPreview::Read(c.csv);
  ASSERT_TRUE(preview.ok()) << preview.status().ToString();
  // The outcome is worked out from the parsed text alone, before ImportCsv runs on the same text.
  const CsvOutcome outcome = preview->OutcomeFor(c.sequence, c.adjusted);
  EXPECT_EQ(outcome.dropped, c.dropped);
  const Result<CsvImport> imported = ImportCsv(c.csv, {c.sequence, c.adjusted});
  // When a refusal is expected, the preview's refusal must match the import's word for word. The
  // fixed text is also checked, except for "*" cases, whose wording belongs to the date rules.
  if (*c.refusal != '\0') {
    ASSERT_FALSE(imported.ok());
    EXPECT_EQ(outcome.refusal.text(), imported.status().text());
    if (std::string(c.refusal) != "*") {
      EXPECT_EQ(outcome.refusal.text(), c.refusal);
    }
    return;
  }
  // An ok status has empty text, which is how a preview that foresees no refusal shows it.
  EXPECT_EQ(outcome.refusal.text(), "");
  ASSERT_TRUE(imported.ok()) << imported.status().ToString();
  // The sequence the import reports must be the one the preview worked with. The expected refusals
  // show that case is not kept as typed: 'vc' is reported as 'VC'.
  EXPECT_EQ(imported->sequence, outcome.sequence);
  // The preview's counts must match what the import actually kept and skipped, not just the
  // table's figures.
  EXPECT_EQ(imported->records.size(), outcome.kept);
  EXPECT_EQ(imported->skipped, outcome.left_out);

  EXPECT_EQ(outcome.kept, c.kept);
  EXPECT_EQ(outcome.left_out, c.left_out);
  std::string missing;
  // The per-field missing counts are joined as "Field n" in the order the preview lists them, to
  // compare with the case's string.
  for (const CsvMissing& m : outcome.missing) {
    missing += (missing.empty() ? "" : ", ") + std::string(CsvFieldName(m.field)) + " " +
               std::to_string(m.rows);
  }
  EXPECT_EQ(missing, c.missing);
  EXPECT_EQ(outcome.first_left_out_line, c.first_left_out_line);
  EXPECT_EQ(outcome.first_day, c.first_day);
  EXPECT_EQ(outcome.last_day, c.last_day);
  EXPECT_EQ(outcome.long_values, c.long_values);
  EXPECT_EQ(outcome.first_long_line, c.first_long_line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvPreviewOutcomeTest,
    ::testing::Values(
        OutcomeCase{"the sequence on show leaves Open out",
                    "Date,Open,High,Low,Close,Adj Close,Volume\n"
                    "2004-01-02,1111.919922,1118.849976,1105.079956,1108.479980,1108.479980,"
                    "1009260000\n",
                    "D0VHLC",
                    false,
                    {"Open"},
                    1,
                    0,
                    "",
                    0,
                    "2004-01-02",
                    "2004-01-02",
                    0,
                    0,
                    ""},
        OutcomeCase{"the proposal drops nothing; Adj Close is never counted as dropped",
                    "Date,Open,High,Low,Close,Adj Close,Volume\n2004-01-02,1,2,1,1.5,1.5,10\n",
                    "D0VOHLC",
                    false,
                    {},
                    1,
                    0,
                    "",
                    0,
                    "2004-01-02",
                    "2004-01-02",
                    0,
                    0,
                    ""},
        OutcomeCase{"several dropped, by their headers, in the header's order",
                    "date,OPEN,Close,Volume,Open Interest\n2004-01-02,1,1.5,10,7\n",
                    "D0C",
                    false,
                    {"OPEN", "Volume", "Open Interest"},
                    1,
                    0,
                    "",
                    0,
                    "2004-01-02",
                    "2004-01-02",
                    0,
                    0,
                    ""},
        OutcomeCase{"an unknown column or a second Close is not dropped",
                    "Date,Close,Symbol,Close\n2004-01-02,1,X,2\n",
                    "D0C",
                    false,
                    {},
                    1,
                    0,
                    "",
                    0,
                    "2004-01-02",
                    "2004-01-02",
                    0,
                    0,
                    ""},
        OutcomeCase{"missing values leave rows out, counted per field; the dates are of the "
                    "rows kept, in date order",
                    "Date,Open,Close,Volume\n2004-01-06,1,2,\n2004-01-05,null,1,5\n"
                    "2004-01-02,,,7\n2003-12-31,1,1,1\n2004-01-07,2,2,2\n",
                    "D0VOC",
                    false,
                    {},
                    2,
                    3,
                    "Open 2, Close 1, Volume 1",
                    2,
                    "2003-12-31",
                    "2004-01-07",
                    0,
                    0,
                    ""},
        OutcomeCase{"dropping a column keeps the rows only it was missing in",
                    "Date,Open,Close,Volume\n2004-01-06,1,2,\n2004-01-05,null,1,5\n"
                    "2004-01-02,,,7\n2003-12-31,1,1,1\n2004-01-07,2,2,2\n",
                    "D0VC",
                    false,
                    {"Open"},
                    3,
                    2,
                    "Close 1, Volume 1",
                    2,
                    "2003-12-31",
                    "2004-01-07",
                    0,
                    0,
                    ""},
        OutcomeCase{"no rows", "Date,Close\n", "D0C", false, {}, 0, 0, "", 0, "", "", 0, 0, ""},
        OutcomeCase{"decimals longer than a field holds, which the import shortens, are counted",
                    "Date,Close,Volume\n2004-01-02,1.5,12345678901\n"
                    "2004-01-05,1438.35998500,1\n2004-01-06,0045.500000000,1\n",
                    "D0VC",
                    false,
                    {},
                    3,
                    0,
                    "",
                    0,
                    "2004-01-02",
                    "2004-01-06",
                    2,
                    3,
                    ""},
        OutcomeCase{"an adjusted import works its prices out: long ones are not counted",
                    "Date,Close,Adj Close,Volume\n2004-01-02,1438.35998500,1,12345678901\n",
                    "D0VC",
                    true,
                    {},
                    1,
                    0,
                    "",
                    0,
                    "2004-01-02",
                    "2004-01-02",
                    0,
                    0,
                    ""},
        OutcomeCase{"adjusting needs Close and Adj Close",
                    "Date,Open,Close,Adj Close\n2004-01-02,1,2,1\n2004-01-05,1,2,\n",
                    "D0O",
                    true,
                    {"Close"},
                    1,
                    1,
                    "Adj Close 1",
                    3,
                    "2004-01-02",
                    "2004-01-02",
                    0,
                    0,
                    ""},
        // What stops the import, told as the import tells it.
        OutcomeCase{"a column the sequence needs is not there",
                    "Date,Close\n2004-01-02,1\n",
                    "D0VHLC",
                    false,
                    {},
                    0,
                    0,
                    "",
                    0,
                    "",
                    "",
                    0,
                    0,
                    "line 1: the header has no column for Volume, High, Low, which the data "
                    "sequence 'D0VHLC' needs."},
        OutcomeCase{"a sequence without a date",
                    "Date,Close\n2004-01-02,1\n",
                    "vc",
                    false,
                    {},
                    0,
                    0,
                    "",
                    0,
                    "",
                    "",
                    0,
                    0,
                    "The data sequence 'VC' names no date; the records of a CSV file need one."},
        OutcomeCase{"a row kept whose date is no day",
                    "Date,Close\n2004-01-02,1\n2004-02-30,1\n",
                    "D0C",
                    false,
                    {},
                    0,
                    0,
                    "",
                    0,
                    "",
                    "",
                    0,
                    0,
                    "line 3: '2004-02-30' is not a date written YYYY-MM-DD, M/D/YYYY or "
                    "YYYYMMDD."},
        OutcomeCase{"a row kept with a value that is no number, told at its date first",
                    "Date,Open,Close\n2004-01-02,1,1\n2004-01-05,x,y\n",
                    "D0OC",
                    false,
                    {},
                    0,
                    0,
                    "",
                    0,
                    "",
                    "",
                    0,
                    0,
                    "line 3: Open 'x' is not a number."},
        OutcomeCase{"a number no field holds",
                    "Date,Close,Volume\n2004-01-02,1,123456789012\n",
                    "D0VC",
                    false,
                    {},
                    0,
                    0,
                    "",
                    0,
                    "",
                    "",
                    0,
                    0,
                    "line 2: Volume '123456789012' is longer than the 11 characters a field "
                    "holds."},
        OutcomeCase{"adjusting needs a close that is not 0, told before the fields",
                    "Date,Open,Close,Adj Close\n2004-01-02,x,0,1\n",
                    "D0OC",
                    true,
                    {},
                    0,
                    0,
                    "",
                    0,
                    "",
                    "",
                    0,
                    0,
                    "line 2: Close '0' and Adj Close '1' must be numbers, and Close not 0, to "
                    "adjust."},
        OutcomeCase{"a day the date format cannot hold, in the first row kept",
                    "Date,Close\n2004-01-02,\n2075-01-02,1\n2004-01-05,x\n",
                    "D3C",
                    false,
                    {},
                    0,
                    0,
                    "",
                    0,
                    "",
                    "",
                    0,
                    0,
                    "*"},
        OutcomeCase{"a row left out or a column dropped does not stop it",
                    "Date,Open,Close\n2004-02-30,1,\n2004-01-05,x,1\n",
                    "D0C",
                    false,
                    {"Open"},
                    1,
                    1,
                    "Close 1",
                    2,
                    "2004-01-05",
                    "2004-01-05",
                    0,
                    0,
                    ""}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) {
      // As for the other suites, CaseName turns the descriptive case name into the instance's
      // gtest name.
      return test::CaseName(info.param.name);
    });

TEST(CsvPreviewTest, RefusesWhatIsNotCsv) {
  // Read refuses the same inputs with the same words as ImportCsv, for an empty file and for an
  // unclosed quote.
  EXPECT_EQ(CsvPreview::Read("").status().text(),
            "The CSV file is empty: it needs a header line naming its columns.");
  EXPECT_EQ(CsvPreview::Read("Date,Close\n2004-01-02,\"1\n").status().text(),
            "line 2: a quoted field is not closed before the end of the file.");
}

// Twenty years of an index's daily download in the sequence proposed for
// it: no column dropped, every value as the file writes it, and the file
// passes Verify.
TEST(CsvPreviewTest, TwentyYearsOfAnIndexComeInWhole) {
  // The helper supplies the download's CSV text together with its rows split into fields, so each
  // record can be built independently for comparison.
  const test::IndexDownload download = test::MakeIndexDownload();
  // These bounds check that the download really covers about twenty years of trading days before
  // its results are trusted.
  ASSERT_GE(download.rows.size(), 5100u);
  ASSERT_LT(download.rows.size(), 5200u);
  const Result<CsvPreview> preview = CsvPreview::Read(download.text);
  ASSERT_TRUE(preview.ok());
  // Starting from kNewFileSequence, the download's columns lead to D0VOHLC, which takes every
  // priced column except Adj Close.
  const std::string sequence = preview->ProposedSequence(kNewFileSequence);
  EXPECT_EQ(sequence, "D0VOHLC");
  // Called without an adjust flag, OutcomeFor must refuse nothing, drop nothing and keep every
  // row, and it must not shorten any value.
  const CsvOutcome outcome = preview->OutcomeFor(sequence);
  EXPECT_TRUE(outcome.refusal.ok());
  EXPECT_TRUE(outcome.dropped.empty());
  EXPECT_EQ(outcome.kept, download.rows.size());
  EXPECT_EQ(outcome.long_values, 0u);
  EXPECT_EQ(outcome.first_day, "2004-01-02");
  EXPECT_EQ(outcome.last_day, "2024-12-31");

  PriceFileEditor editor;
  // The editor imports the same text under the proposed sequence, unadjusted.
  const Result<std::size_t> imported = editor.ImportCsvText(download.text, sequence, false);
  ASSERT_TRUE(imported.ok()) << imported.status().ToString();
  // This count is expected to be 0 here, where the preview kept every row.
  EXPECT_EQ(*imported, 0u);
  // After the import, both the sequence the records use and the sequence text on show are the
  // imported one.
  EXPECT_EQ(editor.applied_sequence(), sequence);
  EXPECT_EQ(editor.sequence_text(), sequence);
  ASSERT_EQ(editor.records().size(), download.rows.size());
  // Every editor record is rebuilt from the raw download row. This proves that values come in
  // exactly as written, with no rounding or reformatting.
  for (std::size_t i = 0; i < download.rows.size(); ++i) {
    const auto& row = download.rows[i];
    // mm/dd/yy, then V O H L C.
    const std::string expected = row[0].substr(5, 2) + "/" + row[0].substr(8, 2) + "/" +
                                 row[0].substr(2, 2) + "\t" + row[6] + "\t" + row[1] + "\t" +
                                 row[2] + "\t" + row[3] + "\t" + row[4];
    // For example, a row dated 2004-01-02 becomes "01/02/04" followed by Volume (row[6]), then
    // Open, High, Low and Close (row[1] to row[4]), all separated by tabs. Adj Close, row[5], is
    // not used.
    ASSERT_EQ(editor.records()[i], expected) << "row " << i;
  }
  // A negative index means no record failed verification. On failure, the message prints the
  // failing record's index.
  const VerifyAllResult verified = editor.Verify();
  EXPECT_LT(verified.index, 0) << "record " << verified.index;
}

}  // namespace
}  // namespace pellanor
