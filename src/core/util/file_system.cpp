// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/util/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <random>

namespace pellanor {
namespace {

Status OpenFailure(const std::string& path, int error) {
  return Status::Error(MessageId::kCannotOpenFile, {path}, error);
}

Status WriteFailure(const std::string& path, int error) {
  return Status::Error(MessageId::kCannotCreateFile, {path}, error);
}

Status FolderFailure(const std::string& path, int error) {
  return Status::Failure("Can't create the folder '" + path + "'", error);
}

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  info.mode = st.st_mode & 07777;
  info.owner = st.st_uid;
  info.group = st.st_gid;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  info.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  info.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return info;
}

bool TryLock(int fd, FileLock lock) {
  if (lock == FileLock::kNone) return true;
  struct flock request {};
  request.l_type = static_cast<short>(lock == FileLock::kExclusive ? F_WRLCK : F_RDLCK);
  request.l_whence = SEEK_SET;
  while (::fcntl(fd, F_OFD_SETLK, &request) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Six letters and digits for a temporary name.
std::string RandomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string suffix(6, 'X');
  for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

class PosixFile : public File {
 public:
  PosixFile(std::string path, int fd) : File(std::move(path)), fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
    // A temporary file that never took its place goes with its writer.
    if (!temporary_name_.empty()) ::unlink(temporary_name_.c_str());
  }

  Result<FileInfo> Stat() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return OpenFailure(path(), errno);
    return InfoOf(st);
  }

  Result<std::size_t> Read(char* data, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::read(fd_, data, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return OpenFailure(path(), errno);
    }
  }

  Result<std::size_t> ReadAt(std::uint64_t offset, char* data, std::size_t size) override {
    for (;;) {
      const ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return OpenFailure(path(), errno);
    }
  }

  Status Append(std::string_view data) override {
    const off_t start = ::lseek(fd_, 0, SEEK_END);
    if (start < 0) return WriteFailure(path(), errno);
    const off_t end = start + static_cast<off_t>(data.size());
    while (!data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return WriteFailure(path(), errno);
      }
      if (n == 0) return WriteFailure(path(), ENOSPC);
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    StartWriteback(end);
    return Status::Ok();
  }

  Status AppendPieces(std::span<const std::string_view> pieces) override {
    if (::lseek(fd_, 0, SEEK_END) < 0) return WriteFailure(path(), errno);
    // As many pieces as one call takes; a call that writes less than it was
    // given goes on from where it stopped.
    std::array<iovec, 256> parts;
    std::size_t next = 0;          // the first piece not yet in `parts`
    std::size_t done_of_next = 0;  // how much of it an earlier call wrote
    while (next < pieces.size()) {
      std::size_t count = 0;
      std::size_t offset = done_of_next;
      for (std::size_t i = next; i < pieces.size() && count < parts.size(); ++i) {
        const std::string_view piece = pieces[i].substr(offset);
        offset = 0;
        if (piece.empty()) continue;
        parts[count++] = iovec{const_cast<char*>(piece.data()), piece.size()};
      }
      if (count == 0) break;
      const ssize_t n = ::writev(fd_, parts.data(), static_cast<int>(count));
      if (n < 0) {
        if (errno == EINTR) continue;
        return WriteFailure(path(), errno);
      }
      if (n == 0) return WriteFailure(path(), ENOSPC);
      // Step over what was written.
      std::size_t written = static_cast<std::size_t>(n);
      while (next < pieces.size()) {
        const std::size_t left = pieces[next].size() - done_of_next;
        if (written < left) {
          done_of_next += written;
          break;
        }
        written -= left;
        ++next;
        done_of_next = 0;
      }
    }
    return Status::Ok();
  }

  char* MapPrivately(std::size_t size) override {
    if (size == 0) return nullptr;
    // A mapping keeps the open file it was made from alive, and that open
    // file's lock with it: the file is mapped through an open file of its
    // own, without a lock, so that the lock goes when this file is closed.
    const std::string name = "/proc/self/fd/" + std::to_string(fd_);
    const int own = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (own < 0) return nullptr;
    struct stat mine {};
    struct stat theirs {};
    void* data = MAP_FAILED;
    if (::fstat(own, &mine) == 0 && ::fstat(fd_, &theirs) == 0 && mine.st_dev == theirs.st_dev &&
        mine.st_ino == theirs.st_ino) {
      data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, own, 0);
    }
    ::close(own);
    if (data == MAP_FAILED) return nullptr;
#ifdef MADV_POPULATE_READ
    // The page cache's pages entered at once, none copied.
    ::madvise(data, size, MADV_POPULATE_READ);
#endif
    return static_cast<char*>(data);
  }

  Status Truncate(std::uint64_t size) override {
    written_back_ = std::min(written_back_, static_cast<off_t>(size));
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return WriteFailure(path(), errno);
    return Status::Ok();
  }

  Status Sync() override {
    if (::fdatasync(fd_) != 0) return WriteFailure(path(), errno);
    return Status::Ok();
  }

  Result<FileSystemSync> SyncFileSystem() override {
    if (::syncfs(fd_) != 0) return WriteFailure(path(), errno);
    return SyncCoversFiles() ? FileSystemSync::kCoversFiles : FileSystemSync::kEachFileSyncs;
  }

  Status CheckSynced() override {
    // Waits for any write of the file still under way, and gives back a
    // failed write of it that this descriptor has not yet been told of.
    constexpr unsigned kWaitWriteWait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    if (::sync_file_range(fd_, 0, 0, kWaitWriteWait) != 0) return WriteFailure(path(), errno);
    return Status::Ok();
  }

  void LetGoOfCachedData() override {
    // Only a hint: a failure changes nothing that matters.
    static_cast<void>(::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED));
  }

  Status SetMode(mode_t mode) override {
    if (::fchmod(fd_, mode) != 0) return WriteFailure(path(), errno);
    return Status::Ok();
  }

  Status SetOwner(uid_t owner, gid_t group) override {
    if (::fchown(fd_, owner, group) != 0) return WriteFailure(path(), errno);
    return Status::Ok();
  }

  Status Close() override {
    if (fd_ < 0) return Status::Ok();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return WriteFailure(path(), errno);
    return Status::Ok();
  }

  int fd() const { return fd_; }
  // Whether a syncfs of this file's file system stands for a sync of every
  // file written on it before. From Linux 5.17 syncfs fails when a write of
  // any file there failed since the descriptor was opened, or the file
  // system's own sync did; on ext2/3/4, XFS and Btrfs it returns with every
  // file's data and size written and waited for, in the journal or the
  // log where there is one, so that what is left is the disk's cache, which
  // any one file's sync then flushes. tmpfs keeps nothing on disk either way.
  // Elsewhere (network and user-space file systems above all) only each
  // file's own sync promises anything.
  bool SyncCoversFiles() const {
    static const bool reports_failures = KernelAtLeast(5, 17);
    if (!reports_failures) return false;
    struct statfs st {};
    if (::fstatfs(fd_, &st) != 0) return false;
    switch (static_cast<unsigned long>(st.f_type)) {
      case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
      case XFS_SUPER_MAGIC:
      case BTRFS_SUPER_MAGIC:
      case TMPFS_MAGIC:
        return true;
      default:
        return false;
    }
  }
  static bool KernelAtLeast(long major, long minor) {
    struct utsname name {};
    if (::uname(&name) != 0) return false;
    char* end = nullptr;
    const long has_major = std::strtol(name.release, &end, 10);
    const long has_minor = *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
    return has_major > major || (has_major == major && has_minor >= minor);
  }
  // The name of a named temporary file, removed unless it is published.
  void set_temporary_name(std::string name) { temporary_name_ = std::move(name); }
  const std::string& temporary_name() const { return temporary_name_; }
  void Published() { temporary_name_.clear(); }

 private:
  // A file written piece by piece has its pages sent on to the disk as it
  // grows, so that the sync at its end has little left to wait for: each
  // time kWritebackStep more bytes stand after `written_back_`. Only a
  // start: nothing is promised until Sync.
  static constexpr off_t kWritebackStep = off_t{4} << 20;
  void StartWriteback(off_t end) {
    if (end - written_back_ < kWritebackStep) return;
    ::sync_file_range(fd_, written_back_, end - written_back_, SYNC_FILE_RANGE_WRITE);
    written_back_ = end;
  }

  int fd_;
  off_t written_back_ = 0;
  std::string temporary_name_;
};

class PosixFileSystem : public FileSystem {
 public:
  Result<std::unique_ptr<File>> Open(const std::string& path, const OpenOptions& options) override {
    int flags = O_CLOEXEC | O_NOCTTY;
    // Not blocking on open, so a pipe in a file's place is refused below
    // instead of waiting for a writer that never comes.
    flags |= O_NONBLOCK;
    switch (options.access) {
      case FileAccess::kRead:
        flags |= O_RDONLY;
        break;
      case FileAccess::kUpdate:
        flags |= O_RDWR;
        break;
      case FileAccess::kAppend:
        flags |= O_WRONLY | O_APPEND;
        break;
    }
    if (options.create && options.access != FileAccess::kRead) {
      flags |= O_CREAT;
      if (options.exclusive) flags |= O_EXCL;
    }
    const int fd = ::open(path.c_str(), flags, options.create_mode);
    if (fd < 0) return OpenFailure(path, errno);
    auto file = std::make_unique<PosixFile>(path, fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return OpenFailure(path, errno);
    if (S_ISDIR(st.st_mode)) return OpenFailure(path, EISDIR);
    if (!S_ISREG(st.st_mode)) return OpenFailure(path, 0).Because("it is not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > options.largest) {
      return OpenFailure(path, EFBIG).Because("it is larger than the program reads");
    }
    // The bits are asked directly because the permission check passes
    // everything for the superuser: a file without a write bit is what the
    // user marked read-only.
    if (options.access == FileAccess::kUpdate && (st.st_mode & 0222) == 0) {
      return OpenFailure(path, EACCES).Because("it is marked read-only");
    }
    const int status_flags = ::fcntl(fd, F_GETFL);
    if (status_flags < 0 || ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
      return OpenFailure(path, errno);
    }
    if (!TryLock(fd, options.lock)) {
      const int error = errno;
      if (error == EAGAIN || error == EACCES) {
        return OpenFailure(path, error).Because("another program or window is using it");
      }
      return OpenFailure(path, error);
    }
    return std::unique_ptr<File>(std::move(file));
  }

  Result<FileInfo> Stat(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return OpenFailure(path, errno);
    return InfoOf(st);
  }

  Result<FileInfo> StatName(const std::string& path) override {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return OpenFailure(path, errno);
    return InfoOf(st);
  }

  std::string ResolveLink(const std::string& path) override {
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string resolved(real);
        std::free(real);
        return resolved;
      }
    }
    return path;
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return WriteFailure(path, errno);
    return Status::Ok();
  }

  Result<std::vector<std::string>> List(const std::string& directory) override {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return OpenFailure(directory, errno);
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
  }

  Result<std::unique_ptr<File>> CreateTemporary(const std::string& directory,
                                                const std::string& base, mode_t mode) override {
    const std::string shown = JoinPath(directory, base);
    if (UnnamedFilesWork()) {
      const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      if (fd >= 0) return std::unique_ptr<File>(std::make_unique<PosixFile>(shown, fd));
      // Not every file system has unnamed files; the named way below works
      // everywhere.
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return WriteFailure(shown, errno);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = JoinPath(directory, "." + base + "." + RandomSuffix());
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return WriteFailure(shown, errno);
      }
      auto file = std::make_unique<PosixFile>(shown, fd);
      file->set_temporary_name(name);
      return std::unique_ptr<File>(std::move(file));
    }
    return WriteFailure(shown, EEXIST);
  }

  Status Publish(File& temporary, const std::string& target) override {
    auto& file = static_cast<PosixFile&>(temporary);
    if (file.temporary_name().empty()) {
      // An unnamed file gets a name beside the target only for the moment
      // between the link and the rename.
      const std::string directory = DirectoryOf(target);
      const std::string proc = "/proc/self/fd/" + std::to_string(file.fd());
      for (int attempt = 0; file.temporary_name().empty(); ++attempt) {
        const std::string name =
            JoinPath(directory, "." + BaseNameOf(target) + "." + RandomSuffix());
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          file.set_temporary_name(name);
        } else if (errno != EEXIST || attempt >= 100) {
          return WriteFailure(target, errno);
        }
      }
    }
    PELLANOR_RETURN_IF_ERROR(file.Close());
    if (::rename(file.temporary_name().c_str(), target.c_str()) != 0) {
      return WriteFailure(target, errno);
    }
    file.Published();
    return Status::Ok();
  }

  Status PublishNew(File& temporary, const std::string& target) override {
    auto& file = static_cast<PosixFile&>(temporary);
    if (file.temporary_name().empty()) {
      // An unnamed file is linked straight under its name, which fails when
      // the name is taken.
      const std::string proc = "/proc/self/fd/" + std::to_string(file.fd());
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return WriteFailure(target, errno);
      }
      if (Status closed = file.Close(); !closed.ok()) {
        // A file whose closing failed is not left to look whole.
        ::unlink(target.c_str());
        return closed;
      }
      return Status::Ok();
    }
    PELLANOR_RETURN_IF_ERROR(file.Close());
    const std::string& name = file.temporary_name();
    if (::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return WriteFailure(target, errno);
      }
      // A file system that cannot rename without replacing: a second name
      // for the file, which fails when the name is taken, and the temporary
      // one removed.
      if (::link(name.c_str(), target.c_str()) != 0) return WriteFailure(target, errno);
      ::unlink(name.c_str());
    }
    file.Published();
    return Status::Ok();
  }

  Status MakeDirectory(const std::string& path, mode_t mode) override {
    if (::mkdir(path.c_str(), mode) != 0) return FolderFailure(path, errno);
    return Status::Ok();
  }

  Status SyncDirectory(const std::string& directory) override {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return WriteFailure(directory, errno);
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot
    const int error = errno;
    ::close(fd);
    if (!synced) return WriteFailure(directory, error);
    return Status::Ok();
  }

 private:
  // Linking an unnamed file into a folder goes through /proc.
  static bool UnnamedFilesWork() {
    static const bool works = ::access("/proc/self/fd", X_OK) == 0;
    return works;
  }
};

FileSystem* current_file_system = nullptr;

}  // namespace

Status File::AppendPieces(std::span<const std::string_view> pieces) {
  for (const std::string_view piece : pieces) PELLANOR_RETURN_IF_ERROR(Append(piece));
  return Status::Ok();
}

FileSystem& FileSystem::Posix() {
  static PosixFileSystem posix;
  return posix;
}

FileSystem& FileSystem::Current() {
  return current_file_system != nullptr ? *current_file_system : Posix();
}

ScopedFileSystem::ScopedFileSystem(FileSystem& replacement) : previous_(current_file_system) {
  current_file_system = &replacement;
}

ScopedFileSystem::~ScopedFileSystem() { current_file_system = previous_; }

void ReportFileSizeLimitAsFailure() { std::signal(SIGXFSZ, SIG_IGN); }

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsTemporaryNameOf(std::string_view name, std::string_view base) {
  if (name.size() != base.size() + 8 || name.front() != '.') return false;
  if (name.substr(1, base.size()) != base || name[base.size() + 1] != '.') return false;
  for (const char c : name.substr(base.size() + 2)) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

Result<std::string> ReadWholeFile(const std::string& path, std::uint64_t largest, FileSystem& fs) {
  OpenOptions options;
  options.largest = largest;
  Result<std::unique_ptr<File>> file = fs.Open(path, options);
  if (!file.ok()) return file.status();
  Result<FileInfo> info = (*file)->Stat();
  if (!info.ok()) return info.status();
  std::string contents;
  contents.reserve(static_cast<std::size_t>(info->size));
  std::array<char, 1 << 16> block{};
  for (;;) {
    Result<std::size_t> n = (*file)->Read(block.data(), block.size());
    if (!n.ok()) return n.status();
    if (*n == 0) break;
    // A file that grows while it is read is held to the same limit.
    if (contents.size() + *n > largest) {
      return Status::Error(MessageId::kCannotOpenFile, {path}, EFBIG)
          .Because("it is larger than the program reads");
    }
    contents.append(block.data(), *n);
  }
  return contents;
}

namespace {

// The base name whose save's temporary file `name` would be, if any.
std::optional<std::string_view> TemporaryBaseOf(std::string_view name) {
  if (name.size() < 9) return std::nullopt;
  const std::string_view base = name.substr(1, name.size() - 8);
  if (!IsTemporaryNameOf(name, base)) return std::nullopt;
  return base;
}

// What the program found in a folder when it last listed it: the leftovers
// of killed saves, by the file they were saving. Good for as long as the
// folder's modification time (with its device and inode) is what it was
// when they were found, or what the program's own save made it.
struct FolderLeftovers {
  FileInfo folder;
  std::map<std::string, std::vector<std::string>, std::less<>> by_base;
};

class KnownFolders {
 public:
  static KnownFolders& Get() {
    static KnownFolders* const known = new KnownFolders;  // never destroyed
    return *known;
  }

  // Takes the leftovers of `base` from what is known of `directory`, if
  // that is still good for `now`.
  std::optional<std::vector<std::string>> Take(const std::string& directory, const FileInfo& now,
                                               const std::string& base) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto it = folders_.find(directory);
    if (it == folders_.end()) return std::nullopt;
    if (!Same(it->second.folder, now)) {
      folders_.erase(it);
      return std::nullopt;
    }
    std::vector<std::string> names;
    if (const auto found = it->second.by_base.find(base); found != it->second.by_base.end()) {
      names = std::move(found->second);
      it->second.by_base.erase(found);
    }
    return names;
  }

  void Keep(const std::string& directory, FolderLeftovers leftovers) {
    const std::lock_guard<std::mutex> hold(lock_);
    folders_[directory] = std::move(leftovers);
  }

  // The folder as the program's own save left it: still known when it was
  // `before` until then, forgotten otherwise.
  void Moved(const std::string& directory, const FileInfo& before, const FileInfo& after) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto it = folders_.find(directory);
    if (it == folders_.end()) return;
    if (Same(it->second.folder, before)) {
      it->second.folder = after;
    } else {
      folders_.erase(it);
    }
  }

  // Puts back the leftovers of `base` that a save kept (too young to be
  // taken for a killed save's), when the folder is still known as `now`.
  void Return(const std::string& directory, const FileInfo& now, const std::string& base,
              std::vector<std::string> names) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto it = folders_.find(directory);
    if (it == folders_.end() || !Same(it->second.folder, now)) return;
    it->second.by_base[base] = std::move(names);
  }

  void Forget(const std::string& directory) {
    const std::lock_guard<std::mutex> hold(lock_);
    folders_.erase(directory);
  }

 private:
  static bool Same(const FileInfo& a, const FileInfo& b) {
    return a.SameFileAs(b) && a.modified_ns == b.modified_ns;
  }

  std::mutex lock_;
  std::map<std::string, FolderLeftovers> folders_;
};

// Whether a temporary file of a save, as its name shows it, is a killed
// save's leftover that may go: one of the user's own regular files (a link,
// a folder or another user's file of that name is not the program's), not
// changed for kLeftoverAgeNs before `now_ns`.
bool IsLeftover(const FileInfo& info, std::int64_t now_ns) {
  return info.regular && info.owner == ::geteuid() && now_ns - info.changed_ns >= kLeftoverAgeNs;
}

// Removes what saves of `base` that were killed between writing and
// renaming left behind (IsLeftover, against `now_ns`, the time the file
// system gave the new save's own temporary file), listing the folder only
// when it is not known as it stands. Best effort: a temporary file that
// cannot be removed harms nothing but space, and the save itself goes on.
// Returns the folder as it then is, when the program knows what is in it.
std::optional<FileInfo> RemoveStaleTemporaries(FileSystem& fs, const std::string& directory,
                                               const std::string& base, std::int64_t now_ns) {
  KnownFolders& known = KnownFolders::Get();
  Result<FileInfo> folder = fs.Stat(directory);
  std::optional<std::vector<std::string>> stale;
  if (folder.ok()) stale = known.Take(directory, *folder, base);
  if (!stale) {
    Result<std::vector<std::string>> names = fs.List(directory);
    if (!names.ok()) return std::nullopt;
    stale.emplace();
    FolderLeftovers leftovers;
    for (const std::string& name : *names) {
      const std::optional<std::string_view> of = TemporaryBaseOf(name);
      if (!of) continue;
      if (*of == base) {
        stale->push_back(name);
      } else {
        leftovers.by_base[std::string(*of)].push_back(name);
      }
    }
    if (folder.ok()) {
      leftovers.folder = *folder;
      known.Keep(directory, std::move(leftovers));
    }
  }
  bool removed = false;
  std::vector<std::string> kept;  // for a later save to look at again
  for (const std::string& name : *stale) {
    const std::string path = JoinPath(directory, name);
    const Result<FileInfo> info = fs.StatName(path);
    if (!info.ok()) continue;  // gone meanwhile
    if (IsLeftover(*info, now_ns) && fs.Remove(path).ok()) {
      removed = true;
    } else {
      kept.push_back(name);
    }
  }
  if (!folder.ok()) return std::nullopt;
  FileInfo now = *folder;
  if (removed) {
    // The removals moved the folder's time on.
    Result<FileInfo> after = fs.Stat(directory);
    if (!after.ok()) {
      known.Forget(directory);
      return std::nullopt;
    }
    known.Moved(directory, *folder, *after);
    now = *after;
  }
  if (!kept.empty()) known.Return(directory, now, base, std::move(kept));
  return now;
}

// Removes the leftovers of `base` (RemoveStaleTemporaries) once the save's
// own temporary file is made, timed by it; nothing is known of the folder
// when the file system cannot say that time.
std::optional<FileInfo> RemoveStaleTemporariesBeside(FileSystem& fs, File& temporary,
                                                     const std::string& directory,
                                                     const std::string& base) {
  const Result<FileInfo> own = temporary.Stat();
  if (!own.ok()) {
    KnownFolders::Get().Forget(directory);
    return std::nullopt;
  }
  return RemoveStaleTemporaries(fs, directory, base, own->changed_ns);
}

// Gives the new version the old one's owner and group where the program may
// (the superuser may set both, others at most a group they belong to), so a
// rewrite by another user does not take the file away from its owner.
void KeepOwner(File& temporary, const FileInfo& old) {
  if (temporary.SetOwner(old.owner, old.group).ok()) return;
  temporary.SetOwner(static_cast<uid_t>(-1), old.group).Ignore();
}

}  // namespace

Status ReplaceFile(const std::string& path, std::string_view contents,
                   const ReplaceOptions& options, FileSystem& fs) {
  return ReplaceFile(path, std::span<const std::string_view>(&contents, 1), options, fs);
}

Status ReplaceFile(const std::string& path, std::span<const std::string_view> pieces,
                   const ReplaceOptions& options, FileSystem& fs) {
  return ReplaceFileWriting(
      path, [&](File& file) { return file.AppendPieces(pieces); }, options, fs);
}

Status ReplaceFileWriting(const std::string& path, const std::function<Status(File&)>& write,
                          const ReplaceOptions& options, FileSystem& fs) {
  const std::string target = fs.ResolveLink(path);
  const std::string directory = DirectoryOf(target);
  const std::string base = BaseNameOf(target);
  auto failed = [&](const Status& status) {
    return status.WithMessage(MessageId::kCannotCreateFile, {path});
  };
  Result<FileInfo> old = fs.Stat(target);
  const bool exists = old.ok();
  if (!exists && old.status().system_error() != ENOENT) return failed(old.status());
  if ((exists && !old->regular) || base.empty()) {
    return Status::Error(MessageId::kCannotCreateFile, {path}).Because("it is not a regular file");
  }
  const mode_t secret_mask = options.owner_only ? 077 : 0;
  // A new file is made with the mode asked for and the umask takes its
  // share; an existing one keeps its bits (less what a secret may not show).
  const mode_t create_mode = (exists ? 0600 : options.new_file_mode) & ~secret_mask;
  Result<std::unique_ptr<File>> temporary = fs.CreateTemporary(directory, base, create_mode);
  if (!temporary.ok()) return failed(temporary.status());
  File& file = **temporary;
  const std::optional<FileInfo> folder = RemoveStaleTemporariesBeside(fs, file, directory, base);
  if (exists) {
    PELLANOR_RETURN_IF_ERROR(failed(file.SetMode(old->mode & ~secret_mask)));
    KeepOwner(file, *old);
  }
  if (Status s = write(file); !s.ok()) return failed(s);
  if (Status s = file.Sync(); !s.ok()) return failed(s);
  // Whether the folder is still as it was known: a named temporary file,
  // or anything another program did meanwhile, has moved its time on.
  Result<FileInfo> before_rename = fs.Stat(directory);
  if (Status s = fs.Publish(file, target); !s.ok()) return failed(s);
  // The rename is on disk only once its folder is.
  if (Status s = fs.SyncDirectory(directory); !s.ok()) return failed(s);
  // What this save did to the folder is known; anything else is not.
  Result<FileInfo> after = fs.Stat(directory);
  if (folder && before_rename.ok() && after.ok() && before_rename->SameFileAs(*folder) &&
      before_rename->modified_ns == folder->modified_ns) {
    KnownFolders::Get().Moved(directory, *folder, *after);
  } else {
    KnownFolders::Get().Forget(directory);
  }
  return Status::Ok();
}

Status CreateNewFile(const std::string& path, std::string_view contents, mode_t mode,
                     FileSystem& fs) {
  const std::string directory = DirectoryOf(path);
  const std::string base = BaseNameOf(path);
  auto failed = [&](const Status& status) {
    return status.WithMessage(MessageId::kCannotCreateFile, {path});
  };
  if (base.empty()) {
    return Status::Error(MessageId::kCannotCreateFile, {path}).Because("it is not a regular file");
  }
  Result<std::unique_ptr<File>> temporary = fs.CreateTemporary(directory, base, mode);
  if (!temporary.ok()) return failed(temporary.status());
  File& file = **temporary;
  // A copy killed before it was named may have left its temporary file.
  static_cast<void>(RemoveStaleTemporariesBeside(fs, file, directory, base));
  if (Status s = file.Append(contents); !s.ok()) return failed(s);
  if (Status s = file.Sync(); !s.ok()) return failed(s);
  if (Status s = fs.PublishNew(file, path); !s.ok()) return failed(s);
  KnownFolders::Get().Forget(directory);
  if (Status s = fs.SyncDirectory(directory); !s.ok()) return failed(s);
  return Status::Ok();
}

Status MakeDirectories(const std::string& path, mode_t mode, FileSystem& fs) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  Result<FileInfo> info = fs.Stat(folder);
  if (info.ok()) return info->directory ? Status::Ok() : FolderFailure(folder, ENOTDIR);
  if (info.status().system_error() != ENOENT) {
    return FolderFailure(folder, info.status().system_error());
  }
  const std::string parent = DirectoryOf(folder);
  if (parent != folder && parent != "." && parent != "/") {
    PELLANOR_RETURN_IF_ERROR(MakeDirectories(parent, mode, fs));
  }
  Status made = fs.MakeDirectory(folder, mode);
  if (!made.ok() && made.system_error() == EEXIST) {
    // Made meanwhile by someone else: as good, if it is a folder.
    Result<FileInfo> now = fs.Stat(folder);
    if (now.ok() && now->directory) return Status::Ok();
  }
  return made;
}

}  // namespace pellanor
