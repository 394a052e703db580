// Replacing a file without ever leaving it half-written: the new contents go
// to a temporary file beside it, which is synced and then renamed over the
// old one. Either the old file or the new one is there, whole, at every
// moment, even if the program or the machine stops in between.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace pellanor {

struct WriteResult {
  bool ok = false;
  int error = 0;  // errno of the failing step when !ok
  explicit operator bool() const { return ok; }
};

// Writes `contents` as the whole of `path`. An existing file keeps its
// permission bits; a new one gets `new_file_mode`. A symbolic link is
// followed, so the file it names is replaced and the link stays.
WriteResult WriteFileAtomically(const std::string& path, std::string_view contents,
                                mode_t new_file_mode = 0600);

// Writes all of `data` to an open descriptor, going on after short writes
// and interruptions; false (with errno set) when the system refuses.
bool WriteAll(int fd, std::string_view data);

// Reads the whole file into `contents`; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& contents);

}  // namespace pellanor
