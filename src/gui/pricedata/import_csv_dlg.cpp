// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/pricedata/import_csv_dlg.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/record_codec.h"
#include "gui/shell/std_text.h"
#include "gui/widgets/upper_case_validator.h"
#include "ui_ImportCsvDlg.h"

namespace pellanor::gui {
namespace {

// "Open", or "Open and Volume", or "Open, High and Volume".
QString Listed(const std::vector<std::string>& names) {
  // Joins with ", " and puts "and" before the last name, so {"Open", "High", "Volume"} gives
  // "Open, High and Volume"; one name comes back alone and none gives an empty text.
  QStringList list;
  for (const std::string& name : names) list << FromStd(name);
  if (list.size() < 2) return list.join(QString());
  const QString last = list.takeLast();
  return ImportCsvDlg::tr("%1 and %2").arg(list.join(", "), last);
}

// "1 row", "2 rows": the program carries no translations, so English
// plurals are made here.
QString Counted(std::size_t count, const QString& one, const QString& more) {
  // The count comes first and the word is chosen by it: 1 gives "1 row", while 0 and 3 give "0
  // rows" and "3 rows".
  return QString("%1 %2").arg(count).arg(count == 1 ? one : more);
}

}  // namespace

// `preview_` and `result_` are references, so the preview and the caller's sequence must outlive
// the dialog; `result_` is written only in accept().
ImportCsvDlg::ImportCsvDlg(QWidget* owner, const QString& file_name, const CsvPreview& preview,
                           std::string& sequence)
    : QDialog(owner),
      ui_(std::make_unique<Ui::ImportCsvDlg>()),
      preview_(preview),
      result_(sequence) {
  ui_->setupUi(this);
  // The name is what the user looks for; the folder is there for the
  // asking.
  ui_->fileNameText->setText(QFileInfo(file_name).fileName());
  ui_->fileNameText->setToolTip(file_name);
  // The field is the validator's parent, so the field deletes it.
  ui_->sequenceField->setValidator(new UpperCaseValidator(ui_->sequenceField));
  // Key presses on the field pass through eventFilter() first, which holds back Alt combinations.
  ui_->sequenceField->installEventFilter(this);
  ui_->sequenceField->setText(FromStd(sequence));
  ui_->columnTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  // A line per column, as a list has: a download's columns fit without
  // scrolling.
  ui_->columnTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  // There is one table row per column of the file, and the count is set only here; ShowColumns()
  // overwrites the two cells of each row by index on every change.
  ui_->columnTable->setRowCount(static_cast<int>(preview_.columns().size()));
  // The connection is made after the text is set, so setting it raises no signal; the first fill
  // is the explicit ShowOutcome() call below.
  connect(ui_->sequenceField, &QLineEdit::textChanged, this, [this] { ShowOutcome(); });
  connect(ui_->confirmDrop, &QCheckBox::toggled, this, [this] { UpdateImportEnabled(); });
  connect(ui_->importButton, &QPushButton::clicked, this, &ImportCsvDlg::accept);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &ImportCsvDlg::reject);
  ShowOutcome();
  ui_->sequenceField->setFocus();
}

ImportCsvDlg::~ImportCsvDlg() = default;

bool ImportCsvDlg::eventFilter(QObject* watched, QEvent* event) {
  // Alt+I while Import waits for a tick would otherwise type an I into the
  // sequence and change what is imported; an access key that finds no
  // control types nothing.
  if (watched == ui_->sequenceField && event->type() == QEvent::KeyPress) {
    const Qt::KeyboardModifiers modifiers = static_cast<QKeyEvent*>(event)->modifiers();
    // Only Alt without Ctrl is held back, so a character typed with Ctrl and Alt both held still
    // reaches the field.
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier)) return true;
  }
  return QDialog::eventFilter(watched, event);
}

void ImportCsvDlg::ShowOutcome() {
  // The previous set of dropped columns is kept so that the tick is cleared only when that set
  // changes. For example, ticking for {Open} and then typing a sequence that also drops High
  // clears it, while edits that keep {Open} dropped leave it ticked.
  const std::vector<std::string> dropped_before = outcome_.dropped;
  // Every display below reads `outcome_`, so it must be refreshed before ShowColumns() and
  // ShowRows() run.
  outcome_ = preview_.OutcomeFor(ui_->sequenceField->text().toStdString());
  ShowColumns();
  ShowRows();

  const bool refused = !outcome_.refusal.ok();
  ui_->problemText->setVisible(refused);
  ui_->problemText->setText(
      tr("Nothing can be imported in this sequence: %1").arg(FromStd(outcome_.refusal.text())));

  // Leaving a column out loses its values: the user lets each set of
  // columns go by a tick of its own.
  const bool drops = !refused && !outcome_.dropped.empty();
  // Unchecking raises toggled, which already refreshes the Import button; the call at the end
  // covers the cases where nothing toggled.
  if (outcome_.dropped != dropped_before) ui_->confirmDrop->setChecked(false);
  ui_->dropText->setVisible(drops);
  ui_->confirmDrop->setVisible(drops);
  if (drops) {
    const bool one = outcome_.dropped.size() == 1;
    ui_->dropText->setText(
        (one ? tr("The sequence %1 has no field for the %2 column of the file: its values are "
                  "not imported.")
             : tr("The sequence %1 has no field for the %2 columns of the file: their values "
                  "are not imported."))
            .arg(FromStd(outcome_.sequence), Listed(outcome_.dropped)));
    ui_->confirmDrop->setText((one ? tr("&Drop the %1 column") : tr("&Drop the %1 columns"))
                                  .arg(Listed(outcome_.dropped)));
  }

  const bool long_values = !refused && outcome_.long_values > 0;
  ui_->noteText->setVisible(long_values);
  if (long_values) {
    ui_->noteText->setText(
        tr("%1 longer than the %2 characters a field holds will be written shorter to fit; the "
           "first is %3 on line %4.")
            .arg(Counted(outcome_.long_values, tr("value"), tr("values")))
            .arg(kLongestFieldText)
            .arg(FromStd(CsvFieldName(outcome_.first_long_field)))
            .arg(outcome_.first_long_line));
  }
  UpdateImportEnabled();
}

void ImportCsvDlg::ShowColumns() {
  // The date check uses the sequence as OutcomeFor gave it back, not the raw text typed, so the
  // table describes what accept() would store.
  const SequenceShape shape = ParseSequenceShape(outcome_.sequence);
  const char date_format = DateFormatChar(shape.date_format);
  bool has_date = false;
  for (int i = 0; i < shape.field_count; ++i) {
    has_date = has_date || shape.field_codes[static_cast<std::size_t>(i)] == kDateField;
  }
  const std::vector<CsvColumn>& columns = preview_.columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const CsvColumn& column = columns[i];
    QString becomes;
    bool lost = false;
    // The branches run in a fixed order: an unknown header, a repeated field, Date, AdjClose, a
    // dropped column, and then a plain field. Only a date the sequence cannot hold and a dropped
    // column count as lost and are shown in bold.
    if (!column.field) {
      becomes = tr("nothing: not a price column");
    } else if (column.repeated) {
      becomes = tr("nothing: a second %1 column").arg(FromStd(CsvFieldName(*column.field)));
    } else if (*column.field == CsvField::kDate) {
      becomes = has_date ? tr("Date, written %1").arg(FromStd(DateFormatName(date_format)))
                         : tr("nothing: the sequence has no date");
      lost = !has_date;
    } else if (*column.field == CsvField::kAdjClose) {
      becomes = tr("nothing: no field of a price file holds it");
    } else if (std::find(outcome_.dropped.begin(), outcome_.dropped.end(), column.header) !=
               outcome_.dropped.end()) {
      becomes = tr("nothing: the sequence leaves it out");
      lost = true;
    } else {
      becomes = FromStd(CsvFieldName(*column.field));
    }
    // setItem replaces the item of the previous call, and the table owns the new items.
    auto* name = new QTableWidgetItem(FromStd(column.header));
    auto* what = new QTableWidgetItem(becomes);
    if (lost) {
      QFont font = what->font();
      font.setBold(true);
      what->setFont(font);
    }
    ui_->columnTable->setItem(static_cast<int>(i), 0, name);
    ui_->columnTable->setItem(static_cast<int>(i), 1, what);
  }
}

void ImportCsvDlg::ShowRows() {
  const std::size_t rows = preview_.row_count();
  // The row text is chosen in this order: no rows, a refused sequence (the count alone), nothing
  // left out, and then the details. For example, 10 rows with 2 missing a Close give "8 of 10 rows
  // imported; 2 left out for a missing value (Close in 2 rows), the first on line …".
  if (rows == 0) {
    ui_->rowsText->setText(tr("none below the header"));
  } else if (!outcome_.refusal.ok()) {
    ui_->rowsText->setText(Counted(rows, tr("row"), tr("rows")));
  } else if (outcome_.left_out == 0) {
    ui_->rowsText->setText(tr("%1, all imported").arg(Counted(rows, tr("row"), tr("rows"))));
  } else {
    QStringList missing;
    for (const CsvMissing& m : outcome_.missing) {
      missing << tr("%1 in %2")
                     .arg(FromStd(CsvFieldName(m.field)), Counted(m.rows, tr("row"), tr("rows")));
    }
    ui_->rowsText->setText(
        tr("%1 of %2 imported; %3 left out for a missing value (%4), the first on line %5")
            .arg(outcome_.kept)
            .arg(Counted(rows, tr("row"), tr("rows")))
            .arg(outcome_.left_out)
            .arg(missing.join(", "))
            .arg(outcome_.first_left_out_line));
  }
  // An empty first day with an accepted sequence also gives "none"; a single day is shown once
  // instead of as "d to d".
  if (!outcome_.refusal.ok() || outcome_.first_day.empty()) {
    ui_->datesText->setText(tr("none"));
  } else if (outcome_.first_day == outcome_.last_day) {
    ui_->datesText->setText(FromStd(outcome_.first_day));
  } else {
    ui_->datesText->setText(
        tr("%1 to %2").arg(FromStd(outcome_.first_day), FromStd(outcome_.last_day)));
  }
}

bool ImportCsvDlg::CanImport() const {
  return outcome_.refusal.ok() && (outcome_.dropped.empty() || ui_->confirmDrop->isChecked());
}

void ImportCsvDlg::UpdateImportEnabled() { ui_->importButton->setEnabled(CanImport()); }

void ImportCsvDlg::accept() {
  // The same test as the button's, so no path into accept() gets past a refusal or an unticked
  // drop.
  if (!CanImport()) return;
  // The stored sequence is the one from the outcome, not the text in the field.
  result_ = outcome_.sequence;
  done(1);
}

}  // namespace pellanor::gui
