// The capture file: received text appended as it is read, through a filter
// that keeps printable ASCII, TAB and LF (written as CR LF) and drops the
// rest, so the readers of captured quotes see plain text lines. The file
// may hold a password prompt's surroundings, so it is created owner-only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/util/file_system.h"
#include "core/util/status.h"

namespace pellanor {

// The bytes a chunk leaves in the capture file.
std::string CaptureFilter(std::string_view chunk);
// The same, appended to `kept`.
void AppendCaptureFilter(std::string_view chunk, std::string& kept);

// "CAPTURE.DAT" in the program directory.
std::string DefaultCapturePath(std::string_view program_directory);

class CaptureFile {
 public:
  CaptureFile() = default;
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;
  ~CaptureFile() { Close().Ignore(); }  // the owner closes first and reports

  // Opens `path` for appending, creating it owner-only when missing; a
  // failure when it cannot be opened (nothing stays open then).
  Status Open(const std::string& path);
  // Writes what is gathered and closes; the first failure of this file.
  Status Close();
  bool is_open() const { return file_ != nullptr; }

  // Appends the filtered chunk. Chunks are gathered and written together
  // (as a buffered C stream would), at the latest by Flush or Close, so a
  // flood of small chunks costs few writes. After a failed write nothing
  // more is written, and Flush and Close report it.
  void Append(std::string_view chunk);
  // Writes what has been gathered; the first failure of this file.
  Status Flush();

 private:
  static constexpr std::size_t kGather = 64 * 1024;
  std::unique_ptr<File> file_;
  std::string pending_;
  Status status_;
};

// What the terminal knows about capturing: whether it is on (the file is
// open), the remembered path, and who started it (the Capture button's
// capture outlives a script; a script's does not).
class Capture {
 public:
  explicit Capture(std::string program_directory)
      : program_directory_(std::move(program_directory)) {}

  bool on() const { return file_.is_open(); }
  bool started_by_script() const { return by_script_; }
  const std::string& remembered_path() const { return path_; }
  const std::string& program_directory() const { return program_directory_; }

  void Append(std::string_view chunk) {
    if (on()) file_.Append(chunk);
  }
  // Puts what has been captured so far into the file (the receive handler
  // does so each time it lets other events in).
  Status Flush() { return file_.Flush(); }

  // CAPTURE Y: capture on, reopening the remembered path or CAPTURE.DAT.
  Status OnWithRememberedPath(bool by_script);
  // CAPTURE <path>: closes what is open and captures to `path`.
  Status OnWithPath(const std::string& path, bool by_script);
  // CAPTURE N: capture off; the path stays remembered.
  Status Off() { return file_.Close(); }
  // The Capture button turning it off, and the end of a script's capture.
  Status OffAndForget() {
    path_.clear();
    return file_.Close();
  }
  // A fresh terminal.
  Status Reset() {
    by_script_ = false;
    return OffAndForget();
  }

 private:
  std::string program_directory_;
  CaptureFile file_;
  std::string path_;
  bool by_script_ = false;
};

}  // namespace pellanor
