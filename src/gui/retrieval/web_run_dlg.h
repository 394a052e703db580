// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A web retrieval in the window. The run (RunWebRetrieval) waits on the
// network and between a source's refusals, so it goes on a thread of its
// own, while a modal window tells which symbol is being asked and offers
// Cancel, and the program keeps painting.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/net/http_client.h"
#include "core/retrieval/retrieval_summary.h"
#include "core/retrieval/web_retrieval.h"
#include "core/util/messages.h"
#include "core/util/program_paths.h"

namespace Ui {
class WebRunDlg;
}  // namespace Ui

namespace pellanor::gui {

class WebRunDlg : public QDialog {
  Q_OBJECT
 public:
  WebRunDlg(QWidget* owner, AccessKind kind);
  ~WebRunDlg() override;

  // Cancel, Escape and closing the window ask the run to stop before its
  // next symbol. The window stays until the run has ended: the symbol being
  // asked still finishes (or times out) and the run's account is written.
  void reject() override;
  // Read by the run's thread.
  bool cancelled() const { return cancelled_.load(); }
  const std::atomic<bool>& cancel_flag() const { return cancelled_; }

  // `place` counts from 0.
  void ShowAsking(std::size_t place, std::size_t total, const QString& symbol);
  // The run has ended: the window closes.
  void Finish();
  bool finished() const { return finished_; }

 private:
  std::unique_ptr<Ui::WebRunDlg> ui_;
  std::atomic<bool> cancelled_{false};
  bool finished_ = false;
};

// What a web run in the window needs of the program.
struct WebRunServices {
  const ProgramPaths& paths;
  const SettingsFile& settings;
  HttpClient& http;
  // Answers the run's questions, on the window's thread.
  MessageService& messages;
  // Shows the closing summary with the run's messages.
  std::function<void(const RetrievalSummary&, const std::vector<std::string>& messages)>
      show_summary;
};

// Runs the web retrieval of `kind` on a thread of its own under WebRunDlg
// over `owner`, and returns once it has ended. The failures a run tells as
// it goes are kept, not shown one box each (a source that is down would
// give one per symbol): a run that ends with its summary shows them below
// it, one that was refused before asking anything shows them as boxes. A
// message that asks something is asked at once, on the window's thread.
WebRetrievalRun RunWebInWindow(QWidget* owner, AccessKind kind, const WebRunServices& services);

// Waits `wait`, or less once `cancelled` is set: a source's Retry-After can
// ask for minutes, and Cancel must not wait them out. False when cancelled.
bool WaitUnlessCancelled(std::chrono::milliseconds wait, const std::atomic<bool>& cancelled);

}  // namespace pellanor::gui
