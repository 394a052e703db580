// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// When a refusing web source is asked again, after how long, and when a run
// gives up on its host.
#include "core/net/retry_rule.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace pellanor {
namespace {

using std::chrono::seconds;

// Sun, 06 Nov 1994 08:49:37 GMT, less a minute.
const std::chrono::system_clock::time_point kNow =
    std::chrono::sys_days(std::chrono::year_month_day{
        std::chrono::year(1994), std::chrono::month(11), std::chrono::day(6)}) +
    std::chrono::hours(8) + std::chrono::minutes(48) + seconds(37);

// Date headers are measured from kNow, one minute before the first date, so each of the three date
// forms gives 60 s; a date two minutes earlier has passed and gives 0, and the same time a day
// later gives 86400.
TEST(ParseRetryAfterTest, ReadsSecondsAndEveryHttpDateForm) {
  struct Case {
    std::string header;
    std::optional<seconds> wait;
  };
  // Numbers are whole seconds with surrounding blanks allowed; a negative, a fraction or a word
  // gives no value, and so do dates with an impossible day, month, hour or zone. A number too long
  // for any integer comes back as 999'999'999 seconds.
  const Case cases[] = {
      {"120", seconds(120)},
      {"0", seconds(0)},
      {"  7\t", seconds(7)},
      {"Sun, 06 Nov 1994 08:49:37 GMT", seconds(60)},
      {"Sunday, 06-Nov-94 08:49:37 GMT", seconds(60)},
      {"Sun Nov  6 08:49:37 1994", seconds(60)},
      {"Sun, 06 Nov 1994 08:47:37 GMT", seconds(0)},  // already passed
      {"Mon, 07 Nov 1994 08:48:37 GMT", seconds(86400)},
      // Years the system clock's nanoseconds cannot hold.
      {"Sun, 06 Nov 0994 08:49:37 GMT", seconds(0)},
      {"Sat, 06 Nov 2294 08:49:37 GMT", seconds(9'467'107'260)},
      {"99999999999999999999", seconds(999'999'999)},  // no overflow into a short wait
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"soon", std::nullopt},
      {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(ParseRetryAfter(c.header, kNow), c.wait);
  }
}

// With this policy attempt n waits 2·2^(n-1) seconds: 2, 4, 8, 16, then 32 capped to 20 at attempt
// 5; attempt 6 reaches max_attempts. Only 429 and 5xx are retried, other statuses end the run
// whatever Retry-After says.
TEST(DecideRetryTest, RetriesRefusalsWithBackoffAndHonoursRetryAfter) {
  RetryPolicy policy;
  policy.max_attempts = 6;
  policy.first_delay = seconds(2);
  policy.max_delay = seconds(20);
  policy.max_retry_after = seconds(120);
  struct Case {
    const char* name;
    int attempt, status;
    std::string retry_after;
    RetryDecision decision;
  };
  // A readable Retry-After replaces the backoff even above max_delay (100 > 20) and is allowed up
  // to max_retry_after; 121 gives kWaitTooLong with the wait asked, an unreadable value falls back
  // to backoff, and running out of attempts wins over any Retry-After.
  const Case cases[] = {
      {"an answer", 1, 200, "", {RetryVerdict::kDone, seconds(0)}},
      {"not found is an answer", 1, 404, "", {RetryVerdict::kDone, seconds(0)}},
      {"forbidden is an answer", 1, 403, "30", {RetryVerdict::kDone, seconds(0)}},
      {"a redirect not followed", 1, 302, "", {RetryVerdict::kDone, seconds(0)}},
      {"429 first", 1, 429, "", {RetryVerdict::kRetry, seconds(2)}},
      {"429 second", 2, 429, "", {RetryVerdict::kRetry, seconds(4)}},
      {"503 third", 3, 503, "", {RetryVerdict::kRetry, seconds(8)}},
      {"500 fourth", 4, 500, "", {RetryVerdict::kRetry, seconds(16)}},
      {"599 fifth: capped", 5, 599, "", {RetryVerdict::kRetry, seconds(20)}},
      {"out of attempts", 6, 429, "", {RetryVerdict::kOutOfAttempts, seconds(0)}},
      {"out of attempts despite Retry-After",
       6,
       503,
       "1",
       {RetryVerdict::kOutOfAttempts, seconds(0)}},
      {"Retry-After seconds", 1, 429, "45", {RetryVerdict::kRetry, seconds(45)}},
      {"Retry-After above the backoff cap", 5, 429, "100", {RetryVerdict::kRetry, seconds(100)}},
      {"Retry-After at the cap", 1, 429, "120", {RetryVerdict::kRetry, seconds(120)}},
      {"Retry-After past the cap", 1, 429, "121", {RetryVerdict::kWaitTooLong, seconds(121)}},
      {"Retry-After date",
       1,
       503,
       "Sun, 06 Nov 1994 08:49:37 GMT",
       {RetryVerdict::kRetry, seconds(60)}},
      {"Retry-After date passed",
       2,
       503,
       "Sun, 06 Nov 1994 08:00:00 GMT",
       {RetryVerdict::kRetry, seconds(0)}},
      {"Retry-After unreadable: backoff", 2, 429, "later", {RetryVerdict::kRetry, seconds(4)}},
      {"Retry-After on 5xx too", 1, 502, "3", {RetryVerdict::kRetry, seconds(3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecideRetry(policy, c.attempt, c.status, c.retry_after, kNow), c.decision);
  }
}

// A large attempt number with a long cap doubles no further than the cap.
TEST(DecideRetryTest, BackoffNeverOverflowsPastTheCap) {
  // Doubling literally at attempt 999 would need 2^998 seconds, beyond any integer; the expected
  // result is exactly the 3600 s cap.
  RetryPolicy policy;
  policy.max_attempts = 1000;
  policy.first_delay = seconds(1);
  policy.max_delay = seconds(3600);
  EXPECT_EQ(DecideRetry(policy, 999, 429, "", kNow),
            (RetryDecision{RetryVerdict::kRetry, seconds(3600)}));
}

TEST(HostRefusalsTest, StopsAskingAHostAfterTheLimitInARow) {
  // With a limit of 3, refusals count per host and in a row: an answer sets a.example back to
  // zero, b.example's refusal is its own, and the host name is compared without regard to case, so
  // two lowercase refusals and one mixed-case refusal make three.
  HostRefusals refusals(3);
  refusals.Refused("a.example");
  refusals.Refused("a.example");
  EXPECT_FALSE(refusals.StopAsking("a.example"));
  refusals.Answered("a.example");  // an answer starts the count again
  refusals.Refused("a.example");
  refusals.Refused("a.example");
  refusals.Refused("b.example");
  EXPECT_FALSE(refusals.StopAsking("a.example"));
  refusals.Refused("A.Example");  // the same host in other letters
  EXPECT_TRUE(refusals.StopAsking("a.example"));
  EXPECT_FALSE(refusals.StopAsking("b.example"));  // another host is still asked
  EXPECT_FALSE(refusals.StopAsking("c.example"));
}

}  // namespace
}  // namespace pellanor
