// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "tools/cli/csv_commands.h"

#include <algorithm>
#include <cstdio>

#include "core/pricedata/adjust_journal.h"
#include "core/pricedata/price_check.h"
#include "core/pricedata/price_csv.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/price_file_editor.h"
#include "core/util/file_system.h"
#include "tools/cli/exit_codes.h"
#include "tools/cli/progress.h"

namespace pellanor::cli {
namespace {

// Every message of these commands goes through the progress reporter with the tool's name in
// front, so that an error reads as the other subcommands' errors do.
void Error(Progress& progress, const std::string& text) {
  progress.Message("pellanor-data: " + text);
}

// Opens `path` read-only in the editor the window uses.
bool Open(PriceFileEditor& editor, const std::string& path, Progress& progress) {
  // Read-only, since export and check never rewrite the file. On failure the status is told here
  // and false comes back, which each caller turns into kExitFileError.
  if (Status opened = editor.Open(path, PriceFileAccess::kReadOnly); !opened.ok()) {
    Error(progress, opened.ToString());
    return false;
  }
  return true;
}

// The lines of the file on which its records stand, counted once when
// first asked for.
class RecordPlaces {
 public:
  explicit RecordPlaces(const PriceFileEditor& editor) : editor_(editor) {}
  // The line numbers are worked out on the first call and kept for the rest. An index past the
  // last record gives 0 rather than failing. With no records the list stays empty, so it is
  // counted again on each call.
  long LineOf(std::size_t index) {
    if (lines_.empty()) lines_ = RecordLineNumbers(editor_.records().text().view());
    return index < lines_.size() ? lines_[index] : 0;
  }

 private:
  // Held by reference: the editor must outlive this object. In RunCheck both are locals of the
  // same loop pass.
  const PriceFileEditor& editor_;
  std::vector<long> lines_;
};

// Adds to `findings` what the file's adjustment journal tells of it (see
// CheckAdjustments), in record order. A journal that cannot be read, or
// that no longer describes the file, is told on stderr.
int CheckJournal(const std::string& path, const CheckOptions& options, Progress& progress,
                 std::vector<Finding>& findings) {
  // A journal that cannot be read counts as a file error (3) when its status carries a message id,
  // and as failed data (1) otherwise.
  const Result<std::vector<JournalEntry>> entries = ReadJournal(path);
  if (!entries.ok()) {
    Error(progress, entries.status().ToString());
    return entries.status().message_id() != MessageId::kNone ? kExitFileError : kExitCheckFailed;
  }
  // No adjustments, so nothing to check, and `findings` is left as CheckPrices made it.
  if (entries->empty()) return kExitDone;
  const Result<std::string> text = ReadWholeFile(path);
  if (!text.ok()) {
    Error(progress, text.status().ToString());
    return kExitFileError;
  }
  // The file's own mark is compared with the entries. `in_effect` is used as a count of the
  // entries standing, so `in_effect - 1` is the last one.
  const JournalState state = ReadJournalState(*entries, MarkOf(*text));
  if (state.changed_elsewhere) {
    Error(progress, path + " was changed after the adjustment of " +
                        (*entries)[state.in_effect - 1].when +
                        "; its adjustment journal was not read");
    // The file is told of on stderr, but the exit status is not made worse: its prices were still
    // checked.
    return kExitDone;
  }
  std::vector<Finding> told = CheckAdjustments(*text, *entries, state, options);
  if (told.empty()) return kExitDone;
  findings.insert(findings.end(), told.begin(), told.end());
  // The journal's findings are merged into the price findings by record index. The sort is stable,
  // so findings of the same record keep their order, price findings first. For example, price
  // findings at 3 and 7 and a journal finding at 5 give 3, 5, 7.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.index < b.index; });
  return kExitDone;
}

// Names separated by ", ". An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// The headers of the columns whose values the records hold, in the file's
// order.
std::vector<std::string> ColumnsTaken(const CsvPreview& preview, const CsvOutcome& outcome) {
  std::vector<std::string> taken;
  for (const CsvColumn& column : preview.columns()) {
    // Columns with no field or a repeated one are left out, as is Adj Close. So is any column the
    // outcome says it drops.
    if (!column.field || column.repeated || *column.field == CsvField::kAdjClose) continue;
    if (std::find(outcome.dropped.begin(), outcome.dropped.end(), column.header) !=
        outcome.dropped.end()) {
      continue;
    }
    taken.push_back(column.header);
  }
  return taken;
}

}  // namespace

int RunExport(const std::string& file, const std::string& out) {
  // Two steps: reading and writing.
  Progress progress("export", 2);
  progress.Step("reading " + file);
  PriceFileEditor editor;
  if (!Open(editor, file, progress)) return kExitFileError;
  progress.Step("writing " + (out.empty() ? std::string("the CSV text") : out));
  // The records are written in the file's applied sequence. A failure here is the data's fault,
  // hence exit 1 rather than 3.
  const Result<std::string> csv = ExportCsv(editor.records(), editor.applied_sequence());
  if (!csv.ok()) {
    progress.Finish();
    Error(progress, file + ": " + csv.status().ToString());
    return kExitCheckFailed;
  }
  if (out.empty()) {
    progress.Finish();
    // A short write or a failed flush (a closed pipe, a full disk) is a file error. Nothing else
    // is printed on stdout, so a pipe receives the CSV text alone.
    if (std::fwrite(csv->data(), 1, csv->size(), stdout) != csv->size() ||
        std::fflush(stdout) != 0) {
      std::fprintf(stderr, "pellanor-data: the CSV text could not be written to the output\n");
      return kExitFileError;
    }
    return kExitDone;
  }
  ReplaceOptions options;
  // Used only when `out` does not yet exist.
  options.new_file_mode = 0644;
  if (Status written = ReplaceFile(out, *csv, options); !written.ok()) {
    progress.Finish();
    Error(progress, written.ToString());
    return kExitFileError;
  }
  progress.Finish();
  // The count goes to stdout only when the CSV went to a file, never mixed into CSV on stdout.
  std::printf("%zu records\n", editor.records().size());
  return kExitDone;
}

int RunImport(const ImportArguments& arguments) {
  Progress progress("import", 2);
  progress.Step("reading " + arguments.csv);
  const Result<std::string> text = ReadWholeFile(arguments.csv);
  if (!text.ok()) {
    progress.Finish();
    Error(progress, text.status().ToString());
    return kExitFileError;
  }
  // The header is read first. An unreadable one stops the import before any price file is touched.
  const Result<CsvPreview> preview = CsvPreview::Read(*text);
  if (!preview.ok()) {
    progress.Finish();
    Error(progress, arguments.csv + ", " + preview.status().ToString() + " Nothing was written.");
    return kExitCheckFailed;
  }
  // A column left out loses its values: the user is told of it, whether
  // the sequence was worked out here or asked for.
  const std::string sequence =
      arguments.sequence.empty() ? preview->ProposedSequence("") : arguments.sequence;
  // `outcome` names the sequence and the columns it drops, so the user can be told before anything
  // is written.
  const CsvOutcome outcome = preview->OutcomeFor(sequence, arguments.adjusted);
  // A worked-out sequence is always named with the columns it takes. A requested one is only
  // spoken of when it drops columns. For example, dropping Volume and Open Interest reads "drops
  // the columns Volume, Open Interest".
  if (arguments.sequence.empty()) {
    progress.Message("import: sequence " + outcome.sequence + " from the columns " +
                     Joined(ColumnsTaken(*preview, outcome)));
  } else if (!outcome.dropped.empty()) {
    progress.Message("import: the sequence " + outcome.sequence + " drops the column" +
                     (outcome.dropped.size() == 1 ? " " : "s ") + Joined(outcome.dropped));
  }
  // The same `sequence` as the outcome, so what was told is what gets imported.
  const Result<CsvImport> imported =
      ImportCsv(*text, CsvImportOptions{sequence, arguments.adjusted});
  if (!imported.ok()) {
    progress.Finish();
    Error(progress, arguments.csv + ", " + imported.status().ToString() + " Nothing was written.");
    return kExitCheckFailed;
  }
  progress.Step("writing " + arguments.out);
  if (Status saved = SavePriceFile(arguments.out, imported->records, imported->sequence, false);
      !saved.ok()) {
    progress.Finish();
    Error(progress, saved.ToString());
    return kExitFileError;
  }
  progress.Finish();
  std::printf("%zu records\n", imported->records.size());
  // Rows with a missing value were left out rather than failing the import; their number follows
  // the record count.
  if (imported->skipped > 0) {
    std::printf("%zu %s left out for a missing value\n", imported->skipped,
                imported->skipped == 1 ? "row" : "rows");
  }
  return kExitDone;
}

int RunCheck(const std::vector<std::string>& files, const CheckOptions& options) {
  int status = kExitDone;
  // One progress step per file.
  Progress progress("check", files.size());
  for (const std::string& path : files) {
    progress.Step("checking " + path);
    PriceFileEditor editor;
    if (!Open(editor, path, progress)) {
      // A file that cannot be opened does not stop the others. WorseExit keeps the worst status
      // across all files.
      status = WorseExit(status, kExitFileError);
      continue;
    }
    RecordPlaces places(editor);
    // CheckPrices gets "line N" for a record index through `places`, so lines are only counted if
    // a finding needs them.
    std::vector<Finding> findings = CheckPrices(
        editor.records(), editor.applied_sequence(), options,
        [&places](std::size_t index) { return "line " + std::to_string(places.LineOf(index)); });
    // Journal findings join the price findings. Its status can make the result worse even when no
    // finding is added.
    status = WorseExit(status, CheckJournal(path, options, progress, findings));
    if (findings.empty()) continue;
    // Any finding makes the status at least 1. A file error from an earlier file still ranks above
    // it.
    status = WorseExit(status, kExitCheckFailed);
    std::string lines;
    for (const Finding& finding : findings) {
      lines +=
          path + ":" + std::to_string(places.LineOf(finding.index)) + ": " + finding.what + "\n";
    }
    // The findings of one file are gathered first and printed together as FILE:LINE: what.
    progress.Finish();
    std::fputs(lines.c_str(), stdout);
  }
  progress.Finish();
  return status;
}

}  // namespace pellanor::cli
