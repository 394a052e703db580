// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The exit statuses of pellanor-data, which batch jobs test: the data is
// told apart from the way the tool was called and from the files around it.
#pragma once

namespace pellanor::cli {

inline constexpr int kExitDone = 0;         // the work was done
inline constexpr int kExitCheckFailed = 1;  // the data failed a check
inline constexpr int kExitUsage = 2;        // the arguments were wrong
inline constexpr int kExitFileError = 3;    // a file could not be opened, created or written
// The retrieval session failed (the port, the dial, a time limit, no new
// capture); no price file was changed.
inline constexpr int kExitSessionFailed = 4;

// The worse of two statuses, for commands that work through several files.
constexpr int WorseExit(int a, int b) {
  auto rank = [](int code) {
    return code == kExitSessionFailed ? 4
           : code == kExitFileError   ? 3
           : code == kExitUsage       ? 2
                                      : code;
  };
  return rank(a) >= rank(b) ? a : b;
}

}  // namespace pellanor::cli
