// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The file-maintenance window's large-file figures: each of the six works
// (Open until the list shows its first rows, Verify, Apply Changes! to
// D2VOHLCI, Adjust over the whole range, Merge with a second file, Save) timed
// through the real window offscreen, beside the engine's own time for the
// same work on the same files in the same run; and Undo and Redo of Apply
// Changes! and of Adjust beside the step itself. Best of a few runs each.
//
//   datamgr_figures FILE MERGE_FILE OUT_DIR
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QUndoStack>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>

#include "core/config/settings_file.h"
#include "core/pricedata/merge/price_merge.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/resequence_records.h"
#include "core/pricedata/split_adjust.h"
#include "core/pricedata/verification.h"
#include "core/util/file_system.h"
#include "gui/pricedata/datamgr.h"
#include "gui/pricedata/record_list_model.h"
#include "gui/pricedata/split_div_dlg.h"

namespace {

using namespace pellanor;
using namespace pellanor::gui;

constexpr int kRuns = 5;
// yy/mm/dd: it holds the generated years past 2068, written in full.
constexpr char kApplied[] = "D2VOHLCI";
constexpr char kStart[] = "690101";
constexpr char kEnd[] = "681231";

class QuietMessages : public MessageService {
 public:
  MessageAnswer Show(BoxType, std::string_view, std::string_view) override {
    return MessageAnswer::kNo;
  }
};

class GivenFiles : public FileChooser {
 public:
  QString open;
  QString save;
  QString ChooseToOpen(QWidget*, OpenPurpose, const QString&) override { return open; }
  QString ChooseToSave(QWidget*, const QString&) override { return save; }
  QString ChooseExchangeFile(QWidget*, ExchangePurpose, const QString&) override { return {}; }
};

double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

struct Figures {
  double open = 1e300, apply = 1e300, verify = 1e300, adjust = 1e300, merge = 1e300, save = 1e300;
  // The window only: from Open until the list has laid out its last row
  // (it lays rows out in batches after the first ones are shown).
  double laid_out = 1e300;
  // The window only: Undo and Redo of Apply Changes! and of Adjust.
  double undo_apply = 1e300, redo_apply = 1e300, undo_adjust = 1e300, redo_adjust = 1e300;
  void Keep(const Figures& run) {
    undo_apply = std::min(undo_apply, run.undo_apply);
    redo_apply = std::min(redo_apply, run.redo_apply);
    undo_adjust = std::min(undo_adjust, run.undo_adjust);
    redo_adjust = std::min(redo_adjust, run.redo_adjust);
    open = std::min(open, run.open);
    laid_out = std::min(laid_out, run.laid_out);
    apply = std::min(apply, run.apply);
    verify = std::min(verify, run.verify);
    adjust = std::min(adjust, run.adjust);
    merge = std::min(merge, run.merge);
    save = std::min(save, run.save);
  }
};

Figures EngineRun(const std::string& file, const std::string& other, const std::string& out) {
  Figures f;
  Adjustment adjustment = std::get<Adjustment>(CheckAdjustment(kStart, kEnd, "2"));
  std::optional<Result<PriceFileContents>> contents;
  f.open = Milliseconds([&] { contents.emplace(LoadPriceFile(file, PriceFileAccess::kUpdate)); });
  if (!contents->ok()) std::exit(1);
  RecordLines records = std::move((*contents)->records);
  // The window shows fields separated by tabs, and verification reads them
  // so; the engine gets the same rows (this pass is part of the window's
  // Open, not of the engine's).
  records.ReplaceChar(',', '\t');
  const std::string sequence = (*contents)->head.sequence;
  // Verify before Apply: the open that Apply adds is 0, which fails at once.
  volatile long index = 0;
  f.verify = Milliseconds([&] { index = VerifyAll(records, sequence).index; });
  f.apply = Milliseconds([&] { records = ResequenceRecords(records, sequence, kApplied).value(); });
  f.adjust = Milliseconds([&] { records = AdjustRecords(records, kApplied, adjustment).value(); });
  f.merge =
      Milliseconds([&] { records = std::move(MergePriceFile(other, records, kApplied).value()); });
  f.save = Milliseconds([&] {
    if (!SavePriceFile(out, records, kApplied, false).ok()) std::exit(1);
  });
  return f;
}

Figures WindowRun(DataMgr& window, GivenFiles& files, const QString& file, const QString& other,
                  const QString& out) {
  Figures f;
  // The window paints what changed when processEvents hands it the update
  // request that the change posted: then the list has drawn its rows. (A
  // forced repaint on top would paint the whole window a second time,
  // which no user's window does.)
  auto settle = [] { QCoreApplication::processEvents(); };
  // Untimed: every command starts from an idle window, the list wholly laid
  // out (what a person clicking the next command finds).
  auto* list = window.findChild<QListView*>();
  auto laid_out = [list] {
    const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
    return list->visualRect(last).isValid();
  };
  auto idle = [&laid_out] {
    while (!laid_out()) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  };
  files.open = file;
  const auto open_start = std::chrono::steady_clock::now();
  f.open = Milliseconds([&] {
    window.OpenPriceFile();
    settle();
  });
  idle();
  f.laid_out =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - open_start)
          .count();
  f.verify = Milliseconds([&] {
    window.Verify();
    settle();
  });
  window.findChild<QLineEdit*>("sequenceField")->setText(kApplied);
  idle();
  f.apply = Milliseconds([&] {
    window.Apply();
    settle();
  });
  idle();
  // Taken back and made again: the window ends as the engine does.
  auto undo_redo = [&](double& undo, double& redo) {
    undo = Milliseconds([&] {
      window.undo_stack().undo();
      settle();
    });
    idle();
    redo = Milliseconds([&] {
      window.undo_stack().redo();
      settle();
    });
    idle();
  };
  undo_redo(f.undo_apply, f.redo_apply);
  f.adjust = Milliseconds([&] {
    // The adjustment dialog is answered as soon as its own loop runs.
    QTimer::singleShot(0, [] {
      QWidget* dialog = QApplication::activeModalWidget();
      dialog->findChild<QLineEdit*>("startDate")->setText(kStart);
      dialog->findChild<QLineEdit*>("endDate")->setText(kEnd);
      dialog->findChild<QLineEdit*>("firstNumber")->setText("1");
      dialog->findChild<QLineEdit*>("secondNumber")->setText("2");
      static_cast<QDialog*>(dialog)->accept();
    });
    window.Adjust();
    settle();
  });
  idle();
  undo_redo(f.undo_adjust, f.redo_adjust);
  files.open = other;
  idle();
  f.merge = Milliseconds([&] {
    window.Merge();
    settle();
  });
  files.save = out;
  idle();
  f.save = Milliseconds([&] {
    window.SaveAs();
    settle();
  });
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: datamgr_figures FILE MERGE_FILE OUT_DIR\n");
    return 2;
  }
  QApplication app(argc, argv);
  const std::string file = argv[1];
  const std::string other = argv[2];
  const std::string out_dir = argv[3];

  SettingsFile settings(out_dir + "/bench.INI");
  QuietMessages messages;
  GivenFiles files;
  PrinterSelection printer;
  DataMgrState state;
  DataMgrContext context{settings, messages, files, printer, state, {}};
  DataMgr window(nullptr, context);
  window.show();
  QCoreApplication::processEvents();
  // The engine and the window take turns, so that a burst of load on the
  // machine falls on both alike.
  Figures engine;
  Figures shown;
  for (int i = 0; i < kRuns; ++i) {
    engine.Keep(EngineRun(file, other, out_dir + "/engine.csv"));
    shown.Keep(WindowRun(window, files, QString::fromStdString(file), QString::fromStdString(other),
                         QString::fromStdString(out_dir + "/window.csv")));
  }
  // What the window ends with is what the engine ends with.
  const std::string a = ReadWholeFile(out_dir + "/engine.csv").value();
  const std::string b = ReadWholeFile(out_dir + "/window.csv").value();

  const struct {
    const char* name;
    double window, engine;
  } rows[] = {
      {"Open (first rows shown)", shown.open, engine.open},
      {"Verify", shown.verify, engine.verify},
      {"Apply Changes! to D2VOHLCI", shown.apply, engine.apply},
      {"Adjust over the whole range", shown.adjust, engine.adjust},
      {"Merge a second 1,000,000", shown.merge, engine.merge},
      {"Save", shown.save, engine.save},
  };
  for (const auto& row : rows) {
    std::printf("%-30s window %8.1f ms   engine %8.1f ms   %.2fx   %s\n", row.name, row.window,
                row.engine, row.window / row.engine,
                row.window <= 1.5 * row.engine ? "ok" : "OVER 1.5x");
  }
  const struct {
    const char* name;
    double undo, redo, step;
  } steps[] = {
      {"Apply Changes! to D2VOHLCI", shown.undo_apply, shown.redo_apply, shown.apply},
      {"Adjust over the whole range", shown.undo_adjust, shown.redo_adjust, shown.adjust},
  };
  for (const auto& row : steps) {
    std::printf("Undo/Redo %-30s %8.1f / %8.1f ms   the step %8.1f ms   %s\n", row.name, row.undo,
                row.redo, row.step,
                row.undo <= row.step && row.redo <= row.step ? "ok" : "OVER the step");
  }
  std::printf(
      "The list laid out to its last row %.1f ms after Open began (in batches, the window\n"
      "answering meanwhile); each command above starts from that idle window.\n",
      shown.laid_out);
  std::printf("Open within 2 s: %s;  window and engine saved the same bytes: %s\n",
              shown.open <= 2000 ? "ok" : "OVER", a == b ? "yes" : "NO");
  return 0;
}
