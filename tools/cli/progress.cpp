// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "tools/cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace pellanor::cli {
namespace {

// Run waits this long before drawing anything, so a command that calls Finish within a second
// never shows a bar.
constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr std::size_t kBarWidth = 30;

}  // namespace

// A step count of zero becomes one, so Draw never divides by zero.
Progress::Progress(std::string label, std::size_t steps)
    : label_(std::move(label)),
      steps_(steps == 0 ? 1 : steps),
      enabled_(::isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()) {
  // The drawing thread is started only when stderr is a terminal; otherwise it is not joinable and
  // Finish skips the join.
  if (enabled_) thread_ = std::thread([this] { Run(); });
}

Progress::~Progress() { Finish(); }

void Progress::Step(std::string what) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The first Step only names the step, since what_ is still empty; each later one counts the
  // previous step done, up to steps_.
  if (!what_.empty() && done_ < steps_) ++done_;
  what_ = std::move(what);
}

void Progress::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second call, such as the destructor's after an explicit Finish, returns here.
    if (stop_) return;
    stop_ = true;
  }
  wake_.notify_all();
  // The line is cleared only after the thread has ended, so no redraw can follow the clear.
  if (thread_.joinable()) thread_.join();
  if (drawn_) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
  }
}

void Progress::Message(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (drawn_) std::fputs("\r\033[K", stderr);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void Progress::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (wake_.wait_for(lock, kQuietTime, [this] { return stop_; })) return;
  while (!stop_) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    Draw(elapsed.count());
    wake_.wait_for(lock, kRedrawEvery, [this] { return stop_; });
  }
}

void Progress::Draw(double seconds) {
  // The step under way counts half, so the bar moves as soon as it starts.
  const double fraction = (static_cast<double>(done_) + 0.5) / static_cast<double>(steps_);
  // With 2 steps and none done, the fraction is 0.25 and 7 of 30 cells fill, shown as 1/2.
  const std::size_t filled = static_cast<std::size_t>(fraction * kBarWidth);
  std::string bar(filled, '#');
  bar.resize(kBarWidth, '.');
  std::fprintf(stderr, "\r\033[K%s [%s] %zu/%zu %s  %.1fs", label_.c_str(), bar.c_str(), done_ + 1,
               steps_, what_.c_str(), seconds);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace pellanor::cli
