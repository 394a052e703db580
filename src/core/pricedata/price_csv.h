// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Price files as headered CSV, the form of vendors' downloads, spreadsheets
// and data-analysis tools: one header line naming the columns
// (Date,Open,High,Low,Close,Volume,OpenInterest), ISO dates, LF line ends.
//
// Export writes the fields a price file has, in that order, with its numbers
// as they are stored. Import reads any headered CSV (RFC 4180: quoted
// fields, CR LF or LF, a byte-order mark), takes the columns it knows by
// name and ignores the others, and gives records in a data sequence's
// formats, ordered by date.
//
// A preview tells, before anything is imported, what an import of a text
// would do: which field each column becomes and which are ignored, the data
// sequence that takes every column found, and under a chosen sequence the
// columns it leaves out, the rows kept and left out, and their dates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pricedata/record_lines.h"
#include "core/util/status.h"

namespace pellanor {

// ---- CSV text as every reader of it here reads it ------------------------

struct CsvRow {
  std::vector<std::string> fields;  // as written, quotes undone, blanks kept
  long line = 0;                    // where the row starts, counted from 1
};

// The rows of `text` (RFC 4180: quoted fields, CR LF or LF, a byte-order
// mark dropped); a blank line is no row. A failure names the line that is
// not CSV.
Result<std::vector<CsvRow>> ReadCsvRows(std::string_view text);

// Appends `text` as one field: quoted when it holds a comma, a quote or a
// line end, quotes doubled.
void AppendCsvField(std::string_view text, std::string& out);

// Whether two header names are one name to the import: case, blanks, '_',
// '-' and '.' do not count ("Adj_Close" is "adj close").
bool SameCsvHeader(std::string_view a, std::string_view b);

// The CSV text of `records` (fields separated by commas or tabs) under
// `sequence`. A record whose date does not read as a day under the
// sequence's date format is refused, named by its index (from 0), and no
// text is given.
Result<std::string> ExportCsv(const RecordLines& records, std::string_view sequence);

struct CsvImportOptions {
  // The data sequence the records are written in ("D0VOHLC"); it must name
  // a date.
  std::string sequence;
  // Scale open, high, low and close by the row's Adj Close / Close.
  bool adjusted = false;
};

struct CsvImport {
  std::vector<std::string> records;  // fields separated by commas, in date order
  std::string sequence;              // the data sequence they are written in
  std::size_t skipped = 0;           // rows left out for a missing value
};

// Reads `text`, a headered CSV. A row with a value missing ("", "null") in a
// column the sequence needs is left out and counted. Any other row that
// cannot be read (a date that is not a day, a value that is not a number, a
// day the sequence's date format cannot hold) refuses the whole text, naming
// the row's line.
Result<CsvImport> ImportCsv(std::string_view text, const CsvImportOptions& options);

// ---- what an import would do, before it does it --------------------------

// The fields an import takes from the columns it knows.
enum class CsvField : std::uint8_t {
  kDate,
  kOpen,
  kHigh,
  kLow,
  kClose,
  kVolume,
  kOpenInterest,
  kAdjClose,
};

// "Date", "Open", ... "Open Interest", "Adj Close".
std::string_view CsvFieldName(CsvField field);

// The field a column of that header name holds for the import ("adj_close"
// is Adj Close); nothing for a name it does not know.
std::optional<CsvField> CsvFieldOfHeader(std::string_view header);

struct CsvColumn {
  std::string header;             // the header's text for it, blanks trimmed
  std::optional<CsvField> field;  // nothing for a column the import does not know
  bool repeated = false;          // a second column of a field already found: ignored
};

// How many rows a missing value of one field leaves out.
struct CsvMissing {
  CsvField field;
  std::size_t rows = 0;
};

// What an import under one data sequence would do.
struct CsvOutcome {
  // The sequence as the import writes the records in it (upper case, cut
  // to the sequence field's length).
  std::string sequence;
  // Why the import would write nothing, as the import says it (a column
  // the sequence needs is not there; a row it keeps has a value it cannot
  // read, a number no field holds, a day the date format cannot hold); ok
  // when nothing stops it. An adjusted import may still refuse a price
  // that, scaled, no field holds.
  Status refusal;
  // The columns the import could read but the sequence leaves out, by their
  // headers, in the header's order.
  std::vector<std::string> dropped;
  std::size_t kept = 0;
  std::size_t left_out = 0;  // rows without a value the sequence needs
  // Per field, the rows its missing values leave out (a row missing two
  // values counts under both), in the order of CsvField.
  std::vector<CsvMissing> missing;
  long first_left_out_line = 0;  // 0 when none is left out
  // The first and last day of the rows kept, YYYY-MM-DD; empty when none is.
  std::string first_day;
  std::string last_day;
  // The numbers of the rows kept, taken as the file writes them, that are
  // longer than a field holds but that the import writes shorter to fit,
  // and where the first stands.
  std::size_t long_values = 0;
  long first_long_line = 0;  // 0 when there is none
  CsvField first_long_field = CsvField::kDate;
};

// A CSV text read once, so that the outcome under any sequence can be told
// at once, as the user types one.
class CsvPreview {
 public:
  // Reads `text` (see ImportCsv). Fails when it is empty or not CSV.
  static Result<CsvPreview> Read(std::string_view text);

  // The header's columns, in its order.
  const std::vector<CsvColumn>& columns() const { return columns_; }
  // The rows below the header.
  std::size_t row_count() const { return rows_.size(); }
  // Whether a column holds `field` (the first of its name counts).
  bool Has(CsvField field) const;

  // The data sequence that takes every column found, in the field order of
  // the program's files: the date letter and format of `shown` (the
  // sequence on show; D0 when it names no date), then V, O, H, L, C and I,
  // each when its column is there ("D0VOHLCI").
  std::string ProposedSequence(std::string_view shown) const;
  // What an import under `sequence` would do; `adjusted` as the import's
  // option, which needs Close and Adj Close.
  CsvOutcome OutcomeFor(std::string_view sequence, bool adjusted = false) const;

 private:
  static constexpr std::size_t kFields = 8;
  // What the outcome needs of a row; the values themselves are not kept.
  // Each mask has a bit per CsvField.
  struct Row {
    long line = 0;
    std::int32_t day = -1;       // year * 65536 + month * 256 + day; -1 when not a day
    std::uint8_t date_size = 0;  // the day's text, at date_at in date_texts_
    std::size_t date_at = 0;
    std::uint8_t missing = 0;      // no value
    std::uint8_t unread = 0;       // a value that is no date or number
    std::uint8_t too_long = 0;     // a number no field holds even rounded
    std::uint8_t long_values = 0;  // a number longer than a field holds
    bool unfit_to_adjust = false;  // Close and Adj Close give no factor
  };
  // A value the import would stop at, kept to be named.
  struct Unread {
    enum class Why { kNotRead, kTooLong, kUnfitToAdjust };
    std::size_t row = 0;
    CsvField field = CsvField::kDate;  // kClose for kUnfitToAdjust
    Why why = Why::kNotRead;
    std::string text;  // what the import says of it
  };

  // Why the import would stop at the row at `row_index`, which it keeps,
  // under a sequence of `fields` (in its order) with date format `code`:
  // the first value of it, in the order the import reads them, that it
  // cannot read, fit or write. Ok when there is none.
  Status RowRefusal(std::size_t row_index, const std::vector<CsvField>& fields, char code,
                    bool adjusted) const;

  long header_line_ = 1;
  std::vector<CsvColumn> columns_;
  std::vector<Row> rows_;
  std::vector<Unread> unread_;  // in row order
  std::string date_texts_;      // the texts of the rows' days, one after another
};

}  // namespace pellanor
