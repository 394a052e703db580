// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Starting the demo: where its home goes, where the simulator is found, and
// the simulator's life (started once per home, taken over by a second start,
// stopped only by the start that made it, and a start that fails leaving
// nothing running).
#include "demo/demo_launch.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "demo/demo_home.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

namespace fs = std::filesystem;

TEST(DemoHomeDirectory, FollowsTheVariablesInOrder) {
  const std::string cwd = fs::current_path().string();
  const struct {
    demo::DemoHomeEnvironment environment;
    std::string directory;
  } cases[] = {
      {{"/data/my-demo/", "/xdg", "/home/u"}, "/data/my-demo"},
      {{"rel/demo", "/xdg", "/home/u"}, cwd + "/rel/demo"},
      {{"", "/xdg", "/home/u"}, "/xdg/pellanor-demo"},
      {{std::nullopt, "/xdg/", "/home/u"}, "/xdg/pellanor-demo"},
      // A relative XDG_DATA_HOME is ignored, as the base directory rules say.
      {{std::nullopt, "xdg", "/home/u"}, "/home/u/.local/share/pellanor-demo"},
      {{std::nullopt, std::nullopt, "/home/u"}, "/home/u/.local/share/pellanor-demo"},
      {{std::nullopt, std::nullopt, std::nullopt}, ""},
      {{std::nullopt, "", "relative"}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(demo::DemoHomeDirectory(c.environment), c.directory)
        << c.environment.demo_home.value_or("(unset)") << " "
        << c.environment.xdg_data_home.value_or("(unset)") << " "
        << c.environment.home.value_or("(unset)");
  }
}

TEST(FindSimulator, BesideTheProgramElseInTheBuildTreesToolsFolder) {
  test::TempDir dir;
  const auto make = [&](const std::string& name, fs::perms perms) {
    const fs::path path = dir.path() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, perms);
    return path.string();
  };
  const fs::perms runnable = fs::perms::owner_all;
  const std::string program = dir.File("bin/pellanor");

  EXPECT_EQ(demo::FindSimulator(program), "");
  make("bin/tools/sim/pellanor-sim", fs::perms::owner_read);  // not runnable
  EXPECT_EQ(demo::FindSimulator(program), "");
  const std::string in_tree = make("bin/tools/sim/pellanor-sim", runnable);
  EXPECT_EQ(demo::FindSimulator(program), in_tree);
  fs::create_directories(dir.path() / "bin/pellanor-sim");  // a folder is no program
  EXPECT_EQ(demo::FindSimulator(program), in_tree);
  fs::remove(dir.path() / "bin/pellanor-sim");
  EXPECT_EQ(demo::FindSimulator(program), in_tree);
  const std::string beside = make("bin/pellanor-sim", runnable);
  EXPECT_EQ(demo::FindSimulator(program), beside);
}

TEST(PrepareDemoHome, MakesAMissingHomeAndCompletesAnOlderOne) {
  test::TempDir dir;
  const std::string home = dir.File("data/pellanor-demo");
  bool made = false;
  std::string error;
  ASSERT_TRUE(demo::PrepareDemoHome(home, PELLANOR_TEMPLATES, made, error)) << error;
  EXPECT_TRUE(made);
  const std::string settings = test::ReadBytes(home + "/" + demo::kSettingsName);
  const std::string aldr = test::ReadBytes(demo::PriceFilePath(home, "ALDR"));
  EXPECT_GT(demo::ReadHttpPort(home), 0);

  // As a home of an earlier version: no port written, a template gone, a
  // price file the user has worked on.
  fs::remove(home + "/" + demo::kHttpPortName);
  fs::remove(home + "/DAILY.TPL");
  std::ofstream(demo::PriceFilePath(home, "ALDR"), std::ios::app) << "\r\n03/15/93,1,2,1,2";
  ASSERT_TRUE(demo::PrepareDemoHome(home, PELLANOR_TEMPLATES, made, error)) << error;
  EXPECT_FALSE(made);
  EXPECT_GT(demo::ReadHttpPort(home), 0);
  EXPECT_EQ(test::ReadBytes(home + "/DAILY.TPL"),
            test::ReadBytes(std::string(PELLANOR_TEMPLATES) + "/DAILY.TPL"));
  EXPECT_EQ(test::ReadBytes(home + "/" + demo::kSettingsName), settings);
  EXPECT_EQ(test::ReadBytes(demo::PriceFilePath(home, "ALDR")), aldr + "\r\n03/15/93,1,2,1,2");
}

// A loopback port that listens for as long as it lives.
class HeldPort {
 public:
  HeldPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no loopback port";
    }
    port_ = ntohs(address.sin_port);
  }
  ~HeldPort() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port that was free a moment ago.
int FreePort() { return HeldPort().port(); }

class DemoSimulatorTest : public ::testing::Test {
 protected:
  std::string MakeHome(int port) {
    demo::DemoHomeOptions options;
    options.directory = dir_.File("demo");
    options.templates_directory = PELLANOR_TEMPLATES;
    options.http_port = port;
    std::string error;
    EXPECT_TRUE(demo::BuildDemoHome(options, error)) << error;
    return options.directory;
  }
  static bool Alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }
  static bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }
  // No child of this test is left, running or unreaped.
  static bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

  test::TempDir dir_;
};

TEST_F(DemoSimulatorTest, OnePerHomeStoppedByTheStartThatMadeIt) {
  const std::string home = MakeHome(FreePort());
  const std::string pid_file = home + "/" + demo::kSimPidName;
  // A pid file naming a live process that is no simulator of this home (as
  // after a reboot) is not taken for one.
  std::ofstream(pid_file) << ::getpid() << "\n";

  std::string error;
  demo::DemoSimulator first;
  ASSERT_TRUE(first.Start(PELLANOR_SIM, home, error)) << error;
  EXPECT_TRUE(first.started_here());
  ASSERT_TRUE(Alive(first.pid()));
  EXPECT_NE(first.pid(), ::getpid());
  EXPECT_TRUE(Exists(home + "/" + demo::kModemLinkName));
  std::ifstream pid_in(pid_file);
  pid_t kept = 0;
  pid_in >> kept;
  EXPECT_EQ(kept, first.pid());

  {
    demo::DemoSimulator second;
    ASSERT_TRUE(second.Start(PELLANOR_SIM, home, error)) << error;
    EXPECT_FALSE(second.started_here());
    EXPECT_EQ(second.pid(), first.pid());
  }  // the second one ends without stopping what it did not start
  EXPECT_TRUE(Alive(first.pid()));
  EXPECT_TRUE(Exists(pid_file));

  first.Stop();
  EXPECT_FALSE(Exists(pid_file));
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(DemoSimulatorTest, APortInUseStopsTheStartWithWhatToDo) {
  const HeldPort taken;
  const std::string home = MakeHome(taken.port());
  std::string error;
  demo::DemoSimulator simulator;
  EXPECT_FALSE(simulator.Start(PELLANOR_SIM, home, error));
  EXPECT_NE(error.find("did not start"), std::string::npos) << error;
  EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(taken.port())),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("Free port " + std::to_string(taken.port())), std::string::npos) << error;
  EXPECT_EQ(simulator.pid(), -1);
  EXPECT_FALSE(Exists(home + "/" + demo::kSimPidName));
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(DemoSimulatorTest, ASimulatorThatCannotRunIsToldAndNothingIsLeft) {
  const std::string home = MakeHome(FreePort());
  const std::string broken = dir_.File("pellanor-sim");
  std::ofstream(broken) << "not a program\n";
  fs::permissions(broken, fs::perms::owner_all);
  std::string error;
  demo::DemoSimulator simulator;
  EXPECT_FALSE(simulator.Start(broken, home, error));
  EXPECT_NE(error.find("pellanor-sim could not be run"), std::string::npos) << error;
  EXPECT_FALSE(Exists(home + "/" + demo::kSimPidName));
  EXPECT_TRUE(NoChildLeft());
}

}  // namespace
}  // namespace pellanor
