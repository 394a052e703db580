// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// When a web source refuses (429 Too Many Requests, or a 5xx while it is
// busy or broken), whether to ask again and after how long, and when a run
// stops asking that host at all. Pure rules, so that the run's loop only
// waits and counts, and the table of cases in the tests is the whole story.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pellanor {

struct RetryPolicy {
  int max_attempts = 4;                       // the first request included
  std::chrono::seconds first_delay{2};        // doubled after each refusal...
  std::chrono::seconds max_delay{60};         // ...up to this
  std::chrono::seconds max_retry_after{120};  // a longer wait asked for is not waited
  int host_refusal_limit = 3;                 // symbols refused in a row before giving up a host
};

enum class RetryVerdict {
  kDone,           // the status is not a refusal: nothing to retry
  kRetry,          // ask again after `delay`
  kOutOfAttempts,  // refused, and every attempt is spent
  kWaitTooLong,    // refused, and the wait asked for is longer than we wait
};

struct RetryDecision {
  RetryVerdict verdict = RetryVerdict::kDone;
  std::chrono::seconds delay{0};
  bool operator==(const RetryDecision&) const = default;
};

// Whether the status asks to be tried again later: 429 and every 5xx.
bool IsRefusal(int http_status);

// The wait a Retry-After header asks for at `now`: delta-seconds, or an
// HTTP-date in any of the three forms HTTP allows (a date passed is no
// wait). Nothing when the header is absent or cannot be read.
std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view header,
                                                    std::chrono::system_clock::time_point now);

// After attempt number `attempt` (1 for the first request) answered
// `http_status` with `retry_after` (empty when not sent).
RetryDecision DecideRetry(const RetryPolicy& policy, int attempt, int http_status,
                          std::string_view retry_after, std::chrono::system_clock::time_point now);

// Counts, per host, the symbols in a row that a run gave up on because the
// host refused them (or, as the caller decides, did not answer at all); any
// real answer from the host starts the count again.
// A host that reaches the limit is asked nothing more in this run.
class HostRefusals {
 public:
  explicit HostRefusals(int limit) : limit_(limit) {}

  void Refused(const std::string& host);
  void Answered(const std::string& host);
  bool StopAsking(const std::string& host) const;

 private:
  int limit_;
  std::map<std::string, int> in_a_row_;
};

}  // namespace pellanor
