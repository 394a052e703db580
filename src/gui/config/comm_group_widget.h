// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The communication group as a widget of its own, so that the access
// dialogs embed the same controls as the Communication Settings dialog.
// FillCommGroup and ReadCommGroup work on its controls().
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "core/config/settings_file.h"
#include "gui/config/comm_group.h"

namespace Ui {
class CommGroupWidget;
}

namespace pellanor::gui {

class CommGroupWidget : public QWidget {
  Q_OBJECT
 public:
  explicit CommGroupWidget(QWidget* parent = nullptr);
  ~CommGroupWidget() override;

  CommGroupControls controls() const;

 private:
  std::unique_ptr<Ui::CommGroupWidget> ui_;
};

// The device of each port "COM1"... as the settings file maps them.
std::vector<QString> PortDevices(const SettingsFile& settings);

}  // namespace pellanor::gui
