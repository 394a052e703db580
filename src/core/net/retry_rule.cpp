// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/net/retry_rule.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

namespace pellanor {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The width check, together with AllDigits, keeps from_chars within int range, so its result needs
// no check; a sign or blank makes the text fail.
std::optional<int> Number(std::string_view text, std::size_t width) {
  if (text.size() != width || !AllDigits(text)) return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The match is exact and case-sensitive, so "jan" is refused.
std::optional<unsigned> Month(std::string_view name) {
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (kMonths[i] == name) return static_cast<unsigned>(i + 1);
  }
  return std::nullopt;
}

// Empty pieces are dropped, so the asctime form's double blank in "Nov  6" still gives five words.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find_first_of(separators, at), text.size());
    if (end > at) pieces.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return pieces;
}

// The moment `date` and `clock` ("08:49:37") name, in UTC. Counted in
// seconds: the system clock's nanoseconds reach only the years 1678 to 2261,
// and a header may name any year.
std::optional<std::chrono::sys_seconds> Moment(int year, std::string_view month_name,
                                               std::string_view day_text, std::string_view clock) {
  const std::optional<unsigned> month = Month(month_name);
  // A single digit is allowed for the asctime form's " 6".
  const std::optional<int> day = day_text.size() == 1 ? Number(day_text, 1) : Number(day_text, 2);
  const std::vector<std::string_view> hms = Split(clock, ":");
  if (!month || !day || hms.size() != 3) return std::nullopt;
  const std::optional<int> hour = Number(hms[0], 2);
  const std::optional<int> minute = Number(hms[1], 2);
  const std::optional<int> second = Number(hms[2], 2);
  // A second of 60 is let through for a leap second; ymd.ok() below refuses days such as Feb 30.
  if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(*month),
                                        std::chrono::day(static_cast<unsigned>(*day))};
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
         std::chrono::seconds(*second);
}

// "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" or
// "Sun Nov  6 08:49:37 1994".
std::optional<std::chrono::sys_seconds> HttpDate(std::string_view text,
                                                 std::chrono::system_clock::time_point now) {
  const std::vector<std::string_view> words = Split(text, " ");
  if (words.size() == 6 && words[0].ends_with(',') && words[5] == "GMT") {
    const std::optional<int> year = Number(words[3], 4);
    if (!year) return std::nullopt;
    return Moment(*year, words[2], words[1], words[4]);
  }
  if (words.size() == 4 && words[0].ends_with(',') && words[3] == "GMT") {
    const std::vector<std::string_view> dmy = Split(words[1], "-");
    if (dmy.size() != 3) return std::nullopt;
    const std::optional<int> yy = Number(dmy[2], 2);
    if (!yy) return std::nullopt;
    // A two-digit year more than 50 years ahead is read as the past century.
    const int this_year = static_cast<int>(
        std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(now)).year());
    // The two-digit year is placed in the current century first. If this_year is 2030 and yy is
    // 94, 2094 is more than 50 years ahead, so 1994 is used.
    int year = this_year - this_year % 100 + *yy;
    if (year > this_year + 50) year -= 100;
    return Moment(year, dmy[1], dmy[0], words[2]);
  }
  if (words.size() == 5) {
    const std::optional<int> year = Number(words[4], 4);
    if (!year) return std::nullopt;
    return Moment(*year, words[1], words[2], words[3]);
  }
  return std::nullopt;
}

}  // namespace

bool IsRefusal(int http_status) {
  // Only 429 and 5xx count as a refusal worth retrying; any other status, success or 4xx, is
  // final.
  return http_status == 429 || (http_status >= 500 && http_status <= 599);
}

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view header,
                                                    std::chrono::system_clock::time_point now) {
  header = Trim(header);
  if (header.empty()) return std::nullopt;
  if (AllDigits(header)) {
    // More digits than a year of seconds needs is a wait nobody takes.
    if (header.size() > 9) return std::chrono::seconds(999'999'999);
    std::int64_t seconds = 0;
    std::from_chars(header.data(), header.data() + header.size(), seconds);
    return std::chrono::seconds(seconds);
  }
  const std::optional<std::chrono::sys_seconds> when = HttpDate(header, now);
  if (!when) return std::nullopt;
  // Rounded down, so that the wait ends no sooner than the moment asked for.
  const auto now_seconds = std::chrono::floor<std::chrono::seconds>(now);
  // A moment already past means no wait rather than a negative one.
  if (*when <= now_seconds) return std::chrono::seconds(0);
  return *when - now_seconds;
}

RetryDecision DecideRetry(const RetryPolicy& policy, int attempt, int http_status,
                          std::string_view retry_after, std::chrono::system_clock::time_point now) {
  // kDone is returned for any answer that is not a refusal, whatever the attempt count.
  if (!IsRefusal(http_status)) return {RetryVerdict::kDone, std::chrono::seconds(0)};
  if (attempt >= policy.max_attempts)
    return {RetryVerdict::kOutOfAttempts, std::chrono::seconds(0)};
  // A readable Retry-After overrides the backoff; an unreadable one falls back to it.
  if (const std::optional<std::chrono::seconds> asked = ParseRetryAfter(retry_after, now)) {
    if (*asked > policy.max_retry_after) return {RetryVerdict::kWaitTooLong, *asked};
    return {RetryVerdict::kRetry, *asked};
  }
  std::chrono::seconds delay = policy.first_delay;
  // Doubling stops once max_delay is reached, so the value cannot overflow. With a first delay of
  // 2 s, a max of 60 s and attempt 3, the delay is 2, then 4, then 8, so 8 s; attempt 1 gets the
  // first delay.
  for (int i = 1; i < attempt && delay < policy.max_delay; ++i) delay *= 2;
  return {RetryVerdict::kRetry, std::min(delay, policy.max_delay)};
}

namespace {

// Host names are the same in any case.
std::string HostKey(std::string host) {
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

}  // namespace

// Each refusal adds to the host's count; Answered erases it, so only refusals in a row count.
void HostRefusals::Refused(const std::string& host) { ++in_a_row_[HostKey(host)]; }

void HostRefusals::Answered(const std::string& host) { in_a_row_.erase(HostKey(host)); }

// StopAsking becomes true once a host has limit_ refusals in a row; an unknown host is never
// stopped.
bool HostRefusals::StopAsking(const std::string& host) const {
  const auto found = in_a_row_.find(HostKey(host));
  return found != in_a_row_.end() && found->second >= limit_;
}

}  // namespace pellanor
