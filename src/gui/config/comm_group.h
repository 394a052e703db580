// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The communication group that edits a serial settings record: the port,
// baud rate, data bits, parity and stop bits lists, and the flow and TTY
// check boxes. The Communication Settings dialog holds it, and the two
// access dialogs embed the same group as a CommGroupWidget.
#pragma once

#include <QString>
#include <vector>

#include "core/config/serial_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace pellanor::gui {

// The controls of one communication group.
struct CommGroupControls {
  QComboBox* port;
  QLabel* port_device;  // the chosen port's device
  QComboBox* baud;
  QComboBox* data_bits;
  QComboBox* parity;
  QComboBox* stop_bits;
  QCheckBox* dtr_dsr;
  QCheckBox* rts_cts;
  QCheckBox* xon_xoff;
  QCheckBox* autowrap;
  QCheckBox* new_line;
  QCheckBox* local_echo;
};

// The group of a form that names its controls as the group does
// ("portList", "baudList", ..., "localEchoBox").
template <class Form>
CommGroupControls CommGroupOf(const Form& ui) {
  return {ui.portList,   ui.portDevice,   ui.baudList,   ui.dataBitsList,
          ui.parityList, ui.stopBitsList, ui.dtrDsrBox,  ui.rtsCtsBox,
          ui.xonXoffBox, ui.autowrapBox,  ui.newLineBox, ui.localEchoBox};
}

// Fills the group from `record`. The port list has `port_devices.size()`
// items, "COM1"…, each telling its device in its tool tip and in the
// port-device label. A value that matches no item leaves its list without a
// selection.
void FillCommGroup(const CommGroupControls& group, const SerialSettings& record,
                   const std::vector<QString>& port_devices);

// Stores the group into `record`. A list without a selection keeps the
// record's previous value for its field.
void ReadCommGroup(const CommGroupControls& group, SerialSettings& record);

}  // namespace pellanor::gui
