// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/pricedata/printing.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/pricedata/print_layout.h"
#include "core/util/string_table.h"
#include "gui/shell/run_dialog.h"
#include "gui/widgets/record_columns.h"

namespace pellanor::gui {
namespace {

constexpr int kLongestJobName = 127;

bool RunPrintDialog(QWidget* owner, QPrinter& printer, bool setup_only) {
  QPrintDialog dialog(&printer, owner);
  dialog.setObjectName("printChooser");  // its help topic
  MakeOwnerModal(dialog);
  // No page numbers and no selection: a job prints the whole list.
  QAbstractPrintDialog::PrintDialogOptions options;
  if (!setup_only) options |= QAbstractPrintDialog::PrintToFile;
  dialog.setOptions(options);
  if (setup_only) dialog.setWindowTitle(QObject::tr("Print Setup"));
  return dialog.exec() == QDialog::Accepted;
}

// The small "Print" dialog of a running job: its Cancel sets the flag that
// the job looks at after every line.
class PrintingDialog : public QDialog {
 public:
  PrintingDialog(QWidget* owner, bool& cancelled) : QDialog(owner) {
    setObjectName("printDialog");
    setWindowTitle(tr("Print"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(tr("Printing..."), this);
    text->setObjectName("printingText");
    layout->addWidget(text);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("cancelButton");
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [&cancelled] { cancelled = true; });
    // Shown without a loop of its own, but the window printing and the
    // windows under it take no input while it is up.
    MakeOwnerModal(*this);
  }
  void reject() override {}  // Escape and the close box do nothing; Cancel does
};

// Lets the Print dialog and the rest of the program breathe between lines.
void HandleWaitingEvents(const bool& cancelled) {
  if (!cancelled) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool PrintAll(QPrinter& printer, const PrintSource& lines, bool& cancelled, bool& began) {
  QPainter painter;
  began = painter.begin(&printer);
  if (!began) return false;
  painter.setFont(QFont(QApplication::font(), &printer));
  const QFontMetrics metrics(painter.font(), &printer);
  // The height of "CC": a line of this font, whatever the letters.
  const int line_height = metrics.height();
  const int page_height = printer.height();
  // Columns on the same grid as the window's list, measured in the
  // printer's font. Positions are worked out here and each piece is drawn
  // at its own x, so no tab ever meets the painter's own tab scaling.
  const int tab_interval = RecordColumnInterval(metrics);
  const auto width_of = [&metrics](std::string_view text) {
    return metrics.horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  };
  int y = 0;
  for (std::size_t i = 0; i < lines.count; ++i) {
    if (y > 0 && y + line_height > page_height) {
      if (!printer.newPage() || cancelled) {
        printer.abort();
        return false;
      }
      y = 0;
    }
    for (const PrintedPiece& piece : LayOutPrintedLine(lines.line(i), tab_interval, width_of)) {
      painter.drawText(
          piece.x, y + metrics.ascent(),
          QString::fromUtf8(piece.text.data(), static_cast<qsizetype>(piece.text.size())));
    }
    HandleWaitingEvents(cancelled);
    if (cancelled) {
      printer.abort();
      return false;
    }
    y += line_height;
  }
  return painter.end() && printer.printerState() != QPrinter::Error &&
         printer.printerState() != QPrinter::Aborted;
}

}  // namespace

PrinterSelection::PrinterSelection()
    : choose_print(
          [](QWidget* owner, QPrinter& printer) { return RunPrintDialog(owner, printer, false); }),
      choose_setup(
          [](QWidget* owner, QPrinter& printer) { return RunPrintDialog(owner, printer, true); }) {}

PrinterSelection::~PrinterSelection() = default;

QString PrintJobName(const QString& title) {
  const std::string_view prefix = StringTableText(TextId::kPrintJobPrefix);
  QString name = QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())) + title;
  name.truncate(kLongestJobName);
  return name;
}

void PrintLines(QWidget* window, const QString& title, const PrintSource& lines,
                PrinterSelection& selection, MessageService& messages) {
  bool cancelled = false;
  // The printer chosen in a setup serves this one job; the next starts
  // again from the default printer.
  std::unique_ptr<QPrinter> printer = std::move(selection.remembered);
  if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(PrintJobName(title));
  printer->setCopyCount(1);

  bool printed = false;
  bool began = false;
  if (selection.choose_print(window, *printer) && printer->isValid()) {
    PrintingDialog dialog(window, cancelled);
    dialog.show();
    printed = PrintAll(*printer, lines, cancelled, began);
    dialog.hide();
  }
  if (!printed && began && printer->outputFormat() == QPrinter::PdfFormat &&
      !printer->outputFileName().isEmpty()) {
    // The pages written before the job was cancelled or failed would look
    // like the whole file; what is left of it goes.
    QFile::remove(printer->outputFileName());
  }
  if (!printed) {
    ShowMessage(messages, kWarningBox, MessageId::kCannotPrint, {title.toStdString()});
  }
}

void PrinterSetup(QWidget* window, PrinterSelection& selection) {
  // The dialog starts from the printer chosen before, if any; Cancel keeps
  // that choice as it was.
  const bool had_choice = selection.remembered != nullptr;
  std::unique_ptr<QPrinter> printer = had_choice
                                          ? std::move(selection.remembered)
                                          : std::make_unique<QPrinter>(QPrinter::HighResolution);
  const bool chosen = selection.choose_setup(window, *printer);
  if (chosen || had_choice) selection.remembered = std::move(printer);
}

}  // namespace pellanor::gui
