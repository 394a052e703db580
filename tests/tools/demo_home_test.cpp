// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A demo home made by an earlier version gets what it lacks, the web source
// and its port, and nothing of what the user has there changes.
#include "demo/demo_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "core/config/settings_file.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

constexpr int kPort = 40123;

std::string Without(std::string text, const std::string& section, const std::string& prefix) {
  std::string out;
  bool inside = false;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start + 1);
    if (line.starts_with("[")) inside = line.starts_with("[" + section + "]");
    if (!(inside && line.starts_with(prefix))) out += line;
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(DemoHomeTest, AnOlderHomeGetsTheWebSourceAndKeepsWhatIsThere) {
  test::TempDir dir;
  demo::DemoHomeOptions options;
  options.directory = dir.path().string() + "/home";
  options.templates_directory = PELLANOR_TEMPLATES;
  options.http_port = kPort;
  std::string error;
  ASSERT_TRUE(demo::BuildDemoHome(options, error)) << error;
  const std::string settings = options.directory + "/" + demo::kSettingsName;
  const std::string port_file = options.directory + "/" + demo::kHttpPortName;
  const std::string fresh = test::ReadBytes(settings);
  EXPECT_EQ(LoadWebProfile(SettingsFile(settings), AccessKind::kHistory),
            demo::DemoWebProfile(kPort));
  const std::string earlier = Without(Without(fresh, "DailyAccess", "Web"), "HistoryAccess", "Web");
  ASSERT_EQ(earlier.find("Web"), std::string::npos);

  const std::string own_names = "[DailyWebNames]\nALDR=aldr.us\n";
  const struct {
    const char* name;
    std::string settings;
    std::optional<std::string> port_file;  // nothing: none
    int port;                              // what a home without a port file gets
    std::string expected;                  // empty: refused, nothing changed
  } cases[] = {
      {"made before the web source", earlier, std::nullopt, kPort, fresh},
      {"complete", fresh, std::to_string(kPort) + "\n", kPort + 1, fresh},
      // The user's own daily source (a name of its own is enough to make it
      // so) is kept; the history gets the demo's, on the port written.
      {"the user's own daily source", earlier + own_names, std::to_string(kPort) + "\n", kPort + 1,
       Without(fresh, "DailyAccess", "Web") + own_names},
      {"a port file that holds no port", earlier, "http\n", kPort, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(settings, c.settings);
    std::filesystem::remove(port_file);
    if (c.port_file) Write(port_file, *c.port_file);
    options.http_port = c.port;
    error.clear();
    EXPECT_EQ(demo::CompleteDemoHome(options, error), !c.expected.empty()) << error;
    EXPECT_EQ(test::ReadBytes(settings), c.expected.empty() ? c.settings : c.expected);
    EXPECT_EQ(test::ReadBytes(port_file), c.port_file.value_or(std::to_string(c.port) + "\n"));
  }
}

}  // namespace
}  // namespace pellanor
