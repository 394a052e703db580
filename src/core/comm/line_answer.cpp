// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/line_answer.h"

#include <array>

#include "core/util/text.h"

namespace pellanor {
namespace {

constexpr std::array<std::string_view, 6> kModemAnswers = {
    "BUSY", "NO CARRIER", "NO DIALTONE", "NO DIAL TONE", "NO ANSWER", "ERROR",
};

constexpr std::array<std::string_view, 8> kRefusalWords = {
    "invalid",  "incorrect",      "denied",       "refused",
    "rejected", "not authorized", "unauthorized", "too many",
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The sentence one line gives, or empty when it is no known answer.
std::string CauseOf(std::string_view line) {
  const std::string_view text = TrimmedView(line);
  if (text.empty()) return {};
  for (std::string_view answer : kModemAnswers) {
    if (EqualsNoCase(text, answer)) return "The modem answered " + std::string(answer) + ".";
  }
  const std::string lower = Lower(text);
  for (std::string_view word : kRefusalWords) {
    if (lower.find(word) != std::string::npos) {
      return "The service answered '" + std::string(text) + "'.";
    }
  }
  return {};
}

}  // namespace

void LineAnswer::Restart() {
  lines_.clear();
  partial_.clear();
  partial_too_long_ = false;
}

void LineAnswer::EndLine() {
  // A line too long to keep whole is no answer of a modem or a log-in.
  if (!partial_too_long_ && !TrimmedView(partial_).empty()) {
    lines_.push_back(partial_);
    if (lines_.size() > kLinesKept) lines_.pop_front();
  }
  partial_.clear();
  partial_too_long_ = false;
}

void LineAnswer::Take(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\r' || c == '\n') {
      EndLine();
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes and telnet's are not text a message can show.
    if (byte < 32 || byte >= 127) continue;
    if (partial_.size() >= kLineLongest) {
      partial_too_long_ = true;
      continue;
    }
    partial_ += c;
  }
}

std::string LineAnswer::Cause() const {
  if (!partial_too_long_) {
    if (std::string cause = CauseOf(partial_); !cause.empty()) return cause;
  }
  for (auto line = lines_.rbegin(); line != lines_.rend(); ++line) {
    if (std::string cause = CauseOf(*line); !cause.empty()) return cause;
  }
  return {};
}

}  // namespace pellanor
