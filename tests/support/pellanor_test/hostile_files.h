// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Files that a symbol list may name but that an update must not add to or
// rewrite: each was once taken for a price file, its first line for the data
// sequence, and came back blank or changed. Shared by the daily update's and
// the history merge's tests, which must refuse every one and leave it as it
// was, down to its time of last change.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pellanor_test/temp_dir.h"

namespace pellanor::test {

struct HostileFile {
  std::string name;
  std::string bytes;
  // A part of the reason the refusal gives.
  std::string reason;
  // The symbol list names a symbolic link to the file rather than the file.
  bool through_link = false;
  // The reason the daily update gives, where it differs: it reads only the
  // first 15 characters of a sequence line.
  std::string daily_reason = {};
};

inline std::vector<HostileFile> HostileFiles() {
  return {
      {"a link to a system file",
       "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n",
       "names no date field", true},
      // The first record reads as a count line, the second as the sequence.
      {"records without a sequence line", "03/12/93,1,1,1,1\r\n03/13/93,2,2,2,2\r\n",
       "names no date field"},
      {"a sequence in lower case", "d0vhlc\r\n03/12/93,1,1,1,1\r\n", "names no date field"},
      {"an export in CSV", "Date,Open,High,Low,Close,Volume\n1992-06-01,44.5,45.5,44.25,45,1200\n",
       "line 2: Date '1992-06-01'", false, "names fields past the 15 characters"},
      {"a record with a field too long",
       "D0VHLC\r\n03/12/93,1,1,1,1\r\n03/13/93,1,123456789012,1,1\r\n",
       "line 3: High '123456789012'"},
      {"a record with a field too many", "D0VHLC\r\n; note\r\n03/12/93,1,1,1,1,9\r\n",
       "line 3: The record has more fields"},
      {"a record with an empty field", "1\r\nD3VHLC\r\n930312,,1,1,1,1\r\n",
       "line 3: The Volume field is empty"},
      {"a record with a control byte in its date",
       "D0VHLC\r\n03/12/9\x1b"
       "3,1,1,1,1\r\n",
       "line 2: Date '03/12/9^[3'"},
      {"an empty file", "", "it has no data sequence line"},
  };
}

// Puts `file` into `dir` as the price file a symbol list names, and gives
// that name; `target` gets the path of the bytes themselves.
inline std::string PlaceHostileFile(const TempDir& dir, const HostileFile& file,
                                    std::string& target) {
  target = dir.Write(file.through_link ? "passwd" : "ivry.csv", file.bytes);
  if (!file.through_link) return target;
  const std::string link = dir.File("ivry.csv");
  std::filesystem::create_symlink(target, link);
  return link;
}

// A file's bytes and time of last change, to tell that nothing touched it.
struct FileState {
  std::string bytes;
  long long seconds = 0;
  long long nanoseconds = 0;
  friend bool operator==(const FileState&, const FileState&) = default;
};

inline FileState StateOf(const std::string& path) {
  FileState state{ReadBytes(path)};
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    state.seconds = info.st_mtim.tv_sec;
    state.nanoseconds = info.st_mtim.tv_nsec;
  }
  return state;
}

// Sets the file's time of last change well in the past, so that any write
// shows in it.
inline void AgeFile(const std::string& path) {
  const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace pellanor::test
