// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/retrieval/retrieval_commands.h"

#include <QApplication>
#include <functional>

#include "core/net/curl_http_client.h"
#include "core/pricedata/dates.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/history_update.h"
#include "core/retrieval/run_lock.h"
#include "gui/config/access_dlg.h"
#include "gui/config/symbols_dlg.h"
#include "gui/retrieval/history_dlg.h"
#include "gui/retrieval/manual_dlg.h"
#include "gui/retrieval/operative_date_dlg.h"
#include "gui/retrieval/retrieval_summary_dlg.h"
#include "gui/retrieval/web_run_dlg.h"
#include "gui/shell/app_services.h"
#include "gui/shell/command_host.h"
#include "gui/shell/commands.h"
#include "gui/shell/run_dialog.h"

namespace pellanor::gui {
namespace {

// The closing summary of a run goes over whatever modal window is open (the
// history dialog stays open across retrievals), else over the main window.
std::function<void(const RetrievalSummary&)> SummaryDialog(QWidget* window) {
  return [window](const RetrievalSummary& summary) {
    QWidget* owner = QApplication::activeModalWidget();
    RunDialog<RetrievalSummaryDlg>(owner ? owner : window, summary);
  };
}

// Runs `update` holding the program directory's retrieval lock, which a
// cron job's fetch on the same folder takes as well: the two would write
// one script and one capture over each other. Told, and not run, while
// another run holds it.
void WithRunLock(AppServices& services, const std::function<void()>& update) {
  Result<RunLock> lock = RunLock::Take(services.paths.directory);
  if (!lock.ok()) {
    ShowStatus(services.messages, lock.status());
    return;
  }
  update();
}

// The web retrieval of `kind`, over whatever modal window is open (the
// history dialog) as its summary is. The caller holds the run lock.
void RunWeb(QWidget* window, AppServices& services, AccessKind kind) {
  if (!services.http) services.http = std::make_unique<CurlHttpClient>();
  QWidget* owner = QApplication::activeModalWidget();
  RunWebInWindow(owner ? owner : window, kind,
                 {services.paths, *services.settings, *services.http, services.messages,
                  [window](const RetrievalSummary& summary, const std::vector<std::string>& said) {
                    QWidget* over = QApplication::activeModalWidget();
                    RunDialog<RetrievalSummaryDlg>(over ? over : window, summary, said);
                  }});
}

}  // namespace

void InstallRetrievalCommands(CommandHost& host, AppServices& services) {
  QWidget* window = host.CommandWindow();
  host.SetCommandHandler(MainCommand::kDataAccess, [window, &services] {
    RunDialog<AccessDlg>(window,
                         AccessServices{services.access, *services.settings, services.messages});
  });

  host.SetCommandHandler(MainCommand::kDaily, [window, &services] {
    OperativeDateDialogPrompt date_prompt(window, services.messages);
    DailyUpdateContext context{
        services.paths,
        *services.settings,
        services.access,
        *services.terminal,
        date_prompt,
        services.messages,
        [window, &services] {
          RunDialog<ManualDlg>(window, *services.settings, services.messages);
        },
        [] { return MakeTimeStamp(); },
        SummaryDialog(window),
        [window, &services] { RunWeb(window, services, AccessKind::kDaily); },
    };
    QApplication::beep();
    WithRunLock(services, [&context] { RunDailyUpdate(context); });
  });

  host.SetCommandHandler(MainCommand::kHistorical, [window, &services] {
    HistoryContext context{services.paths,
                           *services.settings,
                           services.access,
                           *services.terminal,
                           services.messages,
                           {},
                           [] { return MakeTimeStamp(); },
                           SummaryDialog(window),
                           [window, &services] { RunWeb(window, services, AccessKind::kHistory); }};
    context.open_history_dialog = [window, &services, &context] {
      RunDialog<HistoryDlg>(
          window, *services.settings, services.messages,
          [&services, &context] {
            WithRunLock(services, [&context] { RetrieveHistory(context); });
          },
          [window, &services] {
            QWidget* owner = QApplication::activeModalWidget();
            RunDialog<SymbolsDlg>(owner ? owner : window, SymbolsDlg::List::kHistory,
                                  *services.settings, services.messages);
          });
    };
    RunHistoricalRetrieval(context);
  });
}

}  // namespace pellanor::gui
