// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/capture_file.h"

#include <cerrno>
#include <string>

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

Status CaptureFile::Open(const std::string& path, std::uint64_t limit) {
  PELLANOR_RETURN_IF_ERROR(Close());
  if (path.empty()) return Status::Error(MessageId::kCannotCreateFile, {path}, ENOENT);
  OpenOptions options;
  options.access = FileAccess::kAppend;
  options.create = true;
  options.create_mode = 0600;
  Result<std::unique_ptr<File>> file = FileSystem::Current().Open(path, options);
  if (!file.ok()) return file.status().WithMessage(MessageId::kCannotCreateFile, {path});
  // A capture added to (CAPTURE Y, or a script that keeps the last one) has
  // its old text counted against the limit too.
  Result<FileInfo> info = (*file)->Stat();
  if (!info.ok()) return info.status().WithMessage(MessageId::kCannotCreateFile, {path});
  file_ = std::move(*file);
  size_ = info->size;
  limit_ = limit;
  return Status::Ok();
}

Status CaptureFile::Close() {
  if (!file_) return Status::Ok();
  Status status = Flush();
  // What was captured is on disk before the retrieval reads it.
  if (status.ok()) status = file_->Sync();
  Status closed = file_->Close();
  if (status.ok()) status = closed;
  file_.reset();
  status_ = Status::Ok();
  return status;
}

void CaptureFile::Append(std::string_view chunk) {
  if (!file_ || !status_.ok()) return;
  const std::size_t before = pending_.size();
  AppendCaptureFilter(chunk, pending_);
  const std::uint64_t added = pending_.size() - before;
  if (added > limit_ || size_ > limit_ - added) {
    // The file never passes its limit: none of the chunk goes in, and the
    // failure ends the session instead of leaving a capture that stops short.
    pending_.resize(before);
    Flush().Ignore();  // what came before the chunk still goes in; a failure there is told first
    if (status_.ok()) {
      status_ = Status::Error(MessageId::kCannotCreateFile, {file_->path()}, EFBIG)
                    .Because("it would grow past the capture limit of " + std::to_string(limit_) +
                             " bytes (CaptureLimit)");
    }
    return;
  }
  size_ += added;
  if (pending_.size() >= kGather) Flush().Ignore();  // kept in status_ and told by Flush or Close
}

Status CaptureFile::Flush() {
  if (file_ && status_.ok() && !pending_.empty()) status_ = file_->Append(pending_);
  pending_.clear();
  return status_;
}

Status Capture::OnWithRememberedPath(bool by_script) {
  if (!file_.is_open()) {
    if (path_.empty()) path_ = DefaultCapturePath(program_directory_);
    PELLANOR_RETURN_IF_ERROR(Note(file_.Open(path_, limit_)));
  }
  by_script_ = by_script;
  return Status::Ok();
}

Status Capture::OnWithPath(const std::string& path, bool by_script) {
  const Status closed = Note(file_.Close());
  path_ = path;
  PELLANOR_RETURN_IF_ERROR(closed);
  PELLANOR_RETURN_IF_ERROR(Note(file_.Open(path_, limit_)));
  by_script_ = by_script;
  return Status::Ok();
}

}  // namespace pellanor
