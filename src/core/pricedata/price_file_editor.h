// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The price-file editor: one open document and every rule for it that the
// file-maintenance window and pellanor-data share. It opens a price file as
// the editor shows it (fields separated by tabs, the data sequence in upper
// case and cut to the sequence field's length), converts a foreign report,
// applies a new data sequence (with the date-format and frequency rewrites
// of the sequence text), inserts, changes and deletes records, adjusts,
// merges, verifies and saves, and keeps the document's name and flags. It
// shows nothing: failures come back for the caller to show, and whatever
// shows the records follows them through a RecordsWatcher. Each edit can
// be kept as an EditStep and taken back or made again (the window's Undo
// and Redo).
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/pricedata/adjust_journal.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_lines.h"
#include "core/pricedata/split_adjust.h"
#include "core/pricedata/verification.h"
#include "core/util/status.h"

namespace pellanor {

// The data sequence of a new, empty file.
inline constexpr char kNewFileSequence[] = "D0VHLC";

// The document's name and flags. They are kept apart from the records so
// that they can outlive whoever edits them: the window's last the whole run.
struct EditorDocument {
  std::string file_name;  // empty for an untitled file
  bool modified = false;
  bool needs_name = false;                          // a converted report: saving asks for a name
  std::string applied_sequence = kNewFileSequence;  // the sequence the records are written in
  // The file as it was on disk when it was opened or saved last (nothing
  // for a file that is not on disk as shown: untitled, converted, imported).
  std::optional<FileInfo> on_disk;
};

// Told of every change to the editor's records, before and after it, so
// that a list shown over them can follow.
class RecordsWatcher {
 public:
  virtual ~RecordsWatcher() = default;
  // Every record is about to be replaced at once.
  virtual void RecordsAboutToBeReplaced() = 0;
  // They have been; `replaced` are the records shown until now, for the
  // watcher to let go of when it suits (giving a million records' memory
  // back takes milliseconds).
  virtual void RecordsReplaced(RecordLines replaced) = 0;
  virtual void RecordAboutToBeInserted(std::size_t row) = 0;
  virtual void RecordInserted(std::size_t row) = 0;
  virtual void RecordAboutToBeDeleted(std::size_t row) = 0;
  virtual void RecordDeleted(std::size_t row) = 0;
  virtual void RecordChanged(std::size_t row) = 0;
};

// A record typed field by field, as Insert and Change take it, and what its
// checks said.
struct TypedRecord {
  std::string record;  // the fields as stored: tabs between them
  // The verification message of the check it failed, kNone when none.
  MessageId verify_message = MessageId::kNone;
  Status status;  // its date does not read back as typed
  bool ok() const { return verify_message == MessageId::kNone && status.ok(); }
};

// One edit as the editor made it (Insert, Change, Delete, Apply, Adjust,
// Merge, a CSV import), kept so that it can be taken back and made again
// exactly. An edit of one record keeps that record's text; an edit of every
// record keeps the whole list it replaced, moved rather than copied, so
// that taking back an Adjust of a million records is a swap, not another
// pass over them. It also keeps the document as it stood on the other side
// of the edit (name, flags, applied sequence), which is what Undo and Redo
// swap with the editor's. Steps work only in the order they were made:
// the last one made (or made again) is the one to take back.
class EditStep {
 public:
  EditStep() = default;
  EditStep(EditStep&&) noexcept = default;
  EditStep& operator=(EditStep&&) noexcept = default;
  EditStep(const EditStep&) = delete;
  EditStep& operator=(const EditStep&) = delete;

  // Nothing was changed: there is nothing to take back.
  bool empty() const { return kind_ == Kind::kNone; }

 private:
  friend class PriceFileEditor;
  enum class Kind { kNone, kInsert, kDelete, kChange, kReplace };
  Kind kind_ = Kind::kNone;
  std::size_t row_ = 0;
  // kInsert and kDelete: the record inserted or deleted; kChange: the
  // record's text on the other side of the step.
  std::string line_;
  // kReplace: the records on the other side of the step.
  RecordLines records_;
  EditorDocument other_document_;
  // The sequence field's text on the other side, for the edits that change
  // it (Apply, an import); the others leave a pending edit of it alone.
  std::optional<std::string> other_sequence_text_;
};

class PriceFileEditor {
 public:
  // The longest data sequence the sequence field gives: the records are
  // written in at most this much of what it holds.
  static constexpr std::size_t kSequenceFieldLongest = 14;
  // The date format codes to choose from, in the order they are offered.
  static constexpr std::array<char, 7> kDateFormatCodes = {'0', '1', '2', '3', '4', '5', '9'};
  // The data frequency letters to choose from, in the order they are offered.
  static constexpr std::array<char, 5> kFrequencyLetters = {'D', 'W', 'M', 'Q', 'Y'};

  // The data sequence that the sequence field's `text` gives: its first
  // kSequenceFieldLongest bytes, in upper case.
  static std::string SequenceOfFieldText(std::string_view text);
  // `text` with the date format code `code` right after every date letter,
  // in place of the digit that stood there.
  static std::string WithDateFormat(std::string_view text, char code);
  // `text` with its first date letter turned into `letter`.
  static std::string WithFrequency(std::string_view text, char letter);
  // The choices a sequence stands for: indices into kDateFormatCodes and
  // kFrequencyLetters, -1 when it names no date.
  struct Choices {
    int date_format = -1;
    int frequency = -1;
  };
  static Choices ChoicesOf(std::string_view sequence);

  // An editor with a document of its own.
  PriceFileEditor();
  // An editor of `document`, which outlives it.
  explicit PriceFileEditor(EditorDocument& document);
  PriceFileEditor(const PriceFileEditor&) = delete;
  PriceFileEditor& operator=(const PriceFileEditor&) = delete;

  // Whatever shows the records (null for nothing).
  void set_watcher(RecordsWatcher* watcher) { watcher_ = watcher; }

  // Whether each edit is kept for TakeStep. Off, the records an edit
  // replaces go to the watcher to be let go of.
  void set_keeps_steps(bool keeps) { keeps_steps_ = keeps; }
  // The step the last call made: Insert, Change, Delete, Apply, ImportCsvText,
  // Adjust or Merge, when it changed the document and steps are kept; an
  // empty one otherwise (a refusal, Open, New, SaveUnder...).
  EditStep TakeStep() { return std::exchange(step_, EditStep()); }
  // Takes `step` back; it must be the last step made or made again. It
  // then holds what Redo needs.
  void Undo(EditStep& step);
  // Makes `step` again; it must be the last step taken back.
  void Redo(EditStep& step);

  const EditorDocument& document() const { return document_; }
  const std::string& file_name() const { return document_.file_name; }
  bool modified() const { return document_.modified; }
  bool needs_name() const { return document_.needs_name; }
  // Saving must ask for a name first: the file is untitled, or a report.
  bool save_needs_name() const { return document_.file_name.empty() || document_.needs_name; }
  // The records, fields separated by tabs, written in applied_sequence().
  const RecordLines& records() const { return records_; }
  const std::string& applied_sequence() const { return document_.applied_sequence; }
  // Whether a save writes the record count line.
  bool with_count() const { return with_count_; }
  void set_with_count(bool with_count) { with_count_ = with_count; }

  // The text of the sequence field: the sequence the next Apply applies,
  // as typed (SequenceOfFieldText gives what that applies).
  const std::string& sequence_text() const { return sequence_text_; }
  void set_sequence_text(std::string_view text) { sequence_text_ = text; }
  // The sequence text holds a sequence the records are not written in.
  bool sequence_pending() const;
  // The sequence text rewritten for the date format or the frequency at
  // `index` of kDateFormatCodes or kFrequencyLetters.
  void ChooseDateFormat(int index);
  void ChooseFrequency(int index);

  // An empty, untitled file in kNewFileSequence, without count line.
  void New();
  // Opens the price file `path`: its records, commas turned into tabs, its
  // sequence, and whether it has a count line. kCannotOpenFile with the reason
  // when it cannot be opened or read; the document then stays as it was.
  Status Open(const std::string& path, PriceFileAccess access = PriceFileAccess::kUpdate);
  // Converts the report `path` into records: the sequence its heading gives
  // (without a heading, the sequence text is applied and there are no
  // records). The file keeps the report's name but is modified and needs a
  // name before it is saved; MessageId::kVerifyConverted is what to tell the user.
  // Gives whether a heading was seen; a failure leaves everything as it was.
  Result<bool> OpenReport(const std::string& path,
                          PriceFileAccess access = PriceFileAccess::kUpdate);
  // Reads `text`, a headered CSV file's (see price_csv.h), into the records
  // of a new, untitled file in `sequence` (as the sequence field gives it),
  // which becomes the sequence text and the applied sequence. The user
  // chose the sequence over a CsvPreview of the text. Gives the number of
  // rows left out for a missing value; a failure (a row that cannot be
  // read) leaves everything as it was.
  Result<std::size_t> ImportCsvText(std::string_view text, std::string_view sequence,
                                    bool adjusted);
  // The records as headered CSV text.
  Result<std::string> CsvText() const;

  // The records rewritten in the sequence the sequence text gives (Apply
  // Changes!). A refused sequence or date leaves everything as it was.
  Status Apply();

  // The record that `fields` (the entry row's, left to right; those past
  // the applied sequence's fields are not used) make for the record at
  // `row`, checked. A field longer than its record field holds
  // (FieldValueLimitOf) is refused, naming the record and the field, never
  // cut; so is one that the saved file would not give back as typed (a
  // comma, tab, line end or double quote in it, a blank at either end of
  // the record, or a ';' that would make it a comment). Fields are stored
  // exactly as typed.
  TypedRecord TypeRecord(const std::vector<std::string>& fields, std::size_t row) const;
  // Inserts the record that `fields` make before `row` (at the end when
  // `row` is past it), or changes the one at `row`, when it passes its
  // checks. Gives it and what the checks said.
  TypedRecord Insert(std::size_t row, const std::vector<std::string>& fields);
  TypedRecord Change(std::size_t row, const std::vector<std::string>& fields);
  void Delete(std::size_t row);

  // Every record adjusted for a split or a distribution; `adjusted` counts
  // the records the adjustment changed.
  Status Adjust(const Adjustment& adjustment, std::size_t* adjusted = nullptr);
  // The price file `path` merged into the records. A converted report that
  // took a merge still needs a name of its own.
  Status Merge(const std::string& path);
  // Every record checked in order, as Verify does.
  VerifyAllResult Verify() const;

  // Writes the records under `name` in the applied sequence (an edit of the
  // sequence text not applied stays pending), tabs turned back into commas,
  // with the count line when with_count(). The file then has that name and
  // nothing unsaved. A failure (kCannotCreateFile and the reason) changes nothing.
  Status SaveUnder(const std::string& name);
  // The same, with `adjustments` (those made since the file was read and
  // still standing, oldest first) put into the journal beside `name` with
  // the save, made at `when`: the save is then taken back by
  // `pellanor-data adjust --undo`. A file not there yet gets no entry.
  Status SaveUnder(const std::string& name, std::span<const SavedAdjustment> adjustments,
                   std::time_t when);
  // Whether the file `name` on disk is the file as it was opened or saved
  // last, or another program has changed it since (a daily update run
  // meanwhile); saving over it would lose that change. A file that is gone
  // has nothing to lose.
  bool ChangedOnDisk(const std::string& name) const;
  // The document is closed: nothing in it is left unsaved.
  void Close();

 private:
  // Shows `records` in place of the records shown until now, which go to
  // `replaced` when given, else to the watcher.
  void ReplaceRecords(RecordLines records, RecordLines* replaced = nullptr);
  // A step that starts from the document as it is now.
  EditStep StartStep() const;
  // `records` shown in place of the records, made step `step` when steps
  // are kept.
  void ReplaceAsStep(RecordLines records, EditStep& step);
  void KeepStep(EditStep step);
  // Takes `step` back or makes it again: `undo` tells which way for the
  // steps that are not their own inverse.
  void Flip(EditStep& step, bool undo);
  void InsertRecord(std::size_t row, std::string_view record);
  void EraseRecord(std::size_t row);
  // Whether `record`, typed for the place of the record at `skip` (or for a
  // new place when `skip` is past the records), leaves the file one year
  // width; `widen` when every other year must then be written in full.
  Status FitYearWidth(const std::string& record, std::size_t skip, bool& widen) const;
  // Every year of the file written in full, for a typed day outside the
  // two-digit years. The records it replaces go to `replaced` when given.
  // False when it could not (a date that would not fit its field was
  // refused when typed).
  bool WidenYears(RecordLines* replaced);

  std::unique_ptr<EditorDocument> own_document_;
  EditorDocument& document_;
  RecordsWatcher* watcher_ = nullptr;
  RecordLines records_;
  std::string sequence_text_ = kNewFileSequence;
  bool with_count_ = false;
  bool keeps_steps_ = false;
  EditStep step_;
};

}  // namespace pellanor
