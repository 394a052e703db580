// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/shell/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "gui/shell/run_dialog.h"

namespace pellanor::gui {
namespace {

// Maps the core's icon kind to Qt's; kNone breaks out of the switch, and so would any value not
// listed, so both get QMessageBox::NoIcon.
QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kError:
      return QMessageBox::Critical;
    case MessageIcon::kWarning:
      return QMessageBox::Warning;
    case MessageIcon::kQuestion:
      return QMessageBox::Question;
    case MessageIcon::kInformation:
      return QMessageBox::Information;
    case MessageIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

// Any value not listed falls back to a single Ok button, so a box always has at least one button
// to close it with.
QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
      return QMessageBox::Ok;
    case MessageButtons::kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::kYesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::kYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::kRetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// exec() returns the standard button that closed the box; Cancel and any other code become
// kCancel.
MessageAnswer AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Yes:
      return MessageAnswer::kYes;
    case QMessageBox::No:
      return MessageAnswer::kNo;
    case QMessageBox::Retry:
      return MessageAnswer::kRetry;
    case QMessageBox::Ok:
      return MessageAnswer::kOk;
    default:
      return MessageAnswer::kCancel;
  }
}

}  // namespace

MessageAnswer MessageBoxService::Show(BoxType box, std::string_view text, std::string_view title) {
  // An open modal dialog takes precedence over owner_, so the box is stacked over that dialog and
  // not behind it. owner_ is a QPointer, so it reads null once its widget is gone; the box then
  // has no parent, and MakeOwnerModal makes it application modal.
  QWidget* owner = QApplication::activeModalWidget();
  if (owner == nullptr) owner = owner_;
  QMessageBox message(IconOf(box.icon),
                      QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                      ButtonsOf(box.buttons), owner);
  // File names and symbols are shown as they are, never as markup.
  message.setTextFormat(Qt::PlainText);
  MakeOwnerModal(message);
  // exec() runs a local event loop and returns only once a button has closed the box.
  return AnswerOf(message.exec());
}

}  // namespace pellanor::gui
