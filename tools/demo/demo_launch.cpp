// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "demo/demo_launch.h"

#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/util/file_system.h"
#include "demo/demo_home.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

// How long a simulator may take to make its pseudo-terminal and listen.
constexpr int kStartPolls = 100;
constexpr auto kStartPoll = std::chrono::milliseconds(100);

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

bool Absolute(const std::optional<std::string>& path) {
  return path && !path->empty() && path->front() == '/';
}

std::string Normal(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The default port when it can be listened on now, else one the system
// picks. Once written into a home it stays, so the settings keep naming it.
int ChooseHttpPort() {
  for (const int wanted : {kDefaultHttpPort, 0}) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) break;
    // As the simulator's server binds: a port left in TIME_WAIT is free.
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(wanted));
    socklen_t size = sizeof address;
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    close(fd);
    if (bound) return ntohs(address.sin_port);
  }
  return kDefaultHttpPort;  // the simulator then says why it cannot listen
}

bool ExecutableFile(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HasLineStarting(const std::string& text, std::string_view start) {
  std::size_t line = 0;
  while (line < text.size()) {
    if (std::string_view(text).substr(line).starts_with(start)) return true;
    const std::size_t end = text.find('\n', line);
    if (end == std::string::npos) break;
    line = end + 1;
  }
  return false;
}

// The arguments of a running process, as it was started.
std::vector<std::string> CommandLineOf(pid_t pid) {
  const std::string text = ReadText("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\0', start);
    arguments.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

// The process of the home's pid file, when it is alive and is a simulator
// started for this home (a process id is used again once its process ends).
pid_t RunningSimulator(const std::string& home) {
  const std::string text = ReadText(home + "/" + kSimPidName);
  if (text.empty() || text.size() > 12 ||
      text.find_first_not_of("0123456789\n") != std::string::npos) {
    return -1;
  }
  const pid_t pid = static_cast<pid_t>(std::stol(text));
  if (pid <= 0 || ::kill(pid, 0) != 0) return -1;
  const std::vector<std::string> arguments = CommandLineOf(pid);
  const std::vector<std::string> wanted = SimulatorArguments("", home, 0);
  if (arguments.size() < 3 || fs::path(arguments[0]).filename() != "pellanor-sim" ||
      arguments[1] != wanted[1] || arguments[2] != wanted[2]) {
    return -1;
  }
  return pid;
}

// What the simulator said other than where it answers: why it failed.
std::string Complaints(const std::string& said) {
  std::string complaints;
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("pty ") && !line.starts_with("tcp ") && !line.starts_with("http ")) {
      complaints += line + "\n";
    }
  }
  return complaints;
}

// Whether `pid`, a child of this process, has ended; it is reaped then.
bool Ended(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

// Ends a simulator started here and removes its pid file when the file
// still names it.
void EndSimulator(pid_t pid, const std::string& home) {
  ::kill(pid, SIGTERM);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  const std::string pid_file = home + "/" + kSimPidName;
  if (ReadText(pid_file) == std::to_string(pid) + "\n") ::unlink(pid_file.c_str());
}

// What the signal handler needs, set before it is installed: nothing in a
// handler may allocate.
volatile sig_atomic_t signal_sim_pid = -1;
char signal_pid_file[PATH_MAX];

void EndSimulatorAndDie(int signal_number) {
  const pid_t pid = signal_sim_pid;
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::unlink(signal_pid_file);
  }
  // The handler was reset on entry; the signal, blocked until we return,
  // then ends the program as it would have.
  ::raise(signal_number);
}

}  // namespace

DemoHomeEnvironment DemoHomeEnvironmentNow() {
  return {Environment("PELLANOR_DEMO_HOME"), Environment("XDG_DATA_HOME"), Environment("HOME")};
}

std::string DemoHomeDirectory(const DemoHomeEnvironment& environment) {
  if (environment.demo_home && !environment.demo_home->empty()) {
    std::error_code ignored;
    return Normal(fs::absolute(*environment.demo_home, ignored));
  }
  if (Absolute(environment.xdg_data_home)) {
    return Normal(fs::path(*environment.xdg_data_home) / "pellanor-demo");
  }
  if (Absolute(environment.home)) {
    return Normal(fs::path(*environment.home) / ".local/share/pellanor-demo");
  }
  return {};
}

bool PrepareDemoHome(const std::string& directory, const std::string& templates_directory,
                     bool& made, std::string& error) {
  DemoHomeOptions options;
  options.directory = directory;
  options.templates_directory = templates_directory;
  made = !fs::exists(fs::path(directory) / kSettingsName);
  if (!made) {
    if (ReadHttpPort(directory) < 0) options.http_port = ChooseHttpPort();
    return CompleteDemoHome(options, error);
  }
  options.http_port = ChooseHttpPort();
  return BuildDemoHome(options, error);
}

std::string FindSimulator(const std::string& executable) {
  const fs::path folder = fs::path(executable).parent_path();
  for (const fs::path& candidate : {folder / "pellanor-sim", folder / "tools/sim/pellanor-sim"}) {
    if (ExecutableFile(candidate)) return candidate.string();
  }
  return {};
}

std::vector<std::string> SimulatorArguments(const std::string& simulator, const std::string& home,
                                            int http_port) {
  return {simulator,
          "--link",
          home + "/" + kModemLinkName,
          "--http",
          std::to_string(http_port),
          "--password-file",
          home + "/" + kPasswordName};
}

bool DemoSimulator::Start(const std::string& simulator, const std::string& home,
                          std::string& error) {
  Stop();
  home_ = home;
  if (const pid_t running = RunningSimulator(home); running > 0) {
    pid_ = running;
    started_here_ = false;
    return true;
  }
  const int port = ReadHttpPort(home);
  if (port <= 0) {
    error = home + "/" + kHttpPortName + " holds no port number";
    return false;
  }
  const std::string log = home + "/" + kSimLogName;
  const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (log_fd < 0) {
    error = "cannot write " + log + ": " + std::strerror(errno);
    return false;
  }
  const std::vector<std::string> arguments = SimulatorArguments(simulator, home, port);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    // The simulator must not outlive the program, however it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(0);
    const int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
    ::dup2(log_fd, STDOUT_FILENO);
    ::dup2(log_fd, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    const char failed[] = "pellanor-sim could not be run\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, failed, sizeof failed - 1);
    ::_exit(127);
  }
  const int fork_error = errno;
  ::close(log_fd);
  if (child < 0) {
    error = std::string("cannot start pellanor-sim: ") + std::strerror(fork_error);
    return false;
  }
  pid_ = child;
  started_here_ = true;

  bool ended = false;
  for (int poll = 0; poll < kStartPolls; ++poll) {
    const std::string said = ReadText(log);
    if (HasLineStarting(said, "pty ") && HasLineStarting(said, "http ")) break;
    if ((ended = Ended(child))) break;
    std::this_thread::sleep_for(kStartPoll);
  }
  const std::string said = ReadText(log);
  if (!ended && HasLineStarting(said, "pty ") && HasLineStarting(said, "http ")) {
    const pellanor::Status written =
        pellanor::ReplaceFile(home + "/" + kSimPidName, std::to_string(child) + "\n");
    if (written.ok()) return true;
    error = "cannot keep the simulator's process id: " + written.ToString();
  } else {
    error = "pellanor-sim (" + simulator + ") did not start" +
            (ended ? ":\n" : " within the time it is given:\n") + Complaints(said);
    // The home's web source names the port, so the simulator cannot move
    // elsewhere by itself.
    if (said.find("cannot listen") != std::string::npos) {
      error += "Free port " + std::to_string(port) + ", or write another into " + home + "/" +
               kHttpPortName + " and into the WebURL keys of " + home + "/" + kSettingsName + ".";
    }
  }
  if (!ended) EndSimulator(child, home);
  pid_ = -1;
  started_here_ = false;
  return false;
}

void DemoSimulator::Stop() {
  if (started_here_ && pid_ > 0) {
    if (signal_sim_pid == pid_) signal_sim_pid = -1;
    EndSimulator(pid_, home_);
  }
  pid_ = -1;
  started_here_ = false;
}

void DemoSimulator::StopOnTerminationSignals() const {
  if (!started_here_ || pid_ <= 0) return;
  const std::string pid_file = home_ + "/" + kSimPidName;
  if (pid_file.size() >= sizeof signal_pid_file) return;
  std::memcpy(signal_pid_file, pid_file.c_str(), pid_file.size() + 1);
  signal_sim_pid = pid_;
  struct sigaction action {};
  action.sa_handler = EndSimulatorAndDie;
  sigemptyset(&action.sa_mask);
  // The C library spells the flag as an unsigned constant; the field is an int.
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    // One the program was started to ignore (nohup, a background job)
    // stays ignored.
    struct sigaction before {};
    if (::sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace demo
