#include "gui/pricedata/datamgr_commands.h"

#include <memory>

#include "gui/app/application.h"
#include "gui/app/commands.h"
#include "gui/app/help_window.h"
#include "gui/app/main_window.h"
#include "gui/app/run_dialog.h"
#include "gui/pricedata/datamgr.h"

namespace pellanor::gui {
namespace {

// Owned by the command handler, so it lives as long as the main window.
struct FileMaintenance {
  DataMgrState state;
  PrinterSelection printer;
  DialogFileChooser files;
};

}  // namespace

void InstallDataMgrCommands(MainWindow& window, AppServices& services) {
  auto maintenance = std::make_shared<FileMaintenance>();
  window.SetCommandHandler(kCmdFileMaintenance, [&window, &services, maintenance] {
    HelpWindow* help = services.help;
    DataMgrContext context{*services.settings,
                           services.messages,
                           maintenance->files,
                           maintenance->printer,
                           maintenance->state,
                           [help] {
                             if (help) help->ShowKeyword("Adjusting data");
                           }};
    RunDialog<DataMgr>(&window, 0, context);
  });
}

}  // namespace pellanor::gui
