#include "gui/widgets/entry_row_widget.h"

#include <QLabel>
#include <QLineEdit>

namespace pellanor::gui {

EntryRowWidget::EntryRowWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("entryRow");
  const int interval = IntervalPixels();
  const int caption_height = fontMetrics().height() + 2;
  for (int i = 0; i < kEntryRowFields; ++i) {
    auto* caption = new QLabel(this);
    caption->setObjectName(QString("caption%1").arg(i + 1));
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(i * interval, 0, interval - 4, caption_height);

    auto* field = new QLineEdit(this);
    field->setObjectName(QString("field%1").arg(i + 1));
    field->setGeometry(i * interval, caption_height, interval - 4, field->sizeHint().height());
    field->hide();
    connect(field, &QLineEdit::textChanged, this, &EntryRowWidget::Edited);

    captions_[static_cast<std::size_t>(i)] = caption;
    fields_[static_cast<std::size_t>(i)] = field;
  }
  setMinimumSize(kEntryRowFields * interval, caption_height + fields_[0]->sizeHint().height());
}

int EntryRowWidget::IntervalPixels() const {
  return kIntervalDialogUnits * fontMetrics().averageCharWidth() / 4;
}

std::vector<std::string> EntryRowWidget::Texts(int count) const {
  std::vector<std::string> texts;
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
    const bool shown = i < plan.field_count();
    row.field(i)->setVisible(shown);
    row.caption(i)->setText(
        shown ? QString::fromStdString(plan.captions[static_cast<std::size_t>(i)]) : QString());
  }
  return plan;
}

}  // namespace pellanor::gui
