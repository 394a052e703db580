// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/retrieval/manual_dlg.h"

#include <QLineEdit>
#include <QStringListModel>
#include <QTimer>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/record_check.h"
#include "core/pricedata/year_width.h"
#include "core/util/line_reader.h"
#include "core/util/text.h"
#include "gui/shell/std_text.h"
#include "gui/widgets/record_columns.h"
#include "gui/widgets/tab_columns_delegate.h"
#include "ui_ManualDlg.h"

namespace pellanor::gui {
namespace {

// The parts of a symbol entry as the dialog keeps them.
constexpr std::size_t kSymbolLongest = 9;
constexpr std::size_t kDescriptionLongest = 95;

QString RecordLine(std::string_view record) {
  QString line = FromStd(record);
  line.replace(',', '\t');
  return line;
}

}  // namespace

ManualDlg::ManualDlg(QWidget* owner, SettingsFile& settings, MessageService& messages)
    : QDialog(owner),
      ui_(std::make_unique<Ui::ManualDlg>()),
      model_(new QStringListModel(this)),
      settings_(settings),
      messages_(messages) {
  ui_->setupUi(this);
  ui_->recordList->setModel(model_);
  // The records' columns on the entry row's grid, under the fields.
  ui_->recordList->setItemDelegate(new TabColumnsDelegate(RecordColumnStops, ui_->recordList));

  connect(ui_->entryRow, &EntryRowWidget::Edited, this, [this] { modified_ = true; });
  connect(ui_->addButton, &QPushButton::clicked, this, &ManualDlg::Add);
  connect(ui_->nextButton, &QPushButton::clicked, this, &ManualDlg::Next);
  connect(ui_->previousButton, &QPushButton::clicked, this, &ManualDlg::Previous);
  connect(ui_->exitButton, &QPushButton::clicked, this, &ManualDlg::reject);

  // No price file is open until the first symbol has been loaded, which
  // happens once the dialog is on screen.
  ui_->addButton->setEnabled(false);
  ui_->entryRow->setEnabled(false);
  ui_->entryRow->field(0)->setFocus();
  QTimer::singleShot(0, this, &ManualDlg::Next);
}

ManualDlg::~ManualDlg() = default;

QStringList ManualDlg::Records() const { return model_->stringList(); }

bool ManualDlg::ReadEntry(int index, SymbolEntry& entry) const {
  if (index < 1) return false;
  // Read whole, as the updates read it: the file name must be the one the
  // list holds, never a shorter one that could be another file's.
  const std::string value = settings_.ReadSetting(
      settings::kDailySymbols, SymbolKey(static_cast<std::size_t>(index)), "", std::string::npos);
  if (value.empty()) return false;
  entry = ParseSymbolEntry(value);
  entry.symbol.resize(std::min(entry.symbol.size(), kSymbolLongest));
  entry.description.resize(std::min(entry.description.size(), kDescriptionLongest));
  return true;
}

void ManualDlg::ShowNoSymbols() {
  ui_->symbolText->setText(tr("No daily symbols"));
  ui_->descriptionText->setText(tr("Build the daily list with Configure > Daily Symbols."));
  ui_->fileNameText->clear();
  LayoutEntryRow(*ui_->entryRow, QString());
  model_->setStringList({});
  ui_->nextButton->setEnabled(false);
  ui_->previousButton->setEnabled(false);
}

void ManualDlg::LoadSymbol(int step) {
  if (modified_ && file_) {
    const auto answer = ShowMessage(messages_, kYesNoBox, MessageId::kSaveEnteredData,
                                    {VisibleText(entry_.symbol)});
    if (answer == MessageAnswer::kYes) {
      std::string record;
      if (!Collect(record) || !Append(record)) return;
    }
    ResetEntry();
  }
  file_.reset();
  ui_->addButton->setEnabled(false);
  ui_->entryRow->setEnabled(false);

  SymbolEntry entry;
  if (step > 0) {
    if (ReadEntry(symbol_index_ + 1, entry)) {
      ++symbol_index_;
    } else if (!ReadEntry(symbol_index_, entry)) {
      ShowNoSymbols();
      return;
    }
  } else {
    if (symbol_index_ >= 2) --symbol_index_;
    if (!ReadEntry(symbol_index_, entry)) {
      ShowNoSymbols();
      return;
    }
  }

  file_.reset();
  Result<PriceFile> opened = PriceFile::Open(entry.file_name, PriceFileAccess::kUpdate);
  std::string contents;
  // A file that could not be read is not offered for appending: a record
  // typed under a guessed sequence would not match the file's.
  const Status read = opened.ok() ? opened->ReadContents(contents) : opened.status();
  if (!read.ok()) {
    // The name comes from the settings: shown with its control bytes visible.
    ShowStatus(messages_, read.message_id() == MessageId::kCannotOpenFile
                              ? read.WithMessage(read.message_id(), {VisibleText(entry.file_name)})
                              : read);
    return;
  }
  LineReader in(contents);
  PriceFileHead head = ReadPlainPriceFileHead(in);
  if (IsCommentLine(head.sequence)) {
    ShowStatus(messages_, Status::Error(MessageId::kCannotOpenFile, {VisibleText(entry.file_name)})
                              .Because(kCommentForSequence));
    return;
  }
  file_.emplace(std::move(*opened));
  entry_ = entry;
  ui_->symbolText->setText(FromStd(entry_.symbol));
  ui_->descriptionText->setText(FromStd(entry_.description));
  ui_->fileNameText->setText(FromStd(entry_.file_name));

  sequence_.assign(TrimmedView(head.sequence));
  plan_ = LayoutEntryRow(*ui_->entryRow, FromStd(sequence_));

  QStringList lines;
  std::string line;
  file_years_ = FileYears();
  const std::string upper_sequence = AsciiUpperCase(sequence_);
  while (ReadMeaningfulLine(in, line)) {
    lines << RecordLine(line);
    NoteRecordYear(line, upper_sequence, file_years_);
  }
  model_->setStringList(lines);
  ScrollToLast();

  const bool can_type = plan_.field_count() > 0;
  ui_->entryRow->setEnabled(can_type);
  ui_->addButton->setEnabled(can_type);
  if (plan_.too_many_fields) {
    ui_->fileNameText->setText(
        tr("%1 - its data sequence names more than seven fields; records cannot be typed here")
            .arg(FromStd(entry_.file_name)));
  }
  ResetEntry();
}

bool ManualDlg::Collect(std::string& record) {
  const std::vector<std::string> texts = ui_->entryRow->Texts(plan_.field_count());
  if (!CollectEntry(texts, record)) {
    ShowMessage(messages_, kErrorBox, MessageId::kFieldsIncomplete);
    return false;
  }
  const std::string symbol = VisibleText(entry_.symbol);
  // The record is appended as typed and read back by its commas, so a
  // value longer than its field holds, or one that splits into two fields,
  // would come back as something else: refused, naming the field, and the
  // field is left as typed for the user to mend.
  const SequenceShape shape = ParseSequenceShape(AsciiUpperCase(sequence_));
  for (std::size_t i = 0; i < texts.size() && i < shape.field_codes.size(); ++i) {
    if (Status fits = CheckFieldText(shape.field_codes[i], texts[i]); !fits.ok()) {
      ShowStatus(messages_, Status::Failure(symbol + ": " + fits.text()));
      ui_->entryRow->field(static_cast<int>(i))->setFocus();
      return false;
    }
  }
  // The record is appended as typed, so its date must read back as typed.
  if (Status typed = CheckEntryDate(record, sequence_); !typed.ok()) {
    ShowStatus(messages_, Status::Failure(symbol + ": " + typed.text()));
    return false;
  }
  if (Status reads = CheckRecordReads(record, AsciiUpperCase(sequence_)); !reads.ok()) {
    ShowStatus(messages_, Status::Failure(symbol + ": " + reads.text()));
    return false;
  }
  // A file keeps one year width, or it would fail its own Verify. A day
  // outside the two-digit years would take every year of the file to its
  // full width, which only File Maintenance rewrites.
  bool widen = false;
  Status width = CheckTypedYearWidth(record, AsciiUpperCase(sequence_), file_years_, widen);
  if (width.ok() && widen) {
    width = Status::Failure(
        "The date lies outside 1969 to 2068, and the other dates of this file have two-digit "
        "years. Type it in File Maintenance, which writes every year of the file in full.");
  }
  if (!width.ok()) {
    ShowStatus(messages_, Status::Failure(symbol + ": " + width.text()));
    return false;
  }
  if (plan_.date_field >= 0) {
    remembered_date_ =
        ui_->entryRow->field(plan_.date_field)->text().toStdString().substr(0, kEntryFieldLongest);
  }
  return true;
}

bool ManualDlg::Append(const std::string& record) {
  const Status appended = file_ ? AppendRecord(*file_, record)
                                : Status::Error(MessageId::kCannotCreateFile, {entry_.file_name});
  if (!appended.ok()) {
    ShowStatus(messages_, appended);
    return false;
  }
  NoteRecordYear(record, AsciiUpperCase(sequence_), file_years_);
  return true;
}

void ManualDlg::Add() {
  if (!modified_ || !file_) return;
  std::string record;
  if (!Collect(record) || !Append(record)) return;
  const int row = model_->rowCount();
  model_->insertRows(row, 1);
  model_->setData(model_->index(row), RecordLine(record));
  ScrollToLast();
  ResetEntry();
}

void ManualDlg::ResetEntry() {
  ui_->entryRow->ClearFields();
  if (plan_.date_field >= 0) {
    ui_->entryRow->field(plan_.date_field)->setText(FromStd(remembered_date_));
  }
  ui_->entryRow->field(0)->setFocus();
  modified_ = false;
}

void ManualDlg::ScrollToLast() {
  const int rows = model_->rowCount();
  if (rows > 0)
    ui_->recordList->scrollTo(model_->index(rows - 1), QAbstractItemView::PositionAtTop);
}

void ManualDlg::reject() {
  // Typed data that were not added are dropped without a question.
  file_.reset();
  done(0);
}

}  // namespace pellanor::gui
