// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "tools/cli/price_commands.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <variant>

#include "core/pricedata/adjust_journal.h"
#include "core/pricedata/merge/price_merge.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/price_file_editor.h"
#include "core/pricedata/resequence_records.h"
#include "core/pricedata/split_adjust.h"
#include "core/pricedata/verification.h"
#include "core/util/side_by_side.h"
#include "tools/cli/exit_codes.h"
#include "tools/cli/progress.h"

namespace pellanor::cli {
namespace {

// Messages go to stderr past the progress bar, so they never share its line.
void Error(Progress& progress, const std::string& text) {
  progress.Message("pellanor-data: " + text);
}
void Error(Progress& progress, const Status& status) { Error(progress, status.ToString()); }

// A file that could not be opened, read or written is told by its
// string-table message; a failure told in a text of its own is the data
// refused by a check (a date or a value its field cannot hold).
int ExitFor(const Status& status) {
  return status.message_id() != MessageId::kNone ? kExitFileError : kExitCheckFailed;
}

// Opens `path` in the editor the window uses too. Reading never takes
// the update lock's write access, so a read-only file can be verified or
// used as the source of a merge; replacing a file goes through the save,
// which refuses a read-only one.
bool OpenInEditor(PriceFileEditor& editor, const std::string& path, Progress& progress) {
  if (Status opened = editor.Open(path, PriceFileAccess::kReadOnly); !opened.ok()) {
    Error(progress, opened);
    return false;
  }
  return true;
}

// Writes the editor's file to `path` as the window's Save As does.
int Save(PriceFileEditor& editor, const std::string& path, Progress& progress) {
  if (Status saved = editor.SaveUnder(path); !saved.ok()) {
    Error(progress, saved);
    return kExitFileError;
  }
  return kExitDone;
}

int VerifyOne(const std::string& path, Progress& progress) {
  progress.Step("reading " + path);
  PriceFileEditor editor;
  if (!OpenInEditor(editor, path, progress)) return kExitFileError;
  progress.Step("checking " + path);
  const VerifyAllResult result = editor.Verify();
  if (result.index < 0) return kExitDone;
  // The records still lie in the file's own text (only commas became tabs),
  // so the line is counted on the text the window read.
  const long line =
      RecordLineNumber(editor.records().text().view(), static_cast<std::size_t>(result.index));
  progress.Finish();
  std::printf("%s:%ld: %s\n", path.c_str(), line, MessageText(result.message).c_str());
  return kExitCheckFailed;
}

// Splits "A:B" into its two numbers' texts.
std::optional<std::pair<std::string, std::string>> SplitPair(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
    return std::nullopt;
  }
  return std::make_pair(text.substr(0, colon), text.substr(colon + 1));
}

int ListAdjustments(const std::string& path) {
  const Result<JournalReport> report = ReadJournalAgainstFile(path);
  if (!report.ok()) {
    std::fprintf(stderr, "pellanor-data: %s\n", report.status().ToString().c_str());
    return ExitFor(report.status());
  }
  if (report->entries.empty()) {
    std::printf("%s: no adjustments on record\n", path.c_str());
    return kExitDone;
  }
  std::string lines;
  for (std::size_t i = 0; i < report->entries.size(); ++i) {
    const JournalEntry& entry = report->entries[i];
    const char* state = i >= report->state.in_effect      ? "never took effect"
                        : report->state.changed_elsewhere ? "file changed since"
                                                          : "standing";
    lines += std::to_string(i + 1) + "  " + entry.when + "  " + entry.first_date + " to " +
             entry.last_date + "  " + KindText(entry) + "  factor " +
             ExactFactorText(entry.factor) + "  " + state + "\n";
  }
  std::fputs(lines.c_str(), stdout);
  return kExitDone;
}

int UndoAdjustment(const std::string& path) {
  const Result<JournalEntry> undone = UndoLastAdjustment(path);
  if (!undone.ok()) {
    std::fprintf(stderr, "pellanor-data: %s\n", undone.status().ToString().c_str());
    return ExitFor(undone.status());
  }
  std::printf("took back the %s\n", EntrySummary(*undone).c_str());
  return kExitDone;
}

}  // namespace

int RunVerify(const std::vector<std::string>& files) {
  int status = kExitDone;
  {
    Progress progress("verify", 2 * files.size());
    for (const std::string& path : files) status = WorseExit(status, VerifyOne(path, progress));
  }
  if (status == kExitDone) std::printf("%s\n", MessageText(MessageId::kVerifyComplete).c_str());
  return status;
}

int RunConvert(const std::string& report, const std::string& out, bool with_count) {
  Progress progress("convert", 2);
  progress.Step("reading and converting " + report);
  PriceFileEditor editor;
  const Result<bool> converted = editor.OpenReport(report, PriceFileAccess::kReadOnly);
  if (!converted.ok()) {
    progress.Finish();
    // A report that could not be read is told by its message; one refused
    // by the conversion by its own text, under the report's name.
    if (converted.status().message_id() != MessageId::kNone) {
      Error(progress, converted.status());
      return kExitFileError;
    }
    Error(progress, report + ": " + converted.status().ToString());
    return kExitCheckFailed;
  }
  if (!*converted) {
    progress.Finish();
    Error(progress,
          report + ": no heading line naming the columns was found; nothing was converted");
    return kExitCheckFailed;
  }
  progress.Step("writing " + out);
  editor.set_with_count(with_count);
  const int status = Save(editor, out, progress);
  progress.Finish();
  if (status == kExitDone) {
    std::printf("%zu records\n%s\n", editor.records().size(),
                MessageText(MessageId::kVerifyConverted).c_str());
  }
  return status;
}

int RunMerge(const std::string& file, const std::string& other, const std::string& out) {
  Progress progress("merge", 2);
  progress.Step("reading " + file);
  // FILE is read as the window reads it, and OTHER beside it. The merge
  // takes commas and tabs alike, so FILE's records need not be turned into
  // the window's tabs first.
  std::optional<Result<PriceFileContents>> contents;
  std::optional<Result<MergeSource>> source;
  SideBySide(
      [&] { contents.emplace(LoadPriceFile(file, PriceFileAccess::kReadOnly, ReadWay::kMap)); },
      [&] { source.emplace(ReadMergeSource(other, ReadWay::kMap)); });
  if (!contents->ok()) {
    Error(progress, contents->status());
    return kExitFileError;
  }
  const std::string sequence = PriceFileEditor::SequenceOfFieldText((*contents)->head.sequence);
  if (!source->ok()) {
    progress.Finish();
    Error(progress, source->status());
    return ExitFor(source->status());
  }
  // The merged text goes straight into the new version of the file, which
  // takes the old one's place only once it is whole.
  const std::string& target = out.empty() ? file : out;
  progress.Step("merging " + other + " into " + target);
  std::optional<Result<std::size_t>> merged;
  bool write_failed = false;
  const Status saved = ReplacePriceFileWriting(target, [&](File& written) {
    FileTextOut text(written);
    merged.emplace(WriteMergedPriceFile(**source, (*contents)->records, sequence,
                                        (*contents)->head.has_count, text, MergeOrdering::kAuto,
                                        file));
    write_failed = text.failed();
    return merged->status();
  });
  progress.Finish();
  if (merged && !merged->ok() && !write_failed) {
    // A record the merged file cannot hold: nothing was written.
    Error(progress, merged->status());
    return ExitFor(merged->status());
  }
  if (!saved.ok()) {
    Error(progress, saved);
    return kExitFileError;
  }
  std::printf("%zu records\n", **merged);
  return kExitDone;
}

int RunResequence(const std::string& file, const std::string& sequence, const std::string& out) {
  // A sequence that can be applied to no file is a mistake in the command.
  if (Status usable = CheckNewSequence(PriceFileEditor::SequenceOfFieldText(sequence));
      !usable.ok()) {
    std::fprintf(stderr, "pellanor-data: %s\n", usable.ToString().c_str());
    return kExitUsage;
  }
  Progress progress("resequence", 3);
  progress.Step("reading " + file);
  PriceFileEditor editor;
  if (!OpenInEditor(editor, file, progress)) return kExitFileError;
  progress.Step("resequencing");
  editor.set_sequence_text(sequence);
  if (Status applied = editor.Apply(); !applied.ok()) {
    progress.Finish();
    Error(progress, file + ": " + applied.ToString());
    return kExitCheckFailed;
  }
  const std::string& target = out.empty() ? file : out;
  progress.Step("writing " + target);
  const int status = Save(editor, target, progress);
  progress.Finish();
  if (status == kExitDone) std::printf("%zu records\n", editor.records().size());
  return status;
}

int RunAdjust(const AdjustArguments& arguments) {
  if (arguments.list) return ListAdjustments(arguments.file);
  if (arguments.undo) return UndoAdjustment(arguments.file);
  if (arguments.from.empty() || arguments.to.empty() ||
      !(arguments.factor || arguments.split || arguments.distribution)) {
    std::fprintf(stderr,
                 "pellanor-data: adjust needs --from, --to and one of --factor, --split and "
                 "--distribution (or --list or --undo)\n");
    return kExitUsage;
  }
  // The factor field as the dialog fills it: typed, or worked out from the
  // two numbers of a split or a distribution.
  std::string factor_text;
  AdjustmentType type = AdjustmentType::kFactorEntry;
  std::string typed;
  if (arguments.factor) {
    factor_text = *arguments.factor;
    typed = factor_text;
  } else {
    const bool split = arguments.split.has_value();
    const std::string& pair_text = split ? *arguments.split : *arguments.distribution;
    const auto pair = SplitPair(pair_text);
    if (!pair) {
      std::fprintf(
          stderr, "pellanor-data: %s\n",
          (std::string(split ? "--split takes BEFORE:AFTER" : "--distribution takes CLOSE:AMOUNT") +
           ", not '" + pair_text + "'")
              .c_str());
      return kExitUsage;
    }
    type = split ? AdjustmentType::kSplit : AdjustmentType::kDistribution;
    typed = pair_text;
    const FactorUpdate update = ComputeFactor(type, pair->first, pair->second);
    if (update.kind == FactorUpdate::kSet) factor_text = update.text;
  }
  auto checked = CheckAdjustment(arguments.from, arguments.to, factor_text);
  if (auto* error = std::get_if<AdjustmentError>(&checked)) {
    std::fprintf(stderr, "pellanor-data: %s: %s\n", error->title.c_str(), error->text.c_str());
    return kExitUsage;
  }

  const std::string& target = arguments.out.empty() ? arguments.file : arguments.out;
  Progress progress("adjust", 1);
  progress.Step("adjusting " + arguments.file + " into " + target);
  JournalledRequest request;
  request.path = arguments.file;
  request.out = arguments.out;
  request.adjustment = std::get<Adjustment>(checked);
  request.type = type;
  request.typed = typed;
  request.when = UtcTimeText(std::time(nullptr));
  request.again = arguments.again;
  const Result<JournalledAdjustment> adjusted = AdjustJournalled(request);
  progress.Finish();
  if (!adjusted.ok()) {
    const Status& status = adjusted.status();
    if (status.message_id() != MessageId::kNone) {
      Error(progress, status);
      return kExitFileError;
    }
    // A refused value or a refused repetition: the text names the file.
    const std::string text = status.ToString();
    const bool names_file = text.starts_with(arguments.file);
    Error(progress, (names_file ? text : arguments.file + ": " + text) +
                        (text.find("made already") != std::string::npos
                             ? " Give --again to make it once more."
                             : ""));
    return kExitCheckFailed;
  }
  std::printf("%zu of %zu records adjusted by %.6f\n", adjusted->adjusted, adjusted->records,
              request.adjustment.factor);
  if (!adjusted->written) std::printf("nothing changed; nothing was written\n");
  return kExitDone;
}

}  // namespace pellanor::cli
