// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Price files on disk: opening one for update (with an advisory write lock,
// so that no other window, updater or copy of the program works on it at the
// same time) or for reading, telling the record count line from the data
// sequence line, reading the records, appending one (or one to each of many
// files, put on disk together), and saving a whole file without ever leaving
// it half-written.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pricedata/record_lines.h"
#include "core/util/file_system.h"
#include "core/util/line_reader.h"
#include "core/util/messages.h"
#include "core/util/status.h"

namespace pellanor {

class ArrivingText;  // core/pricedata/meaningful_lines.h

// The longest data sequence text a save writes.
inline constexpr std::size_t kLongestSavedSequence = 126;

// How a whole file comes into memory: read into the program's own buffer,
// or mapped, where it can be, so that its pages in the page cache are used
// without a copy. Only a program that handles SIGBUS maps (see
// File::MapPrivately).
enum class ReadWay { kRead, kMap };

enum class PriceFileAccess {
  kUpdate,    // read and write; others may neither write nor open for update
  kReadOnly,  // read; others may read too but not open for update
};

// An open price file. Closing (destruction) releases its lock.
class PriceFile {
 public:
  // kCannotOpenFile with the reason when the file cannot be opened with that
  // access: it does not exist, it is not a regular file, it is read-only (for
  // kUpdate), or another opener holds it.
  static Result<PriceFile> Open(const std::string& path, PriceFileAccess access);

  PriceFile(PriceFile&& other) noexcept;
  PriceFile& operator=(PriceFile&& other) noexcept;
  PriceFile(const PriceFile&) = delete;
  PriceFile& operator=(const PriceFile&) = delete;
  ~PriceFile();

  const std::string& path() const { return path_; }

  // The whole file as it stands; kCannotOpenFile with the reason when it cannot
  // be read.
  Status ReadContents(std::string& contents) const;
  Status ReadContents(LargeBuffer& contents) const;
  Status ReadContents(LargeBuffer& contents, ReadWay way) const;
  // Reads the whole file into `contents` as ReadContents does while
  // `take_apart` goes through it: a large file is read on a thread of its
  // own and `take_apart` gets its text as it arrives (MeaningfulLines
  // waits on `arriving`); a small one is read first and `arriving` is null.
  // Should the file change its size meanwhile, it is read again and
  // `take_apart` called once more over the new text, which alone counts.
  using TakeApart = std::function<void(std::string_view text, ArrivingText* arriving)>;
  Status ReadContentsWhile(LargeBuffer& contents, const TakeApart& take_apart) const;

  // Moves to the end and writes CR LF and `record` (no line end after it),
  // and puts it on disk. The count line is not touched. kCannotCreateFile with the
  // reason when the write or the sync did not complete; the file is then cut
  // back to its old length (after a failed sync, only while it still ends
  // where the append left it).
  Status AppendRecord(std::string_view record);

 private:
  friend class PriceFileAppends;
  // AppendRecord without the sync: `before` gets the file as it was. When
  // the write fails the file is cut back to that (and the cut synced), and
  // kCannotCreateFile with the reason.
  Status WriteRecord(std::string_view record, FileInfo& before);
  // Cuts off an append that did not reach the disk, taking the file back to
  // `before` bytes, when it still ends where the append left it at `after`
  // (nothing was written after it), and syncs the cut.
  void TakeBack(std::uint64_t before, std::uint64_t after);
  PriceFile(std::unique_ptr<File> file, std::string path)
      : file_(std::move(file)), path_(std::move(path)) {}

  std::unique_ptr<File> file_;
  std::string path_;
};

// AppendRecord as a free function, the way the updates call it.
Status AppendRecord(PriceFile& file, std::string_view record);

// Appends to many price files put on disk together, the way a database
// commits a group of transactions: each record is written to its file at
// once, and the file is held open, its update lock with it, until Commit
// puts all of them on disk with one sync of each file system they are on
// (File::SyncFileSystem) instead of a journal commit and a disk cache flush
// for each. Until then an append is in its file but not safely there: it
// counts as done only once Commit has said so. Appends that are never
// committed are taken back when the group goes.
class PriceFileAppends {
 public:
  // At most `most_held` files are held open at once (see full()).
  explicit PriceFileAppends(std::size_t most_held = MostHeldByDefault());
  ~PriceFileAppends();
  PriceFileAppends(const PriceFileAppends&) = delete;
  PriceFileAppends& operator=(const PriceFileAppends&) = delete;

  // Half the files the process may have open, leaving the rest to
  // everything else the program does meanwhile.
  static std::size_t MostHeldByDefault();

  // Writes CR LF and `record` at the end of `file`, as AppendRecord does
  // but without the sync, and holds the file. kCannotCreateFile with the reason when
  // the write did not complete; the file is then as it was and is not held.
  Status Add(PriceFile file, std::string_view record);

  std::size_t size() const { return held_.size(); }
  // No more files may be held: time to commit.
  bool full() const { return held_.size() >= most_held_; }

  struct Committed {
    // Each append's fate, in the order they were added: ok when it is on
    // disk; otherwise kCannotCreateFile with the file's name and the reason, and
    // the append is cut off again (unless something was written after it).
    std::vector<Status> appends;
    // A failed write the disk reported for a file system as a whole, named
    // by the folder of a file on it; each file's own fate is in `appends`.
    std::vector<Status> file_systems;
  };
  // Puts every held append on disk, and closes their files.
  Committed Commit();

 private:
  struct Held {
    PriceFile file;
    FileInfo before;      // the file as it was
    std::uint64_t after;  // its size right after the append
  };
  std::size_t most_held_;
  std::vector<Held> held_;
};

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

// Whether `line` is a comment: its first character other than blanks, tabs
// and commas is ';'. Read as plain lines, a file that begins with a comment
// would have the comment for its data sequence and the sequence for a
// record, and every record written back under it would be empty: the
// updates and Merge refuse such a file (kCommentForSequence) and leave it
// as it is.
bool IsCommentLine(std::string_view line);
inline constexpr char kCommentForSequence[] =
    "a comment stands where its data sequence line belongs";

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
// The lines of all records at once, in one pass over `text`.
std::vector<long> RecordLineNumbers(std::string_view text);
// Opens `path` with `access`, reads it and closes it. kCannotOpenFile with the
// reason when it cannot be opened or read.
Result<PriceFileContents> LoadPriceFile(const std::string& path,
                                        PriceFileAccess access = PriceFileAccess::kUpdate,
                                        ReadWay way = ReadWay::kRead);

// The text SavePriceFile writes: the count line when `with_count` is on and
// there are records, the sequence and every record, each with CR LF, tabs in
// records turned into commas.
std::string PriceFileText(const RecordLines& records, std::string_view sequence, bool with_count);
std::string PriceFileText(const std::vector<std::string>& records, std::string_view sequence,
                          bool with_count);

// Writes a whole price file through ReplaceFile: whole or not at all,
// keeping its permission bits, owner and group. On failure kCannotCreateFile with
// the file name and the reason, and the old file exactly as it was. A
// read-only file, or one that another opener holds for update, is not
// replaced.
Status SavePriceFile(const std::string& path, const RecordLines& records, std::string_view sequence,
                     bool with_count);
Status SavePriceFile(const std::string& path, const std::vector<std::string>& records,
                     std::string_view sequence, bool with_count);
// Writes `text` as the whole of a price file under the same rules.
Status ReplacePriceFile(const std::string& path, std::string_view text);
// The same with the text in pieces, written one after another.
Status ReplacePriceFile(const std::string& path, std::span<const std::string_view> pieces);
// The same with the text written by `write` into the new version (with
// File::Append, piece by piece): a failure it gives back ends the save,
// the old file as it was.
Status ReplacePriceFileWriting(const std::string& path, const std::function<Status(File&)>& write);

}  // namespace pellanor
