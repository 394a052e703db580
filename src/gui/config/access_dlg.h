// The data access dialogs: Data Access chooses each retrieval's method and
// opens the detail dialog of the method chosen; the service access dialog
// takes the phone number, log-in, capture file, options and serial settings;
// the script access dialog the user's script and serial settings. The
// in-memory access settings change together with the settings file.
#pragma once

#include <QDialog>
#include <memory>

#include "core/comm/terminal_host.h"
#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/util/messages.h"

namespace Ui {
class AccessDlg;
class ScriptDlg;
class ServiceAccessDlg;
}  // namespace Ui

namespace pellanor::gui {

struct AccessServices {
  AllAccessSettings& access;
  SettingsFile& settings;
  MessageService& messages;
};

class AccessDlg : public QDialog {
  Q_OBJECT
 public:
  // Each option has a radio button and a push button under the same number;
  // the methods of a retrieval follow its first option in order.
  enum Control {
    kDailyNone = 521,
    kDailyService = 522,
    kDailyScript = 523,
    kHistoryNone = 531,
    kHistoryService = 532,
    kHistoryScript = 533,
  };

  AccessDlg(QWidget* owner, AccessServices services);
  ~AccessDlg() override;

 private:
  void Choose(AccessKind kind, int method);
  void Mark();

  std::unique_ptr<Ui::AccessDlg> ui_;
  AccessServices services_;
};

class ServiceAccessDlg : public QDialog {
  Q_OBJECT
 public:
  inline static const char kCaptureErrorTitle[] = "Capture File Error";

  enum Control {
    kPhone = 426,
    kUserId = 427,
    kPassword = 428,
    kKeepFiles = 966,
    kConfirm = 998,
    kCaptureFile = 999,
  };

  ServiceAccessDlg(QWidget* owner, AccessKind kind, AccessServices services);
  ~ServiceAccessDlg() override;

  void accept() override;

 private:
  bool CheckCaptureFile(const std::string& path);

  std::unique_ptr<Ui::ServiceAccessDlg> ui_;
  AccessServices services_;
  AccessKind kind_;
};

class ScriptDlg : public QDialog {
  Q_OBJECT
 public:
  enum Control {
    kScriptFile = 950,
    kBrowse = kTermBrowse,
  };

  ScriptDlg(QWidget* owner, AccessKind kind, AccessServices services);
  ~ScriptDlg() override;

  void accept() override;

 private:
  std::unique_ptr<Ui::ScriptDlg> ui_;
  AccessServices services_;
  AccessKind kind_;
  std::string chosen_;  // the file last chosen with Browse
};

}  // namespace pellanor::gui
