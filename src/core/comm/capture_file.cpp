#include "core/comm/capture_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace pellanor {

std::string CaptureFilter(std::string_view chunk) {
  std::string kept;
  kept.reserve(chunk.size() + chunk.size() / 8);
  AppendCaptureFilter(chunk, kept);
  return kept;
}

void AppendCaptureFilter(std::string_view chunk, std::string& kept) {
  for (const char c : chunk) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\n') {
      kept += "\r\n";
    } else if (byte == '\t' || (byte >= 32 && byte <= 127)) {
      kept += c;
    }
  }
}

std::string DefaultCapturePath(std::string_view program_directory) {
  std::string path(program_directory);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + "CAPTURE.DAT";
}

bool CaptureFile::Open(const std::string& path) {
  Close();
  if (path.empty()) return false;
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  return fd_ >= 0;
}

void CaptureFile::Close() {
  Flush();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void CaptureFile::Append(std::string_view chunk) {
  if (fd_ < 0) return;
  AppendCaptureFilter(chunk, pending_);
  if (pending_.size() >= kGather) Flush();
}

void CaptureFile::Flush() {
  // A short write (a full disk) is not reported, but an interrupted one goes
  // on so no byte is lost for a signal.
  std::size_t done = 0;
  while (fd_ >= 0 && done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  pending_.clear();
}

bool Capture::OnWithRememberedPath(bool by_script) {
  if (!file_.is_open()) {
    if (path_.empty()) path_ = DefaultCapturePath(program_directory_);
    if (!file_.Open(path_)) return false;
  }
  by_script_ = by_script;
  return true;
}

bool Capture::OnWithPath(const std::string& path, bool by_script) {
  file_.Close();
  path_ = path;
  if (!file_.Open(path_)) return false;
  by_script_ = by_script;
  return true;
}

}  // namespace pellanor
