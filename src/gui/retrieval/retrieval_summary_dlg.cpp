// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/retrieval/retrieval_summary_dlg.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <optional>

#include "gui/shell/std_text.h"
#include "ui_RetrievalSummaryDlg.h"

namespace pellanor::gui {
namespace {

// The sign a message box of this kind would carry; nothing for a plain one.
std::optional<QStyle::StandardPixmap> SignOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kError:
      return QStyle::SP_MessageBoxCritical;
    case MessageIcon::kWarning:
      return QStyle::SP_MessageBoxWarning;
    case MessageIcon::kQuestion:
      return QStyle::SP_MessageBoxQuestion;
    case MessageIcon::kInformation:
      return QStyle::SP_MessageBoxInformation;
    case MessageIcon::kNone:
      break;
  }
  return std::nullopt;
}

}  // namespace

RetrievalSummaryDlg::RetrievalSummaryDlg(QWidget* owner, const RetrievalSummary& summary,
                                         const std::vector<std::string>& messages)
    : QDialog(owner),
      ui_(std::make_unique<Ui::RetrievalSummaryDlg>()),
      model_(new QStandardItemModel(0, kColumnCount, this)) {
  ui_->setupUi(this);
  ShowLastWord(summary.last_word);
  FillOutcomes(summary.lines);
  ShowMessages(messages);
}

RetrievalSummaryDlg::~RetrievalSummaryDlg() = default;

const QAbstractItemModel* RetrievalSummaryDlg::outcomes() const { return model_; }

void RetrievalSummaryDlg::ShowLastWord(const TitledMessage& last_word) {
  setWindowTitle(FromStd(last_word.title));
  ui_->messageLabel->setText(FromStd(last_word.text));
  const auto sign = SignOf(last_word.box.icon);
  ui_->iconLabel->setVisible(sign.has_value());
  if (sign) {
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    ui_->iconLabel->setPixmap(style()->standardIcon(*sign, nullptr, this).pixmap(size, size));
  }
}

void RetrievalSummaryDlg::FillOutcomes(const std::vector<SummaryLine>& lines) {
  model_->setHorizontalHeaderLabels({tr("Symbol"), tr("File"), tr("Outcome")});
  const QIcon nothing_sign = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
  const QIcon file_sign = style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this);
  model_->setRowCount(static_cast<int>(lines.size()));
  for (int row = 0; row < model_->rowCount(); ++row) {
    const SummaryLine& line = lines[static_cast<std::size_t>(row)];
    // A narrow column cuts its text short: the whole line is the tip of
    // every cell of the row.
    const QString whole = FromStd(FormatSummaryLine(line));
    auto cell = [&](int column, const std::string& text) {
      auto* item = new QStandardItem(FromStd(text));
      item->setEditable(false);
      item->setToolTip(whole);
      model_->setItem(row, column, item);
      return item;
    };
    QStandardItem* symbol = cell(kSymbolColumn, line.symbol);
    cell(kFileColumn, line.file_name);
    cell(kOutcomeColumn, line.what);
    // A failed file weighs more than a missing quote: its sign wins.
    if (line.file_error) {
      symbol->setIcon(file_sign);
    } else if (line.got_nothing) {
      symbol->setIcon(nothing_sign);
    }
  }

  QTableView* table = ui_->outcomeTable;
  table->setModel(model_);
  // Symbol and file as wide as they need, a long path cut at about 32
  // characters (its tip tells the rest); the outcome takes what is left.
  table->resizeColumnToContents(kSymbolColumn);
  table->resizeColumnToContents(kFileColumn);
  const int widest_file = fontMetrics().averageCharWidth() * 32;
  table->setColumnWidth(kFileColumn, std::min(table->columnWidth(kFileColumn), widest_file));
  // Rows one line high, so a long list shows many at a time.
  const int line = std::max(table->fontMetrics().height(), table->iconSize().height());
  table->verticalHeader()->setMinimumSectionSize(0);
  table->verticalHeader()->setDefaultSectionSize(line + 6);
}

void RetrievalSummaryDlg::ShowMessages(const std::vector<std::string>& messages) {
  ui_->messagesLabel->setVisible(!messages.empty());
  ui_->messagesText->setVisible(!messages.empty());
  QStringList texts;
  for (const std::string& message : messages) texts << FromStd(message);
  // A blank line between messages, since one may run over several lines.
  ui_->messagesText->setPlainText(texts.join("\n\n"));
  // The outcomes are what the summary is for; the messages take less room.
  ui_->mainLayout->setStretchFactor(ui_->outcomeTable, 3);
  ui_->mainLayout->setStretchFactor(ui_->messagesText, 1);
}

}  // namespace pellanor::gui
