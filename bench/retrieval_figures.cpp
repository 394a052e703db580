// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The retrieval figures, for bench/run to set beside their floors: the
// daily update's processing of a large capture, and the historical merge
// into large files, each on files this program writes first.
//
//   retrieval_figures daily-files DIR N     N price files, a capture of their
//                                           quotes, and DIR/appends.txt (each
//                                           file and the record it gets) for
//                                           the shell loop
//   retrieval_figures daily DIR N           process the capture into the files
//   retrieval_figures history-files DIR N Q R   N files of R records and a
//                                           capture of Q quotes per symbol
//   retrieval_figures history DIR N [RUNS]  merge the capture into the files
//   retrieval_figures engine DIR N [RUNS]   read (taking every record apart)
//                                           and save the same files
//
// Each timing prints the best of a few runs (or of RUNS) in milliseconds.
// The history files are put back from a pristine copy before each run,
// outside the clock.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/config/symbol_list.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_codec.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/mqint.h"
#include "core/util/file_system.h"

namespace {

namespace fs = std::filesystem;

double BestMilliseconds(int runs, const std::function<void()>& before,
                        const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    before();
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  return best;
}

class AcceptDate : public pellanor::OperativeDatePrompt {
 public:
  std::optional<std::string> AskOperativeDate(const std::string& default_date) override {
    return default_date;
  }
};

class NoBoxes : public pellanor::MessageService {
 public:
  int shown = 0;
  pellanor::MessageAnswer Show(pellanor::BoxType, std::string_view, std::string_view) override {
    ++shown;
    return pellanor::MessageAnswer::kYes;
  }
};

std::string Symbol(int i) { return "S" + std::to_string(i); }
std::string PricePath(const std::string& dir, int i) { return dir + "/" + Symbol(i) + ".CSV"; }

std::vector<pellanor::SymbolEntry> Symbols(const std::string& dir, int count) {
  std::vector<pellanor::SymbolEntry> symbols;
  for (int i = 0; i < count; ++i) symbols.push_back({Symbol(i), "Bench", PricePath(dir, i)});
  return symbols;
}

void MustWrite(const std::string& path, const std::string& text) {
  if (!pellanor::ReplaceFile(path, text, {.new_file_mode = 0644}).ok()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

// The date n days after 1 January 1969, in months of 28 days (which keeps
// every date valid and in order), as mm/dd/yy or yymmdd; two-digit years run
// on from 99 to 00 as the program orders them.
std::string Date(int n, bool yymmdd) {
  const int year = (69 + n / (12 * 28)) % 100, month = 1 + n / 28 % 12, day = 1 + n % 28;
  char text[16];
  if (yymmdd) {
    std::snprintf(text, sizeof text, "%02d%02d%02d", year, month, day);
  } else {
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year);
  }
  return text;
}

int DailyFiles(const std::string& dir, int count) {
  fs::create_directories(dir);
  std::string capture = "Welcome\r\n\r\nDATE\r\n930315\r\n";
  std::string appends;
  for (int i = 0; i < count; ++i) {
    std::string file = "D0VHLC";
    for (int r = 0; r < 20; ++r) file += "\r\n" + Date(r, false) + ",12000,45.5,44.25,45";
    MustWrite(PricePath(dir, i), file);
    // Ten symbols to a table, as the template asks for them.
    if (i % 10 == 0) {
      capture +=
          "\r\nIssue Name                Volume     High       Low        Close\r\n"
          "------------------------- ---------- ---------- ---------- ----------\r\n";
    }
    char line[128];
    std::snprintf(line, sizeof line, "%-25.25s %-10d %-10s %-10s %s\r\n", Symbol(i).c_str(),
                  1000 + i, "46.125", "45.250", "45.875");
    capture += line;
    if (i % 10 == 9 || i == count - 1) capture += "\r\nEnter command:\r\n";
    appends +=
        PricePath(dir, i) + "\t03/15/93," + std::to_string(1000 + i) + ",46.125,45.250,45.875\n";
  }
  MustWrite(dir + "/daily.cap", capture);
  MustWrite(dir + "/appends.txt", appends);
  return 0;
}

int Daily(const std::string& dir, int count) {
  const std::vector<pellanor::SymbolEntry> symbols = Symbols(dir, count);
  AcceptDate date;
  NoBoxes boxes;
  std::size_t appended = 0;
  // The files are made afresh before each run (outside the clock): a file
  // that already has the day, from an earlier run or the shell loop, is
  // rightly given nothing.
  const double ms = BestMilliseconds(
      3, [&] { DailyFiles(dir, count); },
      [&] {
        const pellanor::DailyCaptureResult result = pellanor::ProcessDailyCapture(
            dir + "/daily.cap", symbols, false, false, "9303151407", date, boxes);
        appended = 0;
        for (const auto& outcome : result.outcomes)
          appended += outcome.kind == pellanor::SymbolOutcome::kAppended;
      });
  if (appended != symbols.size() || boxes.shown != 0) {
    std::fprintf(stderr, "only %zu of %zu appended\n", appended, symbols.size());
    return 1;
  }
  std::printf("%.1f\n", ms);
  return 0;
}

int HistoryFiles(const std::string& dir, int count, int quotes, int records) {
  fs::create_directories(dir + "/pristine");
  std::string capture = "Enter command: MQINT\r\n";
  for (int i = 0; i < count; ++i) {
    std::string file = "D0VHLC\r\n";
    // The quotes interleave with the records: every other day of the same stretch.
    for (int r = 0; r < records; ++r) file += Date(2 * r, false) + ",12000,45.5,44.25,45\r\n";
    MustWrite(dir + "/pristine/" + Symbol(i) + ".CSV", file);
    capture += ":" + Symbol(i) + "," + Symbol(i) + " historical quotes\r\n";
    for (int q = 0; q < quotes; ++q) {
      capture += Date(2 * q * (records / quotes) + 1, true) + " 15000 46.125 0.875 0.25\r\n";
    }
    capture += "\r\n";
  }
  MustWrite(dir + "/history.cap", capture);
  return 0;
}

void RestoreHistoryFiles(const std::string& dir, int count) {
  for (int i = 0; i < count; ++i) {
    fs::copy_file(dir + "/pristine/" + Symbol(i) + ".CSV", PricePath(dir, i),
                  fs::copy_options::overwrite_existing);
  }
}

int History(const std::string& dir, int count, int runs) {
  const std::vector<pellanor::SymbolEntry> symbols = Symbols(dir, count);
  NoBoxes boxes;
  std::size_t merged = 0;
  const double ms = BestMilliseconds(
      runs, [&] { RestoreHistoryFiles(dir, count); },
      [&] {
        const pellanor::HistoryMergeResult result = pellanor::MergeHistoryCapture(
            dir + "/history.cap", symbols, false, false, "9303151407", boxes);
        merged = 0;
        for (const auto& outcome : result.outcomes)
          merged += outcome.kind == pellanor::HistoryOutcome::kMerged;
      });
  if (merged != symbols.size() || boxes.shown != 0) {
    std::fprintf(stderr, "only %zu of %zu merged\n", merged, symbols.size());
    return 1;
  }
  std::printf("%.1f\n", ms);
  return 0;
}

volatile std::size_t sink = 0;

// The engine's read (every record taken apart under the file's sequence, as
// its own read figure does) and save of the same files.
int Engine(const std::string& dir, int count, int runs) {
  const double ms = BestMilliseconds(
      runs, [&] { RestoreHistoryFiles(dir, count); },
      [&] {
        pellanor::SequenceLayout layout;
        std::size_t fields = 0;
        for (int i = 0; i < count; ++i) {
          pellanor::Result<pellanor::PriceFileContents> file =
              pellanor::LoadPriceFile(PricePath(dir, i));
          if (!file.ok()) std::exit(1);
          for (std::size_t r = 0; r < file->records.size(); ++r) {
            pellanor::ParseRecord(layout, file->records[r], file->head.sequence);
            fields += layout.field_texts[5].view().size();
          }
          if (!pellanor::SavePriceFile(PricePath(dir, i), file->records, file->head.sequence, false)
                   .ok()) {
            std::fprintf(stderr, "cannot save %s\n", PricePath(dir, i).c_str());
            std::exit(1);
          }
        }
        sink = fields;
      });
  std::printf("%.1f\n", ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto number = [&](std::size_t i) { return i < args.size() ? std::atoi(args[i].c_str()) : 0; };
  if (args.size() == 3 && args[0] == "daily-files") return DailyFiles(args[1], number(2));
  if (args.size() == 3 && args[0] == "daily") return Daily(args[1], number(2));
  if (args.size() == 5 && args[0] == "history-files") {
    return HistoryFiles(args[1], number(2), number(3), number(4));
  }
  const int runs = args.size() > 3 ? number(3) : 3;
  if ((args.size() == 3 || args.size() == 4) && args[0] == "history") {
    return History(args[1], number(2), runs);
  }
  if ((args.size() == 3 || args.size() == 4) && args[0] == "engine") {
    return Engine(args[1], number(2), runs);
  }
  std::fprintf(stderr,
               "usage: retrieval_figures daily-files|daily DIR N | history-files DIR N Q R | "
               "history|engine DIR N [RUNS]\n");
  return 2;
}
