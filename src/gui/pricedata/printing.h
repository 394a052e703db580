// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Printing a window's list of lines, one printed line per list line, page
// after page, while a small "Print" dialog lets the user cancel; and the
// printer setup that chooses the printer for the next job only.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "core/util/messages.h"

class QPrinter;
class QWidget;

namespace pellanor::gui {

// The printer-selection defaults shared by every print and printer setup of
// the run: the printer chosen in the last setup (used by the next job, then
// forgotten), and the step that shows the print dialog, which tests replace.
struct PrinterSelection {
  // Shows the print dialog for `printer`; false when the user cancelled.
  using ChoosePrinter = std::function<bool(QWidget* owner, QPrinter& printer)>;

  PrinterSelection();
  ~PrinterSelection();

  std::unique_ptr<QPrinter> remembered;
  ChoosePrinter choose_print;  // the print dialog of a job
  ChoosePrinter choose_setup;  // the same dialog in its setup form
};

// The lines to print: their number and each one by index.
struct PrintSource {
  std::size_t count = 0;
  std::function<std::string_view(std::size_t)> line;
};

// "Pellanor - " and the title, at most 127 characters.
QString PrintJobName(const QString& title);

// Prints `lines` under the job name made from `title`. A cancelled print
// dialog, a printer that fails and the Print dialog's Cancel (the
// "printDialog" window's "cancelButton") all end with
// kCannotPrint naming the title.
void PrintLines(QWidget* window, const QString& title, const PrintSource& lines,
                PrinterSelection& selection, MessageService& messages);

// Lets the user choose the printer and its settings for the next job.
void PrinterSetup(QWidget* window, PrinterSelection& selection);

}  // namespace pellanor::gui
