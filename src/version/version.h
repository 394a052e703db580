// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The version every program answers with, and the licence they are all
// given under: one text, so that the programs and the About box never
// disagree. Needs no Qt; PELLANOR_VERSION comes from the build.
#pragma once

#include <string>
#include <string_view>

namespace pellanor {

inline constexpr char kVersion[] = PELLANOR_VERSION;

inline constexpr char kLicenceName[] = "GNU GPL version 3 or later";
inline constexpr char kLicenceUrl[] = "https://gnu.org/licenses/gpl.html";

// What a program prints after its name and version, each line ending in '\n'.
inline constexpr char kLicenceNotice[] =
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The answer to `PROGRAM --version`: "PROGRAM 1.02" on the first line, then
// the licence.
inline std::string VersionText(std::string_view program) {
  return std::string(program) + " " + kVersion + "\n" + kLicenceNotice;
}

}  // namespace pellanor
