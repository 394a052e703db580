#include "core/comm/capture_file.h"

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

Status CaptureFile::Open(const std::string& path) {
  PELLANOR_RETURN_IF_ERROR(Close());
  if (path.empty()) return Status::Error(MessageId::kCannotCreateFile, {path}, ENOENT);
  OpenOptions options;
  options.access = FileAccess::kAppend;
  options.create = true;
  options.create_mode = 0600;
  Result<std::unique_ptr<File>> file = FileSystem::Current().Open(path, options);
  if (!file.ok()) return file.status().WithMessage(MessageId::kCannotCreateFile, {path});
  file_ = std::move(*file);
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
  AppendCaptureFilter(chunk, pending_);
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
    PELLANOR_RETURN_IF_ERROR(file_.Open(path_));
  }
  by_script_ = by_script;
  return Status::Ok();
}

Status Capture::OnWithPath(const std::string& path, bool by_script) {
  const Status closed = file_.Close();
  path_ = path;
  PELLANOR_RETURN_IF_ERROR(closed);
  PELLANOR_RETURN_IF_ERROR(file_.Open(path_));
  by_script_ = by_script;
  return Status::Ok();
}

}  // namespace pellanor
