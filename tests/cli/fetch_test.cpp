// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// pellanor-data fetch as cron runs it: no terminal, no display, the demo
// home's settings and templates, and the simulated modem and quote service
// on a pseudo-terminal or behind a telnet modem server. Each case checks the
// exit status and the bytes of every price file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/comm/uucp_lock.h"
#include "core/config/settings_file.h"
#include "core/config/settings_keys.h"
#include "core/retrieval/web_profile.h"
#include "demo/demo_home.h"
#include "pellanor_test/temp_dir.h"
#include "sim/quote_service.h"

extern char** environ;

namespace pellanor {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct ToolRun {
  int status = -1;  // -1: it did not end in time and was killed
  std::string out, err;
};

// A child process with stdin from /dev/null and stdout/stderr into files.
pid_t Spawn(std::vector<std::string> argv_text, const std::string& out, const std::string& err) {
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

class FetchTest : public ::testing::Test {
 protected:
  FetchTest() = default;
  // A home at a path of `home_length` characters.
  explicit FetchTest(std::size_t home_length) : home_(dir_.DeepFolder(home_length)) {}

  void SetUp() override {
    demo::DemoHomeOptions options;
    options.directory = home_;
    options.templates_directory = PELLANOR_TEMPLATES;
    std::string error;
    ASSERT_TRUE(demo::BuildDemoHome(options, error)) << error;
    for (const demo::DemoSymbol& s : demo::DailySymbols()) before_[s.symbol] = Price(s.symbol);
  }

  void TearDown() override { StopSim(); }

  std::string Price(const std::string& symbol) { return Read(demo::PriceFilePath(home_, symbol)); }

  // Starts the simulator; returns the first line it prints ("pty …" or
  // "tcp 127.0.0.1:PORT").
  std::string StartSim(std::vector<std::string> extra) {
    std::vector<std::string> argv{PELLANOR_SIM,
                                  "--password-file",
                                  home_ + "/" + demo::kPasswordName,
                                  "--guard-ms",
                                  "0",
                                  "--dial-ms",
                                  "5"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const std::string out = home_ + "/.sim-out";
    sim_ = Spawn(argv, out, home_ + "/.sim-err");
    EXPECT_GT(sim_, 0);
    for (int i = 0; i < 500; ++i) {
      const std::string text = Read(out);
      if (text.find('\n') != std::string::npos) return text.substr(0, text.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the simulator did not start";
    return {};
  }
  void StartSimOnPty(std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--link", home_ + "/" + demo::kModemLinkName});
    EXPECT_TRUE(StartSim(extra).starts_with("pty "));
  }
  void StopSim() {
    if (sim_ <= 0) return;
    ::kill(sim_, SIGTERM);
    ::waitpid(sim_, nullptr, 0);
    sim_ = -1;
  }

  // Starts pellanor-data fetch `kind`, logged to `log` (empty: the usual
  // one), its output into `out` and `err`.
  pid_t StartFetch(const std::string& kind, const std::string& log, const std::string& out,
                   const std::string& err, std::vector<std::string> launcher = {},
                   bool yes = true) {
    launcher.insert(launcher.end(), {PELLANOR_DATA, "fetch", kind, "--settings", settings_path_,
                                     "--log", log.empty() ? log_ : log});
    if (yes) launcher.push_back("--yes");
    launcher.insert(launcher.end(), fetch_extra_.begin(), fetch_extra_.end());
    return Spawn(launcher, out, err);
  }

  // pellanor-data fetch daily (or `kind`) logged to `log`, run by
  // `launcher` when one is given (the tool is then its last argument);
  // killed when it has not ended in two minutes.
  ToolRun Fetch(const std::string& kind = "daily", const std::string& log = "",
                std::vector<std::string> launcher = {}, bool yes = true) {
    const std::string out = home_ + "/.stdout", err = home_ + "/.stderr";
    const pid_t pid = StartFetch(kind, log, out, err, std::move(launcher), yes);
    ToolRun run;
    int status = 0;
    for (int waited = 0; pid > 0; waited += 20) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
        break;
      }
      if (waited > 120000) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.out = Read(out);
    run.err = Read(err);
    return run;
  }

  void SetSetting(const settings::Key& key, const std::string& value) {
    SettingsFile settings(settings_path_);
    ASSERT_TRUE(settings.WriteSetting(key, value).ok());
  }
  static int Mode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
  }

  void ExpectFilesAsBefore() {
    for (const auto& [symbol, text] : before_) EXPECT_EQ(Price(symbol), text) << symbol;
  }
  // Every price file of the home, daily and historical, by name.
  std::map<std::string, std::string> PriceFiles() {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(home_ + "/prices")) {
      files[entry.path().filename().string()] = Read(entry.path().string());
    }
    return files;
  }
  // The session copies in the home (YYMMDDhh.mmD).
  std::vector<std::string> SessionCopies() {
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(home_)) {
      const std::string name = entry.path().filename().string();
      if (name.size() == 12 && name[8] == '.' && name.back() == 'D') copies.push_back(name);
    }
    return copies;
  }
  void ExpectEachQuoteAppended() {
    for (const demo::DemoSymbol& s : demo::DailySymbols()) {
      EXPECT_EQ(
          Price(s.symbol),
          before_[s.symbol] + "\r\n" +
              demo::DemoRecord(s.sequence, sim::QuotesFor(sim::Config{}, s.symbol, 1).front()))
          << s.symbol;
    }
  }

  test::TempDir dir_;
  const std::string home_ = dir_.path().string();  // declared after dir_, made from it
  const std::string settings_path_ = home_ + "/" + demo::kSettingsName;
  const std::string log_ = home_ + "/session.log";
  std::map<std::string, std::string> before_;
  pid_t sim_ = -1;
  // Arguments every fetch of the case gets after the usual ones.
  std::vector<std::string> fetch_extra_;
};

TEST_F(FetchTest, FetchesTheDayOnceAndKeepsThePasswordOutOfTheLog) {
  StartSimOnPty();
  const ToolRun first = Fetch();
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");  // cron mails nothing for a run that went well
  EXPECT_NE(first.out.find("Retrieval and processing complete."), std::string::npos);
  ExpectEachQuoteAppended();
  EXPECT_NE(first.out.find("ALDR " + home_ + "/prices/ALDR.CSV: appended 03/15/93,"),
            std::string::npos)
      << first.out;
  const std::string log = Read(log_);
  EXPECT_NE(log.find("CONNECT 2400"), std::string::npos);
  EXPECT_NE(log.find("Password: ********"), std::string::npos);
  const std::string password = Read(home_ + "/" + demo::kPasswordName);
  EXPECT_EQ(log.find(password.substr(0, password.find('\n'))), std::string::npos);
  // The log records the log-in: owner-only when made, and made so when it
  // was there with wider rights.
  EXPECT_EQ(Mode(log_), 0600);
  ASSERT_EQ(::chmod(log_.c_str(), 0644), 0);

  // The same day again: every file keeps its one record of it.
  std::map<std::string, std::string> after;
  for (const auto& [symbol, text] : before_) after[symbol] = Price(symbol);
  const ToolRun second = Fetch();
  EXPECT_EQ(second.status, 1) << second.err;
  EXPECT_NE(second.out.find("skipped, already has 03/15/93"), std::string::npos) << second.out;
  for (const auto& [symbol, text] : after) EXPECT_EQ(Price(symbol), text) << symbol;
  EXPECT_EQ(Mode(log_), 0600);
  EXPECT_TRUE(Read(log_).starts_with(log));  // appended to, not replaced
}

// Each of these ends the run before anything is dialled: no simulator is
// even started, so a run that dialled would end as a failed session (4).
// Nothing is written, and the message says why.
TEST_F(FetchTest, WhatWouldSpoilTheRunIsRefusedBeforeDialling) {
  const std::string reason_eio = std::strerror(EIO);
  const struct {
    const char* name;
    std::string kind;
    std::function<void()> arrange;
    std::string log;  // empty: the usual one
    int status;
    std::vector<std::string> told;  // stderr holds each
    std::vector<std::string> not_told;
    bool yes = true;
  } cases[] = {
      // No one to answer the run's questions, and no --yes: each would be
      // answered no once the call is made.
      {"daily, no --yes and no terminal",
       "daily",
       [] {},
       "",
       2,
       {"--yes is needed when no one can answer"},
       {},
       false},
      {"history, no --yes and no terminal",
       "history",
       [] {},
       "",
       2,
       {"--yes is needed when no one can answer"},
       {},
       false},
      // The settings file is there but every read fails (a link to the
      // tool's own memory file, whose first page it never maps): its reads
      // would give defaults, told as "no method" or "no symbols".
      {"daily, settings unreadable",
       "daily",
       [&] {
         std::remove(settings_path_.c_str());
         ASSERT_EQ(::symlink("/proc/self/mem", settings_path_.c_str()), 0);
       },
       "",
       3,
       {"Can't open the file '" + settings_path_ + "'", reason_eio},
       {"No daily access method", "No symbols"}},
      {"history, settings unreadable",
       "history",
       [&] {
         std::remove(settings_path_.c_str());
         ASSERT_EQ(::symlink("/proc/self/mem", settings_path_.c_str()), 0);
       },
       "",
       3,
       {"Can't open the file '" + settings_path_ + "'", reason_eio},
       {"No symbols"}},
      // A password the line cannot carry as typed: a "~" is a pause, a "^"
      // starts a control character.
      {"daily, a tilde in the password",
       "daily",
       [&] { SetSetting(settings::kDaily.password, "Ab~cd12"); },
       "",
       1,
       {"The password cannot be sent to the service as typed", "'~' as a pause"},
       {}},
      {"history, a caret in the password",
       "history",
       [&] { SetSetting(settings::kHistory.password, "Ab^cd12"); },
       "",
       1,
       {"The password cannot be sent to the service as typed", "'^' and the character"},
       {}},
      // One longer than its key holds would be sent cut short.
      {"daily, a password too long",
       "daily",
       [&] { SetSetting(settings::kDaily.password, std::string(64, 'p')); },
       "",
       1,
       {"The password is 64 characters long; it may be at most 63."},
       {std::string(64, 'p')}},
      // A log that cannot be kept: its folder is missing, or it is a folder.
      {"daily, log in a missing folder",
       "daily",
       [] {},
       home_ + "/no/such/session.log",
       3,
       {"'" + home_ + "/no/such/session.log'", std::strerror(ENOENT)},
       {}},
      {"history, log is a folder", "history", [] {}, home_, 3, {"'" + home_ + "'"}, {}},
  };
  const std::string settings_text = Read(settings_path_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(settings_path_.c_str());
    Write(settings_path_, settings_text);
    ::chmod(settings_path_.c_str(), 0600);
    std::remove(log_.c_str());
    c.arrange();
    if (HasFatalFailure()) return;
    const ToolRun run = Fetch(c.kind, c.log, {}, c.yes);
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& text : c.told) {
      EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    }
    for (const std::string& text : c.not_told) {
      EXPECT_EQ(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    }
    EXPECT_EQ(run.out, "");
    // No log was begun, so no password can be in one.
    EXPECT_FALSE(std::filesystem::exists(log_));
    ExpectFilesAsBefore();
  }
}

// With no access method the day's quotes are typed by hand: a fetch says so
// and fails, rather than failing without a word.
TEST_F(FetchTest, NoDailyAccessMethodIsToldAndChangesNoFile) {
  SettingsFile settings(settings_path_);
  ASSERT_TRUE(settings.WriteSetting(settings::kDaily.type, "0").ok());
  const ToolRun run = Fetch();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("No daily access method has been selected"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  ExpectFilesAsBefore();
}

TEST_F(FetchTest, AFailedSessionChangesNoFileAndNeverReadsTheOldCapture) {
  // Short limits keep the failing cases quick; the shipped ones are longer.
  const std::string tpl = home_ + "/DAILY.TPL";
  std::string text = Read(tpl);
  for (const char* limit : {"TIMEOUT 90\n", "TIMEOUT 60\n"}) {
    for (std::size_t at = text.find(limit); at != std::string::npos; at = text.find(limit, at)) {
      text.replace(at, std::string(limit).size(), "TIMEOUT 2\n");
    }
  }
  ASSERT_EQ(text.find("TIMEOUT 60"), std::string::npos);
  Write(tpl, text);
  // The capture of an earlier session, with quotes of another day.
  const std::string old_capture =
      "DATE\r\n930312\r\n\r\nIssue Name                Volume     High       Low        Close\r\n"
      "------------------------- ---------- ---------- ---------- ----------\r\n"
      "ALDR                      1000       10.000     9.000      9.500\r\n\r\n";

  // The message names what the line said when it was a modem's answer or
  // the service's refusal.
  const struct {
    std::vector<std::string> fault;
    std::string session;  // the reason the failure is told with
  } cases[] = {
      {{"--dial-result", "BUSY"},
       "The modem answered BUSY. [TIMEOUT] waited 2 seconds for 'CONNECT'"},
      {{"--dial-result", "NO CARRIER"},
       "The modem answered NO CARRIER. [TIMEOUT] waited 2 seconds for 'CONNECT'"},
      {{"--password", "wrong"},
       "The service answered 'Invalid user ID or password.'. [TIMEOUT] waited 2 "
       "seconds for 'Enter command:'"},
      {{"--drop-in-table", "10"},
       "The modem answered NO CARRIER. [TIMEOUT] waited 2 seconds for 'Enter command:'"},
      {{"--silence"}, "[TIMEOUT] waited 2 seconds for 'ATZ'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault.front());
    Write(home_ + "/" + demo::kDailyCaptureName, old_capture);
    StartSimOnPty(c.fault);
    const ToolRun run = Fetch();
    StopSim();
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_NE(run.err.find("BASICQUOTES Data Retrieval: Could not perform daily update "
                           "processing. " +
                           c.session + "\n"),
              std::string::npos)
        << run.err;
    // The questions --yes answered are all it reports: no symbol
    // was read.
    EXPECT_EQ(run.out.find(home_ + "/prices/"), std::string::npos) << run.out;
    ExpectFilesAsBefore();
  }
}

// A service that stays on the line after saying goodbye: the quotes are in,
// so the shipped template's last waits run out without failing, the script
// hangs up, and the run reads the capture. It takes the templates' 20
// seconds of that wait.
TEST_F(FetchTest, AServiceThatStaysOnTheLineAfterByeIsHungUpAndTheRunGoesOn) {
  StartSimOnPty({"--stay-online"});
  const ToolRun run = Fetch();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ExpectEachQuoteAppended();
  EXPECT_NE(Read(log_).find("Thank you for using the service."), std::string::npos);
}

// A capture cut short is no record of the session: whether the disk refused
// a write or the service sent more than CaptureLimit allows, the run fails
// with the reason, reads nothing, and leaves every price file and no
// session copy.
TEST_F(FetchTest, ACaptureThatCannotBeWrittenWholeFailsTheRun) {
  const std::map<std::string, std::string> before = PriceFiles();
  // The file size limit of the shell, 12 blocks (of 512 bytes here, of 1024
  // in some shells), lets the historical script of under 4 KB be written
  // and cuts its capture of about 13 KB short.
  const std::vector<std::string> file_size_limit = {"/bin/sh", "-c",
                                                    "ulimit -f 12 && exec \"$0\" \"$@\""};
  struct Case {
    std::string name;
    std::string kind;           // daily or history
    std::string capture_limit;  // empty: not set
    std::vector<std::string> launcher;
    std::string capture;
    std::string reason;
  };
  const Case cases[] = {
      {"daily past CaptureLimit",
       "daily",
       "300",
       {},
       demo::kDailyCaptureName,
       "it would grow past the capture limit of 300 bytes (CaptureLimit)"},
      {"history past CaptureLimit",
       "history",
       "8K",
       {},
       demo::kHistoryCaptureName,
       "it would grow past the capture limit of 8192 bytes (CaptureLimit)"},
      {"history past the file size limit", "history", "", file_size_limit,
       demo::kHistoryCaptureName, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFile settings(home_ + "/" + demo::kSettingsName);
    ASSERT_TRUE(settings.WriteSetting(settings::kCaptureLimit, c.capture_limit).ok());
    StartSimOnPty();
    const ToolRun run = Fetch(c.kind, "", c.launcher);
    StopSim();
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_NE(run.err.find(" processing. [CAPTURE] the capture could not be written: " + c.reason),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Can't create the file '" + home_ + "/" + c.capture + "'"),
              std::string::npos)
        << run.err;
    // The questions --yes answered are all it reports: no symbol
    // was read.
    EXPECT_EQ(run.out.find(home_ + "/prices/"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("complete"), std::string::npos) << run.err;
    EXPECT_EQ(PriceFiles(), before);
    EXPECT_EQ(SessionCopies(), std::vector<std::string>());
  }
}

// Two runs on one home would write one script and one capture over each
// other. The second is refused before it dials, naming the first; the
// first one's end, however it ends, frees the home and its line.
TEST_F(FetchTest, ASecondFetchOnTheSameHomeIsRefusedBeforeDialling) {
  StartSimOnPty({"--dial-ms", "600000"});  // the first run waits in its dial
  const pid_t first = StartFetch("daily", "", home_ + "/.first-out", home_ + "/.first-err");
  ASSERT_GT(first, 0);
  // It holds the home once it has written its number there.
  const std::string holder = std::to_string(first) + "\n";
  for (int i = 0; i < 3000 && Read(home_ + "/.pellanor.lock") != holder; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(Read(home_ + "/.pellanor.lock"), holder) << Read(home_ + "/.first-err");

  const std::string second_log = home_ + "/second.log";
  const ToolRun second = Fetch("daily", second_log);
  EXPECT_EQ(second.status, 4) << second.err;
  EXPECT_NE(second.err.find("Another retrieval is running in '" + home_ + "/' (process " +
                            std::to_string(first) + ")."),
            std::string::npos)
      << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_FALSE(std::filesystem::exists(second_log));  // nothing begun

  // Killed in its dial: it leaves its line's lock behind, with a number
  // that is gone, and no lock on the home.
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  StopSim();
  ExpectFilesAsBefore();
  StartSimOnPty();
  const ToolRun third = Fetch();
  EXPECT_EQ(third.status, 0) << third.err;
  ExpectEachQuoteAppended();
}

// The window locks its line as its serial library does: LCK..NAME in the
// lock folder, with its process number, program and host, under an flock.
// fetch leaves such a line alone, as the superuser too, dialling nothing;
// once the window lets go, fetch takes the line and gives it back.
TEST_F(FetchTest, ALineTheWindowHoldsIsLeftAlone) {
  const std::string line = home_ + "/" + demo::kModemLinkName;
  std::string lock_path;
  for (const std::string& folder : SystemLockFolders()) {
    if (::access(folder.c_str(), W_OK | X_OK) == 0) {
      lock_path = folder + "/" + UucpLockName(line);
      break;
    }
  }
  if (lock_path.empty()) GTEST_SKIP() << "no lock folder can be written in here";
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  const std::string window_lock =
      std::to_string(::getpid()) + "\n" + program + "\nhost\nmachine-id\nboot-id\n";
  const int held = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(held, 0) << lock_path << ": " << std::strerror(errno);
  struct Remove {
    std::string path;
    int fd;
    ~Remove() {
      ::close(fd);
      std::remove(path.c_str());
    }
  } remove{lock_path, held};
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  ASSERT_EQ(::write(held, window_lock.data(), window_lock.size()),
            static_cast<ssize_t>(window_lock.size()));

  StartSimOnPty();  // a fetch that took the line would be answered
  const ToolRun refused = Fetch();
  EXPECT_EQ(refused.status, 4) << refused.err;
  EXPECT_NE(
      refused.err.find("Selected COM port is in use by another device! " + line + ": process " +
                       std::to_string(::getpid()) + " holds its lock " + lock_path),
      std::string::npos)
      << refused.err;
  EXPECT_EQ(refused.out.find(home_ + "/prices/"), std::string::npos) << refused.out;
  EXPECT_EQ(Read(log_), "");  // not a byte from the line
  EXPECT_EQ(Read(lock_path), window_lock);
  ExpectFilesAsBefore();

  ::close(held);
  remove.fd = -1;
  std::remove(lock_path.c_str());
  const ToolRun taken = Fetch();
  EXPECT_EQ(taken.status, 0) << taken.err;
  ExpectEachQuoteAppended();
  EXPECT_FALSE(std::filesystem::exists(lock_path));
}

TEST_F(FetchTest, ATelnetModemServerIsDialledLikeAModem) {
  const std::string line = StartSim({"--no-pty", "--tcp", "0", "--telnet"});
  ASSERT_TRUE(line.starts_with("tcp 127.0.0.1:")) << line;
  SettingsFile settings(settings_path_);
  ASSERT_TRUE(settings.WriteSetting(settings::kPorts, "COM1", "telnet:" + line.substr(4)).ok());
  const ToolRun run = Fetch();
  EXPECT_EQ(run.status, 0) << run.err;
  // The server closing the call after BYE is the end the script waited for,
  // not a lost connection to tell of.
  EXPECT_EQ(run.err, "");
  ExpectEachQuoteAppended();
  // The transcript is what the terminal shows: no negotiation byte reaches it.
  EXPECT_EQ(Read(home_ + "/session.log").find('\xFF'), std::string::npos);
  for (int i = 0; i < 3; ++i) {
    const ToolRun history = Fetch("history");
    EXPECT_EQ(history.status, 0) << history.err;
    EXPECT_EQ(history.err, "");
  }
}

// A home at a long path, as a user's may be: its price files' names run
// past 200 characters, and their symbol entries are nearly as long as a
// settings line holds. Both updates use every name whole.
class FetchAtALongPathTest : public FetchTest {
 protected:
  FetchAtALongPathTest() : FetchTest(200) {}
};

TEST_F(FetchAtALongPathTest, DailyAndHistoryUpdateEveryFile) {
  ASSERT_EQ(home_.size(), 200u);
  StartSimOnPty();
  const ToolRun daily = Fetch();
  EXPECT_EQ(daily.status, 0) << daily.err;
  ExpectEachQuoteAppended();

  std::map<std::string, std::string> before;
  for (const demo::DemoSymbol& s : demo::HistorySymbols()) before[s.symbol] = Price(s.symbol);
  const ToolRun history = Fetch("history");
  EXPECT_EQ(history.status, 0) << history.err;
  for (const demo::DemoSymbol& s : demo::HistorySymbols()) {
    EXPECT_NE(Price(s.symbol), before[s.symbol]) << s.symbol << "\n" << history.out;
  }
}

}  // namespace
}  // namespace pellanor

namespace pellanor {
namespace {

// The same demo home asked of the simulator's web source instead, with
// --method web: the settings keep the quote service for the window.
class WebFetchTest : public FetchTest {
 protected:
  // Starts the simulator's web side alone and points the demo's daily web
  // source at it; `names` are provider names to store with it.
  void StartWebSim(std::vector<std::string> extra = {},
                   std::vector<std::pair<std::string, std::string>> names = {}) {
    extra.insert(extra.begin(), {"--no-pty", "--http", "0"});
    const std::string line = StartSim(extra);
    ASSERT_TRUE(line.starts_with("http 127.0.0.1:")) << line;
    WebProfile profile = demo::DemoWebProfile(std::stoi(line.substr(line.rfind(':') + 1)));
    profile.names = std::move(names);
    SettingsFile settings(settings_path_);
    ASSERT_TRUE(SaveWebProfile(settings, AccessKind::kDaily, profile).ok());
    fetch_extra_ = {"--method", "web"};
  }
  // Every daily file's lines after its old text, which must be kept whole.
  std::size_t NewLines(const std::string& symbol) {
    const std::string now = Price(symbol);
    EXPECT_TRUE(now.starts_with(before_[symbol])) << symbol;
    const std::string added = now.substr(std::min(now.size(), before_[symbol].size()));
    return static_cast<std::size_t>(std::count(added.begin(), added.end(), '\n'));
  }
};

TEST_F(WebFetchTest, EveryDailyFileGetsItsNewDaysAndASecondRunChangesNothing) {
  StartWebSim();
  const ToolRun first = Fetch("daily");
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(first.err, "");
  for (const demo::DemoSymbol& s : demo::DailySymbols()) {
    EXPECT_GT(NewLines(s.symbol), 1000u) << s.symbol;  // March 1993 to today
    EXPECT_NE(first.out.find(s.symbol + " "), std::string::npos) << first.out;
  }
  EXPECT_NE(first.out.find("Retrieval and processing complete."), std::string::npos);
  // The log names each request; the demo source has no key.
  EXPECT_NE(Read(log_).find("GET http://127.0.0.1:"), std::string::npos);
  // The settings still choose the quote service.
  SettingsFile settings(settings_path_);
  ASSERT_TRUE(settings.Load().ok());
  EXPECT_EQ(settings.ReadSetting(settings::kDaily.type), "1");

  const std::map<std::string, std::string> after = PriceFiles();
  const ToolRun second = Fetch("daily");
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_EQ(PriceFiles(), after);
}

// A source that refuses every symbol or sends web pages changes no file
// and fails the run (4); one that fails a symbol fails that symbol (1), and
// --only-failed asks for it alone.
TEST_F(WebFetchTest, WhatTheSourceFailsChangesNoFileAndIsAskedForAgain) {
  const struct {
    const char* fault;
    const char* said;
  } faults[] = {{"429", "refused with HTTP 429"}, {"html", "sent a web page"}};
  for (const auto& f : faults) {
    SCOPED_TRACE(f.fault);
    StartWebSim({"--http-fault", f.fault});
    const ToolRun run = Fetch("daily");
    StopSim();
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    EXPECT_NE(run.err.find(f.said), std::string::npos) << run.err;
    ExpectFilesAsBefore();
  }

  const std::string first = demo::DailySymbols().front().symbol;
  StartWebSim({}, {{first, "NO_SUCH$"}});
  const ToolRun part = Fetch("daily");
  EXPECT_EQ(part.status, 1) << part.out << part.err;
  EXPECT_EQ(Price(first), before_[first]);
  EXPECT_NE(part.err.find(first), std::string::npos) << part.err;
  for (const demo::DemoSymbol& s : demo::DailySymbols()) {
    if (s.symbol != first) {
      EXPECT_GT(NewLines(s.symbol), 1000u) << s.symbol;
    }
  }
  StopSim();

  StartWebSim();
  std::filesystem::remove(log_);
  fetch_extra_.push_back("--only-failed");
  const ToolRun again = Fetch("daily");
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_GT(NewLines(first), 1000u);
  const std::string log = Read(log_);
  EXPECT_EQ(log.find("GET "), log.rfind("GET ")) << log;  // one request
  EXPECT_NE(log.find("GET "), std::string::npos) << log;
}

}  // namespace
}  // namespace pellanor
