// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/app/application.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/app/about_dlg.h"
#include "gui/app/help_window.h"
#include "gui/app/main_window.h"
#include "gui/comm/comm_commands.h"
#include "gui/config/symbols_dlg.h"
#include "gui/platform/single_instance.h"
#include "gui/pricedata/datamgr_commands.h"
#include "gui/retrieval/manual_dlg.h"
#include "gui/retrieval/retrieval_commands.h"
#include "gui/shell/commands.h"
#include "gui/shell/run_dialog.h"
#include "gui/widgets/button_room_style.h"

namespace pellanor::gui {

void InstallCommands(MainWindow& window, AppServices& services) {
  services.messages.set_owner(&window);
  // The help is owned by no window, so that no dialog keeps the user out of
  // it; it goes with the main window.
  auto* help = new HelpWindow;
  help->AnswerF1Everywhere();
  QObject::connect(&window, &QObject::destroyed,
                   [help = QPointer<HelpWindow>(help)] { delete help.data(); });
  services.show_help = [help = QPointer<HelpWindow>(help)](const QString& keyword) {
    if (help) help->ShowKeyword(keyword);
  };

  window.SetCommandHandler(MainCommand::kExit, [&window] { window.close(); });
  window.SetCommandHandler(MainCommand::kHelpIndex, [help] { help->ShowIndex(); });
  window.SetCommandHandler(MainCommand::kHelpCommands, [help] { help->ShowKeyword("commands"); });
  window.SetCommandHandler(MainCommand::kHelpProcedures,
                           [help] { help->ShowKeyword("procedures"); });
  window.SetCommandHandler(MainCommand::kAbout, [&window] { RunDialog<AboutDlg>(&window); });
  InstallCommCommands(window, services);
  window.SetCommandHandler(MainCommand::kDailySymbols, [&window, &services] {
    RunDialog<SymbolsDlg>(&window, SymbolsDlg::List::kDaily, *services.settings, services.messages);
  });
  InstallDataMgrCommands(window, services);
  window.SetCommandHandler(MainCommand::kManual, [&window, &services] {
    RunDialog<ManualDlg>(&window, *services.settings, services.messages);
  });
  InstallRetrievalCommands(window, services);
  // Closing the main window ends the program: the help goes first.
  QObject::connect(&window, &MainWindow::ShutDown, help, [help] {
    help->close();
    QCoreApplication::exit(0);
  });
}

int RunApplication(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Pellanor");
  // The installed menu entry's id: desktops match the window to its entry
  // and icon by it.
  QGuiApplication::setDesktopFileName("org.pellanor.pellanor");
  QApplication::setWindowIcon(QIcon(":/images/pellanor.png"));
  InstallButtonRoomStyle();

  AppServices services;
  const ProgramDirectory where =
      ChooseProgramDirectory(LookAtSystem(QCoreApplication::applicationFilePath().toStdString()));
  services.paths = where.paths;

  // A second copy only brings the first one forward; it reads no settings.
  SingleInstance instance(QString::fromStdString(services.paths.settings_file));
  if (!instance.TryBecomePrimary()) {
    instance.ActivatePrimary();
    return 0;
  }

  // On first start an installed program makes its folder and puts the
  // templates there; what could not be done is told once the window is up.
  std::vector<Status> not_ready = PrepareProgramDirectory(where);
  services.settings = std::make_unique<SettingsFile>(services.paths.settings_file);
  // A settings file that cannot be read gives every value its default, and
  // the window would look like one never set up: the failure is told first.
  if (Status readable = services.settings->CheckReadable(); !readable.ok()) {
    not_ready.push_back(std::move(readable));
  }
  services.terminal_serial = LoadSerialSettings(*services.settings, settings::kTerminalSerial);
  services.access = LoadAccessSettings(*services.settings);
  MainWindow window;
  InstallCommands(window, services);
  QObject::connect(&instance, &SingleInstance::ActivationRequested, &window, [&window] {
    window.showNormal();
    window.raise();
    // A dialog the main window waits on comes to the front over it: the
    // user's input goes there.
    QWidget* front = QApplication::activeModalWidget();
    if (front == nullptr) front = &window;
    front->raise();
    front->activateWindow();
  });
  window.show();
  window.Centre();
  if (!not_ready.empty()) {
    QTimer::singleShot(0, &window, [&services, &not_ready] {
      std::string text;
      for (const Status& failure : not_ready) {
        if (!text.empty()) text += "\n\n";
        text += failure.ToString(": ");
      }
      services.messages.Show(kErrorBox, text, kMessageTitle);
    });
  }
  return app.exec();
}

int ShowStartFailure(int argc, char** argv, const std::string& text) {
  std::fprintf(stderr, "pellanor: %s\n", text.c_str());
  // Without a display Qt cannot start at all; offscreen no one would see
  // the box, which would wait for ever.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool display =
      qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
  if (display && !platform.startsWith("offscreen") && !platform.startsWith("minimal")) {
    QApplication app(argc, argv);
    QMessageBox::critical(nullptr, QString::fromUtf8(kMessageTitle), QString::fromStdString(text));
  }
  return 1;
}

}  // namespace pellanor::gui
