// The row of seven captioned entry fields ("field1".."field7" under
// "caption1".."caption7") that a data sequence lays out, one field every 40 dialog units so that a
// record list with tab stops of the same interval lines up under it.
#pragma once

#include <QWidget>
#include <array>

#include "core/pricedata/entry_row.h"

class QLabel;
class QLineEdit;

namespace pellanor::gui {

class EntryRowWidget : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kIntervalDialogUnits = 40;

  explicit EntryRowWidget(QWidget* parent = nullptr);

  // The field and the caption at `index`, counted from 0 at the left.
  QLineEdit* field(int index) const { return fields_[static_cast<std::size_t>(index)]; }
  QLabel* caption(int index) const { return captions_[static_cast<std::size_t>(index)]; }
  // The pixel interval of the columns for this widget's font.
  int IntervalPixels() const;

  // The fields' texts, from the first to `count`.
  std::vector<std::string> Texts(int count) const;
  void ClearFields();

 signals:
  // Any field's text changed, by the user or by the program.
  void Edited();

 private:
  std::array<QLineEdit*, kEntryRowFields> fields_{};
  std::array<QLabel*, kEntryRowFields> captions_{};
};

// Shows and captions the fields that `sequence` names and hides the rest.
EntryRowPlan LayoutEntryRow(EntryRowWidget& row, const QString& sequence);

}  // namespace pellanor::gui
