// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Every file the program reads or writes goes through a FileSystem: price
// files, the settings file, captures, generated scripts and session copies.
// The real one calls the operating system; tests put in one that fails the
// Nth read, write, sync or rename (or writes only part of the data), so each
// writer can be shown to leave its file whole at every step.
//
// The promises about files live here:
// - A file is replaced whole or not at all (ReplaceFile): the new text goes
//   to an unnamed temporary file beside it, is synced, and is then put in
//   the old one's place by a rename, after which the folder is synced. No
//   temporary file outlives its save, but a program killed while its
//   temporary file has a name (between the link that names an unnamed one
//   and the rename, or all along on a file system without unnamed files)
//   leaves it as ".NAME.XXXXXX". The next save of that file removes such a
//   leftover when it is one of the user's own regular files and has not
//   changed for kLeftoverAge: a younger one may be the live temporary file
//   of another save of the same file, since not every writer of a file
//   locks it (the settings file, scripts, exports and new files take no
//   lock, and a lock goes with the file the rename replaces). A live one is
//   changed by every write, by its mode being set and by the link that
//   names it, so it never looks that old. Finding leftovers means listing
//   the folder, which a save does only when the folder has changed since
//   this program last looked at it (by its modification time, which every
//   file made, renamed or removed in it moves on); a save that finds it as
//   it left it knows what is there.
// - A rewrite keeps the old file's permission bits, and its owner and group
//   where the program may set them; a new file gets the mode asked for, less
//   the umask. A file that is to hold a secret is made owner-only even when
//   it existed before.
// - Only regular files are read, and none larger than kLargestFile, so a
//   device, a pipe or a runaway file gives a clear message instead of
//   blocking or exhausting memory.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/status.h"

namespace pellanor {

// The largest file the program reads.
inline constexpr std::uint64_t kLargestFile = std::uint64_t{2} << 30;

// How long a save's temporary file must have stood unchanged before another
// save of the same file takes it for a killed save's leftover, in
// nanoseconds of the file system's clock.
inline constexpr std::int64_t kLeftoverAgeNs = std::int64_t{60} * 1000 * 1000 * 1000;

struct FileInfo {
  bool regular = false;
  bool directory = false;
  std::uint64_t size = 0;
  mode_t mode = 0;  // the permission bits
  uid_t owner = 0;
  gid_t group = 0;
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t modified_ns = 0;  // last change of its contents
  std::int64_t changed_ns = 0;   // last change of its contents, mode, owner or links
  bool SameFileAs(const FileInfo& other) const {
    return device == other.device && inode == other.inode;
  }
};

enum class FileAccess {
  kRead,    // reading only
  kUpdate,  // reading and writing; a file without a write bit is refused
  kAppend,  // writing at the end only
};

// Advisory locks that belong to the open file, not the process: a second
// window of this same program conflicts just as another program does.
enum class FileLock { kNone, kShared, kExclusive };

struct OpenOptions {
  FileAccess access = FileAccess::kRead;
  FileLock lock = FileLock::kNone;
  bool create = false;                   // made when missing (not with kRead)
  bool exclusive = false;                // with `create`: only when missing
  mode_t create_mode = 0600;             // of a new file, less the umask
  std::uint64_t largest = kLargestFile;  // a larger file is refused
};

// An open file. Destroying it closes it (releasing its lock); Close reports
// what closing found.
class File {
 public:
  explicit File(std::string path) : path_(std::move(path)) {}
  virtual ~File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const std::string& path() const { return path_; }

  virtual Result<FileInfo> Stat() = 0;
  // Up to `size` bytes from the current place; 0 at the end.
  virtual Result<std::size_t> Read(char* data, std::size_t size) = 0;
  // Up to `size` bytes from `offset`; 0 at the end.
  virtual Result<std::size_t> ReadAt(std::uint64_t offset, char* data, std::size_t size) = 0;
  // Writes all of `data` at the end of the file.
  virtual Status Append(std::string_view data) = 0;
  // Writes all of `pieces`, one after the other, at the end of the file: one
  // write of data that lies in several places. By default piece by piece.
  virtual Status AppendPieces(std::span<const std::string_view> pieces);
  virtual Status Truncate(std::uint64_t size) = 0;
  // Puts the file's data on disk.
  virtual Status Sync() = 0;
  // Puts on disk at once what every program has written to the file system
  // holding this file (all its files, not only this one) and says what that
  // did for the files written before it: kCoversFiles where the system and
  // the file system promise that their data and sizes are then written, so
  // that one Sync of a file there, flushing the disk's cache, leaves them
  // all on disk and CheckSynced tells each of a write that failed;
  // kEachFileSyncs where each of them must still be synced on its own.
  // kCannotCreateFile when the disk reported a failed write there since this file
  // was opened, whichever file's it was. By default nothing is done.
  enum class FileSystemSync { kCoversFiles, kEachFileSyncs };
  virtual Result<FileSystemSync> SyncFileSystem() { return FileSystemSync::kEachFileSyncs; }
  // What a Sync of this file would report after a SyncFileSystem that
  // covered it: a write of its data that failed since it was opened (or
  // one nobody was told of). The disk's cache is not flushed again. By
  // default a Sync.
  virtual Status CheckSynced() { return Sync(); }
  // The first `size` bytes of the file mapped privately into memory,
  // readable and writable (a write copies its page and never reaches the
  // file), to be unmapped with munmap; null where this file cannot be
  // mapped, and the caller then reads it. The mapping holds no lock of
  // this file's: that goes when the file is closed. While it is mapped, a
  // file that another program cuts short makes a read of the lost part
  // raise SIGBUS: only a program that handles that should map.
  virtual char* MapPrivately(std::size_t size) {
    static_cast<void>(size);
    return nullptr;
  }
  // Lets the system drop the file's data that it holds in memory (its data
  // on disk stays as it is): a hint for a file about to be replaced, whose
  // pages would otherwise all be dropped at once when its last name and
  // descriptor go. By default nothing is done.
  virtual void LetGoOfCachedData() {}
  virtual Status SetMode(mode_t mode) = 0;
  virtual Status SetOwner(uid_t owner, gid_t group) = 0;
  virtual Status Close() = 0;

 private:
  std::string path_;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The operating system's files.
  static FileSystem& Posix();
  // The file system the program works on: Posix() unless a test has put
  // another in its place with ScopedFileSystem.
  static FileSystem& Current();

  // Opens `path`. kCannotOpenFile (with the reason) when it cannot be opened as
  // asked: it is missing, not a regular file, larger than allowed, marked
  // read-only (for kUpdate), or locked by another opener.
  virtual Result<std::unique_ptr<File>> Open(const std::string& path,
                                             const OpenOptions& options) = 0;
  // What `path` names, links followed; a missing file fails with ENOENT.
  virtual Result<FileInfo> Stat(const std::string& path) = 0;
  // What the name `path` itself is: a symbolic link is not followed, and is
  // then neither regular nor a folder.
  virtual Result<FileInfo> StatName(const std::string& path) = 0;
  // The file a symbolic link at `path` names, or `path` itself.
  virtual std::string ResolveLink(const std::string& path) = 0;
  virtual Status Remove(const std::string& path) = 0;
  // The names in a folder.
  virtual Result<std::vector<std::string>> List(const std::string& directory) = 0;

  // The steps of ReplaceFile. A temporary file in `directory` for a new
  // version of `base`, unnamed where the file system allows; one that is
  // never published disappears when it is destroyed.
  virtual Result<std::unique_ptr<File>> CreateTemporary(const std::string& directory,
                                                        const std::string& base, mode_t mode) = 0;
  // Puts a synced temporary file in the place of `target` (a rename) and
  // closes it.
  virtual Status Publish(File& temporary, const std::string& target) = 0;
  // Gives a synced temporary file the name `target` only if nothing has that
  // name yet, and closes it; when something has, it fails with EEXIST and
  // what is there is left alone.
  virtual Status PublishNew(File& temporary, const std::string& target) = 0;
  virtual Status SyncDirectory(const std::string& directory) = 0;

  // Makes the folder `path`, whose parent must be there, with `mode` less
  // the umask. Fails with EEXIST when something has that name.
  virtual Status MakeDirectory(const std::string& path, mode_t mode) = 0;
};

// Puts another file system in the place of the current one for as long as
// it lives (tests).
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& replacement);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// Reads a whole regular file of at most `largest` bytes. kCannotOpenFile with the
// reason when it cannot.
Result<std::string> ReadWholeFile(const std::string& path, std::uint64_t largest = kLargestFile,
                                  FileSystem& fs = FileSystem::Current());

struct ReplaceOptions {
  mode_t new_file_mode = 0600;  // less the umask
  bool owner_only = false;      // the file holds a secret: no access for group and others
};

// Writes `contents` as the whole of `path` (see the promises above). A
// symbolic link is followed, so the file it names is replaced and the link
// stays. kCannotCreateFile with the reason when it fails; the old file is then
// exactly as it was.
Status ReplaceFile(const std::string& path, std::string_view contents,
                   const ReplaceOptions& options = {}, FileSystem& fs = FileSystem::Current());
// The same with the contents given as pieces, written one after the other
// in one gathered write (a large file need not be copied together first).
Status ReplaceFile(const std::string& path, std::span<const std::string_view> pieces,
                   const ReplaceOptions& options = {}, FileSystem& fs = FileSystem::Current());
// The same with the contents written by `write` into the new version (with
// File::Append, as many times as it likes), so that a large file need never
// be held whole. A failure `write` gives back ends the save there, with the
// old file as it was.
Status ReplaceFileWriting(const std::string& path, const std::function<Status(File&)>& write,
                          const ReplaceOptions& options = {},
                          FileSystem& fs = FileSystem::Current());

// Writes `contents` as the new file `path`: it appears whole, synced, or not
// at all, and only where no file of that name is. When one is, it fails
// with EEXIST and that file is left as it was. kCannotCreateFile with the
// reason when it fails.
Status CreateNewFile(const std::string& path, std::string_view contents, mode_t mode = 0600,
                     FileSystem& fs = FileSystem::Current());

// Makes the folder `path` and those of its parents that are missing, each
// with `mode` less the umask; a folder that is there is left as it is. A
// failure names the folder that could not be made, and why.
Status MakeDirectories(const std::string& path, mode_t mode,
                       FileSystem& fs = FileSystem::Current());

// The hidden temporary name a save of `base` uses while the new version is
// being written (".NAME.XXXXXX").
bool IsTemporaryNameOf(std::string_view name, std::string_view base);

// Makes a write past the file-size limit (ulimit -f) fail with EFBIG, to
// be reported and cleaned up like any other failed write, instead of ending
// the program on the spot. Programs call it once at start.
void ReportFileSizeLimitAsFailure();

// The folder part of `path` ("." when it has none) and its last part.
std::string DirectoryOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

}  // namespace pellanor
