/*
 * Replaces a file's whole contents by writing a temporary file beside the real target, syncing it,
 * renaming it over the target and then syncing the folder, so the old file stays in place until
 * the rename. WriteAll is its write loop. ReadWholeFile reads a file back in 64 KiB blocks.
 */
#include "core/util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace pellanor {
namespace {

// Only a symbolic link is resolved, to its real path. Any other path, or a link that realpath
// cannot resolve, is returned as given.
std::string ResolvedTarget(const std::string& path) {
  struct stat link_info {};
  if (::lstat(path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return path;
}


void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write of zero bytes counts as failure, so the loop cannot spin without progress.
    if (n == 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

WriteResult WriteFileAtomically(const std::string& path, std::string_view contents,
                                mode_t new_file_mode) {
  const std::string target = ResolvedTarget(path);
  const std::size_t slash = target.rfind('/');
  // For example, "data/a.csv" gives dir "data/" and base "a.csv". A path with no slash gives ".".
  const std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  mode_t mode = new_file_mode;
  struct stat info {};
  // An existing file keeps its permission bits; 07777 drops the file-type bits.
  if (::stat(target.c_str(), &info) == 0) mode = info.st_mode & 07777;

  // For example, ".a.csv.XXXXXX" in the target's folder; mkstemp fills in the X's. Being in the
  // same folder keeps the rename on one file system.
  std::string temp_name = dir + (dir.back() == '/' ? "" : "/") + "." + base + ".XXXXXX";
  std::vector<char> temp(temp_name.begin(), temp_name.end());
  temp.push_back('\0');
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return {false, errno};
  const std::string temp_path(temp.data());

  auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temp_path.c_str());
    return WriteResult{false, error};
  };
  if (::fchmod(fd, mode) != 0) return fail(errno);
  if (!WriteAll(fd, contents)) return fail(errno);
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp_path.c_str());
    return {false, error};
  }
  if (::rename(temp_path.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp_path.c_str());
    return {false, error};
  }
  // The rename is durable only once the folder is synced. A failure here is not reported.
  SyncDirectory(dir);
  return {true, 0};
}

bool ReadWholeFile(const std::string& path, std::string& contents) {
  contents.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      contents.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    ::close(fd);
    // A zero-length read is end of file and gives true. A read error gives false, with `contents`
    // holding what was read so far.
    return n == 0;
  }
}

}  // namespace pellanor
