// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Writes price files for the benchmarks: N records under any data sequence,
// one per day on consecutive calendar days, so every date is distinct and
// the file runs across centuries.
//
//   price_file_gen N SEQUENCE OUT [--from YEAR] [--shuffle] [--no-head] [--sound]
//
// Days start on 1 January of --from (1000 by default). Years 1969 to 2068
// are written with two digits, as a user's file holds them, so every file
// long enough crosses 1999 into 2000 that way; other years are written in
// full. --shuffle writes the
// records in random order (input for the sort list), --no-head leaves out
// the data sequence line, --sound writes prices that pass verification (low
// <= open, close <= high) instead of independent random ones.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/dates.h"

namespace {

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s N SEQUENCE OUT [--from YEAR] [--shuffle] [--no-head]\n",
                 argv[0]);
    return 2;
  }
  const long count = std::atol(argv[1]);
  const std::string sequence = argv[2];
  const std::string out_path = argv[3];
  int year = 1000;
  bool shuffle = false;
  bool head = true;
  bool sound = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
      year = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--shuffle") == 0) {
      shuffle = true;
    } else if (std::strcmp(argv[i], "--no-head") == 0) {
      head = false;
    } else if (std::strcmp(argv[i], "--sound") == 0) {
      sound = true;
    }
  }
  const pellanor::SequenceShape shape = pellanor::ParseSequenceShape(sequence);
  const char code = pellanor::DateFormatChar(shape.date_format);
  std::mt19937_64 random(20000101);
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count));
  int month = 1;
  int day = 1;
  for (long n = 0; n < count; ++n) {
    std::string line;
    // Low, open, close and high in cents, drawn once per record when sound.
    int cents[4] = {};
    if (sound) {
      for (int& c : cents) c = static_cast<int>(2000 + random() % 8000);
      std::sort(std::begin(cents), std::end(cents));
    }
    for (int k = 0; k < shape.field_count; ++k) {
      if (k > 0) line.push_back(',');
      switch (shape.field_codes[static_cast<std::size_t>(k)]) {
        case pellanor::kDateField: {
          const int written = year >= 1969 && year <= 2068 ? year % 100 : year;
          pellanor::AppendFormattedDate(pellanor::DateRecord{static_cast<std::int16_t>(written),
                                                             static_cast<std::uint8_t>(month),
                                                             static_cast<std::uint8_t>(day)},
                                        code, line);
          break;
        }
        case pellanor::kVolumeField:
          line += std::to_string(100000 + random() % 900000);
          break;
        case pellanor::kOpenInterestField:
          line += std::to_string(1000 + random() % 9000);
          break;
        default: {
          const std::int16_t code = shape.field_codes[static_cast<std::size_t>(k)];
          const int value = !sound                        ? static_cast<int>(2000 + random() % 8000)
                            : code == pellanor::kLowField ? cents[0]
                            : code == pellanor::kOpenField  ? cents[1]
                            : code == pellanor::kCloseField ? cents[2]
                                                            : cents[3];
          char price[16];
          std::snprintf(price, sizeof price, "%d.%02d", value / 100, value % 100);
          line += price;
        }
      }
    }
    lines.push_back(std::move(line));
    if (++day > DaysIn(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  if (shuffle) std::shuffle(lines.begin(), lines.end(), random);
  std::FILE* out = std::fopen(out_path.c_str(), "wb");
  if (!out) {
    std::perror(out_path.c_str());
    return 1;
  }
  if (head) std::fprintf(out, "%s\r\n", sequence.c_str());
  for (const std::string& line : lines) std::fprintf(out, "%s\r\n", line.c_str());
  return std::fclose(out) == 0 ? 0 : 1;
}
