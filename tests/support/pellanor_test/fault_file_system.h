// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A file system for tests that works on the real files but fails the Nth
// operation of a kind (a read, a write, a sync of a file or of the whole
// file system, a rename, an open), or writes only part of the data before
// failing, the way a failing disk, a full one or a dropped network share
// does. Counting the operations of a clean run first gives every step at
// which a writer can be made to fail.
#pragma once

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/file_system.h"

namespace pellanor::test {

enum class Fault { kOpen, kRead, kWrite, kShortWrite, kSync, kRename };

inline const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kOpen:
      return "open";
    case Fault::kRead:
      return "read";
    case Fault::kWrite:
      return "write";
    case Fault::kShortWrite:
      return "short write";
    case Fault::kSync:
      return "sync";
    case Fault::kRename:
      return "rename";
  }
  return "?";
}

class FaultFileSystem : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem& base = FileSystem::Posix()) : base_(base) {}

  // Fails the `nth` operation (from 1) of the kind `fault` counts, with
  // `error`. kShortWrite counts writes and writes half the data first.
  void FailAt(Fault fault, int nth, int error = EIO) {
    fault_ = fault;
    nth_ = nth;
    error_ = error;
    fired_ = false;
    counts_.clear();
  }
  void Clear() { FailAt(Fault::kOpen, 0); }
  // Fails every read of the file at `path` (a bad sector under it).
  void FailEveryReadOf(std::string path) { unreadable_ = std::move(path); }
  bool Unreadable(const std::string& path) const {
    return !unreadable_.empty() && path == unreadable_;
  }

  // Runs `action` just before the `nth` read (from 1) of any file: another
  // program changing a file while this one reads it.
  void BeforeRead(int nth, std::function<void()> action) {
    before_read_at_ = nth;
    before_read_ = std::move(action);
  }

  bool fired() const { return fired_; }
  // How many operations of a kind ran (writes count for kShortWrite too).
  int count(Fault fault) const {
    const auto it = counts_.find(Kind(fault));
    return it == counts_.end() ? 0 : it->second;
  }

  // True when this operation is the one to fail; counts it either way.
  bool Hit(Fault fault) {
    const int n = ++counts_[Kind(fault)];
    if (fault == Fault::kRead && n == before_read_at_ && before_read_) {
      std::exchange(before_read_, nullptr)();
    }
    if (nth_ <= 0 || fired_ || Kind(fault_) != Kind(fault) || n != nth_) return false;
    fired_ = true;
    return true;
  }
  bool short_write() const { return fault_ == Fault::kShortWrite; }
  int error() const { return error_; }

  // What a file system sync that succeeds says of the files on it, instead
  // of what the real one says (File::SyncFileSystem); unset, the real answer.
  void AnswerFileSystemSync(std::optional<File::FileSystemSync> answer) {
    file_system_sync_ = answer;
  }
  const std::optional<File::FileSystemSync>& file_system_sync() const { return file_system_sync_; }

  Result<std::unique_ptr<File>> Open(const std::string& path, const OpenOptions& options) override {
    if (Hit(Fault::kOpen)) return Status::Error(MessageId::kCannotOpenFile, {path}, error_);
    return Wrap(base_.Open(path, options));
  }
  // Changes what Stat and StatName tell of the file at `path`: another
  // user's file, or one made long ago, without being either.
  void AlterInfoOf(std::string path, std::function<void(FileInfo&)> change) {
    altered_[std::move(path)] = std::move(change);
  }

  Result<FileInfo> Stat(const std::string& path) override {
    return Altered(path, base_.Stat(path));
  }
  Result<FileInfo> StatName(const std::string& path) override {
    return Altered(path, base_.StatName(path));
  }
  std::string ResolveLink(const std::string& path) override { return base_.ResolveLink(path); }
  Status Remove(const std::string& path) override { return base_.Remove(path); }
  Result<std::vector<std::string>> List(const std::string& directory) override {
    return base_.List(directory);
  }
  Result<std::unique_ptr<File>> CreateTemporary(const std::string& directory,
                                                const std::string& base, mode_t mode) override {
    if (Hit(Fault::kOpen)) return Status::Error(MessageId::kCannotCreateFile, {base}, error_);
    return Wrap(base_.CreateTemporary(directory, base, mode));
  }
  Status Publish(File& temporary, const std::string& target) override;
  Status PublishNew(File& temporary, const std::string& target) override;
  Status SyncDirectory(const std::string& directory) override {
    if (Hit(Fault::kSync)) return Status::Error(MessageId::kCannotCreateFile, {directory}, error_);
    return base_.SyncDirectory(directory);
  }
  // Making a folder counts as an open: it makes a name.
  Status MakeDirectory(const std::string& path, mode_t mode) override {
    if (Hit(Fault::kOpen)) return Status::Failure("Can't create the folder '" + path + "'", error_);
    return base_.MakeDirectory(path, mode);
  }

 private:
  static Fault Kind(Fault fault) { return fault == Fault::kShortWrite ? Fault::kWrite : fault; }
  Result<FileInfo> Altered(const std::string& path, Result<FileInfo> info) const {
    const auto change = altered_.find(path);
    if (info.ok() && change != altered_.end()) change->second(*info);
    return info;
  }
  Result<std::unique_ptr<File>> Wrap(Result<std::unique_ptr<File>> inner);

  FileSystem& base_;
  Fault fault_ = Fault::kOpen;
  int nth_ = 0;
  int error_ = EIO;
  bool fired_ = false;
  std::map<Fault, int> counts_;
  std::string unreadable_;
  int before_read_at_ = 0;
  std::function<void()> before_read_;
  std::optional<File::FileSystemSync> file_system_sync_;
  std::map<std::string, std::function<void(FileInfo&)>> altered_;
};

// A file of the real file system whose operations the fault file system may fail.
class FaultFile : public File {
 public:
  FaultFile(std::unique_ptr<File> inner, FaultFileSystem& faults)
      : File(inner->path()), inner_(std::move(inner)), faults_(faults) {}

  File& inner() { return *inner_; }

  Result<FileInfo> Stat() override { return inner_->Stat(); }
  Result<std::size_t> Read(char* data, std::size_t size) override {
    if (faults_.Hit(Fault::kRead) || faults_.Unreadable(path()))
      return Fail(MessageId::kCannotOpenFile);
    return inner_->Read(data, size);
  }
  Result<std::size_t> ReadAt(std::uint64_t offset, char* data, std::size_t size) override {
    if (faults_.Hit(Fault::kRead) || faults_.Unreadable(path()))
      return Fail(MessageId::kCannotOpenFile);
    return inner_->ReadAt(offset, data, size);
  }
  Status Append(std::string_view data) override {
    if (faults_.Hit(Fault::kWrite)) {
      if (faults_.short_write() && data.size() > 1) {
        inner_->Append(data.substr(0, data.size() / 2)).Ignore();  // the failure below is the news
        return Status::Error(MessageId::kCannotCreateFile, {path()}, ENOSPC);
      }
      return Fail(MessageId::kCannotCreateFile);
    }
    return inner_->Append(data);
  }
  // A gathered write is one write: it fails as a whole, or writes half of
  // all its bytes first.
  Status AppendPieces(std::span<const std::string_view> pieces) override {
    if (faults_.Hit(Fault::kWrite)) {
      std::size_t total = 0;
      for (const std::string_view piece : pieces) total += piece.size();
      if (faults_.short_write() && total > 1) {
        std::vector<std::string_view> half;
        for (std::size_t left = total / 2; const std::string_view piece : pieces) {
          if (left == 0) break;
          half.push_back(piece.substr(0, left));
          left -= half.back().size();
        }
        inner_->AppendPieces(half).Ignore();  // the failure below is the news
        return Status::Error(MessageId::kCannotCreateFile, {path()}, ENOSPC);
      }
      return Fail(MessageId::kCannotCreateFile);
    }
    return inner_->AppendPieces(pieces);
  }
  Status Truncate(std::uint64_t size) override {
    if (faults_.Hit(Fault::kWrite)) return Fail(MessageId::kCannotCreateFile);
    return inner_->Truncate(size);
  }
  Status Sync() override {
    if (faults_.Hit(Fault::kSync)) return Fail(MessageId::kCannotCreateFile);
    return inner_->Sync();
  }
  // A sync of the whole file system, and the question each file is asked
  // after it, count as syncs.
  Result<FileSystemSync> SyncFileSystem() override {
    if (faults_.Hit(Fault::kSync)) return Fail(MessageId::kCannotCreateFile);
    Result<FileSystemSync> synced = inner_->SyncFileSystem();
    if (synced.ok() && faults_.file_system_sync()) return *faults_.file_system_sync();
    return synced;
  }
  Status CheckSynced() override {
    if (faults_.Hit(Fault::kSync)) return Fail(MessageId::kCannotCreateFile);
    return inner_->CheckSynced();
  }
  Status SetMode(mode_t mode) override { return inner_->SetMode(mode); }
  Status SetOwner(uid_t owner, gid_t group) override { return inner_->SetOwner(owner, group); }
  Status Close() override { return inner_->Close(); }

 private:
  Status Fail(MessageId message) { return Status::Error(message, {path()}, faults_.error()); }

  std::unique_ptr<File> inner_;
  FaultFileSystem& faults_;
};

inline Result<std::unique_ptr<File>> FaultFileSystem::Wrap(Result<std::unique_ptr<File>> inner) {
  if (!inner.ok()) return inner.status();
  return std::unique_ptr<File>(std::make_unique<FaultFile>(std::move(*inner), *this));
}

inline Status FaultFileSystem::Publish(File& temporary, const std::string& target) {
  if (Hit(Fault::kRename)) return Status::Error(MessageId::kCannotCreateFile, {target}, error_);
  return base_.Publish(static_cast<FaultFile&>(temporary).inner(), target);
}

inline Status FaultFileSystem::PublishNew(File& temporary, const std::string& target) {
  if (Hit(Fault::kRename)) return Status::Error(MessageId::kCannotCreateFile, {target}, error_);
  return base_.PublishNew(static_cast<FaultFile&>(temporary).inner(), target);
}

}  // namespace pellanor::test
