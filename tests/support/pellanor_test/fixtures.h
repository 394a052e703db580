// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Where the tests' fixture files are: $PELLANOR_FIXTURES when it is set,
// otherwise the source tree's tests/fixtures, compiled in, so that a test
// program runs the same from any folder.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace pellanor::test {

inline std::string FixturePath(std::string_view relative) {
  const char* set = std::getenv("PELLANOR_FIXTURES");
  std::string path = set != nullptr && *set != '\0' ? set : PELLANOR_FIXTURES_DIR;
  path += '/';
  path += relative;
  return path;
}

}  // namespace pellanor::test
