// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/pricedata/datamgr.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QImageWriter>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <array>
#include <cctype>
#include <ctime>
#include <utility>

#include "core/config/settings_keys.h"
#include "core/pricedata/adjust_journal.h"
#include "core/pricedata/chart_data.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/entry_row.h"
#include "core/pricedata/price_check.h"
#include "core/pricedata/price_csv.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/verification.h"
#include "gui/pricedata/import_csv_dlg.h"
#include "gui/pricedata/price_chart.h"
#include "gui/pricedata/record_list_model.h"
#include "gui/pricedata/split_div_dlg.h"
#include "gui/shell/menu_builder.h"
#include "gui/shell/run_dialog.h"
#include "gui/shell/std_text.h"
#include "gui/widgets/control_pictures.h"
#include "gui/widgets/record_columns.h"
#include "gui/widgets/scroll_bar_groove.h"
#include "gui/widgets/tab_columns_delegate.h"
#include "gui/widgets/upper_case_validator.h"
#include "ui_DataMgr.h"

namespace pellanor::gui {
namespace {

// The wait cursor for as long as a pass over every record runs.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// One step on the window's undo stack: the editor's step, the row selected
// on either side of it, and for an Adjust what it was.
class DataMgrStep : public QUndoCommand {
 public:
  DataMgrStep(DataMgr& window, EditStep step, const QString& name, int row_before, int row_after,
              std::optional<PendingAdjustment> adjustment)
      : QUndoCommand(name),
        window_(window),
        step_(std::move(step)),
        row_before_(row_before),
        row_after_(row_after),
        adjustment_(std::move(adjustment)) {}

  void undo() override { window_.ShowStep(step_, true, row_before_); }
  void redo() override {
    // The stack makes a step it is given; this one was made before it was
    // pushed.
    if (std::exchange(just_pushed_, false)) return;
    window_.ShowStep(step_, false, row_after_);
  }

  const std::optional<PendingAdjustment>& adjustment() const { return adjustment_; }

 private:
  DataMgr& window_;
  EditStep step_;
  int row_before_;
  int row_after_;
  std::optional<PendingAdjustment> adjustment_;
  bool just_pushed_ = true;
};

DataMgr::DataMgr(QWidget* owner, DataMgrContext& context)
    : QDialog(owner),
      editor_(context.state),
      ui_(std::make_unique<Ui::DataMgr>()),
      model_(std::make_unique<RecordListModel>(editor_)),
      undo_stack_(new QUndoStack(this)),
      menu_bar_(new QMenuBar(this)),
      date_formats_(new QButtonGroup(this)),
      frequencies_(new QButtonGroup(this)),
      context_(context),
      state_(context.state),
      chart_(new PriceChart(this)) {
  ui_->setupUi(this);
  editor_.set_keeps_steps(true);
  layout()->setMenuBar(menu_bar_);
  ui_->recordList->setModel(model_.get());
  // The chart shares the list's place, below it, the border between them
  // movable.
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("listAndChart");
  splitter->setChildrenCollapsible(false);
  const int list_at = ui_->mainLayout->indexOf(ui_->recordList);
  const int list_stretch = ui_->mainLayout->stretch(list_at);
  ui_->mainLayout->removeWidget(ui_->recordList);
  splitter->addWidget(ui_->recordList);
  splitter->addWidget(chart_);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  ui_->mainLayout->insertWidget(list_at, splitter, list_stretch);
  chart_->hide();
  // The records' columns on the entry row's grid, under the fields.
  ui_->recordList->setItemDelegate(new TabColumnsDelegate(RecordColumnStops, ui_->recordList));
  ui_->sequenceField->setValidator(new UpperCaseValidator(ui_->sequenceField));
  // Most of the window looks the same from one record to the next and is
  // drawn from pictures of itself; the file name, the status line and the
  // entry fields change with every record and paint themselves. The list's
  // scroll bars keep a picture of their grooves.
  auto* pictures = new ControlPictures(this);
  pictures->AddQuietContainer(ui_->entryRow);
  for (QGroupBox* box : findChildren<QGroupBox*>()) pictures->Add(box);
  for (QPushButton* button : findChildren<QPushButton*>()) pictures->Add(button);
  for (QRadioButton* button : findChildren<QRadioButton*>()) pictures->Add(button);
  pictures->Add(ui_->includeCount);
  for (int i = 0; i < kEntryRowFields; ++i) pictures->Add(ui_->entryRow->caption(i));
  pictures->Add(ui_->sequenceLabel);
  pictures->Add(ui_->sequenceField);
  pictures->Add(menu_bar_);
  ScrollBarGroove::Install(ui_->recordList->verticalScrollBar());
  ScrollBarGroove::Install(ui_->recordList->horizontalScrollBar());

  // Each radio button's id is its index among the choices it offers.
  const std::array<QRadioButton*, PriceFileEditor::kDateFormatCodes.size()> date_buttons = {
      ui_->dateMmDdYySlashRadio, ui_->dateMmDdYyRadio,      ui_->dateYyMmDdSlashRadio,
      ui_->dateYyMmDdRadio,      ui_->dateDdMmYySlashRadio, ui_->dateDdMmYyRadio,
      ui_->dateSerialRadio,
  };
  const std::array<QRadioButton*, PriceFileEditor::kFrequencyLetters.size()> frequency_buttons = {
      ui_->dailyRadio, ui_->weeklyRadio, ui_->monthlyRadio, ui_->quarterlyRadio, ui_->yearlyRadio,
  };
  for (std::size_t i = 0; i < date_buttons.size(); ++i) {
    date_formats_->addButton(date_buttons[i], static_cast<int>(i));
  }
  for (std::size_t i = 0; i < frequency_buttons.size(); ++i) {
    frequencies_->addButton(frequency_buttons[i], static_cast<int>(i));
  }
  BuildMenu();
  ConnectControls();
  // The window starts with an empty, untitled file once it is running.
  QTimer::singleShot(0, this, [this] { New(); });
}

DataMgr::~DataMgr() {
  // A folder chosen just before the window went is still remembered.
  RememberPendingFolder();
  // The widgets outlive this part of the window: one that loses the focus
  // as it goes (the sequence field ends its editing) must find no handler
  // of a window that is no longer there.
  for (QObject* child : findChildren<QObject*>())
    QObject::disconnect(child, nullptr, this, nullptr);
}

void DataMgr::BuildMenu() {
  MenuBuilder menu(this, menu_bar_);
  menu.Menu(tr("&File"));
  menu.Add("newAction", tr("&New"), this, &DataMgr::New);
  menu.Add("openAction", tr("&Open..."), this, &DataMgr::OpenPriceFile);
  menu.Add("saveAction", tr("&Save"), this, &DataMgr::Save);
  menu.Add("saveAsAction", tr("Save &As..."), this, &DataMgr::SaveAs);
  menu.Separator();
  menu.Add("convertAction", tr("&Convert..."), this, &DataMgr::Convert);
  menu.Add("mergeAction", tr("&Merge..."), this, &DataMgr::Merge);
  menu.Separator();
  menu.Add("importCsvAction", tr("&Import CSV..."), this, &DataMgr::ImportCsv);
  menu.Add("exportCsvAction", tr("&Export CSV..."), this, &DataMgr::ExportCsv);
  menu.Add("saveChartAction", tr("Save C&hart As..."), this, &DataMgr::SaveChartAs);
  menu.Separator();
  menu.Add("printAction", tr("&Print..."), this, &DataMgr::Print);
  menu.Add("printSetupAction", tr("P&rint Setup..."), this, &DataMgr::PrintSetup);
  menu.Separator();
  menu.Add("exitAction", tr("E&xit"), this, &DataMgr::ClosePriceFile);
  menu.Menu(tr("&Edit"));
  QAction* undo = menu.Add("undoAction", tr("&Undo"), undo_stack_, &QUndoStack::undo);
  undo->setShortcuts(QKeySequence::Undo);
  QAction* redo = menu.Add("redoAction", tr("&Redo"), undo_stack_, &QUndoStack::redo);
  redo->setShortcuts(QKeySequence::Redo);
  // On the window too, so that the keys reach them from wherever the
  // keyboard is (a field's own undo comes first inside it).
  addAction(undo);
  addAction(redo);
  menu.Separator();
  menu.Add("adjustAction", tr("A&djust..."), this, &DataMgr::Adjust);
  menu.Add("verifyAction", tr("&Verify"), this, &DataMgr::Verify);
  menu.Add("checkAction", tr("C&heck"), this, &DataMgr::Check);
  menu.Menu(tr("Vie&w"));
  QAction* chart = menu.Add("chartAction", tr("&Chart"), this, &DataMgr::ShowChart);
  chart->setCheckable(true);
  menu.Add("showAllDatesAction", tr("Show &All Dates"), this, &DataMgr::ShowAllDates);
  // The chart shows as it was left.
  const bool shown = context_.settings.ReadSetting(settings::kShowChart) == "1";
  chart->setChecked(shown);
  chart_->setVisible(shown);
  chart_shown_ = shown;
  // The window grows by the chart, so the list keeps its room.
  if (shown) resize(width(), height() + chart_->sizeHint().height());
}

void DataMgr::ConnectControls() {
  connect(undo_stack_, &QUndoStack::indexChanged, this, [this] { UpdateUndoActions(); });
  connect(undo_stack_, &QUndoStack::cleanChanged, this, [this] { UpdateUndoActions(); });
  UpdateUndoActions();
  // Adjust, Verify, Merge and Exit are the menu's commands, always enabled;
  // the buttons are second faces of them. Change, Insert, Delete and Apply
  // are the buttons' own, enabled by the selected row and the sequence.
  AttachButton(ui_->adjustButton, FindCommand(this, "adjustAction"));
  AttachButton(ui_->verifyButton, FindCommand(this, "verifyAction"));
  AttachButton(ui_->mergeButton, FindCommand(this, "mergeAction"));
  AttachButton(ui_->exitButton, FindCommand(this, "exitAction"));
  connect(ui_->changeButton, &QPushButton::clicked, this, &DataMgr::Change);
  connect(ui_->insertButton, &QPushButton::clicked, this, &DataMgr::Insert);
  connect(ui_->deleteButton, &QPushButton::clicked, this, &DataMgr::Delete);
  connect(ui_->applyButton, &QPushButton::clicked, this, &DataMgr::Apply);
  connect(ui_->recordList->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { RowSelected(); });
  connect(ui_->sequenceField, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The field shows the editor's sequence text; what is typed becomes it.
    // (Shown, bytes that are not UTF-8 read differently: showing them must
    // not change the text.)
    if (text != FromStd(editor_.sequence_text())) editor_.set_sequence_text(text.toStdString());
    UpdateApplyEnabled();
  });
  connect(ui_->includeCount, &QCheckBox::toggled, this,
          [this](bool checked) { editor_.set_with_count(checked); });
  connect(ui_->sequenceField, &QLineEdit::editingFinished, this, [this] { UpdateApplyEnabled(); });
  connect(date_formats_, &QButtonGroup::idClicked, this, &DataMgr::DateFormatClicked);
  connect(frequencies_, &QButtonGroup::idClicked, this, &DataMgr::FrequencyClicked);
  // The chart follows the records: another file shows all its dates, an
  // edit keeps the dates in view.
  connect(model_.get(), &QAbstractItemModel::modelReset, this,
          [this] { ScheduleChartRefresh(false); });
  connect(model_.get(), &QAbstractItemModel::rowsInserted, this,
          [this] { ScheduleChartRefresh(true); });
  connect(model_.get(), &QAbstractItemModel::rowsRemoved, this,
          [this] { ScheduleChartRefresh(true); });
  connect(model_.get(), &QAbstractItemModel::dataChanged, this,
          [this] { ScheduleChartRefresh(true); });
  connect(chart_, &PriceChart::RecordClicked, this, [this](std::size_t record) {
    SelectRow(static_cast<int>(record));
    ui_->recordList->setFocus();
  });
}

// ---- the file as a whole ------------------------------------------------

bool DataMgr::SavePromptGoesOn() {
  if (!editor_.modified()) return true;
  const MessageAnswer answer =
      editor_.file_name().empty()
          ? ShowMessage(context_.messages, kYesNoCancelBox, MessageId::kSaveNewData)
          : ShowMessage(context_.messages, kYesNoCancelBox, MessageId::kSaveChangedFile,
                        {editor_.file_name()});
  if (answer == MessageAnswer::kNo) return true;
  if (answer != MessageAnswer::kYes) return false;
  if (!SequenceSettled()) return false;
  // A save that fails (its message has been shown) keeps the file on show:
  // going on would drop the changes the user just asked to keep.
  if (editor_.save_needs_name()) return ChooseNameAndSave();
  return SaveUnder(editor_.file_name());
}

QString DataMgr::ChooseSaveName() {
  // A converted report keeps the report's name until it is saved: the
  // dialog offers a price file's name beside it, so that Enter does not
  // replace the report.
  if (editor_.needs_name() && !editor_.file_name().empty()) {
    return context_.files.ChooseToSave(this, SuggestedName(".CSV"));
  }
  return context_.files.ChooseToSave(this, FromStd(editor_.file_name()));
}

bool DataMgr::ChooseNameAndSave() {
  const QString name = ChooseSaveName();
  if (name.isEmpty()) return false;
  return SaveUnder(name.toStdString());
}

bool DataMgr::SaveUnder(const std::string& name) {
  // Another program (a daily update run meanwhile) may have written the
  // file since it was opened here: saving would throw its change away.
  if (editor_.ChangedOnDisk(name)) {
    const BoxType question{MessageIcon::kWarning, MessageButtons::kYesNo};
    const std::string text =
        tr("%1 has been changed on disk since it was opened here, perhaps by a daily update. "
           "Saving replaces it with the records shown, and that change is lost.\n\n"
           "Save anyway?")
            .arg(FromStd(name))
            .toStdString();
    if (context_.messages.Show(question, text, tr("Save").toStdString()) != MessageAnswer::kYes) {
      return false;  // nothing written; still modified, so closing asks again
    }
  }
  // The Adjust steps standing go into the file's journal with the save, so
  // that it can be taken back exactly (pellanor-data adjust --undo).
  std::vector<SavedAdjustment> adjustments;
  for (const PendingAdjustment& pending : PendingAdjustments()) {
    const bool numbers = pending.kind.type != AdjustmentType::kFactorEntry;
    adjustments.push_back({pending.adjustment, pending.kind.type,
                           numbers ? pending.kind.first_number + ":" + pending.kind.second_number
                                   : ExactFactorText(pending.adjustment.factor)});
  }
  const Status saved = editor_.SaveUnder(name, adjustments, std::time(nullptr));
  if (!saved.ok()) {
    ShowStatus(context_.messages, saved);
    return false;  // still modified, so closing asks again
  }
  StartUndoHistory();
  UpdateTitle();
  return true;
}

bool DataMgr::SequenceSettled() {
  // Saving writes the records in the sequence they are in; one typed in the
  // sequence field but not applied would otherwise be dropped unasked.
  if (!editor_.sequence_pending()) return true;
  const std::string text =
      tr("The data sequence %1 has not been applied; the records are written in %2.\n\n"
         "Apply %1 before saving?")
          .arg(FromStd(PriceFileEditor::SequenceOfFieldText(editor_.sequence_text())),
               FromStd(editor_.applied_sequence()))
          .toStdString();
  const MessageAnswer answer =
      context_.messages.Show(kYesNoCancelBox, text, tr("Save").toStdString());
  if (answer == MessageAnswer::kNo) return true;
  return answer == MessageAnswer::kYes && ApplyPending();
}

void DataMgr::Save() {
  if (!SequenceSettled()) return;
  if (editor_.save_needs_name()) {
    ChooseNameAndSave();
  } else {
    SaveUnder(editor_.file_name());
  }
}

void DataMgr::SaveAs() {
  if (SequenceSettled()) ChooseNameAndSave();
}

void DataMgr::PrintSetup() { PrinterSetup(this, context_.printer); }

void DataMgr::New() {
  if (!SavePromptGoesOn()) return;
  editor_.New();
  StartUndoHistory();
  ui_->includeCount->setChecked(editor_.with_count());
  UpdateTitle();
  ShowSequenceText();
  LayOutSequence();
  SelectRow(0);
  UpdateApplyEnabled();
  ui_->recordList->setFocus();
}

void DataMgr::OpenPriceFile() {
  if (!SavePromptGoesOn()) return;
  const QString chosen = context_.files.ChooseToOpen(this, OpenPurpose::kOpen, StartingFolderNow());
  if (chosen.isEmpty()) return;
  Status opened;
  {
    WaitCursor wait;
    opened = editor_.Open(chosen.toStdString());
  }
  // The next dialog starts in the chosen file's folder. Storing that (a
  // settings file written and put on disk) need not delay showing the
  // file, so it is done once the window has painted.
  folder_to_remember_ = chosen;
  if (!opened.ok()) {
    RememberPendingFolder();
    ShowStatus(context_.messages, opened);
    return;
  }
  StartUndoHistory();
  ui_->includeCount->setChecked(editor_.with_count());
  ShowSequenceText();
  LayOutSequence();
  ShowLoadedFile();
}

void DataMgr::Convert() {
  if (!SavePromptGoesOn()) return;
  const QString chosen =
      context_.files.ChooseToOpen(this, OpenPurpose::kConvert, StartingFolderNow());
  if (chosen.isEmpty()) return;
  const Result<bool> converted = editor_.OpenReport(chosen.toStdString());
  if (!converted.ok()) {
    ShowStatus(context_.messages, converted.status());
    return;
  }
  StartUndoHistory();
  // Without a heading the sequence stays as the sequence field shows it.
  if (*converted) {
    ShowSequenceText();
    LayOutSequence();
  }
  ShowLoadedFile();
  ShowMessage(context_.messages, kInformationBox, MessageId::kVerifyConverted);
}

void DataMgr::RememberPendingFolder() {
  if (folder_to_remember_.isEmpty()) return;
  RememberDataFolder(context_.settings, std::exchange(folder_to_remember_, QString()),
                     context_.messages);
}

QString DataMgr::StartingFolderNow() {
  RememberPendingFolder();
  return StartingFolder(context_.settings);
}

void DataMgr::DoDeferredWork() {
  deferred_work_queued_ = false;
  model_->LetGoOfRetired();
  RememberPendingFolder();
}

bool DataMgr::event(QEvent* event) {
  // The window is about to paint: what waits for that is done at the
  // event loop's next turn, after the paint.
  if (event->type() == QEvent::UpdateRequest && !deferred_work_queued_ &&
      (!folder_to_remember_.isEmpty() || model_->has_retired())) {
    deferred_work_queued_ = true;
    QTimer::singleShot(0, this, [this] { DoDeferredWork(); });
  }
  return QDialog::event(event);
}

void DataMgr::ShowLoadedFile() {
  UpdateTitle();
  UpdateApplyEnabled();
  SelectRow(0);
  FocusRecordList();
}

void DataMgr::FocusRecordList() {
  ui_->recordList->setFocus();
  // The file dialog or message box that was just closed gives the window
  // its activation back only now; what the window then restores is the
  // list, not the control that had the keyboard before.
  remembered_focus_ = ui_->recordList;
}

void DataMgr::ClosePriceFile() {
  if (!SavePromptGoesOn()) return;
  DoDeferredWork();
  editor_.Close();
  done(1);
}

void DataMgr::accept() { ClosePriceFile(); }
void DataMgr::reject() { ClosePriceFile(); }

void DataMgr::changeEvent(QEvent* event) {
  // Coming back to the window puts the focus where the user left it.
  if (event->type() == QEvent::ActivationChange) {
    if (!isActiveWindow()) {
      if (QWidget* focus = focusWidget()) remembered_focus_ = focus;
    } else if (remembered_focus_) {
      remembered_focus_->setFocus();
    }
  }
  QDialog::changeEvent(event);
}

// ---- the data sequence --------------------------------------------------

void DataMgr::ShowSequenceText() { ui_->sequenceField->setText(FromStd(editor_.sequence_text())); }

void DataMgr::UpdateApplyEnabled() {
  // Apply Changes! is there exactly while the sequence field holds a
  // sequence the rows are not written in.
  ui_->applyButton->setEnabled(editor_.sequence_pending());
}

void DataMgr::LayOutSequence() {
  LayoutEntryRow(*ui_->entryRow, FromStd(editor_.applied_sequence()));
  SetRadioButtons(editor_.applied_sequence());
}

void DataMgr::SetRadioButtons(const std::string& sequence) {
  const PriceFileEditor::Choices choices = PriceFileEditor::ChoicesOf(sequence);
  // A sequence without a date checks no button of either group.
  for (QButtonGroup* group : {date_formats_, frequencies_}) {
    const int id = group == date_formats_ ? choices.date_format : choices.frequency;
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == id);
    group->setExclusive(true);
  }
}

void DataMgr::DateFormatClicked(int index) {
  editor_.ChooseDateFormat(index);
  ShowSequenceText();
  UpdateApplyEnabled();
}

void DataMgr::FrequencyClicked(int index) {
  const std::string before = editor_.sequence_text();
  editor_.ChooseFrequency(index);
  if (editor_.sequence_text() != before) ShowSequenceText();
}

void DataMgr::Apply() { ApplyPending(); }

bool DataMgr::ApplyPending() {
  // A refused sequence or date leaves the records, the entry row and the
  // pending edit of the sequence field as they were.
  const int row_before = selected_row();
  Status applied;
  {
    WaitCursor wait;
    applied = editor_.Apply();
  }
  if (!applied.ok()) {
    ShowStatus(context_.messages, applied);
    return false;
  }
  LayOutSequence();
  UpdateApplyEnabled();
  SelectRow(0);
  PushStep(tr("Apply %1").arg(FromStd(editor_.applied_sequence())), row_before, 0);
  return true;
}

// ---- undo and redo --------------------------------------------------------

void DataMgr::PushStep(const QString& name, int row_before, int row_after,
                       std::optional<PendingAdjustment> adjustment) {
  EditStep step = editor_.TakeStep();
  if (step.empty()) return;
  undo_stack_->push(
      new DataMgrStep(*this, std::move(step), name, row_before, row_after, std::move(adjustment)));
}

void DataMgr::ShowStep(EditStep& step, bool undo, int row) {
  {
    WaitCursor wait;
    if (undo) {
      editor_.Undo(step);
    } else {
      editor_.Redo(step);
    }
  }
  // A step may have changed the sequence (Apply, an import) and the file's
  // name (an import): the window shows all of it as it now stands.
  ShowSequenceText();
  LayOutSequence();
  UpdateTitle();
  UpdateApplyEnabled();
  SelectRow(row);
}

void DataMgr::StartUndoHistory() {
  undo_stack_->clear();
  // A converted report is unsaved from the start: going back to it must
  // still leave something to save.
  if (editor_.modified()) undo_stack_->resetClean();
}

void DataMgr::UpdateUndoActions() {
  QAction* undo = FindCommand(this, "undoAction");
  QAction* redo = FindCommand(this, "redoAction");
  undo->setEnabled(undo_stack_->canUndo());
  undo->setText(undo_stack_->canUndo() ? tr("&Undo %1").arg(undo_stack_->undoText()) : tr("&Undo"));
  redo->setEnabled(undo_stack_->canRedo());
  redo->setText(undo_stack_->canRedo() ? tr("&Redo %1").arg(undo_stack_->redoText()) : tr("&Redo"));
}

bool DataMgr::AdjustmentIsNew(const Adjustment& adjustment) {
  // The one made last here and not saved yet, else the one the file's
  // journal has standing: doing it again adjusts the same records twice.
  std::string made;
  const std::vector<PendingAdjustment> pending = PendingAdjustments();
  if (!pending.empty()) {
    const Adjustment& last = pending.back().adjustment;
    if (last.factor == adjustment.factor && last.start_text == adjustment.start_text &&
        last.end_text == adjustment.end_text) {
      made = tr("this adjustment was made already, since the file was read").toStdString();
    }
  } else if (!editor_.file_name().empty()) {
    const Result<JournalReport> journal = ReadJournalAgainstFile(editor_.file_name());
    const JournalEntry* standing =
        journal.ok() ? journal->state.Standing(journal->entries) : nullptr;
    if (standing != nullptr &&
        RepeatsEntry(
            PriceFileText(editor_.records(), editor_.applied_sequence(), editor_.with_count()),
            adjustment, *standing)) {
      made = tr("this adjustment was made already (%1) and still stands")
                 .arg(FromStd(EntrySummary(*standing)))
                 .toStdString();
    }
  }
  if (made.empty()) return true;
  made[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(made[0])));
  const std::string text =
      made + tr("; making it again adjusts those records twice.\n\nMake it again?").toStdString();
  return context_.messages.Show(kYesNoBox, text, tr("Adjust").toStdString()) == MessageAnswer::kYes;
}

std::vector<PendingAdjustment> DataMgr::PendingAdjustments() const {
  std::vector<PendingAdjustment> standing;
  for (int i = 0; i < undo_stack_->index(); ++i) {
    const auto* step = static_cast<const DataMgrStep*>(undo_stack_->command(i));
    if (step->adjustment()) standing.push_back(*step->adjustment());
  }
  return standing;
}

// ---- records ------------------------------------------------------------

int DataMgr::selected_row() const {
  const QModelIndex current = ui_->recordList->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void DataMgr::SelectRow(int row) {
  const int rows = model_->rowCount();
  if (row >= rows) row = rows - 1;
  if (row < 0) row = 0;
  const QModelIndex index = model_->index(row);
  // Moving to another row fills the entry row through currentChanged; on
  // the same row (whose record may have changed) it is filled here.
  const bool moves = ui_->recordList->currentIndex() != index;
  ui_->recordList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  ScrollToWhenLaidOut(QPersistentModelIndex(index));
  if (!moves) RowSelected();
}

void DataMgr::ScrollToWhenLaidOut(const QPersistentModelIndex& index, int tries) {
  // The list lays a million rows out in batches while the first ones are
  // already shown; a row it has not reached yet has no place to scroll to,
  // so the scroll waits for the batch that places it (a hidden list lays
  // nothing out: after enough tries the plain scroll is asked for).
  constexpr int kMostTries = 1000;
  if (!index.isValid()) return;
  if (tries >= kMostTries || ui_->recordList->visualRect(index).isValid()) {
    ui_->recordList->scrollTo(index);
    return;
  }
  QTimer::singleShot(0, this, [this, index, tries] {
    if (ui_->recordList->currentIndex() == index) ScrollToWhenLaidOut(index, tries + 1);
  });
}

void DataMgr::RowSelected() {
  FillEntryFields();
  const int row = selected_row();
  const bool record = row >= 0 && !model_->IsPlaceholder(row);
  ui_->insertButton->setEnabled(row >= 0);
  ui_->changeButton->setEnabled(record);
  ui_->deleteButton->setEnabled(record);
  UpdateStatus();
  chart_->MarkRecord(record ? std::optional<std::size_t>(static_cast<std::size_t>(row))
                            : std::nullopt);
}

void DataMgr::FillEntryFields() {
  const int row = selected_row();
  // The placeholder stands for a record still to be typed: it fills nothing.
  const QStringList pieces = row >= 0 && !model_->IsPlaceholder(row)
                                 ? model_->RowText(row).split('\t', Qt::SkipEmptyParts)
                                 : QStringList();
  for (int i = 0; i < kEntryRowFields; ++i) {
    ui_->entryRow->field(i)->setText(i < pieces.size() ? pieces[i] : QString());
  }
}

void DataMgr::UpdateStatus() {
  const int records = model_->record_count();
  const int position = selected_row() + 1;
  ui_->statusText->setText(position <= records ? tr("%1 of %2 Records").arg(position).arg(records)
                                               : tr("New Record %1").arg(position));
}

void DataMgr::UpdateTitle() {
  ui_->fileNameText->setText(editor_.file_name().empty() ? QString(kUntitled)
                                                         : FromStd(editor_.file_name()));
}

std::vector<std::string> DataMgr::TypedFields() const {
  std::vector<std::string> fields;
  fields.reserve(kEntryRowFields);
  for (int i = 0; i < kEntryRowFields; ++i) {
    fields.push_back(ui_->entryRow->field(i)->text().toStdString());
  }
  return fields;
}

bool DataMgr::TypedRecordTaken(const TypedRecord& typed) {
  if (typed.verify_message != MessageId::kNone) {
    ShowVerifyMessage(typed.verify_message);
    return false;
  }
  if (!typed.status.ok()) {
    ShowStatus(context_.messages, typed.status);
    return false;
  }
  return true;
}

void DataMgr::ShowVerifyMessage(MessageId message) {
  ShowMessage(context_.messages, VerificationMessage(message));
}

void DataMgr::Change() {
  const int row = selected_row();
  if (row < 0 || model_->IsPlaceholder(row)) return;
  if (!TypedRecordTaken(editor_.Change(static_cast<std::size_t>(row), TypedFields()))) return;
  SelectRow(row);
  PushStep(tr("Change record %1").arg(row + 1), row, row);
}

void DataMgr::Insert() {
  int row = selected_row();
  if (row < 0) row = model_->record_count();
  if (!TypedRecordTaken(editor_.Insert(static_cast<std::size_t>(row), TypedFields()))) return;
  SelectRow(row);
  PushStep(tr("Insert record %1").arg(row + 1), row, row);
}

void DataMgr::Delete() {
  const int row = selected_row();
  if (row < 0 || model_->IsPlaceholder(row)) return;
  editor_.Delete(static_cast<std::size_t>(row));
  SelectRow(row);
  PushStep(tr("Delete record %1").arg(row + 1), row, row);
}

void DataMgr::Adjust() {
  PendingAdjustment pending;
  if (RunDialog<SplitDivDlg>(this, context_.messages, context_.show_adjust_help, state_.adjustment,
                             &pending.kind) == 0) {
    return;
  }
  pending.adjustment = state_.adjustment;
  pending.sequence = editor_.applied_sequence();
  if (!AdjustmentIsNew(pending.adjustment)) return;
  const int row_before = selected_row();
  Status adjusted;
  {
    WaitCursor wait;
    adjusted = editor_.Adjust(state_.adjustment, &pending.adjusted);
  }
  if (!adjusted.ok()) {
    ShowStatus(context_.messages, adjusted);
    return;
  }
  SelectRow(0);
  // Named by the range as the dialog took it (year, month, day), in the
  // program's usual order.
  const QString name = tr("Adjust %1\u2013%2")
                           .arg(FromStd(FormatDate(pending.adjustment.start, '0')),
                                FromStd(FormatDate(pending.adjustment.end, '0')));
  PushStep(name, row_before, 0, std::move(pending));
}

void DataMgr::Verify() {
  VerifyAllResult result;
  {
    WaitCursor wait;
    result = editor_.Verify();
  }
  if (result.index < 0) {
    ShowVerifyMessage(MessageId::kVerifyComplete);
    return;
  }
  // The failing record is selected before the message is shown, so that
  // the user reads it beside the record and the list has the keyboard.
  SelectRow(static_cast<int>(result.index));
  FocusRecordList();
  ShowVerifyMessage(result.message);
  FocusRecordList();
}

void DataMgr::Merge() {
  const QString chosen =
      context_.files.ChooseToOpen(this, OpenPurpose::kMerge, StartingFolderNow());
  if (chosen.isEmpty()) return;
  const int row_before = selected_row();
  Status merged;
  {
    WaitCursor wait;
    merged = editor_.Merge(chosen.toStdString());
  }
  if (!merged.ok()) {
    ShowStatus(context_.messages, merged);
    return;
  }
  SelectRow(0);
  ui_->recordList->setFocus();
  PushStep(tr("Merge %1").arg(QFileInfo(chosen).fileName()), row_before, 0);
}

void DataMgr::Print() {
  const RecordLines& records = model_->records();
  PrintSource source{records.size(), [&records](std::size_t i) { return records[i]; }};
  PrintLines(this, windowTitle(), source, context_.printer, context_.messages);
}

// ---- data in and out, the check and the chart ----------------------------

QString DataMgr::SuggestedName(const QString& suffix) const {
  if (editor_.file_name().empty()) return {};
  const QFileInfo file(FromStd(editor_.file_name()));
  return file.dir().filePath(file.completeBaseName() + suffix);
}

void DataMgr::ExportCsv() {
  const QString chosen =
      context_.files.ChooseExchangeFile(this, ExchangePurpose::kExportCsv, SuggestedName(".csv"));
  if (chosen.isEmpty()) return;
  if (!editor_.file_name().empty() &&
      QFileInfo(chosen) == QFileInfo(FromStd(editor_.file_name()))) {
    // A price file is no headered CSV; writing over it would lose it.
    context_.messages.Show(kErrorBox,
                           tr("%1 is the price file on show; the CSV text goes to another file.")
                               .arg(chosen)
                               .toStdString(),
                           tr("Export CSV").toStdString());
    return;
  }
  const Result<std::string> csv = [this] {
    WaitCursor wait;
    return editor_.CsvText();
  }();
  if (!csv.ok()) {
    ShowStatus(context_.messages, csv.status());
    return;
  }
  ReplaceOptions options;
  options.new_file_mode = 0644;
  if (Status written = ReplaceFile(chosen.toStdString(), *csv, options); !written.ok()) {
    ShowStatus(context_.messages, written);
  }
}

void DataMgr::ImportCsv() {
  if (!SavePromptGoesOn()) return;
  const QString chosen =
      context_.files.ChooseExchangeFile(this, ExchangePurpose::kImportCsv, StartingFolderNow());
  if (chosen.isEmpty()) return;
  auto refused = [this, &chosen](const Status& status) {
    if (status.message_id() != MessageId::kNone) {
      ShowStatus(context_.messages, status);
      return;
    }
    context_.messages.Show(
        kErrorBox,
        tr("%1, %2 Nothing was imported.").arg(chosen, FromStd(status.ToString())).toStdString(),
        tr("Import CSV").toStdString());
  };
  const Result<std::string> text = [&chosen] {
    WaitCursor wait;
    return ReadWholeFile(chosen.toStdString());
  }();
  if (!text.ok()) {
    refused(text.status());
    return;
  }
  const Result<CsvPreview> preview = [&text] {
    WaitCursor wait;
    return CsvPreview::Read(*text);
  }();
  if (!preview.ok()) {
    refused(preview.status());
    return;
  }
  // The user sees what the import will do, in the sequence that takes every
  // column of the file, before anything changes.
  std::string sequence = preview->ProposedSequence(editor_.sequence_text());
  if (RunDialog<ImportCsvDlg>(this, chosen, *preview, sequence) == 0) return;
  const int row_before = selected_row();
  const Result<std::size_t> imported = [this, &text, &sequence] {
    WaitCursor wait;
    return editor_.ImportCsvText(*text, sequence, false);
  }();
  if (!imported.ok()) {
    refused(imported.status());
    return;
  }
  ShowSequenceText();
  LayOutSequence();
  ShowLoadedFile();
  PushStep(tr("Import %1").arg(QFileInfo(chosen).fileName()), row_before, 0);
  if (*imported > 0) {
    context_.messages.Show(
        kInformationBox,
        (*imported == 1 ? tr("1 row left out for a missing value.")
                        : tr("%1 rows left out for a missing value.").arg(*imported))
            .toStdString(),
        tr("Import CSV").toStdString());
  }
}

void DataMgr::Check() {
  const std::vector<Finding> findings = [this] {
    WaitCursor wait;
    return CheckPrices(editor_.records(), editor_.applied_sequence(), CheckOptions{},
                       [](std::size_t index) { return "record " + std::to_string(index + 1); });
  }();
  if (findings.empty()) {
    if (check_window_) check_window_->close();
    context_.messages.Show(kInformationBox,
                           tr("No duplicate or out-of-order dates, gaps, prices of zero or "
                              "below, highs under lows or jumps in the close were found.")
                               .toStdString(),
                           tr("Check").toStdString());
    return;
  }
  if (!check_window_) {
    check_window_ = new QDialog(this);
    check_window_->setObjectName("checkWindow");
    check_window_->setWindowTitle(tr("Check"));
    auto* layout = new QVBoxLayout(check_window_);
    auto* list = new QListWidget(check_window_);
    list->setObjectName("findingsList");
    layout->addWidget(list);
    auto* close = new QPushButton(tr("Close"), check_window_);
    close->setObjectName("closeButton");
    layout->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, check_window_, &QDialog::close);
    auto select = [this](QListWidgetItem* item) {
      if (item != nullptr) SelectRow(item->data(Qt::UserRole).toInt());
    };
    connect(list, &QListWidget::itemClicked, this, select);
    connect(list, &QListWidget::itemActivated, this, select);
    check_window_->resize(560, 300);
  }
  auto* list = check_window_->findChild<QListWidget*>("findingsList");
  list->clear();
  for (const Finding& finding : findings) {
    auto* item = new QListWidgetItem(
        tr("Record %1: %2").arg(finding.index + 1).arg(FromStd(finding.what)), list);
    item->setData(Qt::UserRole, static_cast<int>(finding.index));
  }
  check_window_->show();
  check_window_->raise();
  check_window_->activateWindow();
}

void DataMgr::ShowChart(bool shown) {
  if (shown == chart_shown_) return;
  chart_shown_ = shown;
  if (QAction* action = FindCommand(this, "chartAction")) action->setChecked(shown);
  const int chart_height = shown ? chart_->sizeHint().height() : chart_->height();
  chart_->setVisible(shown);
  if (!isMaximized()) resize(width(), height() + (shown ? chart_height : -chart_height));
  if (shown) {
    chart_keeps_view_ = false;
    RefreshChart();
  }
  if (Status stored = context_.settings.WriteSetting(settings::kShowChart, shown ? "1" : "0");
      !stored.ok()) {
    ShowStatus(context_.messages, stored);
  }
}

void DataMgr::ShowAllDates() { chart_->ShowAll(); }

void DataMgr::SaveChartAs() {
  if (!chart_shown_) ShowChart(true);
  const QString chosen =
      context_.files.ChooseExchangeFile(this, ExchangePurpose::kSaveChart, SuggestedName(".png"));
  if (chosen.isEmpty()) return;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // A picture that could not be made must not leave an empty file behind
  // as if it had been saved.
  QImageWriter writer(&buffer, "PNG");
  if (!writer.write(chart_->grab().toImage())) {
    Status failed = Status::Error(MessageId::kCannotCreateFile, {chosen.toStdString()});
    if (const QString reason = writer.errorString(); !reason.isEmpty()) {
      failed = failed.Because(reason.toStdString());
    }
    ShowStatus(context_.messages, failed);
    return;
  }
  ReplaceOptions options;
  options.new_file_mode = 0644;
  if (Status written = ReplaceFile(
          chosen.toStdString(),
          std::string_view(png.constData(), static_cast<std::size_t>(png.size())), options);
      !written.ok()) {
    ShowStatus(context_.messages, written);
  }
}

void DataMgr::ScheduleChartRefresh(bool keep_view) {
  // A hidden chart is drawn afresh when it is shown.
  if (!chart_shown_) return;
  chart_keeps_view_ = chart_keeps_view_ && keep_view;
  if (chart_refresh_queued_) return;
  chart_refresh_queued_ = true;
  QTimer::singleShot(0, this, [this] { RefreshChart(); });
}

void DataMgr::RefreshChart() {
  chart_refresh_queued_ = false;
  const bool keep = std::exchange(chart_keeps_view_, true);
  if (!chart_shown_) return;
  chart_->SetData(ChartData::FromRecords(editor_.records(), editor_.applied_sequence()), keep);
  const int row = selected_row();
  chart_->MarkRecord(row >= 0 && !model_->IsPlaceholder(row)
                         ? std::optional<std::size_t>(static_cast<std::size_t>(row))
                         : std::nullopt);
}

}  // namespace pellanor::gui
