// Running a modal dialog: the dialog is made with its owner and whatever
// else its constructor takes, the owner takes no input while it is open, and
// the call returns the code the dialog ended with.
#pragma once

#include <QDialog>
#include <utility>

namespace pellanor::gui {

template <class Dialog, class... Args>
int RunDialog(QWidget* owner, Args&&... args) {
  Dialog dialog(owner, std::forward<Args>(args)...);
  dialog.setWindowModality(Qt::ApplicationModal);
  return dialog.exec();
}

}  // namespace pellanor::gui
