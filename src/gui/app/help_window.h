// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The program's help: the user guide's HTML pages, shown in a window of their
// own. The help window belongs to no other window, so no dialog that is open
// keeps the user out of it, and the user reads it beside whatever is open.
//
// Every window of the program has its topic, a page of the guide or a place
// in one, listed by the window's object name. F1 in any window but the main
// window (whose Help > Index takes F1) shows the topic of that window, or of
// the nearest window under it that has one, and leaves the window open.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <span>

class QTextBrowser;

namespace pellanor::gui {

class HelpWindow : public QWidget {
  Q_OBJECT
 public:
  HelpWindow();
  ~HelpWindow() override;

  void ShowIndex();
  // Shows the topic of a keyword ("commands", "procedures", "Adjusting data"),
  // matched without regard to case; an unknown keyword shows the index.
  void ShowKeyword(const QString& keyword);
  // Shows a topic: a page of the guide ("adjusting.html") or a place in one
  // ("commands.html#modem").
  void ShowTopic(const QString& topic);
  // The page on show, as a resource URL with the place in it, if any.
  QString CurrentPage() const;

  // From now on F1 shows help from every window of the program (see above).
  void AnswerF1Everywhere();

  static QString PageForKeyword(const QString& keyword);

  // A window's own topic, by its object name; empty when it has none.
  struct WindowTopic {
    const char* window;
    const char* topic;
  };
  static std::span<const WindowTopic> WindowTopics();
  static QString TopicFor(const QString& window_name);
  // The topic of F1 pressed in `widget`: that of its window, else that of
  // the nearest window below it (the window's owner, its owner's owner...)
  // that has one, else the index.
  static QString TopicAt(const QWidget* widget);

  // Where the help window comes up, `size` its outer size: beside the
  // window `beside` (its outer rectangle) on the side with room for it, the
  // right before the left, and wholly within `area`, the screen's free area.
  static QRect PlaceBeside(const QRect& beside, const QSize& size, const QRect& area);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowPage(const QString& page);

  QTextBrowser* browser_;
};

}  // namespace pellanor::gui
