// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The file-maintenance window: the editor for one price file at a time. It
// shows the records as a list over a compact store, changes the data
// sequence and rewrites every record to it, inserts, changes and deletes
// records through the entry row, verifies, adjusts for splits and
// dividends, merges another file, converts foreign reports, prints and
// saves. Every edit up to the next save can be taken back and made again
// (Edit > Undo, Redo). The rules of all that are the PriceFileEditor's,
// which pellanor-data uses too; the window holds its widgets, dialogs,
// messages and undo stack. Its state (file name, flags, applied sequence)
// is program-wide and outlives the window; opening the window starts with
// New, which resets it.
#pragma once

#include <QDialog>
#include <QPersistentModelIndex>
#include <QPointer>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/settings_file.h"
#include "core/pricedata/price_file_editor.h"
#include "core/pricedata/split_adjust.h"
#include "core/util/messages.h"
#include "gui/pricedata/file_dialogs.h"
#include "gui/pricedata/printing.h"
#include "gui/pricedata/split_div_dlg.h"

class QButtonGroup;
class QMenuBar;
class QUndoStack;

namespace Ui {
class DataMgr;
}

namespace pellanor::gui {

class DataMgrStep;
class PriceChart;
class RecordListModel;

// An Adjust made in the window and not taken back: what a save makes part
// of the file, for the journal beside it to record.
struct PendingAdjustment {
  Adjustment adjustment;     // the date range and the factor
  AdjustmentKind kind;       // a split or a distribution and its numbers, or a typed factor
  std::string sequence;      // the data sequence the records were written in
  std::size_t adjusted = 0;  // the records in the range
};

// The window state that lives for the whole run: the document's name and
// flags (the editor's) and what the adjustment dialog left last.
struct DataMgrState : EditorDocument {
  Adjustment adjustment;
};

// What the window works with, handed in by whoever opens it.
struct DataMgrContext {
  SettingsFile& settings;
  MessageService& messages;
  FileChooser& files;
  PrinterSelection& printer;
  DataMgrState& state;
  std::function<void()> show_adjust_help;  // the help topic "Adjusting data"
};

class DataMgr : public QDialog {
  Q_OBJECT
 public:
  static constexpr char kUntitled[] = "-Untitled-";

  DataMgr(QWidget* owner, DataMgrContext& context);
  ~DataMgr() override;

  RecordListModel& model() const { return *model_; }
  // Every edit since the file was opened or saved, each one step.
  QUndoStack& undo_stack() const { return *undo_stack_; }
  // The Adjust steps standing (made and not taken back), oldest first:
  // the ones a save now would write into the file.
  std::vector<PendingAdjustment> PendingAdjustments() const;
  PriceChart& chart() const { return *chart_; }
  int selected_row() const;
  void SelectRow(int row);
  void ScrollToWhenLaidOut(const QPersistentModelIndex& index, int tries = 0);

  void accept() override;  // Enter
  void reject() override;  // Escape

 public slots:
  // The window's commands. The menu items ("newAction", "openAction",
  // "saveAction", "saveAsAction", "convertAction", "mergeAction",
  // "printAction", "printSetupAction", "exitAction", "adjustAction",
  // "verifyAction") and the buttons run them; so may the window's owner,
  // whether or not an item is enabled. "undoAction" and "redoAction" run
  // the undo stack's.
  void New();
  void OpenPriceFile();
  void Save();
  void SaveAs();
  void Convert();
  void Merge();
  void Print();
  void PrintSetup();
  void Adjust();
  void Verify();
  // The buttons under the list work on the selected row and the typed
  // record.
  void Change();
  void Insert();
  void Delete();
  // Rewrites every record to the sequence the sequence field holds.
  void Apply();
  // Exit: asks to save the changes, then closes the window.
  void ClosePriceFile();
  // The records written as headered CSV ("exportCsvAction"), and a CSV
  // file read in as a new, untitled file ("importCsvAction") in the
  // sequence the user takes in the Import CSV dialog, which shows what the
  // import will do first.
  void ExportCsv();
  void ImportCsv();
  // Lists what Verify lets pass ("checkAction"); a finding selects its
  // record.
  void Check();
  // The chart ("chartAction", remembered), every date in it again
  // ("showAllDatesAction"), and the chart as a PNG picture
  // ("saveChartAction").
  void ShowChart(bool shown);
  void ShowAllDates();
  void SaveChartAs();

 protected:
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  friend class DataMgrStep;

  void BuildMenu();
  void ConnectControls();

  bool SavePromptGoesOn();
  // Whether saving may go on as to the sequence field: nothing pending, or
  // the user applied it or chose to save without it.
  bool SequenceSettled();
  // Apply Changes!; false when the sequence or a date was refused.
  bool ApplyPending();
  bool SaveUnder(const std::string& name);
  bool ChooseNameAndSave();
  QString ChooseSaveName();

  // Shows a file just loaded (Open, Convert) as the window's file.
  void ShowLoadedFile();
  // Puts the keyboard on the record list, also for when the window is
  // active again.
  void FocusRecordList();
  // Shows the editor's sequence text in the sequence field.
  void ShowSequenceText();
  // Stores the folder of the file opened last, when that is still to do.
  void RememberPendingFolder();
  // The folder the file dialogs start in, any folder still to be
  // remembered stored first.
  QString StartingFolderNow();
  // What waits for the window to have painted: letting go of records no
  // longer shown and storing the folder of the file opened last.
  void DoDeferredWork();
  // Lays the entry row and the radio buttons out for the applied sequence.
  void LayOutSequence();
  void SetRadioButtons(const std::string& sequence);
  // `index` counts from 0 in the order of PriceFileEditor::kDateFormatCodes
  // and kFrequencyLetters, as the radio buttons' ids do.
  void DateFormatClicked(int index);
  void FrequencyClicked(int index);
  void UpdateApplyEnabled();

  // The edit the editor just made as a step on the undo stack, named
  // `name`, with the selected row before and after it.
  void PushStep(const QString& name, int row_before, int row_after,
                std::optional<PendingAdjustment> adjustment = std::nullopt);
  // `step` taken back (`undo`) or made again, and shown with `row` selected.
  void ShowStep(EditStep& step, bool undo, int row);
  // Whether `adjustment` may be made: one that repeats the last made here
  // and not saved, or the one the file's journal has standing, is asked
  // about first.
  bool AdjustmentIsNew(const Adjustment& adjustment);
  // Another file, or the file as saved: nothing before it can be taken back.
  void StartUndoHistory();
  void UpdateUndoActions();

  void RowSelected();
  void FillEntryFields();
  void UpdateStatus();
  void UpdateTitle();
  // The entry row's fields, left to right.
  std::vector<std::string> TypedFields() const;
  // Whether the typed record passed its checks; shows what it failed.
  bool TypedRecordTaken(const TypedRecord& typed);
  void ShowVerifyMessage(MessageId message);
  // Draws the chart again from the records once the event loop turns:
  // edits that come together are drawn once. `keep_view` keeps the dates
  // in view (an edit); otherwise every date is shown (another file).
  void ScheduleChartRefresh(bool keep_view);
  void RefreshChart();
  // The file name a file written from this one starts with: its name with
  // `suffix` in place of its extension.
  QString SuggestedName(const QString& suffix) const;

  // The editor goes after the list model that watches it.
  PriceFileEditor editor_;
  std::unique_ptr<Ui::DataMgr> ui_;
  std::unique_ptr<RecordListModel> model_;
  QUndoStack* undo_stack_;
  QMenuBar* menu_bar_;
  QButtonGroup* date_formats_;
  QButtonGroup* frequencies_;
  DataMgrContext& context_;
  DataMgrState& state_;
  QPointer<QWidget> remembered_focus_;
  QString folder_to_remember_;  // a file chosen in it, or empty
  bool deferred_work_queued_ = false;
  PriceChart* chart_;
  bool chart_shown_ = false;  // View > Chart is on
  bool chart_refresh_queued_ = false;
  bool chart_keeps_view_ = true;
  QPointer<QDialog> check_window_;
};

}  // namespace pellanor::gui
