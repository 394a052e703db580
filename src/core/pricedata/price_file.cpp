#include "core/pricedata/price_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "core/pricedata/meaningful_lines.h"
#include "core/util/atomic_file.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// A file without a single write bit is what the user marked read-only. The
// bits are asked directly because the permission check passes everything for
// the superuser.
bool IsMarkedReadOnly(const struct stat& info) {
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Advisory locks that belong to the open file, not the process: a second
// window of this same program conflicts just as another program does.
bool TryLock(int fd, bool exclusive) {
#ifdef F_OFD_SETLK
  struct flock lock {};
  lock.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
#else
  return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
#endif
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

template <typename Lines>
std::string BuildPriceFileText(const Lines& records, std::size_t count, std::size_t bytes,
                               std::string_view sequence, bool with_count) {
  std::string text;
  text.reserve(bytes + 2 * count + sequence.size() + 32);
  // A count of 0 would read back as the data sequence line, so a file
  // without records gets no count line whatever the option says.
  if (with_count && count > 0) {
    text.append(std::to_string(count));
    text.append("\r\n");
  }
  text.append(sequence.substr(0, kLongestSavedSequence));
  text.append("\r\n");
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view line = records[i];
    const std::size_t start = text.size();
    text.append(line);
    if (line.find('\t') != std::string_view::npos) {
      std::replace(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), '\t', ',');
    }
    text.append("\r\n");
  }
  return text;
}

}  // namespace

std::optional<PriceFile> PriceFile::Open(const std::string& path, PriceFileAccess access) {
  const bool update = access == PriceFileAccess::kUpdate;
  // A saver renames a new file over the name while holding the old one's
  // lock; an opener that locked the old file in between must not work on a
  // file that has left its name, so it looks again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::open(path.c_str(), (update ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || (update && IsMarkedReadOnly(info)) ||
        !TryLock(fd, update)) {
      ::close(fd);
      return std::nullopt;
    }
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && SameFile(info, named)) return PriceFile(fd, path);
    ::close(fd);
  }
  return std::nullopt;
}

PriceFile::PriceFile(PriceFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

PriceFile& PriceFile::operator=(PriceFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

PriceFile::~PriceFile() { Close(); }

void PriceFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool PriceFile::ReadContents(LargeBuffer& contents) const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return false;
  // One byte more than the file's size, so that a file that grew meanwhile
  // is noticed and read again with room for the rest.
  std::size_t room = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 1;
  for (;;) {
    contents = LargeBuffer(room);
    std::size_t have = 0;
    while (have < room) {
      const ssize_t n = ::pread(fd_, contents.data() + have, room - have, static_cast<off_t>(have));
      if (n > 0) {
        have += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      break;
    }
    if (have < room) {
      contents.Shrink(have);
      return true;
    }
    room *= 2;
  }
}

bool PriceFile::ReadContents(std::string& contents) const {
  LargeBuffer buffer;
  if (!ReadContents(buffer)) return false;
  contents.assign(buffer.view());
  return true;
}

bool PriceFile::AppendRecord(std::string_view record, bool sync) {
  if (fd_ < 0) return false;
  const off_t old_end = ::lseek(fd_, 0, SEEK_END);
  if (old_end < 0) return false;
  std::string data;
  data.reserve(record.size() + 2);
  data.append("\r\n");
  data.append(record);
  if (WriteAll(fd_, data) && (!sync || ::fdatasync(fd_) == 0)) return true;
  // Leave no half record behind for the next reader.
  if (::ftruncate(fd_, old_end) == 0) ::fdatasync(fd_);
  return false;
}

bool AppendRecord(PriceFile& file, std::string_view record, bool sync) {
  return file.AppendRecord(record, sync);
}

void SyncAppends() { ::sync(); }

Message CannotOpenMessage(const std::string& path) {
  return Message{kCannotOpenFileMessage, {path}, kErrorBox};
}

Message CannotCreateMessage(const std::string& path) {
  return Message{kCannotCreateFileMessage, {path}, kErrorBox};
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
void ParseInto(std::string_view text, bool keep_views, PriceFileContents& contents) {
  MeaningfulLines lines(text);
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

long RecordLineNumber(std::string_view text, std::size_t index) {
  // The same reading as ParseInto, so the count and sequence lines are
  // passed over exactly as it passes them over.
  MeaningfulLines lines(text);
  std::string_view line;
  ReadHead([&](std::string& out) {
    if (!lines.Next(line)) return false;
    out.assign(line);
    return true;
  });
  for (std::size_t i = 0; i <= index; ++i) {
    if (!lines.Next(line)) return 0;
  }
  const std::string_view before = text.substr(0, lines.line_offset());
  return 1 + static_cast<long>(std::count(before.begin(), before.end(), '\n'));
}

std::optional<PriceFileContents> LoadPriceFile(const std::string& path, PriceFileAccess access) {
  std::optional<PriceFile> file = PriceFile::Open(path, access);
  if (!file) return std::nullopt;
  LargeBuffer text;
  if (!file->ReadContents(text)) return std::nullopt;
  PriceFileContents contents;
  const std::string_view view = text.view();
  contents.records.AdoptText(std::move(text));  // the buffer itself does not move
  ParseInto(view, true, contents);
  return contents;
}

std::string PriceFileText(const RecordLines& records, std::string_view sequence, bool with_count) {
  return BuildPriceFileText(records, records.size(), records.bytes(), sequence, with_count);
}

std::string PriceFileText(const std::vector<std::string>& records, std::string_view sequence,
                          bool with_count) {
  std::size_t bytes = 0;
  for (const std::string& line : records) bytes += line.size();
  return BuildPriceFileText(records, records.size(), bytes, sequence, with_count);
}

std::optional<Message> ReplacePriceFile(const std::string& path, std::string_view text) {
  // Hold the old file's update lock across the rename, so that no updater is
  // appending to it while it is replaced.
  int held = -1;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode) || IsMarkedReadOnly(info)) return CannotCreateMessage(path);
    held = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (held < 0 || !TryLock(held, true)) {
      if (held >= 0) ::close(held);
      return CannotCreateMessage(path);
    }
  }
  const WriteResult written = WriteFileAtomically(path, text, 0644);
  if (held >= 0) ::close(held);
  if (!written) return CannotCreateMessage(path);
  return std::nullopt;
}

std::optional<Message> SavePriceFile(const std::string& path, const RecordLines& records,
                                     std::string_view sequence, bool with_count) {
  return ReplacePriceFile(path, PriceFileText(records, sequence, with_count));
}

std::optional<Message> SavePriceFile(const std::string& path,
                                     const std::vector<std::string>& records,
                                     std::string_view sequence, bool with_count) {
  return ReplacePriceFile(path, PriceFileText(records, sequence, with_count));
}

}  // namespace pellanor
