// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Finding a window's widgets and commands by name in Qt tests. A name that
// is not there stops the test binary at once with the name it looked for,
// instead of a null pointer crashing somewhere later.
#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <QtGlobal>

namespace pellanor::test {

// The descendant of `root` of type T called `name`.
template <class T = QWidget>
T* Named(const QObject* root, const char* name) {
  T* found = root->findChild<T*>(QString::fromLatin1(name));
  if (found == nullptr) {
    qFatal("%s has no %s called \"%s\"", qPrintable(root->objectName()),
           T::staticMetaObject.className(), name);
  }
  return found;
}

// Runs the command called `name` of `window` as its menu item would; a
// disabled command does nothing, as its menu item does.
inline void Trigger(const QObject* window, const char* name) {
  Named<QAction>(window, name)->trigger();
}

}  // namespace pellanor::test
