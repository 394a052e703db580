// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A progress bar on stderr for the long steps of a command (reading,
// checking, writing a million records). The core does each step in one
// call, so the bar moves from step to step while a clock line keeps it
// alive. It appears only when stderr is a terminal and the work has lasted
// a second; a batch job's log gets nothing from it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace pellanor::cli {

class Progress {
 public:
  Progress(std::string label, std::size_t steps);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Begins the next step, named `what`.
  void Step(std::string what);
  // Takes the bar off the screen for good (before the result is written).
  void Finish();
  // Writes `text` and a line end to stderr with the bar out of the way; the
  // bar comes back below it.
  void Message(const std::string& text);

 private:
  void Run();
  void Draw(double seconds);

  std::string label_;
  std::size_t steps_;
  std::size_t done_ = 0;
  std::string what_;
  bool enabled_;
  bool drawn_ = false;
  bool stop_ = false;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace pellanor::cli
