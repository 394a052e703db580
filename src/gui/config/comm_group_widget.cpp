// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/config/comm_group_widget.h"

#include "core/comm/port_map.h"
#include "ui_CommGroupWidget.h"

namespace pellanor::gui {

// Wraps the communication group's form in a widget that other dialogs can embed, clearing its
// margins so the host layout sets the spacing. controls() hands that form to FillCommGroup and
// ReadCommGroup. PortDevices lists the device paths of ports 1 through PortCount in port order,
// which is the list FillCommGroup expects.
CommGroupWidget::CommGroupWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::CommGroupWidget>()) {
  ui_->setupUi(this);
  layout()->setContentsMargins(0, 0, 0, 0);
}

CommGroupWidget::~CommGroupWidget() = default;

CommGroupControls CommGroupWidget::controls() const { return CommGroupOf(*ui_); }

std::vector<QString> PortDevices(const SettingsFile& settings) {
  std::vector<QString> devices;
  const int count = PortCount(settings);
  for (int n = 1; n <= count; ++n) {
    devices.push_back(QString::fromStdString(PortDevicePath(settings, n)));
  }
  return devices;
}

}  // namespace pellanor::gui
