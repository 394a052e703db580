// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// What `pellanor --demo` does before its window opens and after it closes:
// finds the demo home and makes or completes it, and starts pellanor-sim on
// the home's pseudo-terminal and web port (or takes the one already running
// for that home), so that every button of the demo has something to talk to.
// No Qt: it runs before the program touches the window system.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace demo {

// What the demo home's place depends on; an unset variable is nullopt.
struct DemoHomeEnvironment {
  std::optional<std::string> demo_home;      // $PELLANOR_DEMO_HOME
  std::optional<std::string> xdg_data_home;  // $XDG_DATA_HOME
  std::optional<std::string> home;           // $HOME
};

DemoHomeEnvironment DemoHomeEnvironmentNow();

// $PELLANOR_DEMO_HOME when set and not empty (made absolute against the
// current folder), else pellanor-demo in $XDG_DATA_HOME when that is an
// absolute path, else in $HOME/.local/share. Normalised, without a trailing
// '/'. Empty when none of them names a folder.
std::string DemoHomeDirectory(const DemoHomeEnvironment& environment);

// Makes the home in `directory` when it holds no settings file, else brings
// it up to date (CompleteDemoHome), the templates taken from
// `templates_directory`. A new home asks for the default HTTP port when it
// is free now, else for one the system picks.
// `made` tells whether the home is new.
bool PrepareDemoHome(const std::string& directory, const std::string& templates_directory,
                     bool& made, std::string& error);

// Where pellanor-sim is for the program at `executable` (an absolute path):
// beside it, as a package installs both into one folder, else in
// tools/sim below its folder, where a build tree has it. Empty when neither
// is an executable file.
std::string FindSimulator(const std::string& executable);

// The simulator of one demo home. At most one runs per home: its process id
// is kept in the home (sim.pid), and a second start of the demo uses the
// running one and leaves it running when it ends.
class DemoSimulator {
 public:
  DemoSimulator() = default;
  DemoSimulator(const DemoSimulator&) = delete;
  DemoSimulator& operator=(const DemoSimulator&) = delete;
  ~DemoSimulator() { Stop(); }

  // Takes the simulator already running for `home`, or starts `simulator`
  // on it (its output in the home's sim.log) and waits until it has made its
  // pseudo-terminal and listens on the home's HTTP port. False with the
  // reason, the simulator's own words and what to do in `error` when it
  // could not start; then nothing of it is left running. A simulator
  // started here gets SIGTERM from the system should the program die
  // before it could stop it (a crash, SIGKILL).
  bool Start(const std::string& simulator, const std::string& home, std::string& error);

  // Ends the simulator when this one started it, and waits for it.
  void Stop();

  pid_t pid() const { return pid_; }
  bool started_here() const { return started_here_; }

  // Makes SIGTERM, SIGINT and SIGHUP end the simulator this one started
  // (and forget its process id) before they end the program as they would
  // have without this; a signal the program ignores stays ignored. Only one
  // simulator at a time can be so minded.
  void StopOnTerminationSignals() const;

 private:
  std::string home_;
  pid_t pid_ = -1;
  bool started_here_ = false;
};

// The arguments the demo starts `simulator` with for `home` (the first is
// the simulator itself).
std::vector<std::string> SimulatorArguments(const std::string& simulator, const std::string& home,
                                            int http_port);

// The file names the simulator's run leaves in the home.
inline constexpr char kSimPidName[] = "sim.pid";
inline constexpr char kSimLogName[] = "sim.log";

}  // namespace demo
