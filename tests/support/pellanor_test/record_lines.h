// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Records for tests of the price-data code, one line each.
#pragma once

#include <string>
#include <vector>

#include "core/pricedata/record_lines.h"

namespace pellanor::test {

inline RecordLines Lines(const std::vector<std::string>& lines) {
  RecordLines records;
  for (const std::string& line : lines) records.Add(line);
  return records;
}

// A parameterised case's name made of its description: every character
// that GoogleTest does not take in a name becomes '_'.
inline std::string CaseName(const char* description) {
  std::string name;
  for (const char* c = description; *c != '\0'; ++c) {
    const bool letter =
        (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    name += letter ? *c : '_';
  }
  return name;
}

}  // namespace pellanor::test
