// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The price data engine's large-file figures, for bench/run to set beside
// their floors: each command times one operation on a file that
// price_file_gen wrote and prints the best of a few runs in milliseconds
// (of RUNS, where given, so that a script can take turns with the tool it
// sets the figure beside).
//
//   price_engine_figures read FILE [RUNS]       read and parse every record
//   price_engine_figures resequence FILE        D0VOHLCI -> D2VOHLCI -> D0VOHLCI
//   price_engine_figures sort FILE              every line through the sort list
//   price_engine_figures save FILE OUT [RUNS]   save all records (atomic, synced)
//   price_engine_figures memory FILE            peak memory of the sort list
//   price_engine_figures adjust FILE COPY       a journalled 1:2 split of every
//                                               record from 1969 to 2068 of COPY
//                                               (a copy of FILE), then its undo:
//                                               "adjust_ms undo_ms"
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <variant>

#include "core/pricedata/adjust_journal.h"
#include "core/pricedata/merge/sort_list.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_codec.h"
#include "core/util/file_system.h"
#include "core/util/line_reader.h"

namespace {

using pellanor::PriceFileAccess;

constexpr int kRuns = 5;

double BestMilliseconds(int runs, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  return best;
}

pellanor::PriceFileContents MustLoad(const std::string& path) {
  pellanor::Result<pellanor::PriceFileContents> file =
      pellanor::LoadPriceFile(path, PriceFileAccess::kReadOnly);
  if (!file.ok()) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::move(*file);
}

volatile std::size_t sink = 0;

int Read(const std::string& path, int runs) {
  const double ms = BestMilliseconds(runs, [&] {
    const pellanor::PriceFileContents file = MustLoad(path);
    pellanor::SequenceLayout layout;
    std::size_t fields = 0;
    for (std::size_t i = 0; i < file.records.size(); ++i) {
      pellanor::ParseRecord(layout, file.records[i], file.head.sequence);
      fields += layout.field_texts[6].view().size();
    }
    sink = fields;
  });
  std::printf("%.1f\n", ms);
  return 0;
}

int Resequence(const std::string& path) {
  const pellanor::PriceFileContents file = MustLoad(path);
  std::string line;
  const double ms = BestMilliseconds(kRuns, [&] {
    pellanor::SequenceLayout layout;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < file.records.size(); ++i) {
      pellanor::ParseRecord(layout, file.records[i], "D0VOHLCI");
      // yy/mm/dd holds the generated years written in full; yymmdd would refuse them.
      if (!pellanor::ResequenceRecord(layout, "D2VOHLCI").ok()) std::exit(1);
      pellanor::JoinRecord(layout, line, ',');
      pellanor::ParseRecord(layout, line, "D2VOHLCI");
      if (!pellanor::ResequenceRecord(layout, "D0VOHLCI").ok()) std::exit(1);
      pellanor::JoinRecord(layout, line, ',');
      bytes += line.size();
    }
    sink = bytes;
  });
  std::printf("%.1f\n", ms);
  return 0;
}

int Sort(const std::string& path) {
  // The lines are in memory before the clock starts, as a merge has them.
  pellanor::Result<std::string> read = pellanor::ReadWholeFile(path);
  if (!read.ok()) return 1;
  const std::string text = std::move(read).value();
  pellanor::LineReader in{std::string_view(text)};
  pellanor::RecordLines lines;
  std::string piece;
  while (in.ReadPiece(piece, 255)) {
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
    lines.Add(piece);
  }
  pellanor::SortList& list = pellanor::CreateSortList();
  std::string line;
  const double ms = BestMilliseconds(3, [&] {
    list.Reset();
    for (std::size_t i = 0; i < lines.size(); ++i) list.Add(lines[i]);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < list.Count(); ++i) {
      list.Get(i, line);
      bytes += line.size();
    }
    sink = bytes;
  });
  std::printf("%.1f\n", ms);
  return 0;
}

int Save(const std::string& path, const std::string& out, int runs) {
  const pellanor::PriceFileContents file = MustLoad(path);
  const double ms = BestMilliseconds(runs, [&] {
    if (!pellanor::SavePriceFile(out, file.records, file.head.sequence, false).ok()) std::exit(1);
  });
  std::printf("%.1f\n", ms);
  return 0;
}

[[noreturn]] void Fail(const pellanor::Status& status) {
  std::fprintf(stderr, "%s\n", status.ToString().c_str());
  std::exit(1);
}

// Each run starts from FILE's bytes with no journal, so that every adjust
// is a first one and every undo takes back a whole-file entry.
int AdjustAndUndo(const std::string& path, const std::string& copy) {
  const pellanor::Result<std::string> original = pellanor::ReadWholeFile(path);
  if (!original.ok()) return 1;
  const auto checked = pellanor::CheckAdjustment("690101", "681231", "2");
  pellanor::JournalledRequest request;
  request.path = copy;
  request.adjustment = std::get<pellanor::Adjustment>(checked);
  request.type = pellanor::AdjustmentType::kSplit;
  request.typed = "1:2";
  request.when = "2024-08-30T14:05:09Z";
  double best_adjust = 1e300, best_undo = 1e300;
  for (int i = 0; i < 3; ++i) {
    if (!pellanor::ReplaceFile(copy, *original).ok()) return 1;
    static_cast<void>(pellanor::FileSystem::Posix().Remove(pellanor::JournalPathOf(copy)));
    best_adjust = std::min(best_adjust, BestMilliseconds(1, [&] {
                             const auto adjusted = pellanor::AdjustJournalled(request);
                             if (!adjusted.ok()) Fail(adjusted.status());
                           }));
    best_undo = std::min(best_undo, BestMilliseconds(1, [&] {
                           const auto undone = pellanor::UndoLastAdjustment(copy);
                           if (!undone.ok()) Fail(undone.status());
                         }));
  }
  const pellanor::Result<std::string> back = pellanor::ReadWholeFile(copy);
  if (!back.ok() || *back != *original) {
    std::fprintf(stderr, "undo did not give back the original bytes\n");
    return 1;
  }
  std::printf("%.1f %.1f\n", best_adjust, best_undo);
  return 0;
}

long PeakKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Memory(const std::string& path) {
  // Lines stream in through the reader's small buffer, so what the process
  // gains at its peak is the sort list's own cost.
  pellanor::Result<pellanor::LineReader> in = pellanor::LineReader::Open(path);
  if (!in.ok()) return 1;
  const long before = PeakKilobytes();
  pellanor::SortList& list = pellanor::CreateSortList();
  std::string piece;
  std::size_t bytes = 0;
  while (in->ReadPiece(piece, 255)) {
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
    bytes += piece.size();
    list.Add(piece);
  }
  sink = list.At(0).size();
  const long after = PeakKilobytes();
  std::printf("%zu %ld %zu\n", list.Count(), (after - before) * 1024, bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(
        stderr,
        "usage: %s read FILE [RUNS] | resequence|sort|memory FILE | save FILE OUT [RUNS] | "
        "adjust FILE COPY\n",
        argv[0]);
    return 2;
  }
  const std::string command = argv[1];
  const std::string path = argv[2];
  const auto runs = [&](int at, int otherwise) {
    return argc > at ? std::atoi(argv[at]) : otherwise;
  };
  if (command == "read") return Read(path, runs(3, kRuns));
  if (command == "resequence") return Resequence(path);
  if (command == "sort") return Sort(path);
  if (command == "save" && argc > 3) return Save(path, argv[3], runs(4, 3));
  if (command == "memory") return Memory(path);
  if (command == "adjust" && argc > 3) return AdjustAndUndo(path, argv[3]);
  std::fprintf(stderr, "unknown command %s\n", command.c_str());
  return 2;
}
