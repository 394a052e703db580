// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The capture file: received text appended as it is read, through a filter
// that keeps printable ASCII, TAB and LF (written as CR LF) and drops the
// rest, so the readers of captured quotes see plain text lines. The file
// may hold a password prompt's surroundings, so it is created owner-only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/util/file_system.h"
#include "core/util/status.h"

namespace pellanor {

// The most a capture file may hold unless the settings say otherwise
// (CaptureLimit): a service that never stops sending must not fill the disk.
inline constexpr std::uint64_t kDefaultCaptureLimit = std::uint64_t{64} << 20;
// No limit (CaptureLimit=0).
inline constexpr std::uint64_t kNoCaptureLimit = ~std::uint64_t{0};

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
  // failure when it cannot be opened (nothing stays open then). The file,
  // with what it held already, may grow to `limit` bytes.
  Status Open(const std::string& path, std::uint64_t limit = kNoCaptureLimit);
  // Writes what is gathered and closes; the first failure of this file.
  Status Close();
  bool is_open() const { return file_ != nullptr; }

  // Appends the filtered chunk. Chunks are gathered and written together
  // (as a buffered C stream would), at the latest by Flush or Close, so a
  // flood of small chunks costs few writes. After a failed write nothing
  // more is written, and Flush and Close report it. A chunk that would take
  // the file past its limit is not written at all: it fails with EFBIG.
  void Append(std::string_view chunk);
  // Writes what has been gathered; the first failure of this file.
  Status Flush();
  // The first failure of this file so far, told or not yet told.
  const Status& status() const { return status_; }

 private:
  static constexpr std::size_t kGather = 64 * 1024;
  std::unique_ptr<File> file_;
  std::string pending_;
  std::uint64_t size_ = 0;  // on disk, and what is pending
  std::uint64_t limit_ = kNoCaptureLimit;
  Status status_;
};

// What the terminal knows about capturing: whether it is on (the file is
// open), the remembered path, who started it (the Capture button's capture
// outlives a script; a script's does not), and the first failure since the
// terminal was reset. A capture that lost a single write is not the
// session's record any more: the retrieval must not read it as if it were.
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
  Status Flush() { return Note(file_.Flush()); }

  // The size a capture file may reach from the next one opened on.
  void set_limit(std::uint64_t limit) { limit_ = limit; }
  // The first failure to open, write, sync or close a capture since the
  // last Reset, including one that a gathered write has met but not yet
  // told; ok when every byte received while capturing is in its file.
  Status failure() const { return failure_.ok() ? file_.status() : failure_; }

  // CAPTURE Y: capture on, reopening the remembered path or CAPTURE.DAT.
  Status OnWithRememberedPath(bool by_script);
  // CAPTURE <path>: closes what is open and captures to `path`.
  Status OnWithPath(const std::string& path, bool by_script);
  // CAPTURE N: capture off; the path stays remembered.
  Status Off() { return Note(file_.Close()); }
  // The Capture button turning it off, and the end of a script's capture.
  Status OffAndForget() {
    path_.clear();
    return Off();
  }
  // A fresh terminal: the failures of the last one are told by the status
  // this returns, and forgotten.
  Status Reset() {
    by_script_ = false;
    Status closed = OffAndForget();
    failure_ = Status::Ok();
    return closed;
  }

 private:
  // Keeps the first failure and hands `status` on.
  Status Note(Status status) {
    if (!status.ok() && failure_.ok()) failure_ = status;
    return status;
  }

  std::string program_directory_;
  CaptureFile file_;
  std::string path_;
  bool by_script_ = false;
  std::uint64_t limit_ = kDefaultCaptureLimit;
  Status failure_;
};

}  // namespace pellanor
