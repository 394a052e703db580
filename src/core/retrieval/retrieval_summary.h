// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The closing word of a retrieval run: its last message and one line per
// symbol telling what became of it. The desktop program shows it in one
// dialog, the command-line tool prints it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/retrieval/mqint.h"
#include "core/retrieval/script_generator.h"

namespace pellanor {

struct SymbolOutcome;

struct SummaryLine {
  std::string symbol;
  std::string file_name;  // empty when the symbol has no price file of its own
  std::string what;       // "appended …", "merged 12 quotes", "skipped, …"
  // The symbol got nothing it should have: no quote, a refused value.
  bool got_nothing = false;
  // Its price file could not be read or written (it is as it was).
  bool file_error = false;
};

// How far a retrieval run came.
enum class RunStage {
  kNotStarted,     // declined, another access method, no symbols, no script
  kSessionFailed,  // the terminal could not connect, a wait or the run ran out, the line was lost
  kNoNewCapture,   // the session wrote no capture; nothing was read
  kProcessed,      // the capture was read; `result` tells the rest
};

template <class Result>
struct RetrievalRun {
  RunStage stage = RunStage::kNotStarted;
  // kNotStarted because the script could not be written: why.
  std::optional<TitledMessage> refusal;
  Result result;
};

struct RetrievalSummary {
  TitledMessage last_word;
  std::vector<SummaryLine> lines;
};

SummaryLine DescribeOutcome(const SymbolOutcome& outcome);
SummaryLine DescribeOutcome(const HistoryOutcome& outcome);

// "SYMBOL FILE: what" (or "SYMBOL: what" without a file).
std::string FormatSummaryLine(const SummaryLine& line);

}  // namespace pellanor
