// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/price_file_editor.h"

#include <utility>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/entry_row.h"
#include "core/pricedata/merge/price_merge.h"
#include "core/pricedata/price_csv.h"
#include "core/pricedata/record_check.h"
#include "core/pricedata/record_codec.h"
#include "core/pricedata/report_convert.h"
#include "core/pricedata/resequence_records.h"
#include "core/pricedata/year_width.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A saved record is a line of the file, and a line is read back with the
// blanks at its ends trimmed, and passed over as a comment when it begins
// with ';'. Refused when the typed field that begins the record (`first`)
// or ends it (`last`) would lose something that way.
Status CheckLineEnds(std::string_view first, int first_code, std::string_view last, int last_code) {
  if (!first.empty() && (IsBlank(first.front()) || first.front() == ';')) {
    return Status::Failure(std::string(FieldCaption(first_code)) + " '" + VisibleText(first) +
                           "' begins with " + (first.front() == ';' ? "';'" : "a blank") +
                           ", which a price file does not keep at the start of a record");
  }
  if (!last.empty() && IsBlank(last.back())) {
    return Status::Failure(std::string(FieldCaption(last_code)) + " '" + VisibleText(last) +
                           "' ends with a blank, which a price file does not keep at the end of "
                           "a record");
  }
  return Status::Ok();
}

}  // namespace

std::string PriceFileEditor::SequenceOfFieldText(std::string_view text) {
  return AsciiUpperCase(text.substr(0, kSequenceFieldLongest));
}

std::string PriceFileEditor::WithDateFormat(std::string_view text, char code) {
  std::string rewritten;
  rewritten.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    rewritten += text[i];
    if (!IsDateLetter(text[i])) continue;
    rewritten += code;
    if (i + 1 < text.size() && IsDigit(text[i + 1])) ++i;  // the old code goes
  }
  return rewritten;
}

std::string PriceFileEditor::WithFrequency(std::string_view text, char letter) {
  std::string rewritten(text);
  for (char& c : rewritten) {
    if (IsDateLetter(c)) {
      c = letter;
      break;
    }
  }
  return rewritten;
}

PriceFileEditor::Choices PriceFileEditor::ChoicesOf(std::string_view sequence) {
  Choices choices;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    if (!IsDateLetter(sequence[i])) continue;
    for (std::size_t k = 0; k < kFrequencyLetters.size(); ++k) {
      if (kFrequencyLetters[k] == sequence[i]) choices.frequency = static_cast<int>(k);
    }
    const int format = DateFormatAfterDateLetter(i + 1 < sequence.size() ? sequence[i + 1] : '\0');
    for (std::size_t k = 0; k < kDateFormatCodes.size(); ++k) {
      if (kDateFormatCodes[k] - '0' == format) choices.date_format = static_cast<int>(k);
    }
    break;
  }
  return choices;
}

PriceFileEditor::PriceFileEditor()
    : own_document_(std::make_unique<EditorDocument>()), document_(*own_document_) {}

PriceFileEditor::PriceFileEditor(EditorDocument& document) : document_(document) {}

bool PriceFileEditor::sequence_pending() const {
  return SequenceOfFieldText(sequence_text_) != document_.applied_sequence;
}

void PriceFileEditor::ChooseDateFormat(int index) {
  sequence_text_ =
      WithDateFormat(sequence_text_, kDateFormatCodes.at(static_cast<std::size_t>(index)));
}

void PriceFileEditor::ChooseFrequency(int index) {
  sequence_text_ =
      WithFrequency(sequence_text_, kFrequencyLetters.at(static_cast<std::size_t>(index)));
}

void PriceFileEditor::ReplaceRecords(RecordLines records, RecordLines* replaced) {
  if (watcher_ != nullptr) watcher_->RecordsAboutToBeReplaced();
  std::swap(records_, records);
  if (replaced != nullptr) {
    *replaced = std::move(records);
    records = RecordLines();
  }
  if (watcher_ != nullptr) watcher_->RecordsReplaced(std::move(records));
}

void PriceFileEditor::InsertRecord(std::size_t row, std::string_view record) {
  if (watcher_ != nullptr) watcher_->RecordAboutToBeInserted(row);
  records_.Insert(row, record);
  if (watcher_ != nullptr) watcher_->RecordInserted(row);
}

void PriceFileEditor::EraseRecord(std::size_t row) {
  if (watcher_ != nullptr) watcher_->RecordAboutToBeDeleted(row);
  records_.Erase(row);
  if (watcher_ != nullptr) watcher_->RecordDeleted(row);
}

// ---- steps ----------------------------------------------------------------

EditStep PriceFileEditor::StartStep() const {
  EditStep step;
  step.other_document_ = document_;
  return step;
}

void PriceFileEditor::ReplaceAsStep(RecordLines records, EditStep& step) {
  step.kind_ = EditStep::Kind::kReplace;
  ReplaceRecords(std::move(records), keeps_steps_ ? &step.records_ : nullptr);
}

void PriceFileEditor::KeepStep(EditStep step) {
  if (keeps_steps_) step_ = std::move(step);
}

void PriceFileEditor::Undo(EditStep& step) { Flip(step, true); }

void PriceFileEditor::Redo(EditStep& step) { Flip(step, false); }

void PriceFileEditor::Flip(EditStep& step, bool undo) {
  using Kind = EditStep::Kind;
  switch (step.kind_) {
    case Kind::kNone:
      return;
    case Kind::kInsert:
    case Kind::kDelete:
      // Taking back an insert is a delete, and the other way round.
      if ((step.kind_ == Kind::kInsert) == undo) {
        EraseRecord(step.row_);
      } else {
        InsertRecord(step.row_, step.line_);
      }
      break;
    case Kind::kChange: {
      std::string shown(records_[step.row_]);
      records_.Replace(step.row_, step.line_);
      step.line_ = std::move(shown);
      if (watcher_ != nullptr) watcher_->RecordChanged(step.row_);
      break;
    }
    case Kind::kReplace:
      ReplaceRecords(std::move(step.records_), &step.records_);
      break;
  }
  std::swap(document_, step.other_document_);
  if (step.other_sequence_text_) std::swap(sequence_text_, *step.other_sequence_text_);
}

void PriceFileEditor::New() {
  step_ = EditStep();
  document_.file_name.clear();
  document_.on_disk.reset();
  document_.modified = false;
  document_.needs_name = false;
  document_.applied_sequence = kNewFileSequence;
  sequence_text_ = kNewFileSequence;
  with_count_ = false;
  ReplaceRecords(RecordLines());
}

namespace {

// The file as it is on disk now; nothing when it cannot be looked at.
std::optional<FileInfo> OnDisk(const std::string& path) {
  Result<FileInfo> info = FileSystem::Current().Stat(path);
  if (!info.ok()) return std::nullopt;
  return *info;
}

}  // namespace

Status PriceFileEditor::Open(const std::string& path, PriceFileAccess access) {
  // Looked at before it is read: a change made while it is read then shows
  // as a change, never the other way round.
  std::optional<FileInfo> on_disk = OnDisk(path);
  step_ = EditStep();
  Result<PriceFileContents> loaded = LoadPriceFile(path, access);
  if (!loaded.ok()) return loaded.status();
  PriceFileContents& file = *loaded;
  with_count_ = file.head.has_count;
  sequence_text_ = AsciiUpperCase(file.head.sequence);
  document_.applied_sequence = SequenceOfFieldText(sequence_text_);
  // The editor shows fields separated by tabs; the file has commas. Saving
  // turns them back.
  file.records.ReplaceChar(',', '\t');
  ReplaceRecords(std::move(file.records));
  document_.file_name = path;
  document_.modified = false;
  document_.needs_name = false;
  document_.on_disk = std::move(on_disk);
  return Status::Ok();
}

Result<bool> PriceFileEditor::OpenReport(const std::string& path, PriceFileAccess access) {
  step_ = EditStep();
  std::string text;
  {
    Result<PriceFile> file = PriceFile::Open(path, access);
    Status read = file.ok() ? file->ReadContents(text) : file.status();
    if (!read.ok()) return read;
  }
  Result<ConvertedReport> converted = ConvertReport(text);
  if (!converted.ok()) return converted.status();
  ConvertedReport& report = *converted;
  if (report.heading_seen) sequence_text_ = report.sequence;
  document_.applied_sequence = SequenceOfFieldText(sequence_text_);
  ReplaceRecords(std::move(report.records));
  document_.file_name = path;
  document_.on_disk.reset();
  // Nothing converted is saved unchecked, nor over the report it came from.
  document_.modified = true;
  document_.needs_name = true;
  return report.heading_seen;
}

Result<std::size_t> PriceFileEditor::ImportCsvText(std::string_view text, std::string_view sequence,
                                                   bool adjusted) {
  step_ = EditStep();
  Result<CsvImport> imported = ImportCsv(text, {std::string(sequence), adjusted});
  if (!imported.ok()) return imported.status();
  RecordLines records;
  records.Reserve(imported->records.size());
  for (const std::string& record : imported->records) records.Add(record);
  // The window shows fields separated by tabs.
  records.ReplaceChar(',', '\t');
  EditStep step = StartStep();
  step.other_sequence_text_ = sequence_text_;
  sequence_text_ = imported->sequence;
  document_.applied_sequence = imported->sequence;
  ReplaceAsStep(std::move(records), step);
  document_.file_name.clear();
  document_.on_disk.reset();
  document_.modified = true;
  document_.needs_name = true;
  KeepStep(std::move(step));
  return imported->skipped;
}

Result<std::string> PriceFileEditor::CsvText() const {
  return ExportCsv(records_, document_.applied_sequence);
}

Status PriceFileEditor::Apply() {
  step_ = EditStep();
  std::string sequence = SequenceOfFieldText(sequence_text_);
  Result<RecordLines> resequenced =
      ResequenceRecords(records_, document_.applied_sequence, sequence, '\t');
  if (!resequenced.ok()) return resequenced.status();
  EditStep step = StartStep();
  // Taken back, the sequence field shows the sequence the records are
  // written in again, not the one that was applied: a save right after
  // must not ask to apply it once more.
  step.other_sequence_text_ = document_.applied_sequence;
  ReplaceAsStep(std::move(*resequenced), step);
  document_.applied_sequence = std::move(sequence);
  document_.modified = true;
  KeepStep(std::move(step));
  return Status::Ok();
}

TypedRecord PriceFileEditor::TypeRecord(const std::vector<std::string>& fields,
                                        std::size_t row) const {
  // The records are written in the applied sequence; an edit of the
  // sequence text that was not applied must not shape a record.
  const SequenceShape shape = ParseSequenceShape(document_.applied_sequence);
  std::size_t count = static_cast<std::size_t>(shape.field_count);
  if (count > static_cast<std::size_t>(kEntryRowFields)) count = kEntryRowFields;
  TypedRecord typed;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) typed.record += '\t';
    if (i >= fields.size()) continue;
    // A value that does not fit would be cut on every later read.
    if (Status fits = CheckFieldText(shape.field_codes[i], fields[i]); !fits.ok()) {
      typed.status = ForRecord(fits, row);
      return typed;
    }
    typed.record += fields[i];
  }
  if (count > 0 && count <= fields.size()) {
    if (Status ends = CheckLineEnds(fields[0], shape.field_codes[0], fields[count - 1],
                                    shape.field_codes[count - 1]);
        !ends.ok()) {
      typed.status = ForRecord(ends, row);
      return typed;
    }
  }
  typed.verify_message = VerifyRecord(typed.record, document_.applied_sequence, nullptr);
  if (typed.verify_message != MessageId::kNone) return typed;
  // The record is stored as typed, so its date must read back as typed,
  // and each field must come back as the field it was typed in: a comma or
  // a tab inside one would split it in two.
  if (Status date = CheckEntryDate(typed.record, document_.applied_sequence); !date.ok()) {
    typed.status = ForRecord(date, row);
    return typed;
  }
  if (Status reads = CheckRecordReads(typed.record, document_.applied_sequence); !reads.ok()) {
    typed.status = ForRecord(reads, row);
  }
  return typed;
}

namespace {

// Whether `fields`, as the entry row gives them, are the fields the row
// showed for `record`: its texts between tabs, empty ones passed over,
// nothing typed past them.
bool SameAsShown(const std::vector<std::string>& fields, std::string_view record) {
  std::size_t i = 0;
  std::size_t pos = 0;
  while (pos < record.size()) {
    const std::size_t end = std::min(record.find('\t', pos), record.size());
    if (end > pos) {
      if (i >= fields.size() || fields[i] != record.substr(pos, end - pos)) return false;
      ++i;
    }
    pos = end + 1;
  }
  for (; i < fields.size(); ++i) {
    if (!fields[i].empty()) return false;
  }
  return true;
}

}  // namespace

Status PriceFileEditor::FitYearWidth(const std::string& record, std::size_t skip,
                                     bool& widen) const {
  const FileYears file = YearsOfRecords(records_, document_.applied_sequence, skip);
  return CheckTypedYearWidth(record, document_.applied_sequence, file, widen);
}

bool PriceFileEditor::WidenYears(RecordLines* replaced) {
  // Every date moves to the same day with its year in full; a date that
  // would not fit its field was refused when it was typed.
  RecordLines widened;
  widened.Reserve(records_.size());
  for (std::size_t i = 0; i < records_.size(); ++i) widened.Add(records_[i]);
  if (!UnifyYearWidths(widened, document_.applied_sequence).ok()) return false;
  ReplaceRecords(std::move(widened), replaced);
  return true;
}

TypedRecord PriceFileEditor::Insert(std::size_t row, const std::vector<std::string>& fields) {
  step_ = EditStep();
  if (row > records_.size()) row = records_.size();
  TypedRecord typed = TypeRecord(fields, row);
  if (!typed.ok()) return typed;
  bool widen = false;
  if (Status width = FitYearWidth(typed.record, records_.size(), widen); !width.ok()) {
    typed.status = ForRecord(width, row);
    return typed;
  }
  EditStep step = StartStep();
  step.kind_ = EditStep::Kind::kInsert;
  step.row_ = row;
  step.line_ = typed.record;
  InsertRecord(row, typed.record);
  if (widen && WidenYears(keeps_steps_ ? &step.records_ : nullptr)) {
    // The records before the insert are the ones the widening replaced,
    // less the one inserted.
    if (keeps_steps_) step.records_.Erase(row);
    step.kind_ = EditStep::Kind::kReplace;
    step.line_.clear();
  }
  document_.modified = true;
  KeepStep(std::move(step));
  return typed;
}

TypedRecord PriceFileEditor::Change(std::size_t row, const std::vector<std::string>& fields) {
  step_ = EditStep();
  if (row >= records_.size()) {
    TypedRecord none;
    none.status = Status::Failure("There is no record " + std::to_string(row + 1) + " to change.");
    return none;
  }
  TypedRecord typed = TypeRecord(fields, row);
  if (!typed.ok()) return typed;
  // The fields the row showed, unedited, leave the record as it stands,
  // byte for byte, even where its text holds more than the row shows (an
  // empty field, a field past the sequence).
  EditStep step = StartStep();
  step.kind_ = EditStep::Kind::kChange;
  step.row_ = row;
  step.line_ = std::string(records_[row]);
  if (SameAsShown(fields, records_[row])) {
    // Still a step of its own: it marks the file changed, and taking it
    // back takes that back.
    typed.record = step.line_;
    document_.modified = true;
    KeepStep(std::move(step));
    return typed;
  }
  bool widen = false;
  if (Status width = FitYearWidth(typed.record, row, widen); !width.ok()) {
    typed.status = ForRecord(width, row);
    return typed;
  }
  records_.Replace(row, typed.record);
  if (watcher_ != nullptr) watcher_->RecordChanged(row);
  if (widen && WidenYears(keeps_steps_ ? &step.records_ : nullptr)) {
    if (keeps_steps_) step.records_.Replace(row, step.line_);
    step.kind_ = EditStep::Kind::kReplace;
    step.line_.clear();
  }
  document_.modified = true;
  KeepStep(std::move(step));
  return typed;
}

void PriceFileEditor::Delete(std::size_t row) {
  step_ = EditStep();
  if (row >= records_.size()) return;
  EditStep step = StartStep();
  step.kind_ = EditStep::Kind::kDelete;
  step.row_ = row;
  step.line_ = std::string(records_[row]);
  EraseRecord(row);
  document_.modified = true;
  KeepStep(std::move(step));
}

Status PriceFileEditor::Adjust(const Adjustment& adjustment, std::size_t* adjusted) {
  step_ = EditStep();
  Result<RecordLines> result =
      AdjustRecords(records_, document_.applied_sequence, adjustment, adjusted);
  if (!result.ok()) return result.status();
  EditStep step = StartStep();
  ReplaceAsStep(std::move(*result), step);
  document_.modified = true;
  KeepStep(std::move(step));
  return Status::Ok();
}

Status PriceFileEditor::Merge(const std::string& path) {
  step_ = EditStep();
  Result<RecordLines> merged = MergePriceFile(path, records_, document_.applied_sequence);
  if (!merged.ok()) return merged.status();
  EditStep step = StartStep();
  ReplaceAsStep(std::move(*merged), step);
  document_.modified = true;
  KeepStep(std::move(step));
  return Status::Ok();
}

VerifyAllResult PriceFileEditor::Verify() const {
  return VerifyAll(records_, document_.applied_sequence);
}

Status PriceFileEditor::SaveUnder(const std::string& name) { return SaveUnder(name, {}, 0); }

Status PriceFileEditor::SaveUnder(const std::string& name,
                                  std::span<const SavedAdjustment> adjustments, std::time_t when) {
  step_ = EditStep();
  if (adjustments.empty()) {
    PELLANOR_RETURN_IF_ERROR(
        SavePriceFile(name, records_, document_.applied_sequence, with_count_));
  } else {
    PELLANOR_RETURN_IF_ERROR(SaveAdjusted(
        name, PriceFileText(records_, document_.applied_sequence, with_count_), adjustments, when));
  }
  document_.on_disk = OnDisk(name);
  document_.file_name = name;
  document_.modified = false;
  document_.needs_name = false;
  return Status::Ok();
}

bool PriceFileEditor::ChangedOnDisk(const std::string& name) const {
  if (name != document_.file_name || !document_.on_disk) {
    // Not the file shown as it was read: a converted report or an imported
    // file keeps the name of what it came from, and is never written over
    // it unasked (saving asks for a name).
    return false;
  }
  const std::optional<FileInfo> now = OnDisk(name);
  if (!now) return false;
  const FileInfo& then = *document_.on_disk;
  return !now->SameFileAs(then) || now->size != then.size || now->modified_ns != then.modified_ns;
}

void PriceFileEditor::Close() {
  document_.modified = false;
  document_.needs_name = false;
}

}  // namespace pellanor
