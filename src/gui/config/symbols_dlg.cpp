// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/config/symbols_dlg.h"

#include <QBrush>
#include <QColor>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <algorithm>
#include <functional>

#include "core/config/symbol_entry_check.h"
#include "core/pricedata/date_order.h"
#include "core/util/text.h"
#include "gui/shell/std_text.h"
#include "gui/widgets/tab_columns_delegate.h"
#include "ui_SymbolsDlg.h"

namespace pellanor::gui {
namespace {

// Keeps a field in capitals as the user types, without moving the cursor.
void ForceUpperCase(QLineEdit* edit) {
  // textEdited fires only for the user's edits, not for setText, so the setText below does not
  // trigger this again.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    // setText puts the cursor at the end, so the cursor position is kept and restored.
    const int cursor = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(cursor);
  });
}

// Turns the chrono day into plain year, month and day numbers for IsoDate.
QString IsoText(std::chrono::year_month_day day) {
  return FromStd(IsoDate(static_cast<int>(day.year()),
                         static_cast<int>(static_cast<unsigned>(day.month())),
                         static_cast<int>(static_cast<unsigned>(day.day()))));
}

// 1 gives "1 weekday", 3 gives "3 weekdays".
QString Weekdays(long count) {
  return QString::number(count) + (count == 1 ? " weekday" : " weekdays");
}

// The file name of a line as shown (its parts separated by tabs).
std::string FileNameOf(const QString& line) {
  // Tabs go back to commas, so ParseSymbolEntry reads the line in the form the settings file
  // stores.
  std::string value = line.toStdString();
  std::replace(value.begin(), value.end(), '\t', ',');
  return ParseSymbolEntry(value).file_name;
}

}  // namespace

// The list's lines, each shown with what `status` gives for it after a tab;
// the lines themselves, which the dialog stores, stay as they are.
class SymbolLinesModel : public QStringListModel {
 public:
  using Status = std::function<QVariant(const QString& line, int role)>;
  SymbolLinesModel(Status status, QObject* parent)
      : QStringListModel(parent), status_(std::move(status)) {}

  // Roles other than display, tool tip and colour, invalid indexes, and rows past the end all get
  // the base model's answer unchanged.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole)) {
      return QStringListModel::data(index, role);
    }
    // The edit role holds the bare line, so stringList() and edits never see the status text.
    const QString line = QStringListModel::data(index, Qt::EditRole).toString();
    // The "-new-" line gets no status.
    if (line == SymbolsDlg::kNewLine) return QStringListModel::data(index, role);
    const QVariant status = status_(line, role);
    // The tool tip and colour come straight from the status; only the display text combines the
    // two.
    if (role != Qt::DisplayRole) return status;
    // The display is the line, a tab, then the status, or the line alone when the status is empty.
    return status.isValid() ? QVariant(line + '\t' + status.toString()) : QVariant(line);
  }

  // The statuses changed: every row is drawn again.
  void StatusesChanged() {
    // With no rows, index(rowCount() - 1) would be invalid, so nothing is emitted.
    if (rowCount() > 0) {
      emit dataChanged(index(0), index(rowCount() - 1),
                       {Qt::DisplayRole, Qt::ToolTipRole, Qt::ForegroundRole});
    }
  }

 private:
  Status status_;
};

SymbolsDlg::SymbolsDlg(QWidget* owner, List list, SettingsFile& settings, MessageService& messages,
                       LocalMoment now)
    : QDialog(owner),
      ui_(std::make_unique<Ui::SymbolsDlg>()),
      model_(new SymbolLinesModel(
          [this](const QString& line, int role) { return StatusOf(line, role); }, this)),
      settings_(settings),
      messages_(messages) {
  ui_->setupUi(this);
  // On success, expected_ holds the day each file should reach. Otherwise only the reason is kept
  // for the tool tips, and no file counts as stale.
  if (Result<std::chrono::year_month_day> expected = ExpectedDayFor(settings_, now);
      expected.ok()) {
    expected_ = *expected;
  } else {
    expected_problem_ = FromStd(expected.status().text());
  }
  // A single-shot timer with zero delay reads one file on each turn of the event loop, so the
  // dialog can be used while files are read.
  reader_.setSingleShot(true);
  reader_.setInterval(0);
  connect(&reader_, &QTimer::timeout, this, &SymbolsDlg::ReadNextFile);
  const bool history = list == List::kHistory;
  // The settings section follows the list kind and also serves as the window title.
  section_ = QString::fromUtf8(history ? settings::kHistorySymbols.data()
                                       : settings::kDailySymbols.data());
  setWindowTitle(section_);
  // Adding the daily symbols only makes sense in the history list.
  ui_->selectAllDailyButton->setEnabled(history);

  ui_->symbolList->setModel(model_);
  ui_->symbolList->setSelectionMode(QAbstractItemView::SingleSelection);
  ForceUpperCase(ui_->symbolEdit);

  // The stored values become tab-separated lines, and "-new-" always comes last; TakeAndCheck and
  // SelectAllDaily depend on that.
  QStringList lines;
  LoadEntries(ReadSymbolValues(settings_, section_.toStdString()), lines);
  lines << kNewLine;
  model_->setStringList(lines);

  // Selecting a row fills the three fields from it and returns the buttons to browse mode.
  connect(ui_->symbolList->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { HandleSelection(); });
  for (QLineEdit* edit : {ui_->symbolEdit, ui_->descriptionEdit, ui_->fileNameEdit}) {
    connect(edit, &QLineEdit::textChanged, this, [this] {
      // loading_ is set while HandleSelection fills the fields, so only the user's typing switches
      // to edit mode.
      if (!loading_) EnterEditMode();
    });
  }
  connect(ui_->insertButton, &QPushButton::clicked, this, &SymbolsDlg::Insert);
  connect(ui_->changeButton, &QPushButton::clicked, this, &SymbolsDlg::Change);
  connect(ui_->deleteButton, &QPushButton::clicked, this, &SymbolsDlg::Delete);
  connect(ui_->deleteAllButton, &QPushButton::clicked, this, &SymbolsDlg::DeleteAll);
  connect(ui_->selectAllDailyButton, &QPushButton::clicked, this, &SymbolsDlg::SelectAllDaily);
  connect(ui_->okButton, &QPushButton::clicked, this, &SymbolsDlg::Save);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);

  // The files are queued first; the first fit happens before their days are known.
  ReadNewFiles();
  FitToLines();
  SelectRow(0);
  // Only the "-new-" line means an empty list, so the cursor starts in the symbol field.
  if (model_->rowCount() == 1) {
    ui_->symbolEdit->setFocus();
  } else {
    ui_->symbolList->setFocus();
  }
}

SymbolsDlg::~SymbolsDlg() = default;

QStringList SymbolsDlg::Lines() const { return model_->stringList(); }

// The columns are rebuilt first, since a new file name may be the widest. Then each file that is
// neither read nor queued is queued once, and the timer starts if it is not already running.
void SymbolsDlg::ReadNewFiles() {
  SetColumns();
  for (const QString& line : model_->stringList()) {
    if (line == kNewLine) continue;
    const std::string file = FileNameOf(line);
    if (statuses_.count(file) != 0 ||
        std::find(to_read_.begin(), to_read_.end(), file) != to_read_.end()) {
      continue;
    }
    to_read_.push_back(file);
  }
  if (!to_read_.empty() && !reader_.isActive()) reader_.start();
}

void SymbolsDlg::ReadNextFile() {
  if (to_read_.empty()) return;
  const std::string file = to_read_.front();
  to_read_.pop_front();
  // Without a day to measure against, the file's own day is still worth
  // showing; the count is left out.
  const std::chrono::year_month_day until = expected_.value_or(
      std::chrono::year_month_day{std::chrono::year(1), std::chrono::January, std::chrono::day(1)});
  // ReadFileStatus gets an entry that carries only the file name; the result is kept per file, so
  // lines sharing a file share one read.
  statuses_[file] = ReadFileStatus({{}, {}, file}, until);
  // All rows are redrawn, since any number of lines may show this file.
  model_->StatusesChanged();
  // The timer restarts for the next file, so each file is read in its own timer event.
  if (!to_read_.empty()) {
    reader_.start();
  } else if (!fitted_to_days_) {
    // The first time every day is known, the dialog widens to show them.
    fitted_to_days_ = true;
    FitToLines();
  }
}

QVariant SymbolsDlg::StatusOf(const QString& line, int role) const {
  const auto found = statuses_.find(FileNameOf(line));
  // Until its file is read, a line shows "reading..." with no tool tip and no colour.
  if (found == statuses_.end()) {
    return role == Qt::DisplayRole ? QVariant(QStringLiteral("reading...")) : QVariant();
  }
  const FileStatus& status = found->second;
  // A line is marked red when its file has no dated last day, or when a known expected day shows
  // it stale.
  const bool marked = status.kind != FileStatus::kDated || (expected_ && IsStale(status));
  if (role == Qt::ForegroundRole) {
    return marked ? QVariant(QBrush(QColor(0xb0, 0x00, 0x00))) : QVariant();
  }
  QString text;
  if (status.kind == FileStatus::kCannotRead) {
    text = "cannot be read: " + FromStd(VisibleText(status.reason));
  } else if (status.kind == FileStatus::kNoDate) {
    text = "no day: " + FromStd(VisibleText(status.reason));
  } else {
    text = IsoText(status.last);
    // For example, a stale file shows its last day followed by " — behind 3 weekdays".
    if (expected_ && IsStale(status)) text += " \u2014 behind " + Weekdays(status.behind);
  }
  if (role == Qt::DisplayRole) return text;
  // The tool tip says against which day, or why there is none.
  if (!expected_) return text + "\n" + expected_problem_;
  // A file that is not dated has no count to explain, so its tool tip is the status text alone.
  if (status.kind != FileStatus::kDated) return text;
  // For example: "Latest day …; 2 weekdays missing up to …", naming both days.
  return "Latest day " + IsoText(status.last) + "; " +
         (status.behind == 0 ? QStringLiteral("none") : Weekdays(status.behind)) +
         " missing up to " + IsoText(*expected_) + " (weekdays; holidays are not known).";
}

void SymbolsDlg::SetColumns() {
  // The days line up after the widest file name, wherever that ends.
  QStringList files;
  // The "-new-" line takes part as well, since it also goes through FileNameOf.
  for (const QString& line : model_->stringList()) files << FromStd(FileNameOf(line));
  QAbstractItemDelegate* old = ui_->symbolList->itemDelegate();
  ui_->symbolList->setItemDelegate(new TabColumnsDelegate(
      [files](const QFontMetrics& metrics) {
        // The first two stops come from dialog units 48 and 150. The third lies past the second by
        // the widest file name plus two average characters.
        QList<int> stops = TabColumnsDelegate::DialogUnitStops({48, 150})(metrics);
        int widest = 0;
        for (const QString& file : files)
          widest = std::max(widest, metrics.horizontalAdvance(file));
        stops << stops.last() + widest + 2 * metrics.averageCharWidth();
        return stops;
      },
      ui_->symbolList));
  // The old delegate is freed only when the list owns it, and deleteLater frees it later from the
  // event loop rather than at once.
  if (old != nullptr && old->parent() == ui_->symbolList) old->deleteLater();
}

void SymbolsDlg::LoadEntries(const std::vector<std::string>& values, QStringList& lines) const {
  for (const std::string& value : values) {
    // Each line shows the stored value with its separators as tabs.
    QString line = FromStd(std::string(TrimmedView(value)));
    // Stored commas become tabs, which the delegate's stops turn into columns and SplitAtRuns
    // splits.
    line.replace(',', '\t');
    lines << line;
  }
}

void SymbolsDlg::FitToLines() {
  // The dialog opens wide enough for the longest line, file name and all, as
  // far as the screen allows; a line that does not fit, now or after the
  // user made the dialog narrower, scrolls into view sideways.
  QListView* list = ui_->symbolList;
  int widest = 0;
  for (int row = 0; row < model_->rowCount(); ++row) {
    // The widest row's hint covers the status text too, once it has been read.
    widest = std::max(widest, list->sizeHintForIndex(model_->index(row)).width());
  }
  // The layout is activated so list->width() reflects the current size.
  layout()->activate();
  const int needed =
      widest + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
  // The dialog grows only by the list's shortfall: needing 500 pixels with a list 400 wide adds
  // 100.
  int width = this->width() + std::max(0, needed - list->width());
  if (const QScreen* screen = this->screen()) {
    // The width is capped at nine tenths of the screen's available width.
    width = std::min(width, screen->availableGeometry().width() * 9 / 10);
  }
  // The dialog never gets narrower here.
  resize(std::max(width, this->width()), height());
}

int SymbolsDlg::SelectedRow() const { return ui_->symbolList->currentIndex().row(); }

bool SymbolsDlg::NewLineSelected() const {
  const int row = SelectedRow();
  // value() gives an empty string for a row outside the list, so no row means false.
  return row >= 0 && model_->stringList().value(row) == kNewLine;
}

void SymbolsDlg::SelectRow(int row) {
  // The list always holds the "-new-" line, so the range is never empty. A row past the end, for
  // example after deleting the last entry, lands on "-new-".
  row = std::clamp(row, 0, model_->rowCount() - 1);
  const QModelIndex index = model_->index(row);
  // Selecting the row that is already current still counts as a selection.
  if (ui_->symbolList->currentIndex() == index) {
    HandleSelection();
  } else {
    ui_->symbolList->setCurrentIndex(index);
  }
  ui_->symbolList->scrollTo(index);
}

void SymbolsDlg::HandleSelection() {
  const bool new_line = NewLineSelected();
  // Browse mode.
  ui_->insertButton->setEnabled(false);
  ui_->changeButton->setEnabled(false);
  ui_->okButton->setEnabled(true);
  ui_->deleteAllButton->setEnabled(true);
  // The "-new-" line cannot be deleted.
  ui_->deleteButton->setEnabled(!new_line);

  const std::string line = model_->stringList().value(SelectedRow()).toStdString();
  // The pieces fill symbol, description and file name in turn; a missing piece clears its field.
  const auto pieces = SplitAtRuns(line, '\t');
  QLineEdit* fields[] = {ui_->symbolEdit, ui_->descriptionEdit, ui_->fileNameEdit};
  loading_ = true;
  for (std::size_t i = 0; i < 3; ++i) {
    fields[i]->setText(i < pieces.size() ? FromStd(std::string(pieces[i])) : QString());
  }
  loading_ = false;
}

void SymbolsDlg::EnterEditMode() {
  // Edit mode: OK and both Delete buttons stay off until Insert or Change takes the fields, or
  // another row is selected.
  ui_->insertButton->setEnabled(true);
  // Change needs a real entry to replace.
  ui_->changeButton->setEnabled(!NewLineSelected());
  ui_->okButton->setEnabled(false);
  ui_->deleteButton->setEnabled(false);
  ui_->deleteAllButton->setEnabled(false);
}

// Every line, "-new-" included, is parsed in order, so the index of an entry is its row.
std::vector<SymbolEntry> SymbolsDlg::Entries() const {
  std::vector<SymbolEntry> entries;
  for (const QString& line : model_->stringList()) {
    std::string value = line.toStdString();
    std::replace(value.begin(), value.end(), '\t', ',');
    entries.push_back(ParseSymbolEntry(value));
  }
  return entries;
}

// own_index lets the check pass over the entry being changed; Insert passes none.
bool SymbolsDlg::TakeAndCheck(std::optional<std::size_t> own_index, QString& line) {
  const SymbolEntry entry = TakeSymbolFields(ui_->symbolEdit->text().toStdString(),
                                             ui_->descriptionEdit->text().toStdString(),
                                             ui_->fileNameEdit->text().toStdString());
  std::vector<SymbolEntry> others = Entries();
  // The "-new-" line stands for a place, not an entry.
  if (!others.empty()) others.pop_back();
  if (!CheckSymbolEntry(entry, others, own_index, messages_)) return false;
  // The checked fields are joined with tabs, as the list shows its lines.
  line =
      FromStd(entry.symbol) + '\t' + FromStd(entry.description) + '\t' + FromStd(entry.file_name);
  return true;
}

void SymbolsDlg::Insert() {
  // With nothing selected, the entry goes at the top. Otherwise it goes above the selected row,
  // which moves to row + 1 and stays selected, so repeated inserts on "-new-" add entries in
  // order.
  const int row = std::max(SelectedRow(), 0);
  QString line;
  if (!TakeAndCheck(std::nullopt, line)) return;
  model_->insertRow(row);
  model_->setData(model_->index(row), line);
  ReadNewFiles();
  SelectRow(row + 1);
  ui_->symbolEdit->setFocus();
  ui_->symbolEdit->selectAll();
}

void SymbolsDlg::Change() {
  const int row = SelectedRow();
  // Neither nothing selected nor "-new-" has an entry to change.
  if (row < 0 || NewLineSelected()) return;
  QString line;
  if (!TakeAndCheck(static_cast<std::size_t>(row), line)) return;
  model_->setData(model_->index(row), line);
  ReadNewFiles();
  SelectRow(row);
  ui_->symbolList->setFocus();
}

void SymbolsDlg::Delete() {
  const int row = SelectedRow();
  if (row < 0 || NewLineSelected()) return;
  model_->removeRow(row);
  // The row that followed now has this index and becomes selected; after the last entry that is
  // "-new-".
  SelectRow(row);
}

void SymbolsDlg::DeleteAll() {
  // The list empties down to the "-new-" line, which is only written to the file on OK.
  model_->setStringList({kNewLine});
  SelectRow(0);
}

void SymbolsDlg::SelectAllDaily() {
  // The daily entries are added after the current ones with "-new-" kept last, and the selection
  // stays at the same row index.
  const int row = std::max(SelectedRow(), 0);
  QStringList lines = model_->stringList();
  if (!lines.isEmpty() && lines.last() == kNewLine) lines.removeLast();
  LoadEntries(ReadSymbolValues(settings_, settings::kDailySymbols), lines);
  lines << kNewLine;
  model_->setStringList(lines);
  ReadNewFiles();
  SelectRow(row);
}

void SymbolsDlg::Save() {
  std::vector<std::string> values;
  for (const QString& line : model_->stringList()) {
    // Empty lines and "-new-" are not stored; tabs go back to the commas of the stored form.
    if (line.isEmpty() || line == kNewLine) continue;
    QString value = line;
    value.replace('\t', ',');
    values.push_back(value.toStdString());
  }
  // A list the user built must not vanish silently: when the settings file
  // cannot be written the dialog stays open with the list as it is.
  if (const Status saved = WriteSymbolValues(settings_, section_.toStdString(), values);
      !saved.ok()) {
    ShowStatus(messages_, saved);
    return;
  }
  // done(1) closes the dialog as accepted.
  done(1);
}

}  // namespace pellanor::gui
