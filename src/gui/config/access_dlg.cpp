#include "gui/config/access_dlg.h"

#include <QPushButton>
#include <QRadioButton>

#include "core/retrieval/script_generator.h"
#include "core/util/file_system.h"
#include "gui/comm/script_chooser.h"
#include "gui/config/comm_group.h"
#include "gui/config/comm_group_widget.h"
#include "gui/shell/controls.h"
#include "gui/shell/run_dialog.h"
#include "ui_AccessDlg.h"
#include "ui_ScriptDlg.h"
#include "ui_ServiceAccessDlg.h"

namespace pellanor::gui {
namespace {

constexpr int kDailyFirstOption = AccessDlg::kDailyNone;
constexpr int kHistoryFirstOption = AccessDlg::kHistoryNone;

QString FromStd(const std::string& text) { return QString::fromStdString(text); }
std::string ToStd(const QString& text) { return text.toStdString(); }

QString KindTitle(const char* method, AccessKind kind) {
  return QString("%1 %2 Access").arg(method, kind == AccessKind::kDaily ? "Daily" : "History");
}

}  // namespace

AccessDlg::AccessDlg(QWidget* owner, AccessServices services)
    : QDialog(owner), ui_(std::make_unique<Ui::AccessDlg>()), services_(services) {
  ui_->setupUi(this);
  for (const auto& [kind, first] : {std::pair{AccessKind::kDaily, kDailyFirstOption},
                                    std::pair{AccessKind::kHistory, kHistoryFirstOption}}) {
    for (int method = 0; method < 3; ++method) {
      // The radio button and the push button of an option act alike.
      auto choose = [this, kind = kind, method] { Choose(kind, method); };
      for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (ControlId(button) == first + method)
          connect(button, &QAbstractButton::clicked, this, choose);
      }
    }
  }
  Mark();
}

AccessDlg::~AccessDlg() = default;

void AccessDlg::Mark() {
  for (const auto& [kind, first] : {std::pair{AccessKind::kDaily, kDailyFirstOption},
                                    std::pair{AccessKind::kHistory, kHistoryFirstOption}}) {
    const int method = services_.access.Of(kind).method;
    if (auto* radio = FindControl<QRadioButton>(this, first + method)) radio->setChecked(true);
  }
}

void AccessDlg::Choose(AccessKind kind, int method) {
  // The method counts from the moment it is chosen, whatever the detail
  // dialog then does. One that cannot be stored is not taken: the old one
  // stays marked, in memory as in the file, and no details are asked for.
  const Status saved =
      SaveAccessMethod(services_.settings, kind, static_cast<std::int16_t>(method));
  if (!saved.ok()) {
    ShowStatus(services_.messages, saved);
    Mark();
    return;
  }
  services_.access.Of(kind).method = static_cast<std::int16_t>(method);
  Mark();
  if (method == static_cast<int>(AccessMethod::kService)) {
    RunDialog<ServiceAccessDlg>(this, kind, services_);
  } else if (method == static_cast<int>(AccessMethod::kUserScript)) {
    RunDialog<ScriptDlg>(this, kind, services_);
  }
}

ServiceAccessDlg::ServiceAccessDlg(QWidget* owner, AccessKind kind, AccessServices services)
    : QDialog(owner),
      ui_(std::make_unique<Ui::ServiceAccessDlg>()),
      services_(services),
      kind_(kind) {
  ui_->setupUi(this);
  setWindowTitle(KindTitle("CompuServe", kind_));
  const AccessSettings& access = services_.access.Of(kind_);
  FillCommGroup(this, access.serial, PortDevices(services_.settings));
  ui_->phoneEdit->setText(FromStd(access.phone));
  ui_->userIdEdit->setText(FromStd(access.user_id));
  ui_->passwordEdit->setText(FromStd(access.password));
  ui_->captureEdit->setText(FromStd(access.capture));
  ui_->confirmBox->setChecked(access.confirm);
  ui_->keepFilesBox->setChecked(access.keep_files);
}

ServiceAccessDlg::~ServiceAccessDlg() = default;

bool ServiceAccessDlg::CheckCaptureFile(const std::string& path) {
  if (path.empty()) {
    ShowTitled(services_.messages,
               {kWarningBox, "You must specify a valid capture file.", kCaptureErrorTitle});
    return false;
  }
  // An existing capture keeps what it holds; a new one is made for its
  // owner only, since the session it records holds the log-in.
  Result<std::unique_ptr<File>> file = FileSystem::Current().Open(
      path, {.access = FileAccess::kAppend, .create = true, .create_mode = 0600});
  Status status = file.status();
  if (status.ok()) status = (*file)->Close();
  if (!status.ok()) {
    std::string text =
        "The capture file could not created.\n\nEnsure that the drive and/or path "
        "currently exists!";
    // The system's reason tells a missing folder from a refused or full one.
    if (const std::string reason = status.reason(); !reason.empty()) text += "\n\n" + reason;
    ShowTitled(services_.messages, {kWarningBox, text, kCaptureErrorTitle});
    return false;
  }
  return true;
}

void ServiceAccessDlg::accept() {
  const std::string capture = ToStd(ui_->captureEdit->text().left(195));
  if (!CheckCaptureFile(capture)) return;
  // The values are taken into memory only once all of them are stored; when
  // the settings file cannot be written the dialog stays open with them.
  AllAccessSettings all = services_.access;
  AccessSettings& access = all.Of(kind_);
  const settings::AccessKeys& keys = AccessKeysOf(kind_);
  access.capture = capture;
  access.confirm = ui_->confirmBox->isChecked();
  access.keep_files = ui_->keepFilesBox->isChecked();
  ReadCommGroup(this, access.serial);
  access.phone = ToStd(ui_->phoneEdit->text().left(63));
  access.user_id = ToStd(ui_->userIdEdit->text().left(15));
  access.password = ToStd(ui_->passwordEdit->text().left(63));
  Status saved = services_.settings.WriteSetting(keys.capture, capture);
  if (saved.ok()) saved = services_.settings.WriteSetting(keys.confirm, access.confirm ? "1" : "0");
  if (saved.ok()) {
    saved = services_.settings.WriteSetting(keys.keep_files, access.keep_files ? "1" : "0");
  }
  if (saved.ok()) saved = SaveSharedAccessValues(services_.settings, all);
  if (!saved.ok()) {
    ShowStatus(services_.messages, saved);
    return;
  }
  services_.access = all;
  QDialog::accept();
}

ScriptDlg::ScriptDlg(QWidget* owner, AccessKind kind, AccessServices services)
    : QDialog(owner), ui_(std::make_unique<Ui::ScriptDlg>()), services_(services), kind_(kind) {
  ui_->setupUi(this);
  setWindowTitle(KindTitle("Script", kind_));
  const AccessSettings& access = services_.access.Of(kind_);
  FillCommGroup(this, access.serial, PortDevices(services_.settings));
  ui_->scriptEdit->setText(FromStd(access.script));
  connect(ui_->browseButton, &QPushButton::clicked, this, [this] {
    std::string buffer = chosen_.empty() ? services_.access.Of(kind_).script : chosen_;
    if (ChooseScriptFile(this, kBrowse, services_.settings, services_.messages, &buffer)) {
      chosen_ = buffer;
      ui_->scriptEdit->setText(FromStd(buffer));
    }
  });
}

ScriptDlg::~ScriptDlg() = default;

void ScriptDlg::accept() {
  // As in the service dialog: memory takes the values once they are stored.
  AllAccessSettings all = services_.access;
  AccessSettings& access = all.Of(kind_);
  access.script = ToStd(ui_->scriptEdit->text().left(195));
  ReadCommGroup(this, access.serial);
  Status saved = services_.settings.WriteSetting(AccessKeysOf(kind_).script, access.script);
  for (AccessKind kind : {AccessKind::kDaily, AccessKind::kHistory}) {
    if (!saved.ok()) break;
    saved = SaveSerialSettings(services_.settings, AccessKeysOf(kind).communications,
                               all.Of(kind).serial);
  }
  if (!saved.ok()) {
    ShowStatus(services_.messages, saved);
    return;
  }
  services_.access = all;
  QDialog::accept();
}

}  // namespace pellanor::gui
