// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Copying a text file line by line the way the session copies of a capture
// are made: CR LF and a lone LF both come out as CR LF, and a Ctrl-Z ends the
// text. The copy replaces the target whole or not at all.
#pragma once

#include <string>
#include <string_view>

#include "core/util/status.h"

namespace pellanor {

// The bytes a copy of `source` holds.
std::string TextModeCopy(std::string_view source);

// Copies `source` to `target`. A failure (kCannotOpenFile or kCannotCreateFile) when the source
// cannot be read or the target cannot be written; no target appears when the
// source is missing, and an existing target stays as it was when anything
// fails. The target is readable by its owner only (captures may hold
// passwords).
Status CopyTextFile(const std::string& source, const std::string& target);

}  // namespace pellanor
