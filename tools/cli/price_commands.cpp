#include "tools/cli/price_commands.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <variant>

#include "core/pricedata/price_file.h"
#include "core/pricedata/price_merge.h"
#include "core/pricedata/report_convert.h"
#include "core/pricedata/resequence_records.h"
#include "core/pricedata/split_adjust.h"
#include "core/pricedata/verification.h"
#include "core/util/side_by_side.h"
#include "tools/cli/exit_codes.h"
#include "tools/cli/progress.h"

namespace pellanor::cli {
namespace {

// What the window's data sequence field holds at most.
constexpr std::size_t kSequenceFieldLongest = 14;
// "Verify and change ... all converted information!", shown after Convert.
constexpr int kConvertedMessage = 15;

// A file as the window holds it after Open: fields separated by tabs, and
// the applied sequence the way the sequence field gives it back.
struct OpenedFile {
  PriceFileContents contents;
  std::string sequence;
};

std::string SequenceFieldText(std::string_view sequence) {
  std::string text(sequence.substr(0, kSequenceFieldLongest));
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Messages go to stderr past the progress bar, so they never share its line.
void Error(Progress& progress, const std::string& text) {
  progress.Message("pellanor-data: " + text);
}
void Error(Progress& progress, const Status& status) { Error(progress, status.ToString()); }

// A file that could not be opened, read or written is told by its
// string-table message; a failure told in a text of its own is the data
// refused by a check (a date or a value its field cannot hold).
int ExitFor(const Status& status) {
  return status.message_number() != 0 ? kExitFileError : kExitCheckFailed;
}

// Reading never takes the update lock's write access, so a read-only file
// can be verified or used as the source of a merge; replacing a file goes
// through SavePriceFile, which refuses a read-only one.
std::optional<OpenedFile> OpenAsWindowDoes(const std::string& path, Progress& progress) {
  Result<PriceFileContents> contents = LoadPriceFile(path, PriceFileAccess::kReadOnly);
  if (!contents.ok()) {
    Error(progress, contents.status());
    return std::nullopt;
  }
  contents->records.ReplaceChar(',', '\t');
  OpenedFile file{std::move(*contents), {}};
  file.sequence = SequenceFieldText(file.contents.head.sequence);
  return file;
}

int Save(const std::string& path, const RecordLines& records, std::string_view sequence,
         bool with_count, Progress& progress) {
  if (Status saved = SavePriceFile(path, records, sequence, with_count); !saved.ok()) {
    Error(progress, saved);
    return kExitFileError;
  }
  return kExitDone;
}

int VerifyOne(const std::string& path, Progress& progress) {
  progress.Step("reading " + path);
  std::optional<OpenedFile> file = OpenAsWindowDoes(path, progress);
  if (!file) return kExitFileError;
  progress.Step("checking " + path);
  const VerifyAllResult result = VerifyAll(file->contents.records, file->sequence);
  if (result.index < 0) return kExitDone;
  // The records still lie in the file's own text (only commas became tabs),
  // so the line is counted on the text the window read.
  const long line = RecordLineNumber(file->contents.records.text().view(),
                                     static_cast<std::size_t>(result.index));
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

}  // namespace

int RunVerify(const std::vector<std::string>& files) {
  int status = kExitDone;
  {
    Progress progress("verify", 2 * files.size());
    for (const std::string& path : files) status = WorseExit(status, VerifyOne(path, progress));
  }
  if (status == kExitDone) std::printf("%s\n", MessageText(kVerifyCompleteMessage).c_str());
  return status;
}

int RunConvert(const std::string& report, const std::string& out, bool with_count) {
  Progress progress("convert", 3);
  progress.Step("reading " + report);
  std::string text;
  {
    Result<PriceFile> file = PriceFile::Open(report, PriceFileAccess::kReadOnly);
    Status read = file.ok() ? file->ReadContents(text) : file.status();
    if (!read.ok()) {
      progress.Finish();
      Error(progress, read);
      return kExitFileError;
    }
  }
  progress.Step("converting");
  Result<ConvertedReport> result = ConvertReport(text);
  if (!result.ok()) {
    progress.Finish();
    Error(progress, report + ": " + result.status().ToString());
    return kExitCheckFailed;
  }
  ConvertedReport& converted = *result;
  if (!converted.heading_seen) {
    progress.Finish();
    Error(progress,
          report + ": no heading line naming the columns was found; nothing was converted");
    return kExitCheckFailed;
  }
  progress.Step("writing " + out);
  const int status =
      Save(out, converted.records, SequenceFieldText(converted.sequence), with_count, progress);
  progress.Finish();
  if (status == kExitDone) {
    std::printf("%zu records\n%s\n", converted.records.size(),
                MessageText(kConvertedMessage).c_str());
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
  const std::string sequence = SequenceFieldText((*contents)->head.sequence);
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
                                        (*contents)->head.has_count, text));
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
  const std::string applied = SequenceFieldText(sequence);
  if (Status usable = CheckNewSequence(applied); !usable.ok()) {
    std::fprintf(stderr, "pellanor-data: %s\n", usable.ToString().c_str());
    return kExitUsage;
  }
  Progress progress("resequence", 3);
  progress.Step("reading " + file);
  std::optional<OpenedFile> opened = OpenAsWindowDoes(file, progress);
  if (!opened) return kExitFileError;
  progress.Step("resequencing");
  Result<RecordLines> resequenced =
      ResequenceRecords(opened->contents.records, opened->sequence, applied, '\t');
  if (!resequenced.ok()) {
    progress.Finish();
    Error(progress, file + ": " + resequenced.status().ToString());
    return kExitCheckFailed;
  }
  const RecordLines& records = *resequenced;
  const std::string& target = out.empty() ? file : out;
  progress.Step("writing " + target);
  const int status = Save(target, records, applied, opened->contents.head.has_count, progress);
  progress.Finish();
  if (status == kExitDone) std::printf("%zu records\n", records.size());
  return status;
}

int RunAdjust(const AdjustArguments& arguments) {
  // The factor field as the dialog fills it: typed, or worked out from the
  // two numbers of a split or a distribution.
  std::string factor_text;
  if (arguments.factor) {
    factor_text = *arguments.factor;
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
    const FactorUpdate update = ComputeFactor(
        split ? AdjustmentType::kSplit : AdjustmentType::kDistribution, pair->first, pair->second);
    if (update.kind == FactorUpdate::kSet) factor_text = update.text;
  }
  auto checked = CheckAdjustment(arguments.from, arguments.to, factor_text);
  if (auto* error = std::get_if<AdjustmentError>(&checked)) {
    std::fprintf(stderr, "pellanor-data: %s: %s\n", error->title.c_str(), error->text.c_str());
    return kExitUsage;
  }
  const Adjustment& adjustment = std::get<Adjustment>(checked);

  Progress progress("adjust", 3);
  progress.Step("reading " + arguments.file);
  std::optional<OpenedFile> opened = OpenAsWindowDoes(arguments.file, progress);
  if (!opened) return kExitFileError;
  progress.Step("adjusting");
  std::size_t adjusted = 0;
  Result<RecordLines> result =
      AdjustRecords(opened->contents.records, opened->sequence, adjustment, &adjusted);
  if (!result.ok()) {
    progress.Finish();
    Error(progress, arguments.file + ": " + result.status().ToString());
    return kExitCheckFailed;
  }
  const RecordLines& records = *result;
  const std::string& target = arguments.out.empty() ? arguments.file : arguments.out;
  progress.Step("writing " + target);
  const int status =
      Save(target, records, opened->sequence, opened->contents.head.has_count, progress);
  progress.Finish();
  if (status == kExitDone) {
    std::printf("%zu of %zu records adjusted by %.6f\n", adjusted, records.size(),
                adjustment.factor);
  }
  return status;
}

}  // namespace pellanor::cli
