// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The split and dividend adjustment dialog: the date range of the records
// to adjust and the factor, typed or worked out from a split or a
// distribution. It only asks; the file-maintenance window adjusts.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "core/pricedata/split_adjust.h"
#include "core/util/messages.h"

namespace Ui {
class SplitDivDlg;
}

namespace pellanor::gui {

// How the user came to the factor: a split or a distribution and the two
// numbers typed for it, or a factor typed as it is (numbers empty).
struct AdjustmentKind {
  AdjustmentType type = AdjustmentType::kSplit;
  std::string first_number;
  std::string second_number;
};

class SplitDivDlg : public QDialog {
  Q_OBJECT
 public:
  // `result` receives the checked request when the dialog ends with 1
  // ("Adjust Data!"); Cancel ends with 0 and leaves it alone. `show_help`
  // opens the help topic "Adjusting data". `kind`, when given, receives how
  // the factor came about along with `result`.
  SplitDivDlg(QWidget* owner, MessageService& messages, std::function<void()> show_help,
              Adjustment& result, AdjustmentKind* kind = nullptr);
  ~SplitDivDlg() override;

  void accept() override;  // Adjust Data!

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SelectType(AdjustmentType type);
  void UpdateFactor();

  std::unique_ptr<Ui::SplitDivDlg> ui_;
  MessageService& messages_;
  std::function<void()> show_help_;
  Adjustment& result_;
  AdjustmentKind* kind_;
  AdjustmentType type_ = AdjustmentType::kSplit;
};

}  // namespace pellanor::gui
