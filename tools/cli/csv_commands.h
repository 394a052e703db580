// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The commands of pellanor-data that take price data out of and into the
// form other programs use, and look it over: export, import and check.
#pragma once

#include <string>
#include <vector>

#include "core/pricedata/price_check.h"

namespace pellanor::cli {

// `file` written as CSV to `out`, or to stdout when `out` is empty.
int RunExport(const std::string& file, const std::string& out);

struct ImportArguments {
  std::string csv;
  std::string sequence;
  std::string out;
  bool adjusted = false;
};
// A headered CSV file written as the price file `out`, in `sequence`'s
// formats; without a sequence, in the one that takes every column found,
// named on stderr. A sequence that leaves a column of the file out is
// followed, the columns named on stderr.
int RunImport(const ImportArguments& arguments);

// Each file's findings, one line each as FILE:LINE: what.
int RunCheck(const std::vector<std::string>& files, const CheckOptions& options);

}  // namespace pellanor::cli
