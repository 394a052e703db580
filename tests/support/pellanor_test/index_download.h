// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A made-up daily download of a broad stock index, as quote sites give
// one: twenty years of trading days (2004 to 2024, some 5,100 rows) in the
// columns Date,Open,High,Low,Close,Adj Close,Volume, prices with six
// decimals (1438.359985), volumes of 10 and 11 digits. The same text every
// time, made here because it is too large to keep as a fixture.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pellanor::test {

struct IndexDownload {
  std::string text;  // the CSV file, LF line ends
  // Each row's values as written: ISO date, open, high, low, close, adj
  // close, volume.
  std::vector<std::array<std::string, 7>> rows;
};

inline IndexDownload MakeIndexDownload() {
  // Days counted from 1 January 1970, and back to a calendar day.
  auto civil = [](std::int64_t days, int& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  };
  std::uint64_t state = 0x2004'0102'2024'1231ull;
  auto next = [&state](std::uint64_t below) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state % below;
  };
  auto micros = [](std::int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(value / 1000000),
                  static_cast<long long>(value % 1000000));
    return std::string(text);
  };

  IndexDownload download;
  download.text = "Date,Open,High,Low,Close,Adj Close,Volume\n";
  std::int64_t close = 1111'919922;          // in millionths
  constexpr std::int64_t kFirstDay = 12419;  // 2004-01-02
  constexpr std::int64_t kLastDay = 20088;   // 2024-12-31
  for (std::int64_t d = kFirstDay; d <= kLastDay; ++d) {
    const std::int64_t weekday = (d + 4) % 7;  // 0 is Sunday
    if (weekday == 0 || weekday == 6) continue;
    // Holidays: one weekday in fifteen or so, picked by the day itself.
    if (static_cast<std::uint64_t>(d) * 2654435761u % 1000 < 65) continue;
    const std::int64_t open =
        close + (static_cast<std::int64_t>(next(2001)) - 1000) * close / 400000;
    std::int64_t next_close = open + (static_cast<std::int64_t>(next(4001)) - 1950) * open / 200000;
    if (next_close < 700'000000) next_close = 700'000000 + static_cast<std::int64_t>(next(999999));
    if (next_close > 9000'000000)
      next_close = 9000'000000 - static_cast<std::int64_t>(next(999999));
    const std::int64_t high =
        (open > next_close ? open : next_close) + static_cast<std::int64_t>(next(5'000000));
    const std::int64_t low =
        (open < next_close ? open : next_close) - static_cast<std::int64_t>(next(5'000000));
    close = next_close;
    const std::uint64_t volume = 1'000'000'000 + next(11'000'000'000);
    int year = 0, month = 0, day = 0;
    civil(d, year, month, day);
    char date[48];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, month, day);
    std::array<std::string, 7> row = {
        date,          micros(open),  micros(high),          micros(low),
        micros(close), micros(close), std::to_string(volume)};
    for (std::size_t i = 0; i < row.size(); ++i) {
      download.text += row[i];
      download.text += i + 1 < row.size() ? ',' : '\n';
    }
    download.rows.push_back(std::move(row));
  }
  return download;
}

}  // namespace pellanor::test
