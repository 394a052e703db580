#include "gui/config/symbols_dlg.h"

#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <algorithm>

#include "core/config/symbol_entry_check.h"
#include "core/util/text.h"
#include "gui/shell/std_text.h"
#include "gui/widgets/tab_columns_delegate.h"
#include "ui_SymbolsDlg.h"

namespace pellanor::gui {
namespace {

// Keeps a field in capitals as the user types, without moving the cursor.
void ForceUpperCase(QLineEdit* edit) {
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int cursor = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(cursor);
  });
}

}  // namespace

SymbolsDlg::SymbolsDlg(QWidget* owner, List list, SettingsFile& settings, MessageService& messages)
    : QDialog(owner),
      ui_(std::make_unique<Ui::SymbolsDlg>()),
      model_(new QStringListModel(this)),
      settings_(settings),
      messages_(messages) {
  ui_->setupUi(this);
  const bool history = list == List::kHistory;
  section_ = QString::fromUtf8(history ? settings::kHistorySymbols.data()
                                       : settings::kDailySymbols.data());
  setWindowTitle(section_);
  ui_->selectAllDailyButton->setEnabled(history);

  ui_->symbolList->setModel(model_);
  ui_->symbolList->setItemDelegate(
      new TabColumnsDelegate(TabColumnsDelegate::DialogUnitStops({48, 150}), ui_->symbolList));
  ui_->symbolList->setSelectionMode(QAbstractItemView::SingleSelection);
  ForceUpperCase(ui_->symbolEdit);

  QStringList lines;
  LoadEntries(ReadSymbolValues(settings_, section_.toStdString()), lines);
  lines << kNewLine;
  model_->setStringList(lines);

  connect(ui_->symbolList->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { HandleSelection(); });
  for (QLineEdit* edit : {ui_->symbolEdit, ui_->descriptionEdit, ui_->fileNameEdit}) {
    connect(edit, &QLineEdit::textChanged, this, [this] {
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

  FitToLines();
  SelectRow(0);
  if (model_->rowCount() == 1) {
    ui_->symbolEdit->setFocus();
  } else {
    ui_->symbolList->setFocus();
  }
}

SymbolsDlg::~SymbolsDlg() = default;

QStringList SymbolsDlg::Lines() const { return model_->stringList(); }

void SymbolsDlg::LoadEntries(const std::vector<std::string>& values, QStringList& lines) const {
  for (const std::string& value : values) {
    // Each line shows the stored value with its separators as tabs.
    QString line = FromStd(std::string(TrimmedView(value)));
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
    widest = std::max(widest, list->sizeHintForIndex(model_->index(row)).width());
  }
  layout()->activate();
  const int needed =
      widest + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
  int width = this->width() + std::max(0, needed - list->width());
  if (const QScreen* screen = this->screen()) {
    width = std::min(width, screen->availableGeometry().width() * 9 / 10);
  }
  resize(std::max(width, this->width()), height());
}

int SymbolsDlg::SelectedRow() const { return ui_->symbolList->currentIndex().row(); }

bool SymbolsDlg::NewLineSelected() const {
  const int row = SelectedRow();
  return row >= 0 && model_->stringList().value(row) == kNewLine;
}

void SymbolsDlg::SelectRow(int row) {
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
  ui_->deleteButton->setEnabled(!new_line);

  const std::string line = model_->stringList().value(SelectedRow()).toStdString();
  const auto pieces = SplitAtRuns(line, '\t');
  QLineEdit* fields[] = {ui_->symbolEdit, ui_->descriptionEdit, ui_->fileNameEdit};
  loading_ = true;
  for (std::size_t i = 0; i < 3; ++i) {
    fields[i]->setText(i < pieces.size() ? FromStd(std::string(pieces[i])) : QString());
  }
  loading_ = false;
}

void SymbolsDlg::EnterEditMode() {
  ui_->insertButton->setEnabled(true);
  ui_->changeButton->setEnabled(!NewLineSelected());
  ui_->okButton->setEnabled(false);
  ui_->deleteButton->setEnabled(false);
  ui_->deleteAllButton->setEnabled(false);
}

std::vector<SymbolEntry> SymbolsDlg::Entries() const {
  std::vector<SymbolEntry> entries;
  for (const QString& line : model_->stringList()) {
    std::string value = line.toStdString();
    std::replace(value.begin(), value.end(), '\t', ',');
    entries.push_back(ParseSymbolEntry(value));
  }
  return entries;
}

bool SymbolsDlg::TakeAndCheck(std::optional<std::size_t> own_index, QString& line) {
  const SymbolEntry entry = TakeSymbolFields(ui_->symbolEdit->text().toStdString(),
                                             ui_->descriptionEdit->text().toStdString(),
                                             ui_->fileNameEdit->text().toStdString());
  std::vector<SymbolEntry> others = Entries();
  // The "-new-" line stands for a place, not an entry.
  if (!others.empty()) others.pop_back();
  if (!CheckSymbolEntry(entry, others, own_index, messages_)) return false;
  line =
      FromStd(entry.symbol) + '\t' + FromStd(entry.description) + '\t' + FromStd(entry.file_name);
  return true;
}

void SymbolsDlg::Insert() {
  const int row = std::max(SelectedRow(), 0);
  QString line;
  if (!TakeAndCheck(std::nullopt, line)) return;
  model_->insertRow(row);
  model_->setData(model_->index(row), line);
  SelectRow(row + 1);
  ui_->symbolEdit->setFocus();
  ui_->symbolEdit->selectAll();
}

void SymbolsDlg::Change() {
  const int row = SelectedRow();
  if (row < 0 || NewLineSelected()) return;
  QString line;
  if (!TakeAndCheck(static_cast<std::size_t>(row), line)) return;
  model_->setData(model_->index(row), line);
  SelectRow(row);
  ui_->symbolList->setFocus();
}

void SymbolsDlg::Delete() {
  const int row = SelectedRow();
  if (row < 0 || NewLineSelected()) return;
  model_->removeRow(row);
  SelectRow(row);
}

void SymbolsDlg::DeleteAll() {
  model_->setStringList({kNewLine});
  SelectRow(0);
}

void SymbolsDlg::SelectAllDaily() {
  const int row = std::max(SelectedRow(), 0);
  QStringList lines = model_->stringList();
  if (!lines.isEmpty() && lines.last() == kNewLine) lines.removeLast();
  LoadEntries(ReadSymbolValues(settings_, settings::kDailySymbols), lines);
  lines << kNewLine;
  model_->setStringList(lines);
  SelectRow(row);
}

void SymbolsDlg::Save() {
  std::vector<std::string> values;
  for (const QString& line : model_->stringList()) {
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
  done(1);
}

}  // namespace pellanor::gui
