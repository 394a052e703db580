// The communication group (controls 551 to 561) that edits a serial
// settings record. The Communication Settings dialog holds it, and the two
// access dialogs embed the same group with the same control numbers.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "core/config/serial_settings.h"

namespace pellanor::gui {

enum CommGroupControl : int {
  kCommPort = 551,
  kCommBaud = 552,
  kCommDataBits = 553,
  kCommParity = 554,
  kCommStopBits = 555,
  kCommDtrDsr = 556,
  kCommRtsCts = 557,
  kCommXonXoff = 558,
  kCommAutowrap = 559,
  kCommNewLine = 560,
  kCommLocalEcho = 561,
};

// Fills the eleven controls of `dialog` from `record`. The port list has
// `port_devices.size()` items, "COM1"…, each telling its device in its tool
// tip (and in a label named "portDevice", when the dialog has one). A value
// that matches no item leaves its list without a selection.
void FillCommGroup(QWidget* dialog, const SerialSettings& record,
                   const std::vector<QString>& port_devices);

// Stores the controls into `record`. A list without a selection keeps the
// record's previous value for its field.
void ReadCommGroup(QWidget* dialog, SerialSettings& record);

}  // namespace pellanor::gui
