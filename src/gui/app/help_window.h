// The program's help: the user guide's HTML pages, shown in a window of their
// own beside the main window. The index and the topics found by keyword are
// what the rest of the program asks for.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace pellanor::gui {

class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* owner = nullptr);

  void ShowIndex();
  // Shows the topic of a keyword ("commands", "procedures", "Adjusting data"),
  // matched without regard to case; an unknown keyword shows the index.
  void ShowKeyword(const QString& keyword);
  // The page on show, as a resource URL.
  QString CurrentPage() const;

  static QString PageForKeyword(const QString& keyword);

 private:
  void ShowPage(const QString& page);

  QTextBrowser* browser_;
};

}  // namespace pellanor::gui
