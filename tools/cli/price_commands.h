// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The price-file commands of pellanor-data: verify, convert, merge,
// resequence and adjust. Each opens its file in the same editor as the
// file-maintenance window (PriceFileEditor) or, for merge, reads it by the
// editor's rules, does what the window's command does, and writes the result
// the way the window's Save does (atomically, never half-written). Each
// gives the tool's exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pellanor::cli {

// Every record of each file checked as Verify does. Prints the completion
// message, or FILE:LINE: and the message of the first failing record.
int RunVerify(const std::vector<std::string>& files);

// A text report converted into a new price file `out` (with a record count
// line when `with_count`).
int RunConvert(const std::string& report, const std::string& out, bool with_count);

// `other` merged into `file`, written to `out` or back over `file`.
int RunMerge(const std::string& file, const std::string& other, const std::string& out);

// `file`'s records re-expressed under `sequence`, as Apply Changes! does.
int RunResequence(const std::string& file, const std::string& sequence, const std::string& out);

struct AdjustArguments {
  std::string file;
  std::string from;  // YYMMDD
  std::string to;
  std::optional<std::string> factor;
  std::optional<std::string> split;         // BEFORE:AFTER
  std::optional<std::string> distribution;  // CLOSE:AMOUNT
  std::string out;
  bool again = false;  // even when the standing adjustment was the same
  bool list = false;   // print the journal instead
  bool undo = false;   // take back the last adjustment instead
};
// The split or dividend adjustment, with the adjustment dialog's checks,
// written with its journal entry; or the journal listed, or the last
// adjustment taken back.
int RunAdjust(const AdjustArguments& arguments);

}  // namespace pellanor::cli
