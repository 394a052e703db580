// Price files on disk: opening one for update (with an advisory write lock,
// so that no other window, updater or copy of the program works on it at the
// same time) or for reading, telling the record count line from the data
// sequence line, reading the records, appending one, and saving a whole file
// without ever leaving it half-written.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pricedata/record_lines.h"
#include "core/util/file_system.h"
#include "core/util/line_reader.h"
#include "core/util/messages.h"
#include "core/util/status.h"

namespace pellanor {

// The longest data sequence text a save writes.
inline constexpr std::size_t kLongestSavedSequence = 126;

enum class PriceFileAccess {
  kUpdate,    // read and write; others may neither write nor open for update
  kReadOnly,  // read; others may read too but not open for update
};

// An open price file. Closing (destruction) releases its lock.
class PriceFile {
 public:
  // Message 1 with the reason when the file cannot be opened with that
  // access: it does not exist, it is not a regular file, it is read-only (for
  // kUpdate), or another opener holds it.
  static Result<PriceFile> Open(const std::string& path, PriceFileAccess access);

  PriceFile(PriceFile&& other) noexcept;
  PriceFile& operator=(PriceFile&& other) noexcept;
  PriceFile(const PriceFile&) = delete;
  PriceFile& operator=(const PriceFile&) = delete;
  ~PriceFile();

  const std::string& path() const { return path_; }

  // The whole file as it stands; message 1 with the reason when it cannot
  // be read.
  Status ReadContents(std::string& contents) const;
  Status ReadContents(LargeBuffer& contents) const;

  // Moves to the end and writes CR LF and `record` (no line end after it),
  // and puts it on disk. The count line is not touched. Message 3 with the
  // reason when the write or the sync did not complete; the file is then cut
  // back to its old length.
  Status AppendRecord(std::string_view record);

 private:
  PriceFile(std::unique_ptr<File> file, std::string path)
      : file_(std::move(file)), path_(std::move(path)) {}

  std::unique_ptr<File> file_;
  std::string path_;
};

// AppendRecord as a free function, the way the updates call it.
Status AppendRecord(PriceFile& file, std::string_view record);

Message CannotOpenMessage(const std::string& path);
Message CannotCreateMessage(const std::string& path);

// The first line or two of a price file.
struct PriceFileHead {
  bool has_count = false;  // a record count line came first
  long count = 0;          // its number (informative only)
  std::string sequence;    // the data sequence line; empty when there is none
};

// A decimal integer the way the standard long conversion reads it: leading
// white space, a sign, digits to the first non-digit; 0 when there are none.
// Saturates instead of overflowing.
long ReadLeadingLong(std::string_view text);

// Reads the first lines through ReadMeaningfulLine: a first line that reads
// as a number other than 0 is the count line and the next one the sequence.
// `in` is left at the first record line.
PriceFileHead ReadPriceFileHead(LineReader& in);
// The same rule with the first lines read as plain lines (pieces of at most
// 255 bytes), trimmed, as the updates and Merge read them.
PriceFileHead ReadPlainPriceFileHead(LineReader& in);

// A price file read whole: its head and every record line.
struct PriceFileContents {
  PriceFileHead head;
  RecordLines records;
};
// Reads a price file's text the way the editor's Open does (meaningful lines
// throughout).
PriceFileContents ParsePriceFileText(std::string_view text);
// The line of `text` (counted from 1, comment and blank lines counting too)
// on which the record that ParsePriceFileText gives at `index` stands, so
// that a failing record can be named by its place in the file; 0 when there
// is no such record. A line longer than a piece gives several records, all
// on that line.
long RecordLineNumber(std::string_view text, std::size_t index);
// Opens `path` with `access`, reads it and closes it. Message 1 with the
// reason when it cannot be opened or read.
Result<PriceFileContents> LoadPriceFile(const std::string& path,
                                        PriceFileAccess access = PriceFileAccess::kUpdate);

// The text SavePriceFile writes: the count line when `with_count` is on and
// there are records, the sequence and every record, each with CR LF, tabs in
// records turned into commas.
std::string PriceFileText(const RecordLines& records, std::string_view sequence, bool with_count);
std::string PriceFileText(const std::vector<std::string>& records, std::string_view sequence,
                          bool with_count);

// Writes a whole price file through ReplaceFile: whole or not at all,
// keeping its permission bits, owner and group. On failure message 3 with
// the file name and the reason, and the old file exactly as it was. A
// read-only file, or one that another opener holds for update, is not
// replaced.
Status SavePriceFile(const std::string& path, const RecordLines& records,
                     std::string_view sequence, bool with_count);
Status SavePriceFile(const std::string& path, const std::vector<std::string>& records,
                     std::string_view sequence, bool with_count);
// Writes `text` as the whole of a price file under the same rules.
Status ReplacePriceFile(const std::string& path, std::string_view text);

}  // namespace pellanor
