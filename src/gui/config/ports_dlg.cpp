// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/config/ports_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSerialPortInfo>
#include <algorithm>

#include "core/comm/port_map.h"
#include "core/comm/serial_port.h"
#include "core/config/settings_keys.h"
#include "core/util/status.h"
#include "core/util/text.h"
#include "gui/platform/qt_serial_device.h"
#include "ui_PortsDlg.h"

namespace pellanor::gui {
namespace {

// The caption of every message box that Test and OK show.
constexpr std::string_view kTitle = "Ports";
// PortDevicePath reads no more than this.
constexpr int kLongest = 255;
// The highest port number the map knows.
constexpr int kHighestPort = 255;

// The settings key of a port number: 12 gives "COM12".
std::string Key(int number) { return "COM" + std::to_string(number); }

}  // namespace

PortsDlg::PortsDlg(QWidget* owner, SettingsFile& settings, MessageService& messages)
    : QDialog(owner),
      ui_(std::make_unique<Ui::PortsDlg>()),
      settings_(settings),
      messages_(messages) {
  ui_->setupUi(this);
  // Each serial port the system lists is kept as its device path and the text the boxes show. That
  // text is the path and the trimmed description joined by a dash, or the path alone when the
  // description is blank.
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    const QString device = info.systemLocation();
    const QString description = info.description().trimmed();
    system_ports_.emplace_back(device,
                               description.isEmpty() ? device : device + " — " + description);
  }
  // Pairs sort by device path first, so every row lists the system ports in the same order.
  std::sort(system_ports_.begin(), system_ports_.end());
  // There is one row for each port the map counts. SetCurrent(0) then reads ports_[0], so it needs
  // at least one row.
  const int count = PortCount(settings_);
  for (int n = 1; n <= count; ++n) AddPort();
  SetCurrent(0);
  // More Ports adds the next row, makes it the one Test tries, and puts the cursor in it.
  connect(ui_->morePortsButton, &QPushButton::clicked, this, [this] {
    AddPort();
    SetCurrent(ports_.size() - 1);
    ports_.back().device->setFocus();
  });
  connect(ui_->testButton, &QPushButton::clicked, this, &PortsDlg::TestCurrent);
  // The test button names a port: room for the widest name it takes.
  ui_->testButton->setMinimumWidth(
      ui_->testButton->fontMetrics().horizontalAdvance(QString("Test COM%1").arg(kHighestPort)) +
      ui_->testButton->sizeHint().width() -
      ui_->testButton->fontMetrics().horizontalAdvance(ui_->testButton->text().remove('&')));
}

PortsDlg::~PortsDlg() = default;

void PortsDlg::AddPort() {
  // Rows are numbered from 1 in the order they are added, so the n-th row is COMn and sits in grid
  // row n-1.
  const int number = static_cast<int>(ports_.size()) + 1;
  // The stored device is read with the 255-character limit and then trimmed. accept() compares
  // against it so that unchanged ports are not written.
  const std::string stored(
      TrimmedView(settings_.ReadSetting(settings::kPorts, Key(number), "", kLongest)));

  auto* device = new QComboBox(ui_->portList);
  device->setObjectName(QString("com%1Device").arg(number));
  device->setEditable(true);
  // Typed text never becomes a list item; only what is listed below is offered.
  device->setInsertPolicy(QComboBox::NoInsert);
  device->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  device->setMinimumContentsLength(30);
  device->lineEdit()->setMaxLength(kLongest);
  // Device paths tell "ttyUSB" from "ttyusb".
  device->completer()->setCaseSensitivity(Qt::CaseSensitive);
  // An empty field stands for the default device, which the placeholder shows.
  device->lineEdit()->setPlaceholderText(QString::fromStdString(DefaultPortDevice(number)));
  const QString current = QString::fromStdString(stored);
  // A stored device that the system does not list is added first, with itself as its data, so the
  // list still offers it. An empty one is not added.
  const bool listed = std::any_of(system_ports_.begin(), system_ports_.end(),
                                  [&](const auto& port) { return port.first == current; });
  if (!current.isEmpty() && !listed) device->addItem(current, current);
  for (const auto& [path, text] : system_ports_) device->addItem(text, path);
  // No item is selected, and the edit shows the stored text exactly, not the description text of a
  // matching item.
  device->setCurrentIndex(-1);
  device->setEditText(current);
  // A listed port is shown with its description but stands for its device.
  connect(device, &QComboBox::currentIndexChanged, device, [device](int index) {
    // Picking "/dev/ttyS0 — description" leaves "/dev/ttyS0" in the edit. Index -1 leaves the text
    // alone.
    if (index >= 0) device->setEditText(device->itemData(index).toString());
  });
  // Focus can land on either the box or its line edit, so both are watched; eventFilter turns a
  // FocusIn into the current port.
  device->installEventFilter(this);
  device->lineEdit()->installEventFilter(this);

  auto* label = new QLabel(ui_->portList);
  label->setObjectName(QString("com%1Label").arg(number));
  // The digit is the access key of the first nine.
  label->setText(number <= 9 ? QString("COM&%1:").arg(number) : QString("COM%1:").arg(number));
  label->setBuddy(device);

  const int row = number - 1;
  ui_->portGrid->addWidget(label, row, 0);
  ui_->portGrid->addWidget(device, row, 1);
  // The device column takes all spare width.
  ui_->portGrid->setColumnStretch(1, 1);
  ports_.push_back({number, device, stored});
  // Rows stop at COM255, the highest number the map knows.
  ui_->morePortsButton->setEnabled(number < kHighestPort);
  // The new row comes into view once the list has been laid out again.
  ui_->portScroll->ensureWidgetVisible(device);
}

// findText matches the whole trimmed text against the item texts. A match means a listed entry was
// picked, so its data, the device path, is returned. Any other text is returned as typed.
std::string PortsDlg::Entered(const Port& port) const {
  const QString text = port.device->currentText().trimmed();
  const int listed = port.device->findText(text, Qt::MatchExactly);
  const QString device = listed >= 0 ? port.device->itemData(listed).toString() : text;
  return device.toStdString();
}

void PortsDlg::SetCurrent(std::size_t index) {
  current_ = index;
  // The button names the port it tests, with T as its access key.
  ui_->testButton->setText(QString("&Test COM%1").arg(ports_[index].number));
}

bool PortsDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // The row whose box or edit took the focus becomes the current one.
    for (std::size_t i = 0; i < ports_.size(); ++i) {
      if (watched == ports_[i].device || watched == ports_[i].device->lineEdit()) SetCurrent(i);
    }
  }
  // The event is passed on, so focus still moves as usual.
  return QDialog::eventFilter(watched, event);
}

void PortsDlg::TestCurrent() {
  const Port& port = ports_[current_];
  std::string device = Entered(port);
  // This is the same check OK makes. A refused device is reported and nothing is opened.
  const std::string problem = PortDeviceProblem(port.number, device);
  if (!problem.empty()) {
    messages_.Show(kErrorBox, problem, kTitle);
    return;
  }
  // An empty entry tests the default device, the one the placeholder names.
  if (device.empty()) device = DefaultPortDevice(port.number);
  const std::string name = Key(port.number) + " (" + device + ")";
  OpenResult opened;
  {
    // A TCP address may take a few seconds to answer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The device is opened and closed again at once. Only the outcome of Open is kept for the
    // message.
    const std::unique_ptr<QtDeviceBase> line = MakePortDevice(device);
    opened = line->Open(port.number, kPortQueueSize, kPortQueueSize);
    line->Close();
    // The wait cursor is put back before any message box appears.
    QApplication::restoreOverrideCursor();
  }
  if (opened.ok()) {
    messages_.Show(kInformationBox, name + " opened, and is closed again.", kTitle);
  } else {
    messages_.Show(kErrorBox, name + ": " + OpenFailureText(opened.code, opened.detail), kTitle);
  }
}

void PortsDlg::accept() {
  // Every row is checked before anything is written, so one bad entry writes nothing. The first
  // bad row gets the focus with its text selected.
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    const std::string problem = PortDeviceProblem(ports_[i].number, Entered(ports_[i]));
    if (!problem.empty()) {
      messages_.Show(kErrorBox, problem, kTitle);
      SetCurrent(i);
      ports_[i].device->setFocus();
      ports_[i].device->lineEdit()->selectAll();
      return;
    }
  }
  for (Port& port : ports_) {
    const std::string device = Entered(port);
    // A port whose entry matches what was stored is not written again.
    if (device == port.stored) continue;
    const Status saved = settings_.WriteSetting(settings::kPorts, Key(port.number), device);
    // What is written stays written; the rest waits for the next OK.
    if (!saved.ok()) {
      ShowStatus(messages_, saved);
      return;
    }
    // After a failed write, a later OK writes only the ports that were not yet stored.
    port.stored = device;
  }
  QDialog::accept();
}

}  // namespace pellanor::gui
