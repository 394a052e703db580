// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/config/web_source_dlg.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

#include "gui/shell/message_box.h"
#include "gui/shell/std_text.h"
#include "gui/shell/window_title.h"
#include "ui_WebSourceDlg.h"

namespace pellanor::gui {
namespace {

// The order in which Fill, Read and FieldToMend go through the column edits. In FieldToMend this
// order decides which of two wrong columns gets the focus, because the first column whose trial
// changes the check's answer is the one chosen.
constexpr CsvField kColumnFields[] = {
    CsvField::kDate,  CsvField::kOpen,   CsvField::kHigh,         CsvField::kLow,
    CsvField::kClose, CsvField::kVolume, CsvField::kOpenInterest, CsvField::kAdjClose};
// The build fails if kWebFields changes and this table does not follow, so no field can be left
// out of Fill, Read or FieldToMend.
static_assert(std::size(kColumnFields) == kWebFields);

// The rows of the names table that hold anything: a row left empty after
// Add is no name and is not stored.
std::vector<int> RowsWithText(const QStandardItemModel& names) {
  // A row counts when either cell has text, so a row holding only a provider's name is kept and
  // stored with an empty symbol. The rows come out in ascending model order. FieldToMend relies on
  // this, because it pairs them by position with the names that Read built from the same rows.
  std::vector<int> rows;
  for (int row = 0; row < names.rowCount(); ++row) {
    for (int column = 0; column < names.columnCount(); ++column) {
      if (!names.index(row, column).data().toString().isEmpty()) {
        rows.push_back(row);
        break;
      }
    }
  }
  return rows;
}

}  // namespace

// names_ has the dialog as its Qt parent, so Qt deletes it with the dialog. ui_ owns the generated
// form.
WebSourceDlg::WebSourceDlg(QWidget* owner, AccessKind kind, AccessServices services)
    : QDialog(owner),
      ui_(std::make_unique<Ui::WebSourceDlg>()),
      services_(services),
      kind_(kind),
      names_(new QStandardItemModel(0, kNameColumnCount, this)) {
  // Every ui_ widget pointer used below is set by this call, so it has to come before them.
  ui_->setupUi(this);
  setWindowTitle(AccessDialogTitle("Web", kind_));
  names_->setHorizontalHeaderLabels({tr("Symbol"), tr("Provider's Name")});
  ui_->namesTable->setModel(names_);
  ui_->namesTable->horizontalHeader()->setHighlightSections(false);
  // The check box switches the key edit between plain text and masked text.
  connect(ui_->showKeyBox, &QCheckBox::toggled, this, [this](bool shown) {
    ui_->keyEdit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  connect(ui_->addNameButton, &QPushButton::clicked, this, &WebSourceDlg::AddName);
  connect(ui_->removeNameButton, &QPushButton::clicked, this, &WebSourceDlg::RemoveNames);
  // The stored profile is read only once, here. After that the dialog holds its values only in the
  // widgets until accept reads them back with Read.
  Fill(LoadWebProfile(services_.settings, kind_));
  MakeRoomForTitle(*this);
}

WebSourceDlg::~WebSourceDlg() = default;

// kAdjClose breaks out to the return after the switch. As a result, every CsvField value,
// including one outside the listed cases, gets the adjusted-close edit rather than a null pointer.
QLineEdit* WebSourceDlg::ColumnEdit(CsvField field) const {
  switch (field) {
    case CsvField::kDate:
      return ui_->dateColumnEdit;
    case CsvField::kOpen:
      return ui_->openColumnEdit;
    case CsvField::kHigh:
      return ui_->highColumnEdit;
    case CsvField::kLow:
      return ui_->lowColumnEdit;
    case CsvField::kClose:
      return ui_->closeColumnEdit;
    case CsvField::kVolume:
      return ui_->volumeColumnEdit;
    case CsvField::kOpenInterest:
      return ui_->openInterestColumnEdit;
    case CsvField::kAdjClose:
      break;
  }
  return ui_->adjCloseColumnEdit;
}

// setRowCount(0) empties the table before the rows are appended, so calling Fill again replaces
// the names instead of adding to them. Only the symbol column is fitted to its contents.
void WebSourceDlg::Fill(const WebProfile& profile) {
  ui_->urlEdit->setText(FromStd(profile.url));
  ui_->keyEdit->setText(FromStd(profile.api_key));
  for (CsvField field : kColumnFields) ColumnEdit(field)->setText(FromStd(profile.Column(field)));
  ui_->dateLayoutEdit->setText(FromStd(profile.date_layout));
  ui_->cutOffEdit->setText(FromStd(profile.cut_off));
  ui_->adjustedBox->setChecked(profile.adjusted);
  names_->setRowCount(0);
  for (const auto& [symbol, name] : profile.names) {
    names_->appendRow({new QStandardItem(FromStd(symbol)), new QStandardItem(FromStd(name))});
  }
  ui_->namesTable->resizeColumnToContents(kSymbolColumn);
}

// Only rows holding some text become names, so a row from Add that was left empty is dropped. The
// names keep the table's row order.
WebProfile WebSourceDlg::Read() const {
  WebProfile profile;
  profile.url = ToStd(ui_->urlEdit->text());
  profile.api_key = ToStd(ui_->keyEdit->text());
  for (CsvField field : kColumnFields) profile.Column(field) = ToStd(ColumnEdit(field)->text());
  profile.date_layout = ToStd(ui_->dateLayoutEdit->text());
  profile.cut_off = ToStd(ui_->cutOffEdit->text());
  profile.adjusted = ui_->adjustedBox->isChecked();
  for (int row : RowsWithText(*names_)) {
    profile.names.emplace_back(ToStd(names_->index(row, kSymbolColumn).data().toString()),
                               ToStd(names_->index(row, kProviderColumn).data().toString()));
  }
  return profile;
}

// Each trial works on its own copy of the profile, so no trial sees another's change. For example,
// if only the URL is wrong, setting it makes the check pass or complain about something else, and
// urlEdit is returned. A null result means no single change moved the complaint, and accept then
// leaves the focus where it was.
QWidget* WebSourceDlg::FieldToMend(const WebProfile& profile, const Status& refusal) const {
  // The check tells the first thing wrong in words, not by field. The field
  // is the one that, given a value the check takes, changes what it says;
  // asked in the check's own order, so two wrong fields give the first.
  auto mends = [&profile, said = refusal.text()](const std::function<void(WebProfile&)>& fix) {
    WebProfile mended = profile;
    fix(mended);
    const Status checked = CheckWebProfile(mended);
    // A trial mends the field when the changed profile passes, or when the check now reports a
    // different first problem.
    return checked.ok() || checked.text() != said;
  };
  // The URL and each column are tried with a one-letter value, the key is tried cleared, and the
  // date layout and cut-off are tried at a default WebProfile's values.
  if (mends([](WebProfile& p) { p.url = "u"; })) return ui_->urlEdit;
  for (CsvField field : kColumnFields) {
    if (mends([field](WebProfile& p) { p.Column(field) = "c"; })) return ColumnEdit(field);
  }
  if (mends([](WebProfile& p) { p.api_key.clear(); })) return ui_->keyEdit;
  if (mends([](WebProfile& p) { p.date_layout = WebProfile{}.date_layout; })) {
    return ui_->dateLayoutEdit;
  }
  if (mends([](WebProfile& p) { p.cut_off = WebProfile{}.cut_off; })) return ui_->cutOffEdit;
  const std::vector<int> rows = RowsWithText(*names_);
  // Entry i of profile.names came from table row rows[i], because accept builds the profile with
  // Read from this same table. The loop stops at the shorter of the two lists.
  for (std::size_t i = 0; i < profile.names.size() && i < rows.size(); ++i) {
    if (mends([i](WebProfile& p) {
          p.names.erase(p.names.begin() + static_cast<std::ptrdiff_t>(i));
        })) {
      // The offending name's row is made current, so the focus lands on that row and not just on
      // the table.
      ui_->namesTable->setCurrentIndex(names_->index(rows[i], kSymbolColumn));
      return ui_->namesTable;
    }
  }
  return nullptr;
}

// The steps run in order: check, then save, then close. Either failure returns before
// QDialog::accept, so the dialog stays open with everything that was typed.
void WebSourceDlg::accept() {
  const WebProfile profile = Read();
  if (const Status usable = CheckWebProfile(profile); !usable.ok()) {
    services_.messages.Show(kWarningBox, usable.ToString("\n\n"), kMessageTitle);
    if (QWidget* field = FieldToMend(profile, usable)) field->setFocus();
    return;
  }
  // A failed write leaves the file as it was and the dialog open with
  // everything typed, to try again or cancel.
  if (const Status saved = SaveWebProfile(services_.settings, kind_, profile); !saved.ok()) {
    ShowStatus(services_.messages, saved);
    return;
  }
  QDialog::accept();
}

void WebSourceDlg::AddName() {
  // Two empty cells are appended and the new symbol cell opens for editing. If both cells stay
  // empty, Read drops the row.
  names_->appendRow({new QStandardItem, new QStandardItem});
  const QModelIndex symbol = names_->index(names_->rowCount() - 1, kSymbolColumn);
  ui_->namesTable->setCurrentIndex(symbol);
  ui_->namesTable->edit(symbol);
}

void WebSourceDlg::RemoveNames() {
  std::vector<int> rows;
  for (const QModelIndex& index : ui_->namesTable->selectionModel()->selectedRows()) {
    rows.push_back(index.row());
  }
  // selectedRows gives only rows selected across all their columns. When there are none, the row
  // of the current cell is removed instead.
  if (rows.empty() && ui_->namesTable->currentIndex().isValid()) {
    rows.push_back(ui_->namesTable->currentIndex().row());
  }
  // Rows are removed from the highest down, so each removal leaves the indices still to be removed
  // unchanged. With rows 1 and 3, removing 1 first would shift the old row 3 to 2.
  std::ranges::sort(rows, std::greater<>());
  for (int row : rows) names_->removeRow(row);
}

}  // namespace pellanor::gui
