// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Reading text files line by line: every price file, template and capture
// goes through LineReader, so its speed bounds how fast a large file opens.
#include <benchmark/benchmark.h>

#include <string>

#include "core/util/text.h"

namespace {

std::string PriceLikeText(int lines) {
  std::string text = "DVHLC\r\n";
  for (int i = 0; i < lines; ++i) {
    text += "01/02/95,123456,45.125,44.5," + std::to_string(45 + i % 7) + ".25\r\n";
  }
  return text;
}

void BM_ReadPieces(benchmark::State& state) {
  const std::string text = PriceLikeText(static_cast<int>(state.range(0)));
  std::string piece;
  for (auto _ : state) {
    pellanor::LineReader in(text);
    std::size_t count = 0;
    while (in.ReadPiece(piece, 255)) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadPieces)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadMeaningfulLines(benchmark::State& state) {
  const std::string text = PriceLikeText(static_cast<int>(state.range(0)));
  std::string line;
  for (auto _ : state) {
    pellanor::LineReader in(text);
    std::size_t count = 0;
    while (pellanor::ReadMeaningfulLine(in, line)) ++count;
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadMeaningfulLines)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
