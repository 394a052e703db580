// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/widgets/entry_row_widget.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include "gui/widgets/record_columns.h"

namespace pellanor::gui {

EntryRowWidget::EntryRowWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("entryRow");
  // Fields start hidden; LayoutEntryRow shows those a sequence uses. Object names count from 1, so
  // index 0 is "field1".
  for (int i = 0; i < kEntryRowFields; ++i) {
    auto* caption = new QLabel(this);
    caption->setObjectName(QString("caption%1").arg(i + 1));
    caption->setAlignment(Qt::AlignCenter);

    auto* field = new QLineEdit(this);
    field->setObjectName(QString("field%1").arg(i + 1));
    field->hide();
    // textChanged fires for the program's changes as well, so Edited follows setText and
    // ClearFields too.
    connect(field, &QLineEdit::textChanged, this, &EntryRowWidget::Edited);

    captions_[static_cast<std::size_t>(i)] = caption;
    fields_[static_cast<std::size_t>(i)] = field;
  }
  PlaceFields();
}

void EntryRowWidget::PlaceFields() {
  const int interval = IntervalPixels();
  const int caption_height = fontMetrics().height() + 2;
  const int field_height = fields_[0]->sizeHint().height();
  for (int i = 0; i < kEntryRowFields; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Column i starts at i times the interval and is the interval less kFieldGap wide: with an
    // interval of 80, the third field sits at x 160 and is 76 wide.
    captions_[k]->setGeometry(i * interval, 0, interval - kFieldGap, caption_height);
    // Fields sit directly under the captions, whose height is one line plus two pixels.
    fields_[k]->setGeometry(i * interval, caption_height, interval - kFieldGap, field_height);
  }
  // The minimum size spans all columns, hidden fields included, so the grid keeps its width
  // whatever a sequence shows.
  setMinimumSize(kEntryRowFields * interval, caption_height + field_height);
}

void EntryRowWidget::changeEvent(QEvent* event) {
  // The record list under the row follows its own font; the row keeps to
  // the same grid.
  if (event->type() == QEvent::FontChange) PlaceFields();
  QWidget::changeEvent(event);
}

int EntryRowWidget::IntervalPixels() const { return RecordColumnInterval(fontMetrics()); }

std::vector<std::string> EntryRowWidget::Texts(int count) const {
  std::vector<std::string> texts;
  // count is capped at kEntryRowFields; zero or a negative count gives an empty list.
  for (int i = 0; i < count && i < kEntryRowFields; ++i) {
    texts.push_back(field(i)->text().toStdString());
  }
  return texts;
}

void EntryRowWidget::ClearFields() {
  for (QLineEdit* field : fields_) field->clear();
}

EntryRowPlan LayoutEntryRow(EntryRowWidget& row, const QString& sequence) {
  const EntryRowPlan plan = PlanEntryRow(sequence.toStdString());
  for (int i = 0; i < kEntryRowFields; ++i) {
    // plan.captions is read only for shown fields; fields beyond plan.field_count() are hidden and
    // their captions blanked.
    const bool shown = i < plan.field_count();
    row.field(i)->setVisible(shown);
    row.caption(i)->setText(
        shown ? QString::fromStdString(plan.captions[static_cast<std::size_t>(i)]) : QString());
  }
  return plan;
}

}  // namespace pellanor::gui
