// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/app/help_window.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

namespace pellanor::gui {
namespace {

constexpr char kPagePrefix[] = "qrc:/help/";
constexpr char kIndexTopic[] = "index.html";

struct KeywordTopic {
  const char* keyword;
  const char* topic;
};
constexpr KeywordTopic kKeywords[] = {
    {"commands", "commands.html"},
    {"procedures", "procedures.html"},
    {"Adjusting data", "adjusting.html"},
};

// Each window's topic, by the window's object name: the dialogs by their
// template's name, the windows made in code by the name they are given.
constexpr HelpWindow::WindowTopic kWindowTopics[] = {
    {"AboutDlg", "index.html"},
    {"SymbolsDlg", "commands.html#symbols"},
    {"AccessDlg", "commands.html#access"},
    {"ServiceAccessDlg", "commands.html#compuserve"},
    {"ScriptDlg", "commands.html#scriptaccess"},
    {"WebSourceDlg", "commands.html#websource"},
    {"ModemDlg", "commands.html#modem"},
    {"PortsDlg", "commands.html#ports"},
    {"SettingsDlg", "commands.html#communications"},
    {"TTYTerminal", "commands.html#terminal"},
    {"ManualDlg", "procedures.html#manual"},
    {"OperativeDateDlg", "procedures.html#daily"},
    {"HistoryDlg", "procedures.html#history"},
    {"RetrievalSummaryDlg", "procedures.html#summary"},
    {"WebRunDlg", "procedures.html#web"},
    {"DataMgr", "filemaint.html"},
    {"SplitDivDlg", "adjusting.html"},
    {"checkWindow", "check.html"},
    {"mergeFileDialog", "merge.html"},
    {"convertFileDialog", "convert.html"},
    {"importCsvDialog", "csv.html"},
    {"ImportCsvDlg", "csv.html#import"},
    {"exportCsvDialog", "csv.html"},
    {"saveChartDialog", "chart.html"},
    {"printChooser", "printing.html"},
    {"printDialog", "printing.html"},
};

QString PageOf(const QString& topic) { return QLatin1String(kPagePrefix) + topic; }

}  // namespace

HelpWindow::HelpWindow() : QWidget(nullptr, Qt::Window), browser_(new QTextBrowser(this)) {
  setObjectName("HelpWindow");
  setWindowTitle(tr("Pellanor Help"));
  // Left open, it does not keep the program running once the main window
  // has gone.
  setAttribute(Qt::WA_QuitOnClose, false);
  browser_->setObjectName("helpBrowser");
  browser_->setOpenExternalLinks(false);

  auto* index = new QPushButton(tr("&Index"), this);
  auto* back = new QPushButton(tr("&Back"), this);
  auto* close = new QPushButton(tr("&Close"), this);
  connect(index, &QPushButton::clicked, this, &HelpWindow::ShowIndex);
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  back->setEnabled(false);
  // Escape puts the help away, as it does a dialog.
  auto* put_away = new QAction(this);
  put_away->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(put_away, &QAction::triggered, this, &QWidget::close);
  addAction(put_away);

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

HelpWindow::~HelpWindow() = default;

QString HelpWindow::PageForKeyword(const QString& keyword) {
  for (const KeywordTopic& entry : kKeywords) {
    if (keyword.compare(QLatin1String(entry.keyword), Qt::CaseInsensitive) == 0) {
      return PageOf(QLatin1String(entry.topic));
    }
  }
  return PageOf(QLatin1String(kIndexTopic));
}

std::span<const HelpWindow::WindowTopic> HelpWindow::WindowTopics() { return kWindowTopics; }

QString HelpWindow::TopicFor(const QString& window_name) {
  if (window_name.isEmpty()) return {};
  for (const WindowTopic& entry : kWindowTopics) {
    if (window_name == QLatin1String(entry.window)) return QLatin1String(entry.topic);
  }
  return {};
}

QString HelpWindow::TopicAt(const QWidget* widget) {
  for (const QWidget* window = widget != nullptr ? widget->window() : nullptr; window != nullptr;
       window = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr) {
    const QString topic = TopicFor(window->objectName());
    if (!topic.isEmpty()) return topic;
  }
  return QLatin1String(kIndexTopic);
}

QRect HelpWindow::PlaceBeside(const QRect& beside, const QSize& size, const QRect& area) {
  const int right_room = area.right() - beside.right();
  const int left_room = beside.left() - area.left();
  int x = 0;
  if (right_room >= size.width()) {
    x = beside.right() + 1;
  } else if (left_room >= size.width()) {
    x = beside.left() - size.width();
  } else {
    // No side has room: the help covers part of the window, from the side
    // with more room.
    x = right_room >= left_room ? area.right() + 1 - size.width() : area.left();
  }
  x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
  const int y =
      std::clamp(beside.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
  return QRect(QPoint(x, y), size);
}

void HelpWindow::ShowIndex() { ShowTopic(QLatin1String(kIndexTopic)); }

void HelpWindow::ShowKeyword(const QString& keyword) { ShowPage(PageForKeyword(keyword)); }

void HelpWindow::ShowTopic(const QString& topic) { ShowPage(PageOf(topic)); }

QString HelpWindow::CurrentPage() const { return browser_->source().toString(); }

void HelpWindow::AnswerF1Everywhere() { qApp->installEventFilter(this); }

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
  // A key press comes here first for the window system's window, which is
  // no widget, then for the widget with the keyboard, which F1 stops at.
  // In the main window F1 is the shortcut of Help > Index and never comes
  // here; in the help window itself it does nothing.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto* widget = static_cast<QWidget*>(watched);
    if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier &&
        widget->window() != this) {
      ShowTopic(TopicAt(widget));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void HelpWindow::ShowPage(const QString& page) {
  browser_->setSource(QUrl(page));
  // Coming up, the help goes beside the window the user asked from; once
  // up, it stays where the user has put it.
  const QWidget* asking = QApplication::activeWindow();
  if (!isVisible() && asking != nullptr && asking != this && asking->screen() != nullptr) {
    const QRect outer = asking->frameGeometry();
    const QRect inner = asking->geometry();
    const QSize frame(outer.width() - inner.width(), outer.height() - inner.height());
    move(PlaceBeside(outer, size() + frame, asking->screen()->availableGeometry()).topLeft());
  }
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
  browser_->setFocus();
}

}  // namespace pellanor::gui
