// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/pricedata/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "core/config/settings_keys.h"
#include "core/util/status.h"
#include "gui/shell/run_dialog.h"

namespace pellanor::gui {
namespace {

// On this platform names are case-sensitive and "*.*" would miss a name
// without a dot, so both cases are listed and "All Files" is "*".
const QStringList kFilters = {"Text (*.CSV *.ASC *.TXT *.csv *.asc *.txt)", "All Files (*)"};

QString ChosenFile(QFileDialog& dialog) {
  MakeOwnerModal(dialog);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

}  // namespace

QString StartingFolder(const SettingsFile& settings) {
  QString folder = QString::fromStdString(settings.ReadSetting(settings::kDataDir));
  if (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
  return folder;
}

void RememberDataFolder(SettingsFile& settings, const QString& chosen_file,
                        MessageService& messages) {
  const qsizetype slash = chosen_file.lastIndexOf('/');
  if (slash < 0) return;
  const Status saved =
      settings.WriteSetting(settings::kDataDir, chosen_file.left(slash + 1).toStdString());
  if (!saved.ok()) ShowStatus(messages, saved);
}

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* owner, OpenPurpose purpose,
                                            const QString& start_folder) {
  auto dialog = std::make_unique<QFileDialog>(owner);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilters(kFilters);
  // Reports rarely carry a price file's extension, so Convert shows all.
  dialog->selectNameFilter(kFilters[purpose == OpenPurpose::kConvert ? 1 : 0]);
  // The name gives the dialog its help topic.
  if (purpose == OpenPurpose::kMerge) {
    dialog->setObjectName("mergeFileDialog");
    dialog->setWindowTitle(QObject::tr("Merge"));
  }
  if (purpose == OpenPurpose::kConvert) {
    dialog->setObjectName("convertFileDialog");
    dialog->setWindowTitle(QObject::tr("Convert"));
  }
  if (!start_folder.isEmpty()) dialog->setDirectory(start_folder);
  return dialog;
}

std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* owner, const QString& current_name) {
  auto dialog = std::make_unique<QFileDialog>(owner);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters(kFilters);
  // Saving onto an existing file asks before replacing it, as the system's
  // file dialogs do; a name typed without an extension is used as typed.
  dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog->setDefaultSuffix(QString());
  if (current_name.isEmpty()) {
    dialog->selectFile("*.CSV");
  } else {
    dialog->selectFile(current_name);
  }
  return dialog;
}

QString DialogFileChooser::ChooseToOpen(QWidget* owner, OpenPurpose purpose,
                                        const QString& start_folder) {
  return ChosenFile(*MakeOpenDialog(owner, purpose, start_folder));
}

QString DialogFileChooser::ChooseToSave(QWidget* owner, const QString& current_name) {
  return ChosenFile(*MakeSaveDialog(owner, current_name));
}

std::unique_ptr<QFileDialog> MakeExchangeDialog(QWidget* owner, ExchangePurpose purpose,
                                                const QString& suggested) {
  auto dialog = std::make_unique<QFileDialog>(owner);
  const bool picture = purpose == ExchangePurpose::kSaveChart;
  // The name gives the dialog its help topic.
  dialog->setObjectName(purpose == ExchangePurpose::kImportCsv   ? "importCsvDialog"
                        : purpose == ExchangePurpose::kExportCsv ? "exportCsvDialog"
                                                                 : "saveChartDialog");
  dialog->setNameFilters(
      picture ? QStringList{QObject::tr("PNG pictures (*.png)")}
              : QStringList{QObject::tr("CSV files (*.csv *.CSV)"), QObject::tr("All Files (*)")});
  if (purpose == ExchangePurpose::kImportCsv) {
    dialog->setWindowTitle(QObject::tr("Import CSV"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog->setWindowTitle(picture ? QObject::tr("Save Chart As") : QObject::tr("Export CSV"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets the usual one; an existing
    // file is replaced only when the user says so.
    dialog->setDefaultSuffix(picture ? "png" : "csv");
  }
  if (!suggested.isEmpty()) dialog->selectFile(suggested);
  return dialog;
}

QString DialogFileChooser::ChooseExchangeFile(QWidget* owner, ExchangePurpose purpose,
                                              const QString& suggested) {
  return ChosenFile(*MakeExchangeDialog(owner, purpose, suggested));
}

}  // namespace pellanor::gui
