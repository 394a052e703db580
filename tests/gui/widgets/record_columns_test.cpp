// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The record grid holds the longest value of every kind of field: whole in
// its entry field, and in a record list without pushing the next part one
// column on, in one font after another.
#include "gui/widgets/record_columns.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QStyleFactory>
#include <QtTest>

#include "gui/widgets/entry_row_widget.h"
#include "gui/widgets/tab_columns_delegate.h"
#include "pellanor_test/ink.h"

using namespace pellanor;
using namespace pellanor::gui;

namespace {

// The application's font at three sizes and a face with other digits.
QList<QFont> Fonts() {
  QList<QFont> fonts;
  for (const int points : {9, 14, 7}) {
    QFont font = QApplication::font();
    font.setPointSize(points);
    fonts << font;
  }
  fonts << QFont("DejaVu Serif", 10);
  return fonts;
}

QString Describe(const QString& text, const QFont& font) {
  return QString("'%1' in %2 %3pt").arg(text, QFontInfo(font).family()).arg(font.pointSize());
}

// `shape` with every digit made `digit`: whichever digit a font draws
// widest fills a whole value.
QString WithDigit(QString shape, char digit) {
  for (QChar& c : shape) {
    if (c.isDigit()) c = QChar(digit);
  }
  return shape;
}

// The longest values of a record line, from the date to the open interest,
// each starting with a digit.
const char* const kLongestLine[] = {"03/01/1995",  "12345678901", "1234567.125", "12345 15/16",
                                    "12345678:31", "1234567.125", "12345678901"};

// Whether `field` shows all of `text` with the cursor after it, as after
// typing it: the text then starts where an empty field's cursor stands,
// not scrolled to the left under the frame.
bool ShowsWhole(QLineEdit* field, const QString& text) {
  field->clear();
  field->grab();
  const int empty_start = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
  field->setText(text);
  field->setCursorPosition(static_cast<int>(text.size()));
  field->grab();  // painting scrolls the text to keep the cursor in view
  field->setCursorPosition(0);
  return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() == empty_start;
}

}  // namespace

class RecordColumnsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setStyle(QStyleFactory::create("Fusion")); }

  void LongestValuesFitTheirFields_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("field");
    QTest::newRow("date") << "03/01/1995" << 0;
    QTest::newRow("date typed with dashes") << "03-01-1995" << 0;
    QTest::newRow("volume") << "12345678901" << 1;
    QTest::newRow("decimal price") << "1234567.125" << 2;
    QTest::newRow("mixed fraction") << "12345 15/16" << 3;
    QTest::newRow("thirty-seconds") << "12345678:31" << 4;
    QTest::newRow("negative price") << "-123456.125" << 5;
    QTest::newRow("open interest") << "12345678901" << 6;
  }

  void LongestValuesFitTheirFields() {
    QFETCH(QString, shape);
    QFETCH(int, field);
    EntryRowWidget row;
    LayoutEntryRow(row, "D0VOHLCI");
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    for (const QFont& font : Fonts()) {
      row.setFont(font);
      QLineEdit* edit = row.field(field);
      for (char digit = '0'; digit <= '9'; ++digit) {
        const QString text = WithDigit(shape, digit);
        QVERIFY2(ShowsWhole(edit, text), qPrintable(Describe(text, font)));
      }
      // The caption stands over its field, as wide.
      QCOMPARE(row.caption(field)->x(), edit->x());
      QCOMPARE(row.caption(field)->width(), edit->width());
    }
  }

  void ListColumnsHoldTheLongestValues() {
    // Every part of a row starts with the same digit, so each part's ink
    // starts as far from its column's stop as the first part's from 0.
    QStringList rows;
    for (char digit = '0'; digit <= '9'; ++digit) {
      QStringList parts;
      for (const char* shape : kLongestLine) parts << WithDigit(shape, digit);
      rows << parts.join('\t');
    }
    QStringListModel model(rows);
    QListView view;
    view.setModel(&model);
    view.setFocusPolicy(Qt::NoFocus);
    view.setItemDelegate(new TabColumnsDelegate(RecordColumnStops, &view));
    view.resize(1600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (const QFont& font : Fonts()) {
      view.setFont(font);
      QCoreApplication::processEvents();
      const QList<int> stops = RecordColumnStops(view.fontMetrics());
      QVERIFY(stops.size() >= 6);
      for (int r = 0; r < rows.size(); ++r) {
        const QRect row = view.visualRect(model.index(r));
        QList<int> starts;
        for (const auto& run : test::InkRuns(view.viewport(), row.adjusted(0, 2, 0, -2))) {
          starts << run.first;
        }
        QVERIFY(!starts.isEmpty());
        for (int k = 1; k < 7; ++k) {
          QVERIFY2(starts.contains(starts[0] + stops[k - 1]),
                   qPrintable(QString("column %1 of %2").arg(k + 1).arg(Describe(rows[r], font))));
        }
      }
    }
  }
};

QTEST_MAIN(RecordColumnsTest)
#include "record_columns_test.moc"
