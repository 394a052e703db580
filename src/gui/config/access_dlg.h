// The data access dialogs: Data Access chooses each retrieval's method and
// opens the detail dialog of the method chosen; the service access dialog
// takes the phone number, log-in, capture file, options and serial settings;
// the script access dialog the user's script and serial settings. The
// in-memory access settings change together with the settings file.
#pragma once

#include <QDialog>
#include <memory>

#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/util/messages.h"

namespace Ui {
class AccessDlg;
class CSIDlg;
class ScriptDlg;
}  // namespace Ui

namespace pellanor::gui {

// The start parameter of the detail dialogs: 3 daily, 2 historical.
inline AccessKind AccessKindOf(int start_parameter) {
  return start_parameter == 2 ? AccessKind::kHistory : AccessKind::kDaily;
}

struct AccessServices {
  AllAccessSettings& access;
  SettingsFile& settings;
  MessageService& messages;
};

class AccessDlg : public QDialog {
  Q_OBJECT
 public:
  AccessDlg(QWidget* owner, int start_parameter, AccessServices services);
  ~AccessDlg() override;

 private:
  void Choose(AccessKind kind, int method);
  void Mark();

  std::unique_ptr<Ui::AccessDlg> ui_;
  AccessServices services_;
};

class CSIDlg : public QDialog {
  Q_OBJECT
 public:
  inline static const char kCaptureErrorTitle[] = "Capture File Error";

  CSIDlg(QWidget* owner, int start_parameter, AccessServices services);
  ~CSIDlg() override;

  void accept() override;

 private:
  bool CheckCaptureFile(const std::string& path);

  std::unique_ptr<Ui::CSIDlg> ui_;
  AccessServices services_;
  AccessKind kind_;
};

class ScriptDlg : public QDialog {
  Q_OBJECT
 public:
  ScriptDlg(QWidget* owner, int start_parameter, AccessServices services);
  ~ScriptDlg() override;

  void accept() override;

 private:
  std::unique_ptr<Ui::ScriptDlg> ui_;
  AccessServices services_;
  AccessKind kind_;
  std::string chosen_;  // the file last chosen with Browse
};

}  // namespace pellanor::gui
