// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The Ports dialog: the device each port number stands for (section
// "Ports"), chosen from the serial ports the system lists or typed: a device
// path, "tcp:HOST:PORT" or "telnet:HOST:PORT". A port left empty is its
// default device. Test opens a port the way the terminal opens it.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "core/config/settings_file.h"
#include "core/util/messages.h"

class QComboBox;
class QLabel;

namespace Ui {
class PortsDlg;
}

namespace pellanor::gui {

class PortsDlg : public QDialog {
  Q_OBJECT
 public:
  // A device that cannot be stored, a failed write and the outcome of a
  // test are told through `messages`.
  PortsDlg(QWidget* owner, SettingsFile& settings, MessageService& messages);
  ~PortsDlg() override;

  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Port {
    int number;
    QComboBox* device;
    std::string stored;  // what the settings file held, blanks trimmed
  };

  // Adds the row of COM(n+1) below the last one.
  void AddPort();
  // What is entered for `port`, blanks trimmed: the device of a listed
  // serial port rather than the text it is listed with.
  std::string Entered(const Port& port) const;
  // The port Test tries: the one whose device was entered last.
  void SetCurrent(std::size_t index);
  void TestCurrent();

  std::unique_ptr<Ui::PortsDlg> ui_;
  SettingsFile& settings_;
  MessageService& messages_;
  // The serial ports the system lists: device and the text it is shown with.
  std::vector<std::pair<QString, QString>> system_ports_;
  std::vector<Port> ports_;
  std::size_t current_ = 0;
};

}  // namespace pellanor::gui
