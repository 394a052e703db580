// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/fresh_capture.h"

namespace pellanor {

// A failed stat leaves existed false, so any regular file found there afterwards counts as fresh.
CaptureMark MarkCapture(const std::string& path, FileSystem& fs) {
  CaptureMark mark;
  Result<FileInfo> info = fs.Stat(path);
  if (info.ok()) {
    mark.existed = true;
    mark.info = *info;
  }
  return mark;
}

bool CaptureIsFresh(const CaptureMark& before, const std::string& path, FileSystem& fs) {
  Result<FileInfo> now = fs.Stat(path);
  // A missing path, or one that is not a regular file, is never fresh, even when nothing was there
  // before.
  if (!now.ok() || !now->regular) return false;
  if (!before.existed) return true;
  return !now->SameFileAs(before.info) || now->size != before.info.size ||
         now->modified_ns != before.info.modified_ns;
}

}  // namespace pellanor
