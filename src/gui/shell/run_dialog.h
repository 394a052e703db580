// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Running a modal dialog: the dialog is made with its owner and whatever
// else its constructor takes, the owner takes no input while it is open, and
// the call returns the code the dialog ended with.
#pragma once

#include <QDialog>
#include <utility>

namespace pellanor::gui {

// Makes `dialog` modal to its owner. While it is open, the windows of its
// owner's family (its owner, the main window and every other window they
// own) take no input, except the windows the dialog owns itself; a window
// that no other window owns (the help) does. A dialog without an owner
// holds every window of the program.
inline void MakeOwnerModal(QWidget& dialog) {
  dialog.setWindowModality(dialog.parentWidget() != nullptr ? Qt::WindowModal
                                                            : Qt::ApplicationModal);
}

template <class Dialog, class... Args>
int RunDialog(QWidget* owner, Args&&... args) {
  Dialog dialog(owner, std::forward<Args>(args)...);
  MakeOwnerModal(dialog);
  return dialog.exec();
}

}  // namespace pellanor::gui
