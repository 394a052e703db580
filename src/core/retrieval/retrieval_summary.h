// The closing word of a retrieval run: its last message and one line per
// symbol telling what became of it. The desktop program shows it in one
// dialog, the command-line tool prints it.
#pragma once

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

struct RetrievalSummary {
  TitledMessage last_word;
  std::vector<SummaryLine> lines;
};

SummaryLine DescribeOutcome(const SymbolOutcome& outcome);
SummaryLine DescribeOutcome(const HistoryOutcome& outcome);

// "SYMBOL FILE: what" (or "SYMBOL: what" without a file).
std::string FormatSummaryLine(const SummaryLine& line);

}  // namespace pellanor
