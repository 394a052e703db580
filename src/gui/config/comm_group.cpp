// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/config/comm_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "core/util/string_table.h"

namespace pellanor::gui {
namespace {

// Fills a communication group's controls from a serial settings record and reads them back into
// one. FillCommGroup rebuilds each list from scratch, selects the item matching the record's
// value, and wires the port list to its device label. ReadCommGroup writes each selection back and
// leaves a field untouched when its list has no selection. Coded lists carry the record's code as
// item data, so reading takes that code rather than the index, while data bits map by position
// from 5.
QString Text(TextId id) {
  const std::string_view text = StringTableText(id);
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void FillCoded(QComboBox* list, std::span<const CodedItem> items, int code) {
  list->clear();
  for (const CodedItem& item : items) list->addItem(Text(item.text), item.code);
  // findData gives -1 when no item carries the code, which leaves the list without a selection.
  list->setCurrentIndex(list->findData(code));
}

}  // namespace

void FillCommGroup(const CommGroupControls& group, const SerialSettings& record,
                   const std::vector<QString>& port_devices) {
  QComboBox* ports = group.port;
  ports->clear();
  for (std::size_t i = 0; i < port_devices.size(); ++i) {
    // Item i is named by PortName(i + 1) and carries device i in its tool tip role, so the list
    // has exactly one item per device.
    ports->addItem(QString::fromStdString(PortName(static_cast<int>(i) + 1)));
    ports->setItemData(static_cast<int>(i), port_devices[i], Qt::ToolTipRole);
  }
  // Ports count from 1: port 3 with three devices selects index 2, while port 0 or a port past the
  // device count selects nothing.
  ports->setCurrentIndex(record.port >= 1 && record.port <= port_devices.size() ? record.port - 1
                                                                                : -1);
  QLabel* label = group.port_device;
  // The label reads the device from the item's tool tip, so the two always agree; index -1 blanks
  // the label.
  auto show = [ports, label](int index) {
    label->setText(index >= 0 ? ports->itemData(index, Qt::ToolTipRole).toString() : QString());
  };
  show(ports->currentIndex());
  QObject::connect(ports, &QComboBox::currentIndexChanged, label, show);

  FillCoded(group.baud, BaudItems(), record.baud);
  group.data_bits->clear();
  for (const char* n : {"5", "6", "7", "8"}) group.data_bits->addItem(n);
  // Data bits 5 to 8 map to indexes 0 to 3, so 7 selects index 2.
  group.data_bits->setCurrentIndex(
      record.data_bits >= 5 && record.data_bits <= 8 ? record.data_bits - 5 : -1);
  FillCoded(group.parity, ParityItems(), record.parity);
  FillCoded(group.stop_bits, StopBitsItems(), record.stop_bits);
  group.dtr_dsr->setChecked(record.flow & kFlowDtrDsr);
  group.rts_cts->setChecked(record.flow & kFlowRtsCts);
  group.xon_xoff->setChecked(record.flow & kFlowXonXoff);
  group.autowrap->setChecked(record.autowrap != 0);
  group.new_line->setChecked(record.new_line != 0);
  group.local_echo->setChecked(record.local_echo != 0);
}

void ReadCommGroup(const CommGroupControls& group, SerialSettings& record) {
  if (group.port->currentIndex() >= 0) {
    record.port = static_cast<std::uint8_t>(group.port->currentIndex() + 1);
  }
  if (group.baud->currentIndex() >= 0) {
    record.baud = static_cast<std::uint16_t>(group.baud->currentData().toUInt());
  }
  if (group.data_bits->currentIndex() >= 0) {
    // Adding 5 undoes the mapping made by FillCommGroup: index 2 stores 7.
    record.data_bits = static_cast<std::uint8_t>(group.data_bits->currentIndex() + 5);
  }
  if (group.parity->currentIndex() >= 0) {
    record.parity = static_cast<std::uint8_t>(group.parity->currentData().toUInt());
  }
  if (group.stop_bits->currentIndex() >= 0) {
    record.stop_bits = static_cast<std::uint8_t>(group.stop_bits->currentData().toUInt());
  }
  // Flow is rebuilt from the three boxes alone, so any other bits the record held are cleared.
  record.flow = static_cast<std::uint8_t>((group.dtr_dsr->isChecked() ? kFlowDtrDsr : 0) |
                                          (group.rts_cts->isChecked() ? kFlowRtsCts : 0) |
                                          (group.xon_xoff->isChecked() ? kFlowXonXoff : 0));
  record.autowrap = group.autowrap->isChecked() ? 1 : 0;
  record.new_line = group.new_line->isChecked() ? 1 : 0;
  record.local_echo = group.local_echo->isChecked() ? 1 : 0;
}

}  // namespace pellanor::gui
