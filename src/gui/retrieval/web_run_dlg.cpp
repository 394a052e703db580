// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/retrieval/web_run_dlg.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "core/retrieval/retrieval_prompts.h"
#include "core/retrieval/web_update.h"
#include "gui/shell/run_dialog.h"
#include "gui/shell/std_text.h"
#include "gui/shell/window_title.h"
#include "ui_WebRunDlg.h"

namespace pellanor::gui {
namespace {

// Replaces the run's failure text in the summary when kept messages are listed below it.
constexpr char kFailedWithMessagesBelow[] =
    "Retrieval and processing finished with errors: not every price file was updated. The "
    "messages of the run, below, name the files and why.";

// The message service of the run's thread. Boxes that only tell are kept
// for the end; a box that asks is shown on the window's thread, and the
// run waits for its answer.
class RunMessages : public MessageService {
 public:
  // A box that only tells, saved with its type and title so it can still be shown as a box when
  // the run ends without a summary.
  struct Kept {
    BoxType box;
    std::string text;
    std::string title;
  };

  RunMessages(QObject* window_side, MessageService& shown)
      : window_side_(window_side), shown_(shown) {}

  // Runs on the run's thread. OK-only boxes are stored under the mutex and answered kOk at once.
  // Any other box is shown on the window's thread while this thread blocks. Capturing text and
  // title by reference relies on that block, since the lambda runs before Show returns. kCancel
  // stands if the call never runs the lambda.
  MessageAnswer Show(BoxType box, std::string_view text, std::string_view title) override {
    if (box.buttons == MessageButtons::kOk) {
      const std::lock_guard lock(mutex_);
      kept_.push_back({box, std::string(text), std::string(title)});
      return MessageAnswer::kOk;
    }
    MessageAnswer answer = MessageAnswer::kCancel;
    QMetaObject::invokeMethod(
        window_side_, [&] { answer = shown_.Show(box, text, title); },
        Qt::BlockingQueuedConnection);
    return answer;
  }

  // Empties the kept list as it returns it, so a second call gives nothing.
  std::vector<Kept> Take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(kept_, {});
  }

 private:
  QObject* window_side_;
  MessageService& shown_;
  std::mutex mutex_;
  std::vector<Kept> kept_;
};

}  // namespace

WebRunDlg::WebRunDlg(QWidget* owner, AccessKind kind)
    : QDialog(owner), ui_(std::make_unique<Ui::WebRunDlg>()) {
  ui_->setupUi(this);
  setWindowTitle(kind == AccessKind::kDaily ? kWebDailyTitle : kWebHistoryTitle);
  MakeRoomForTitle(*this);
}

WebRunDlg::~WebRunDlg() = default;

// The exchange lets only the first Cancel act. QDialog::reject is not called: the window stays
// until Finish, and it only shows that cancelling is under way.
void WebRunDlg::reject() {
  if (cancelled_.exchange(true)) return;
  ui_->cancelButton->setEnabled(false);
  ui_->cancelLabel->show();
  adjustSize();
}

// Progress that arrives after Cancel is dropped. With place 0 and total 5, the label reads "1 of
// 5" and the bar stands at 0 of 5.
void WebRunDlg::ShowAsking(std::size_t place, std::size_t total, const QString& symbol) {
  if (cancelled()) return;
  ui_->askingLabel->setText(tr("Asking for %1 (%2 of %3)").arg(symbol).arg(place + 1).arg(total));
  ui_->progressBar->setRange(0, static_cast<int>(total));
  ui_->progressBar->setValue(static_cast<int>(place));
}

// finished_ is set before the loop is left, so the wait after exec sees it.
void WebRunDlg::Finish() {
  finished_ = true;
  QDialog::accept();
}

// Sleeps in slices of at most 100 ms and checks the flag between them. A 250 ms wait sleeps 100,
// 100 and 50, then returns true. A cancel is noticed within one slice.
bool WaitUnlessCancelled(std::chrono::milliseconds wait, const std::atomic<bool>& cancelled) {
  using Clock = std::chrono::steady_clock;
  constexpr Clock::duration kSlice = std::chrono::milliseconds(100);
  const Clock::time_point until = Clock::now() + wait;
  while (!cancelled.load()) {
    const Clock::time_point now = Clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(std::min(kSlice, until - now));
  }
  return false;
}

WebRetrievalRun RunWebInWindow(QWidget* owner, AccessKind kind, const WebRunServices& services) {
  WebRunDlg dlg(owner, kind);
  MakeOwnerModal(dlg);
  RunMessages messages(&dlg, services.messages);
  std::optional<RetrievalSummary> summary;
  WebRetrievalContext context{services.paths, services.settings, services.http, messages,
                              [&summary](const RetrievalSummary& closing) { summary = closing; }};
  // Called on the run's thread. Returning false stops the run before the next symbol. The symbol
  // is copied into a QString here, so the queued update does not refer to the entry.
  context.before_symbol = [&dlg](std::size_t place, std::size_t total, const SymbolEntry& entry) {
    if (dlg.cancelled()) return false;
    QMetaObject::invokeMethod(
        &dlg,
        [&dlg, place, total, symbol = FromStd(entry.symbol)] {
          dlg.ShowAsking(place, total, symbol);
        },
        Qt::QueuedConnection);
    return true;
  };
  context.sleep = [&dlg](std::chrono::seconds wait) {
    return WaitUnlessCancelled(wait, dlg.cancel_flag());
  };

  WebRetrievalRun run;
  // The worker stores the run's result and then queues Finish. That result is read only after
  // join.
  std::thread worker([&] {
    run = RunWebRetrieval(context, kind);
    QMetaObject::invokeMethod(
        &dlg, [&dlg] { dlg.Finish(); }, Qt::QueuedConnection);
  });
  dlg.exec();
  // Only the run's end closes the window; should anything else end its
  // loop, the events still go round (a question of the run needs them)
  // until the run has ended.
  while (!dlg.finished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();

  // With a summary, the kept texts are listed under it. A run that produced no summary shows each
  // kept message as its own box.
  std::vector<RunMessages::Kept> kept = messages.Take();
  if (summary) {
    std::vector<std::string> texts;
    for (RunMessages::Kept& message : kept) texts.push_back(std::move(message.text));
    // The run's last word sends the user to the messages shown before it;
    // here they are listed below it.
    if (summary->last_word.text == kRetrievalFailedText && !texts.empty()) {
      summary->last_word.text = kFailedWithMessagesBelow;
    }
    // show_summary may be empty, and then no summary is shown.
    if (services.show_summary) services.show_summary(*summary, texts);
  } else {
    for (const RunMessages::Kept& message : kept) {
      services.messages.Show(message.box, message.text, message.title);
    }
  }
  return run;
}

}  // namespace pellanor::gui
