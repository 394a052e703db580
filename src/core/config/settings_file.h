// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The settings file: sections of key=value lines. Sections and keys match
// without regard to case; a key that is present but empty reads as an empty
// text, not as the default. Writes keep every other line where it was and
// replace the file atomically, so a crash never leaves it half-written. The
// file holds the service password, so a new one is readable by its owner only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config/settings_keys.h"
#include "core/util/status.h"

namespace pellanor {

class SettingsFile {
 public:
  explicit SettingsFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }

  // Reads the file once and answers every later read from that text, so a
  // run of reads sees one version of the file and a failure to read it is
  // told here instead of giving defaults. A missing file loads as empty.
  // Writes start from the file as it is then (never from the loaded text,
  // so a change made meanwhile by another program is kept) and leave the
  // loaded text equal to what they wrote. Without
  // Load, every read reads the file as it is then (a failed read gives the
  // defaults).
  Status Load();
  bool loaded() const { return loaded_.has_value(); }

  // Whether the reads would find the file's text: always once loaded, and
  // for a missing file (it reads as empty). A read of a file that could not
  // be read gives the defaults, which a flow would take for settings never
  // made ("no symbols", "no method"); it asks this first and tells the real
  // failure, kCannotOpenFile with the system's reason.
  Status CheckReadable() const;

  // The value of `key` in `section`, cut to `longest` characters; the default
  // when the key, the section or the file is missing. The first section and
  // the first key of a name count.
  std::string ReadSetting(std::string_view section, std::string_view key,
                          std::string_view default_value, std::size_t longest) const;

  // The value of a key of the settings table, with its own default and limit.
  std::string ReadSetting(const settings::Key& key) const {
    return ReadSetting(key.section, key.key, key.default_value, key.longest);
  }

  // Every key line of the first section of that name, in file order, values
  // not cut. Reading a long list this way reads the file once.
  std::vector<std::pair<std::string, std::string>> ReadSection(std::string_view section) const;

  // Stores `value` under `key`: an existing key is replaced in place, a new key
  // goes at the end of its section, a new section at the end of the file (which
  // is created when missing). A failure when the file could not be read or
  // written; it is then exactly as it was. The file is left owner-only,
  // since it holds the password.
  Status WriteSetting(std::string_view section, std::string_view key, std::string_view value);

  Status WriteSetting(const settings::Key& key, std::string_view value) {
    return WriteSetting(key.section, key.key, value);
  }

  // Removes every section of that name with all its keys.
  Status RemoveSection(std::string_view section);

  using Entries = std::vector<std::pair<std::string, std::string>>;

  // Removes every section of that name and writes it anew, with `entries` in
  // order, at the end of the file, in one write.
  Status ReplaceSection(std::string_view section, const Entries& entries);

  // Several changes in one write, so that the file takes all of them or,
  // on a failure, none: each of `values` stored as WriteSetting stores it,
  // in order, then each of `sections` (a name and its entries; none
  // removes it) replaced as ReplaceSection replaces it.
  Status WriteSettings(const std::vector<std::pair<settings::Key, std::string>>& values,
                       const std::vector<std::pair<std::string, Entries>>& sections = {});

 private:
  // Writes `text` unless it is what the file held when it was read (`before`).
  Status Save(const std::string& before, const std::string& text);

  std::string path_;
  std::optional<std::string> loaded_;
};

}  // namespace pellanor
