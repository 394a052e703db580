// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The file dialogs of the file-maintenance window: the open dialog that
// Open, Merge and Convert share (its filters, its title and its starting
// folder, the folder of the price file opened last) and the Save As dialog.
// The window asks through FileChooser so that tests can answer instead of a
// person.
#pragma once

#include <QString>
#include <memory>

#include "core/config/settings_file.h"
#include "core/util/messages.h"

class QFileDialog;
class QWidget;

namespace pellanor::gui {

enum class OpenPurpose { kOpen, kMerge, kConvert };
// The files that carry data out of the window or into it.
enum class ExchangePurpose { kExportCsv, kImportCsv, kSaveChart };

// The starting folder that the "DataDir" setting gives: its trailing "/"
// removed, except for the root folder itself.
QString StartingFolder(const SettingsFile& settings);
// Stores the folder of `chosen_file`, with its trailing "/", as "DataDir".
// It only sets where the next chooser starts, so a failure to store it is
// shown through `messages` and the caller carries on with the file.
void RememberDataFolder(SettingsFile& settings, const QString& chosen_file,
                        MessageService& messages);

// The dialogs as the window shows them, set up but not yet run.
std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* owner, OpenPurpose purpose,
                                            const QString& start_folder);
std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget* owner, const QString& current_name);
// A CSV file to read, or a CSV file or a PNG picture to write (which asks
// before replacing a file), starting at `suggested`.
std::unique_ptr<QFileDialog> MakeExchangeDialog(QWidget* owner, ExchangePurpose purpose,
                                                const QString& suggested);

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // The chosen existing file, or an empty text when the user cancelled.
  virtual QString ChooseToOpen(QWidget* owner, OpenPurpose purpose,
                               const QString& start_folder) = 0;
  // The name to save under, or an empty text when the user cancelled.
  virtual QString ChooseToSave(QWidget* owner, const QString& current_name) = 0;
  // The file to import from or export to, or an empty text when the user
  // cancelled.
  virtual QString ChooseExchangeFile(QWidget* owner, ExchangePurpose purpose,
                                     const QString& suggested) = 0;
};

// The real dialogs.
class DialogFileChooser : public FileChooser {
 public:
  QString ChooseToOpen(QWidget* owner, OpenPurpose purpose, const QString& start_folder) override;
  QString ChooseToSave(QWidget* owner, const QString& current_name) override;
  QString ChooseExchangeFile(QWidget* owner, ExchangePurpose purpose,
                             const QString& suggested) override;
};

}  // namespace pellanor::gui
