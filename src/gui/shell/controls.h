// Control numbers on widgets: every numbered control carries its number in
// the dynamic property "controlId", so code and tests find "control 802"
// without knowing how the dialog is laid out.
#pragma once

#include <QWidget>

namespace pellanor::gui {

inline constexpr char kControlIdProperty[] = "controlId";

// The numbers of the standard buttons every dialog shares.
enum StandardControl : int {
  kOk = 1,
  kCancel = 2,
};

inline void SetControlId(QObject* control, int id) { control->setProperty(kControlIdProperty, id); }

inline int ControlId(const QObject* control) {
  const QVariant id = control->property(kControlIdProperty);
  return id.isValid() ? id.toInt() : 0;
}

// The first descendant of `root` of type T that carries control number `id`.
template <class T = QWidget>
T* FindControl(const QObject* root, int id) {
  for (T* child : root->findChildren<T*>()) {
    if (ControlId(child) == id) return child;
  }
  return nullptr;
}

}  // namespace pellanor::gui
