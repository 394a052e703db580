// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The tab columns delegate starts each part of a row at the next of its
// stops, in the font the list has at the time, and past the last stop a
// blank after the part before; the row is as wide as its parts reach.
#include "gui/widgets/tab_columns_delegate.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QStyleFactory>
#include <QtTest>

using namespace pellanor::gui;

namespace {

// The x of each run of ink in the middle line of the list's first row.
// The x of each run of ink in the middle line of the list's first row, and
// in `end` the x just past the last one.
QList<int> InkStarts(QListView& view, int* end = nullptr) {
  const QImage shown = view.viewport()->grab().toImage();
  const QRect row = view.visualRect(view.model()->index(0, 0));
  const int y = row.center().y();
  QList<int> starts;
  bool in_ink = false;
  for (int x = 0; x < shown.width(); ++x) {
    const bool ink = qGray(shown.pixel(x, y)) < 128;
    if (ink && !in_ink) starts << x;
    if (ink && end != nullptr) *end = x + 1;
    in_ink = ink;
  }
  return starts;
}

}  // namespace

class TabColumnsDelegateTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setStyle(QStyleFactory::create("Fusion")); }

  void PartsStartAtTheStops_data() {
    QTest::addColumn<QString>("row");
    // Where each part's ink starts, after the first part's: a stop (by
    // number), or -1 for a blank after the part before.
    QTest::addColumn<QList<int>>("at");
    QTest::newRow("one part a stop") << "I\tI\tI" << QList<int>{0, 1};
    QTest::newRow("an empty part") << "I\t\tI" << QList<int>{1};
    QTest::newRow("a part past a stop") << QString(20, 'I') + "\tI" << QList<int>{1};
    QTest::newRow("past the last stop") << "I\tI\tI\tI" << QList<int>{0, 1, -1};
  }

  void PartsStartAtTheStops() {
    QFETCH(QString, row);
    QFETCH(QList<int>, at);
    QStringListModel model({row});
    QListView view;
    view.setModel(&model);
    auto* delegate = new TabColumnsDelegate(TabColumnsDelegate::DialogUnitStops({40, 80}), &view);
    view.setItemDelegate(delegate);
    view.resize(600, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The same list in one font after another: the columns follow the font.
    for (const int points : {9, 14, 7}) {
      QFont font = view.font();
      font.setPointSize(points);
      view.setFont(font);
      QCoreApplication::processEvents();
      const QFontMetrics metrics = view.fontMetrics();
      const QList<int> stops = delegate->StopsInPixels(metrics);
      int ink_end = 0;
      const QList<int> ink = InkStarts(view, &ink_end);
      // A long first part ends between the two stops in every font here.
      const QString first = row.section('\t', 0, 0);
      if (first.size() > 1) {
        QVERIFY(metrics.horizontalAdvance(first) > stops[0]);
        QVERIFY(metrics.horizontalAdvance(first) < stops[1]);
      }
      QCOMPARE(ink.size(), row.count('I'));
      int previous = 0;
      for (int i = 0; i < at.size(); ++i) {
        const int expected =
            at[i] >= 0 ? stops[at[i]]
                       : previous + metrics.horizontalAdvance('I') + metrics.horizontalAdvance(' ');
        QCOMPARE(ink[ink.size() - at.size() + i] - ink[0], expected);
        previous = expected;
      }
      // A list can be scrolled to the row's end, and not much further.
      const int width = view.sizeHintForIndex(model.index(0, 0)).width();
      QVERIFY2(width >= ink_end && width <= ink_end + 2 * metrics.averageCharWidth(),
               qPrintable(QString("%1 wide, ink ends at %2").arg(width).arg(ink_end)));
    }
  }
};

QTEST_MAIN(TabColumnsDelegateTest)
#include "tab_columns_delegate_test.moc"
