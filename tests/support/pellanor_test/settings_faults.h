// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The ways a settings write fails, as rows of a Qt data-driven test: the
// file cannot be read (so it must not be written over), its folder takes no
// new file, or the disk fills up halfway through the first write. They work
// for any user, root included, since the file system itself is replaced.
#pragma once

#include <QTest>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "pellanor_test/fault_file_system.h"
#include "pellanor_test/scripted_messages.h"

namespace pellanor::test {

enum class SettingsFault { kUnreadable, kReadOnlyFolder, kDiskFull };

struct SettingsFaultRow {
  const char* name;
  SettingsFault fault;
};
inline constexpr SettingsFaultRow kSettingsFaultRows[] = {
    {"unreadable", SettingsFault::kUnreadable},
    {"read-only folder", SettingsFault::kReadOnlyFolder},
    {"disk full", SettingsFault::kDiskFull},
};

// Adds the column "fault" (an int) and one row for each way.
inline void AddSettingsFaultRows() {
  QTest::addColumn<int>("fault");
  for (const auto& [name, fault] : kSettingsFaultRows) QTest::newRow(name) << int(fault);
}

// Puts the fault in place for as long as it lives. The unreadable file and
// the read-only folder fail every write; the full disk only the first, so a
// caller that went on writing the other keys would change the file.
class SettingsFaults : public FaultFileSystem {
 public:
  SettingsFaults(int fault, const std::string& settings_path)
      : fault_(static_cast<SettingsFault>(fault)), scope_(*this) {
    switch (fault_) {
      case SettingsFault::kUnreadable:
        FailEveryReadOf(settings_path);
        break;
      case SettingsFault::kReadOnlyFolder:
        break;
      case SettingsFault::kDiskFull:
        FailAt(Fault::kShortWrite, 1, ENOSPC);
        break;
    }
  }

  // The system's reason the user is told.
  std::string reason() const {
    return std::strerror(fault_ == SettingsFault::kUnreadable       ? EIO
                         : fault_ == SettingsFault::kReadOnlyFolder ? EROFS
                                                                    : ENOSPC);
  }

  // The fault is mended: everything works from here on.
  void Lift() {
    lifted_ = true;
    FailEveryReadOf({});
    Clear();
  }

  Result<std::unique_ptr<File>> CreateTemporary(const std::string& directory,
                                                const std::string& base, mode_t mode) override {
    if (fault_ == SettingsFault::kReadOnlyFolder && !lifted_) {
      return Status::Error(MessageId::kCannotCreateFile, {base}, EROFS);
    }
    return FaultFileSystem::CreateTemporary(directory, base, mode);
  }

 private:
  SettingsFault fault_;
  bool lifted_ = false;
  ScopedFileSystem scope_;
};

// Empty when `shown` is exactly one box titled "Pellanor" that names the
// settings file and ends with the reason; otherwise what is wrong, for QVERIFY2.
inline std::string CheckFailureShown(const std::vector<ShownMessage>& shown,
                                     const std::string& settings_path, const std::string& reason) {
  if (shown.size() != 1) return std::to_string(shown.size()) + " messages shown instead of 1";
  const ShownMessage& message = shown.front();
  if (message.title != "Pellanor" || message.box != kErrorBox ||
      message.text.find(settings_path) == std::string::npos || !message.text.ends_with(reason)) {
    return "unexpected message: [" + message.title + "] " + message.text;
  }
  return {};
}

}  // namespace pellanor::test
