// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Telling a capture written by this session from one left by an earlier
// one. A session that fails before it captures anything (the line is busy,
// the log-in is refused, the user cancels) leaves the last session's capture
// where it was; reading that again would add its quotes a second time. So a
// retrieval notes the capture file's state before the session and processes
// the capture only when the session changed it.
#pragma once

#include <string>

#include "core/util/file_system.h"

namespace pellanor {

// What the capture file was before the session: missing, or its identity,
// size and last change.
struct CaptureMark {
  bool existed = false;
  FileInfo info;
};

CaptureMark MarkCapture(const std::string& path, FileSystem& fs = FileSystem::Current());

// True when the file at `path` was written after `before` was taken: it is
// there and is another file, or the same file changed in size or time.
bool CaptureIsFresh(const CaptureMark& before, const std::string& path,
                    FileSystem& fs = FileSystem::Current());

// What a retrieval says when the session left no new capture.
inline constexpr char kNoNewCaptureText[] =
    "No new quotes were captured; no price file was changed.";

}  // namespace pellanor
