// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The row of seven captioned entry fields ("field1".."field7" under
// "caption1".."caption7") that a data sequence lays out, one field to a
// column of the record grid (record_columns.h), so that a record list with
// the grid's stops lines up under it. Each field is wide enough for the
// longest value a field holds.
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
  explicit EntryRowWidget(QWidget* parent = nullptr);

  // The field and the caption at `index`, counted from 0 at the left.
  QLineEdit* field(int index) const { return fields_[static_cast<std::size_t>(index)]; }
  QLabel* caption(int index) const { return captions_[static_cast<std::size_t>(index)]; }
  // The pixel interval of the columns for this widget's font.
  int IntervalPixels() const;
  // The blank between one field and the next.
  static constexpr int kFieldGap = 4;

  // The fields' texts, from the first to `count`.
  std::vector<std::string> Texts(int count) const;
  void ClearFields();

 signals:
  // Any field's text changed, by the user or by the program.
  void Edited();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Sets captions and fields on the grid of the widget's font.
  void PlaceFields();

  std::array<QLineEdit*, kEntryRowFields> fields_{};
  std::array<QLabel*, kEntryRowFields> captions_{};
};

// Shows and captions the fields that `sequence` names and hides the rest.
EntryRowPlan LayoutEntryRow(EntryRowWidget& row, const QString& sequence);

}  // namespace pellanor::gui
