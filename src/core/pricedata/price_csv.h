// Price files as headered CSV, the form of vendors' downloads, spreadsheets
// and data-analysis tools: one header line naming the columns
// (Date,Open,High,Low,Close,Volume,OpenInterest), ISO dates, LF line ends.
//
// Export writes the fields a price file has, in that order, with its numbers
// as they are stored. Import reads any headered CSV (RFC 4180: quoted
// fields, CR LF or LF, a byte-order mark), takes the columns it knows by
// name and ignores the others, and gives records in a data sequence's
// formats, ordered by date.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/pricedata/record_lines.h"
#include "core/util/status.h"

namespace pellanor {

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

}  // namespace pellanor
