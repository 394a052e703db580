#include "gui/config/comm_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "core/util/string_table.h"
#include "gui/shell/controls.h"

namespace pellanor::gui {
namespace {

QString Text(int number) {
  const std::string_view text = StringTableText(number);
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void FillCoded(QComboBox* list, std::span<const CodedItem> items, int code) {
  list->clear();
  for (const CodedItem& item : items) list->addItem(Text(item.string_number), item.code);
  list->setCurrentIndex(list->findData(code));
}

void Check(QWidget* dialog, int id, bool on) {
  if (auto* box = FindControl<QCheckBox>(dialog, id)) box->setChecked(on);
}

bool Checked(QWidget* dialog, int id) {
  auto* box = FindControl<QCheckBox>(dialog, id);
  return box != nullptr && box->isChecked();
}

}  // namespace

void FillCommGroup(QWidget* dialog, const SerialSettings& record,
                   const std::vector<QString>& port_devices) {
  if (auto* ports = FindControl<QComboBox>(dialog, kCommPort)) {
    ports->clear();
    for (std::size_t i = 0; i < port_devices.size(); ++i) {
      ports->addItem(QString::fromStdString(PortName(static_cast<int>(i) + 1)));
      ports->setItemData(static_cast<int>(i), port_devices[i], Qt::ToolTipRole);
    }
    ports->setCurrentIndex(record.port >= 1 && record.port <= port_devices.size() ? record.port - 1
                                                                                  : -1);
    if (auto* label = dialog->findChild<QLabel*>("portDevice")) {
      auto show = [ports, label](int index) {
        label->setText(index >= 0 ? ports->itemData(index, Qt::ToolTipRole).toString() : QString());
      };
      show(ports->currentIndex());
      QObject::connect(ports, &QComboBox::currentIndexChanged, label, show);
    }
  }
  if (auto* baud = FindControl<QComboBox>(dialog, kCommBaud))
    FillCoded(baud, BaudItems(), record.baud);
  if (auto* bits = FindControl<QComboBox>(dialog, kCommDataBits)) {
    bits->clear();
    for (const char* n : {"5", "6", "7", "8"}) bits->addItem(n);
    bits->setCurrentIndex(record.data_bits >= 5 && record.data_bits <= 8 ? record.data_bits - 5
                                                                         : -1);
  }
  if (auto* parity = FindControl<QComboBox>(dialog, kCommParity)) {
    FillCoded(parity, ParityItems(), record.parity);
  }
  if (auto* stop = FindControl<QComboBox>(dialog, kCommStopBits)) {
    FillCoded(stop, StopBitsItems(), record.stop_bits);
  }
  Check(dialog, kCommDtrDsr, record.flow & kFlowDtrDsr);
  Check(dialog, kCommRtsCts, record.flow & kFlowRtsCts);
  Check(dialog, kCommXonXoff, record.flow & kFlowXonXoff);
  Check(dialog, kCommAutowrap, record.autowrap != 0);
  Check(dialog, kCommNewLine, record.new_line != 0);
  Check(dialog, kCommLocalEcho, record.local_echo != 0);
}

void ReadCommGroup(QWidget* dialog, SerialSettings& record) {
  if (auto* ports = FindControl<QComboBox>(dialog, kCommPort);
      ports && ports->currentIndex() >= 0) {
    record.port = static_cast<std::uint8_t>(ports->currentIndex() + 1);
  }
  if (auto* baud = FindControl<QComboBox>(dialog, kCommBaud); baud && baud->currentIndex() >= 0) {
    record.baud = static_cast<std::uint16_t>(baud->currentData().toUInt());
  }
  if (auto* bits = FindControl<QComboBox>(dialog, kCommDataBits);
      bits && bits->currentIndex() >= 0) {
    record.data_bits = static_cast<std::uint8_t>(bits->currentIndex() + 5);
  }
  if (auto* parity = FindControl<QComboBox>(dialog, kCommParity);
      parity && parity->currentIndex() >= 0) {
    record.parity = static_cast<std::uint8_t>(parity->currentData().toUInt());
  }
  if (auto* stop = FindControl<QComboBox>(dialog, kCommStopBits);
      stop && stop->currentIndex() >= 0) {
    record.stop_bits = static_cast<std::uint8_t>(stop->currentData().toUInt());
  }
  record.flow = static_cast<std::uint8_t>((Checked(dialog, kCommDtrDsr) ? kFlowDtrDsr : 0) |
                                          (Checked(dialog, kCommRtsCts) ? kFlowRtsCts : 0) |
                                          (Checked(dialog, kCommXonXoff) ? kFlowXonXoff : 0));
  record.autowrap = Checked(dialog, kCommAutowrap) ? 1 : 0;
  record.new_line = Checked(dialog, kCommNewLine) ? 1 : 0;
  record.local_echo = Checked(dialog, kCommLocalEcho) ? 1 : 0;
}

}  // namespace pellanor::gui
