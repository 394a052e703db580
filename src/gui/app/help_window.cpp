#include "gui/app/help_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace pellanor::gui {
namespace {

constexpr char kIndexPage[] = "qrc:/help/index.html";

struct Topic {
  const char* keyword;
  const char* page;
};
constexpr Topic kTopics[] = {
    {"commands", "qrc:/help/commands.html"},
    {"procedures", "qrc:/help/procedures.html"},
    {"Adjusting data", "qrc:/help/adjusting.html"},
};

}  // namespace

HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner), browser_(new QTextBrowser(this)) {
  setObjectName("HelpWindow");
  setWindowTitle(tr("Pellanor Help"));
  // Help stays open beside whatever the user is doing.
  setModal(false);
  setWindowFlag(Qt::WindowMinimizeButtonHint);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  browser_->setObjectName("helpBrowser");
  browser_->setOpenExternalLinks(false);

  auto* index = new QPushButton(tr("&Index"), this);
  auto* back = new QPushButton(tr("&Back"), this);
  auto* close = new QPushButton(tr("&Close"), this);
  connect(index, &QPushButton::clicked, this, &HelpWindow::ShowIndex);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  back->setEnabled(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(index);
  buttons->addWidget(back);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);
  resize(560, 480);
}

QString HelpWindow::PageForKeyword(const QString& keyword) {
  for (const Topic& topic : kTopics) {
    if (keyword.compare(QLatin1String(topic.keyword), Qt::CaseInsensitive) == 0) {
      return QString::fromLatin1(topic.page);
    }
  }
  return QString::fromLatin1(kIndexPage);
}

void HelpWindow::ShowIndex() { ShowPage(QString::fromLatin1(kIndexPage)); }

void HelpWindow::ShowKeyword(const QString& keyword) { ShowPage(PageForKeyword(keyword)); }

QString HelpWindow::CurrentPage() const { return browser_->source().toString(); }

void HelpWindow::ShowPage(const QString& page) {
  browser_->setSource(QUrl(page));
  showNormal();
  raise();
  activateWindow();
}

}  // namespace pellanor::gui
