// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/price_file.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

#include "core/pricedata/meaningful_lines.h"
#include "core/util/byte_block.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// Runs of records at least this long are written from where they lie;
// shorter ones are cheaper to copy than to hand over as a piece of their own.
constexpr std::size_t kReferFrom = 4096;
// A run is looked through for tabs this much at a time, so that one tab
// costs at most this much copying.
constexpr std::size_t kTabCheck = 1 << 20;
// How much is swept after a tab found in what is copied.
constexpr std::size_t kTabSweep = 4096;

// Whether `record` lies in `text` with CR LF right after it.
bool FollowedByCrLfIn(std::string_view text, std::string_view record) {
  const std::less_equal<const char*> not_after;
  const char* const end = record.data() + record.size();
  const char* const text_end = text.data() + text.size();
  return text.data() != nullptr && not_after(text.data(), record.data()) &&
         not_after(end, text_end) && text_end - end >= 2 && end[0] == '\r' && end[1] == '\n';
}

// A price file's text as the pieces of one gathered write. A record that
// stands in the file's loaded text exactly as it is to be written, its CR LF
// after it, is written from there, together with its neighbours; everything
// else is copied once into a staging buffer, whose tabs in records become
// commas. Saving a file that was read and changed here and there thus copies
// only what changed.
class PriceFilePieces {
 public:
  PriceFilePieces(std::size_t most_bytes, std::string_view loaded)
      : staging_(most_bytes), loaded_(loaded) {}

  void Head(std::string_view bytes) {
    Copy(bytes);
    records_from_ = used_;
  }

  void Record(std::string_view record) {
    if (FollowedByCrLfIn(loaded_, record)) {
      if (run_end_ != record.data()) {
        EndRun();
        run_begin_ = record.data();
      }
      run_end_ = record.data() + record.size() + 2;
      return;
    }
    EndRun();
    Copy(record);
    Copy("\r\n");
  }

  // The pieces, once every record is in.
  std::span<const std::string_view> Finish() {
    EndRun();
    // Tabs in records become commas (the editor shows fields with tabs).
    // Where there is one there are usually more close by, so a stretch
    // after each tab found is swept whole.
    char* p = staging_.data() + records_from_;
    char* const end = staging_.data() + used_;
    while (p < end) {
      p = static_cast<char*>(std::memchr(p, '\t', static_cast<std::size_t>(end - p)));
      if (p == nullptr) break;
      const std::size_t stretch =
          std::min<std::size_t>(kTabSweep, static_cast<std::size_t>(end - p));
      ReplaceBytes(p, stretch, '\t', ',');
      p += stretch;
    }
    return pieces_;
  }

 private:
  void Copy(std::string_view bytes) {
    if (bytes.empty()) return;
    char* const to = staging_.data() + used_;
    std::memcpy(to, bytes.data(), bytes.size());
    used_ += bytes.size();
    Add(std::string_view(to, bytes.size()));
  }

  void Add(std::string_view piece) {
    if (!pieces_.empty() && pieces_.back().data() + pieces_.back().size() == piece.data()) {
      pieces_.back() =
          std::string_view(pieces_.back().data(), pieces_.back().size() + piece.size());
    } else {
      pieces_.push_back(piece);
    }
  }

  void EndRun() {
    std::string_view run(run_begin_, static_cast<std::size_t>(run_end_ - run_begin_));
    run_begin_ = run_end_ = nullptr;
    if (run.size() < kReferFrom) {
      Copy(run);
      return;
    }
    while (!run.empty()) {
      const std::string_view part = run.substr(0, kTabCheck);
      run.remove_prefix(part.size());
      if (std::memchr(part.data(), '\t', part.size()) == nullptr) {
        Add(part);
      } else {
        Copy(part);
      }
    }
  }

  LargeBuffer staging_;
  std::size_t used_ = 0;
  std::size_t records_from_ = 0;
  std::string_view loaded_;
  const char* run_begin_ = nullptr;
  const char* run_end_ = nullptr;
  std::vector<std::string_view> pieces_;
};

// Writes the head and the records of a price file into `pieces`: the count
// line when `with_count` is on and there are records, the sequence and
// every record, each with CR LF.
template <typename Lines>
PriceFilePieces FilePieces(const Lines& records, std::size_t count, std::size_t bytes,
                           std::string_view loaded, std::string_view sequence, bool with_count) {
  sequence = sequence.substr(0, kLongestSavedSequence);
  PriceFilePieces pieces(bytes + 2 * count + sequence.size() + 32, loaded);
  std::string head;
  // A count of 0 would read back as the data sequence line, so a file
  // without records gets no count line whatever the option says.
  if (with_count && count > 0) {
    head.append(std::to_string(count));
    head.append("\r\n");
  }
  head.append(sequence);
  head.append("\r\n");
  pieces.Head(head);
  for (std::size_t i = 0; i < count; ++i) pieces.Record(records[i]);
  return pieces;
}

PriceFilePieces FilePieces(const RecordLines& records, std::string_view sequence, bool with_count) {
  return FilePieces(records, records.size(), records.bytes(), records.text().view(), sequence,
                    with_count);
}

PriceFilePieces FilePieces(const std::vector<std::string>& records, std::string_view sequence,
                           bool with_count) {
  std::size_t bytes = 0;
  for (const std::string& line : records) bytes += line.size();
  return FilePieces(records, records.size(), bytes, {}, sequence, with_count);
}

std::string Joined(std::span<const std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view piece : pieces) text.append(piece);
  return text;
}

}  // namespace

Result<PriceFile> PriceFile::Open(const std::string& path, PriceFileAccess access) {
  const bool update = access == PriceFileAccess::kUpdate;
  OpenOptions options;
  options.access = update ? FileAccess::kUpdate : FileAccess::kRead;
  options.lock = update ? FileLock::kExclusive : FileLock::kShared;
  FileSystem& fs = FileSystem::Current();
  // A saver renames a new file over the name while holding the old one's
  // lock; an opener that locked the old file in between must not work on a
  // file that has left its name, so it looks again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    Result<std::unique_ptr<File>> file = fs.Open(path, options);
    if (!file.ok()) return file.status();
    Result<FileInfo> opened = (*file)->Stat();
    if (!opened.ok()) return opened.status();
    Result<FileInfo> named = fs.Stat(path);
    if (named.ok() && named->SameFileAs(*opened)) return PriceFile(std::move(*file), path);
  }
  return Status::Error(MessageId::kCannotOpenFile, {path})
      .Because("it was replaced again and again while it was being opened");
}

PriceFile::PriceFile(PriceFile&& other) noexcept = default;
PriceFile& PriceFile::operator=(PriceFile&& other) noexcept = default;
PriceFile::~PriceFile() = default;

Status PriceFile::ReadContents(LargeBuffer& contents) const {
  if (!file_) return Status::Error(MessageId::kCannotOpenFile, {path_}, EBADF);
  Result<FileInfo> info = file_->Stat();
  if (!info.ok()) return info.status();
  // One byte more than the file's size, so that a file that grew meanwhile
  // is noticed and read again with room for the rest.
  std::size_t room = static_cast<std::size_t>(info->size) + 1;
  for (;;) {
    contents = LargeBuffer(room);
    std::size_t have = 0;
    while (have < room) {
      Result<std::size_t> n = file_->ReadAt(have, contents.data() + have, room - have);
      if (!n.ok()) return n.status();
      if (*n == 0) break;
      have += *n;
    }
    if (have < room) {
      contents.Shrink(have);
      return Status::Ok();
    }
    if (room > kLargestFile) {
      return Status::Error(MessageId::kCannotOpenFile, {path_}, EFBIG)
          .Because("it is larger than the program reads");
    }
    room *= 2;
  }
}

Status PriceFile::ReadContents(LargeBuffer& contents, ReadWay way) const {
  if (way == ReadWay::kMap && file_) {
    Result<FileInfo> info = file_->Stat();
    if (!info.ok()) return info.status();
    // A small file costs less to read than to map.
    if (info->size >= (std::uint64_t{1} << 20) && info->size <= kLargestFile) {
      const auto size = static_cast<std::size_t>(info->size);
      if (char* mapped = file_->MapPrivately(size)) {
        contents = LargeBuffer::OfMappedFile(mapped, size);
        return Status::Ok();
      }
    }
  }
  return ReadContents(contents);
}

namespace {

// From this size on a file is taken apart while a second thread reads it:
// the copy out of the page cache then costs no time of its own.
constexpr std::uint64_t kReadAlongsideFrom = std::uint64_t{4} << 20;
// How much the reading thread reads before it tells what has arrived.
constexpr std::size_t kArrivalStep = std::size_t{1} << 20;

// What the reading thread has read so far, and whether it is done.
class Arrival final : public ArrivingText {
 public:
  std::size_t WaitFor(std::size_t bytes) override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return have_ >= bytes || done_; });
    return have_;
  }
  void Arrived(std::size_t have, bool done) {
    {
      const std::lock_guard lock(mutex_);
      have_ = have;
      done_ = done;
    }
    changed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t have_ = 0;
  bool done_ = false;
};

}  // namespace

Status PriceFile::ReadContentsWhile(LargeBuffer& contents, const TakeApart& take_apart) const {
  if (!file_) return Status::Error(MessageId::kCannotOpenFile, {path_}, EBADF);
  Result<FileInfo> info = file_->Stat();
  if (!info.ok()) return info.status();
  if (info->size >= kReadAlongsideFrom && info->size < kLargestFile) {
    const auto size = static_cast<std::size_t>(info->size);
    // One byte more, as ReadContents reads, to notice a file that grew.
    const std::size_t room = size + 1;
    contents = LargeBuffer(room);
    Arrival arrival;
    Status read;
    std::size_t have = 0;
    {
      const std::jthread reader([&] {
        while (have < room) {
          Result<std::size_t> n =
              file_->ReadAt(have, contents.data() + have, std::min(kArrivalStep, room - have));
          if (!n.ok()) read = n.status();
          if (!n.ok() || *n == 0) break;
          have += *n;
          arrival.Arrived(have, false);
        }
        arrival.Arrived(have, true);
      });
      take_apart(std::string_view(contents.data(), size), &arrival);
    }
    if (!read.ok()) return read;
    if (have == size) {
      contents.Shrink(size);
      return Status::Ok();
    }
    // The file changed its size while it was read: read it again, whole.
  }
  PELLANOR_RETURN_IF_ERROR(ReadContents(contents));
  take_apart(contents.view(), nullptr);
  return Status::Ok();
}

Status PriceFile::ReadContents(std::string& contents) const {
  LargeBuffer buffer;
  PELLANOR_RETURN_IF_ERROR(ReadContents(buffer));
  contents.assign(buffer.view());
  return Status::Ok();
}

Status PriceFile::WriteRecord(std::string_view record, FileInfo& before) {
  if (!file_) return Status::Error(MessageId::kCannotCreateFile, {path_}, EBADF);
  Result<FileInfo> info = file_->Stat();
  if (!info.ok()) return info.status().WithMessage(MessageId::kCannotCreateFile, {path_});
  before = *info;
  std::string data;
  data.reserve(record.size() + 2);
  data.append("\r\n");
  data.append(record);
  const Status written = file_->Append(data);
  if (written.ok()) return written;
  // Leave no half record behind for the next reader.
  if (file_->Truncate(before.size).ok()) file_->Sync().Ignore();  // the write's failure is told
  return written.WithMessage(MessageId::kCannotCreateFile, {path_});
}

void PriceFile::TakeBack(std::uint64_t before, std::uint64_t after) {
  if (!file_) return;
  // Whatever another writer put after the append is not cut off with it.
  Result<FileInfo> now = file_->Stat();
  if (!now.ok() || now->size != after) return;
  if (file_->Truncate(before).ok()) file_->Sync().Ignore();  // the append's failure is told
}

Status PriceFile::AppendRecord(std::string_view record) {
  FileInfo before;
  PELLANOR_RETURN_IF_ERROR(WriteRecord(record, before));
  const Status synced = file_->Sync();
  if (synced.ok()) return synced;
  TakeBack(before.size, before.size + 2 + record.size());
  return synced.WithMessage(MessageId::kCannotCreateFile, {path_});
}

Status AppendRecord(PriceFile& file, std::string_view record) { return file.AppendRecord(record); }

PriceFileAppends::PriceFileAppends(std::size_t most_held)
    : most_held_(std::max<std::size_t>(most_held, 1)) {}

PriceFileAppends::~PriceFileAppends() {
  // Never committed, so never reported as made: the files go back to what
  // they were.
  for (Held& held : held_) held.file.TakeBack(held.before.size, held.after);
}

std::size_t PriceFileAppends::MostHeldByDefault() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 64;
  const rlim_t open_files = std::min<rlim_t>(limit.rlim_cur, rlim_t{1} << 20);
  return std::max<std::size_t>(static_cast<std::size_t>(open_files / 2), 1);
}

Status PriceFileAppends::Add(PriceFile file, std::string_view record) {
  FileInfo before;
  PELLANOR_RETURN_IF_ERROR(file.WriteRecord(record, before));
  const std::uint64_t after = before.size + 2 + record.size();
  held_.push_back(Held{std::move(file), before, after});
  return Status::Ok();
}

PriceFileAppends::Committed PriceFileAppends::Commit() {
  Committed committed;
  committed.appends.resize(held_.size());
  // The appends by the file system they are on, each in the order added.
  std::vector<dev_t> devices;
  std::vector<std::vector<std::size_t>> on_device;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    const dev_t device = held_[i].before.device;
    const auto known = std::find(devices.begin(), devices.end(), device);
    const auto group = static_cast<std::size_t>(known - devices.begin());
    if (known == devices.end()) {
      devices.push_back(device);
      on_device.emplace_back();
    }
    on_device[group].push_back(i);
  }
  for (const std::vector<std::size_t>& group : on_device) {
    const PriceFile& first = held_[group.front()].file;
    const Result<File::FileSystemSync> synced = first.file_->SyncFileSystem();
    if (!synced.ok()) {
      committed.file_systems.push_back(
          synced.status().WithMessage(MessageId::kCannotCreateFile, {DirectoryOf(first.path())}));
    }
    // When the file system's sync covers its files, each has only to be
    // asked for a failed write of its own, once one full sync has flushed
    // the disk's cache after all that the file system's sync wrote. Until
    // one has succeeded, and wherever that sync failed or does not cover
    // them, each file is synced in full (which after it costs a cache flush
    // each rather than a journal commit).
    const bool covered = synced.ok() && *synced == File::FileSystemSync::kCoversFiles;
    bool flushed = false;
    for (const std::size_t i : group) {
      Held& held = held_[i];
      const bool only_check = covered && flushed;
      Status status = only_check ? held.file.file_->CheckSynced() : held.file.file_->Sync();
      if (status.ok()) {
        flushed = true;
      } else {
        held.file.TakeBack(held.before.size, held.after);
        status = status.WithMessage(MessageId::kCannotCreateFile, {held.file.path()});
      }
      committed.appends[i] = std::move(status);
    }
  }
  held_.clear();  // closes the files, releasing their locks
  return committed;
}

Message CannotOpenMessage(const std::string& path) {
  return Message{MessageId::kCannotOpenFile, {path}, kErrorBox};
}

Message CannotCreateMessage(const std::string& path) {
  return Message{MessageId::kCannotCreateFile, {path}, kErrorBox};
}

long ReadLeadingLong(std::string_view text) { return static_cast<long>(LeadingInteger(text)); }

namespace {

// The first-line rule, whatever reads the lines.
template <typename ReadLine>
PriceFileHead ReadHead(ReadLine read_line) {
  PriceFileHead head;
  std::string line;
  if (!read_line(line)) return head;
  const long number = ReadLeadingLong(line);
  if (number == 0) {
    head.sequence = std::move(line);
    return head;
  }
  head.has_count = true;
  head.count = number;
  if (read_line(line)) head.sequence = std::move(line);
  return head;
}

}  // namespace

PriceFileHead ReadPriceFileHead(LineReader& in) {
  return ReadHead([&](std::string& line) { return ReadMeaningfulLine(in, line); });
}

bool IsCommentLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t,");
  return first != std::string_view::npos && line[first] == ';';
}

PriceFileHead ReadPlainPriceFileHead(LineReader& in) {
  return ReadHead([&](std::string& line) {
    if (!in.ReadPiece(line, kMeaningfulLinePiece)) return false;
    TrimBlanks(line);
    return true;
  });
}

namespace {

// Reads the head and the records of `text`; a record that lies in `text`
// unchanged is kept as a view when `keep_views` is on, the others are copied.
void ParseInto(std::string_view text, bool keep_views, PriceFileContents& contents,
               ArrivingText* arriving = nullptr) {
  MeaningfulLines lines = arriving ? MeaningfulLines(text, *arriving) : MeaningfulLines(text);
  std::string_view line;
  contents.head = ReadHead([&](std::string& out) {
    if (!lines.Next(line)) return false;
    out.assign(line);
    return true;
  });
  // A record line takes at least a few bytes; a guess that saves most of the
  // regrowing for large files.
  contents.records.Reserve(text.size() / 40);
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (lines.Next(line)) {
    if (keep_views && line.data() >= begin && line.data() + line.size() <= end) {
      contents.records.AddFromText(line);
    } else {
      contents.records.Add(line);
    }
  }
}

}  // namespace

PriceFileContents ParsePriceFileText(std::string_view text) {
  PriceFileContents contents;
  ParseInto(text, false, contents);
  return contents;
}

namespace {

// Passes `lines` over the count and sequence lines by the same reading as
// ParseInto, so that the next line is the first record's.
void PassHead(MeaningfulLines& lines) {
  std::string_view line;
  ReadHead([&](std::string& out) {
    if (!lines.Next(line)) return false;
    out.assign(line);
    return true;
  });
}

}  // namespace

long RecordLineNumber(std::string_view text, std::size_t index) {
  MeaningfulLines lines(text);
  PassHead(lines);
  std::string_view line;
  for (std::size_t i = 0; i <= index; ++i) {
    if (!lines.Next(line)) return 0;
  }
  const std::string_view before = text.substr(0, lines.line_offset());
  return 1 + static_cast<long>(std::count(before.begin(), before.end(), '\n'));
}

std::vector<long> RecordLineNumbers(std::string_view text) {
  MeaningfulLines lines(text);
  PassHead(lines);
  std::string_view line;
  std::vector<long> numbers;
  std::size_t counted_to = 0;
  long line_number = 1;
  while (lines.Next(line)) {
    const std::size_t offset = lines.line_offset();
    line_number +=
        static_cast<long>(std::count(text.begin() + static_cast<std::ptrdiff_t>(counted_to),
                                     text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    counted_to = offset;
    numbers.push_back(line_number);
  }
  return numbers;
}

Result<PriceFileContents> LoadPriceFile(const std::string& path, PriceFileAccess access,
                                        ReadWay way) {
  Result<PriceFile> file = PriceFile::Open(path, access);
  if (!file.ok()) return file.status();
  LargeBuffer text;
  PriceFileContents contents;
  if (way == ReadWay::kMap) {
    PELLANOR_RETURN_IF_ERROR(file->ReadContents(text, way));
    ParseInto(text.view(), true, contents);
  } else {
    PELLANOR_RETURN_IF_ERROR(
        file->ReadContentsWhile(text, [&](std::string_view view, ArrivingText* arriving) {
          contents = PriceFileContents();
          ParseInto(view, true, contents, arriving);
        }));
  }
  contents.records.AdoptText(std::move(text));  // the buffer itself does not move
  return contents;
}

std::string PriceFileText(const RecordLines& records, std::string_view sequence, bool with_count) {
  return Joined(FilePieces(records, sequence, with_count).Finish());
}

std::string PriceFileText(const std::vector<std::string>& records, std::string_view sequence,
                          bool with_count) {
  return Joined(FilePieces(records, sequence, with_count).Finish());
}

Status ReplacePriceFileWriting(const std::string& path, const std::function<Status(File&)>& write) {
  FileSystem& fs = FileSystem::Current();
  // Hold the old file's update lock across the rename, so that no updater is
  // appending to it while it is replaced.
  std::unique_ptr<File> held;
  Result<FileInfo> old = fs.Stat(path);
  if (old.ok()) {
    OpenOptions options;
    options.access = FileAccess::kUpdate;
    options.lock = FileLock::kExclusive;
    Result<std::unique_ptr<File>> opened = fs.Open(path, options);
    if (!opened.ok()) return opened.status().WithMessage(MessageId::kCannotCreateFile, {path});
    held = std::move(*opened);
  } else if (old.status().system_error() != ENOENT) {
    return old.status().WithMessage(MessageId::kCannotCreateFile, {path});
  }
  // Once the new version of a large file is written, the old one's pages
  // in memory are let go while the new one goes to disk, rather than all at
  // once as the old file goes at the end. A small file's are not worth a
  // thread.
  constexpr std::uint64_t kLargeFile = std::uint64_t{8} << 20;
  const bool let_go = held && old.ok() && old->size >= kLargeFile;
  std::jthread letting_go;
  const Status replaced = ReplaceFileWriting(
      path,
      [&](File& file) {
        Status written = write(file);
        if (written.ok() && let_go) letting_go = std::jthread([&] { held->LetGoOfCachedData(); });
        return written;
      },
      {.new_file_mode = 0644, .owner_only = false}, fs);
  if (letting_go.joinable()) letting_go.join();
  return replaced;
}

Status ReplacePriceFile(const std::string& path, std::span<const std::string_view> pieces) {
  return ReplacePriceFileWriting(path, [&](File& file) { return file.AppendPieces(pieces); });
}

Status ReplacePriceFile(const std::string& path, std::string_view text) {
  return ReplacePriceFile(path, std::span<const std::string_view>(&text, 1));
}

Status SavePriceFile(const std::string& path, const RecordLines& records, std::string_view sequence,
                     bool with_count) {
  PriceFilePieces pieces = FilePieces(records, sequence, with_count);
  return ReplacePriceFile(path, pieces.Finish());
}

Status SavePriceFile(const std::string& path, const std::vector<std::string>& records,
                     std::string_view sequence, bool with_count) {
  PriceFilePieces pieces = FilePieces(records, sequence, with_count);
  return ReplacePriceFile(path, pieces.Finish());
}

}  // namespace pellanor
