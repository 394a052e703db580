// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/fresh_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

// Each case pairs what a session does to the capture file with whether CaptureIsFresh must call
// the capture fresh. A file that is untouched, deleted or never made is not fresh. A file that is
// written, rewritten or appended to is fresh.
TEST(FreshCapture, OnlyACaptureTheSessionWroteCounts) {
  const struct {
    const char* name;
    bool before;  // a capture of an earlier session is there
    // Runs between MarkCapture and CaptureIsFresh on the capture path. An empty lambda stands for
    // a session that never touched the file.
    std::function<void(const std::string&)> session;
    bool fresh;
  } cases[] = {
      {"nothing before, nothing after (the line was busy)", false, [](const std::string&) {},
       false},
      {"the old capture untouched (the log-in failed)", true, [](const std::string&) {}, false},
      {"killed and nothing captured", true,
       [](const std::string& p) { std::filesystem::remove(p); }, false},
      {"nothing before, captured", false,
       [](const std::string& p) { std::ofstream(p) << "DATE\r\n930315\r\n"; }, true},
      {"killed and captured anew, same size", true,
       [](const std::string& p) {
         // Deleting and writing the same bytes again leaves a file of the old size and text, yet
         // it must count as fresh, so the check cannot rest on size alone.
         std::filesystem::remove(p);
         std::ofstream(p) << "old session\r\n";
       },
       true},
      {"appended to", true,
       [](const std::string& p) { std::ofstream(p, std::ios::app) << "DATE\r\n"; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder per case keeps one case's capture from reaching the next.
    test::TempDir dir;
    const std::string path = dir.File("DAILY.CAP");
    if (c.before) dir.Write("DAILY.CAP", "old session\r\n");
    // The mark is taken after any earlier capture is placed and before the session acts.
    const CaptureMark mark = MarkCapture(path);
    c.session(path);
    EXPECT_EQ(CaptureIsFresh(mark, path), c.fresh);
  }
}

}  // namespace
}  // namespace pellanor
