// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The program's entry: what it answers without a window, the demo around
// the window, and the window.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "core/util/file_system.h"
#include "core/util/program_paths.h"
#include "demo/demo_launch.h"
#include "gui/app/application.h"
#include "version/version.h"

namespace {

constexpr char kUsage[] =
    "usage: pellanor [--demo] [Qt options]\n"
    "       pellanor --help | --version\n"
    "Keeps end-of-day market price files up to date.\n"
    "\n"
    "  --demo      start in the demo home, made when missing, with pellanor-sim\n"
    "              (a simulated modem, quote service and web source) running\n"
    "              behind the program until it ends\n"
    "  -h, --help  print this and exit\n"
    "  --version   print the name, version and licence and exit\n"
    "\n"
    "Other arguments are those every Qt program takes, such as -platform NAME\n"
    "and -style NAME.\n"
    "\n"
    "Environment:\n"
    "  PELLANOR_HOME       the folder of the settings file, templates, scripts and\n"
    "                      captures, in place of the usual one\n"
    "  PELLANOR_DEMO_HOME  the demo home (by default $XDG_DATA_HOME/pellanor-demo)\n";

// The running program's path as the system has it, links resolved (as Qt
// finds it later).
std::string ExecutablePath(const char* argv0) {
  char path[PATH_MAX];
  const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return size > 0 ? std::string(path, static_cast<std::size_t>(size)) : std::string(argv0);
}

// The program on the demo home, with the home's simulator running behind it
// for as long as the program runs.
int RunDemo(int argc, char** argv) {
  const std::string executable = ExecutablePath(argv[0]);
  const std::string home = demo::DemoHomeDirectory(demo::DemoHomeEnvironmentNow());
  if (home.empty()) {
    return pellanor::gui::ShowStartFailure(
        argc, argv,
        "There is no folder for the demo home: none of PELLANOR_DEMO_HOME, XDG_DATA_HOME and "
        "HOME names one.");
  }
  bool made = false;
  std::string error;
  const std::string templates =
      pellanor::ShippedTemplatesFolder(pellanor::LookAtSystem(executable));
  if (!demo::PrepareDemoHome(home, templates, made, error)) {
    return pellanor::gui::ShowStartFailure(
        argc, argv, "The demo home " + home + " could not be made ready: " + error);
  }
  if (made) {
    std::printf("The demo home is made in %s\n", home.c_str());
    std::fflush(stdout);  // before the window, which may run for hours
  }

  const std::string simulator = demo::FindSimulator(executable);
  if (simulator.empty()) {
    return pellanor::gui::ShowStartFailure(argc, argv,
                                           "The demo needs pellanor-sim, which is neither beside " +
                                               executable +
                                               " nor in the tools/sim folder below it.");
  }
  demo::DemoSimulator sim;
  if (!sim.Start(simulator, home, error)) {
    return pellanor::gui::ShowStartFailure(argc, argv, error);
  }
  sim.StopOnTerminationSignals();
  ::setenv("PELLANOR_HOME", home.c_str(), 1);
  const int code = pellanor::gui::RunApplication(argc, argv);
  sim.Stop();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window system is touched, so that they work
  // without a display (in a package check, over ssh).
  bool demo = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::fputs(pellanor::VersionText("pellanor").c_str(), stdout);
      return 0;
    }
    if (argument == "--demo") demo = true;
  }
  pellanor::ReportFileSizeLimitAsFailure();
  if (!demo) return pellanor::gui::RunApplication(argc, argv);

  // Qt is not to see --demo.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--demo") argv[kept++] = argv[i];
  }
  argv[kept] = nullptr;
  return RunDemo(kept, argv);
}
