// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Controls drawn from pictures of themselves, and scroll bar grooves drawn
// from a picture, leave on screen exactly the pixels the controls' own
// painting leaves, in every state the controls go through, right after a
// change (before any picture of it can be taken) and once the pictures
// have been taken again. Each window is made twice, once with pictures and
// once without, and the two are compared pixel by pixel.
#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <memory>

#include "gui/widgets/control_pictures.h"
#include "gui/widgets/scroll_bar_groove.h"

using namespace pellanor::gui;

namespace {

// A container of its own class that paints nothing.
class Row : public QWidget {
 public:
  using QWidget::QWidget;
};

// A window of quiet controls.
struct Panel {
  std::unique_ptr<QWidget> window;
  ControlPictures* pictures = nullptr;
  QMenuBar* menu = nullptr;
  QWidget* box_row = nullptr;
  QGroupBox* box = nullptr;
  QRadioButton* radios[3] = {};
  QCheckBox* check = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QLabel* label = nullptr;
  QLabel* buddy_label = nullptr;
  QLineEdit* edit = nullptr;
  QLabel* in_row = nullptr;

  std::vector<QWidget*> controls() const {
    return {menu, box,    radios[0], radios[1],   radios[2], check,
            ok,   cancel, label,     buddy_label, edit,      in_row};
  }
};

std::unique_ptr<Panel> MakePanel(bool with_pictures) {
  auto panel = std::make_unique<Panel>();
  panel->window = std::make_unique<QWidget>();
  QWidget* window = panel->window.get();
  auto* layout = new QVBoxLayout(window);
  panel->menu = new QMenuBar(window);
  panel->menu->addMenu("&File");
  panel->menu->addMenu("&Edit");
  layout->setMenuBar(panel->menu);
  // The box and the controls in it stand where they are put, so that the
  // box can change behind them without moving anything.
  panel->box_row = new Row(window);
  panel->box_row->setMinimumHeight(150);
  layout->addWidget(panel->box_row);
  panel->box = new QGroupBox("Date Format:", panel->box_row);
  panel->box->setGeometry(4, 4, 240, 140);
  const char* formats[] = {"mm/dd/yy", "yymmdd", "Serialized"};
  for (int i = 0; i < 3; ++i) {
    panel->radios[i] = new QRadioButton(formats[i], panel->box);
    panel->radios[i]->move(12, 28 + 26 * i);
  }
  panel->radios[0]->setChecked(true);
  panel->check = new QCheckBox("Include Record &Count", panel->box);
  panel->check->move(12, 106);
  auto* buttons = new QHBoxLayout;
  panel->ok = new QPushButton("&Change", window);
  panel->cancel = new QPushButton("E&xit", window);
  buttons->addWidget(panel->ok);
  buttons->addWidget(panel->cancel);
  layout->addLayout(buttons);
  panel->label = new QLabel("1 of 10 Records", window);
  panel->buddy_label = new QLabel("Data &Sequence:", window);
  panel->edit = new QLineEdit("D0VHLC", window);
  panel->buddy_label->setBuddy(panel->edit);
  layout->addWidget(panel->label);
  layout->addWidget(panel->buddy_label);
  layout->addWidget(panel->edit);
  auto* row = new Row(window);
  panel->in_row = new QLabel("Volume", row);
  panel->in_row->move(30, 2);
  row->setMinimumHeight(24);
  layout->addWidget(row);
  if (with_pictures) {
    panel->pictures = new ControlPictures(window);
    panel->pictures->AddQuietContainer(row);
    panel->pictures->AddQuietContainer(panel->box_row);
    for (QWidget* control : panel->controls()) panel->pictures->Add(control);
  }
  window->resize(320, 360);
  return panel;
}

// What the window shows after painting itself whole.
QImage Shown(QWidget* window) {
  window->repaint();
  return *static_cast<QImage*>(window->backingStore()->paintDevice());
}

void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

class PicturesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The pictures are for styles that do not animate their controls.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // Away from every window: a control under the mouse paints itself.
    QCursor::setPos(2000, 2000);
  }

  void ControlsLookTheSameDrawnFromPictures_data() {
    // What the windows are set up with, and the change made to them.
    QTest::addColumn<std::function<void(Panel&)>>("setup");
    QTest::addColumn<std::function<void(Panel&)>>("change");
    using Change = std::function<void(Panel&)>;
    const Change none = [](Panel&) {};
    QTest::newRow("as shown") << none << Change([](Panel&) {});
    QTest::newRow("another radio checked")
        << none << Change([](Panel& p) { p.radios[2]->setChecked(true); });
    QTest::newRow("check box checked")
        << none << Change([](Panel& p) { p.check->setChecked(true); });
    QTest::newRow("label text") << none
                                << Change([](Panel& p) { p.label->setText("36526 of 36530"); });
    QTest::newRow("button text") << none << Change([](Panel& p) { p.ok->setText("&Insert"); });
    QTest::newRow("default button") << none << Change([](Panel& p) { p.ok->setDefault(true); });
    QTest::newRow("button disabled")
        << none << Change([](Panel& p) { p.cancel->setEnabled(false); });
    QTest::newRow("line edit text")
        << none << Change([](Panel& p) { p.edit->setText("D2VOHLCI"); });
    QTest::newRow("menu item disabled")
        << none << Change([](Panel& p) { p.menu->actions().at(1)->setEnabled(false); });
    // What lies behind the radio buttons and the check box changes with the
    // box around them, though they stay as they were.
    QTest::newRow("box in another style") << none << Change([](Panel& p) {
      QStyle* style = QStyleFactory::create("Windows");
      style->setParent(p.window.get());
      p.box->setStyle(style);
    });
    QTest::newRow("box title") << none
                               << Change([](Panel& p) { p.box->setTitle("Data Frequency:"); });
    QTest::newRow("box palette") << none << Change([](Panel& p) {
      QPalette palette = p.box->palette();
      palette.setColor(QPalette::Window, QColor(200, 220, 240));
      palette.setColor(QPalette::WindowText, Qt::darkRed);
      p.box->setPalette(palette);
    });
    QTest::newRow("box disabled") << none << Change([](Panel& p) { p.box->setEnabled(false); });
    QTest::newRow("window font") << none << Change([](Panel& p) {
      QFont font = p.window->font();
      font.setPointSize(font.pointSize() + 3);
      p.window->setFont(font);
    });
    QTest::newRow("window background") << none << Change([](Panel& p) {
      QPalette palette = p.window->palette();
      palette.setColor(QPalette::Window, QColor(230, 230, 200));
      p.window->setPalette(palette);
    });
    QTest::newRow("window resized") << none << Change([](Panel& p) { p.window->resize(400, 420); });
    QTest::newRow("label moved in its row")
        << none << Change([](Panel& p) { p.in_row->move(p.in_row->pos() + QPoint(17, 3)); });
  }

  void ControlsLookTheSameDrawnFromPictures() {
    QFETCH(std::function<void(Panel&)>, setup);
    QFETCH(std::function<void(Panel&)>, change);
    std::unique_ptr<Panel> pictured = MakePanel(true);
    std::unique_ptr<Panel> plain = MakePanel(false);
    setup(*pictured);
    setup(*plain);
    pictured->window->show();
    plain->window->show();
    // Neither window active, so that both paint with the same colours.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    for (int i = 0; i < 2; ++i) {
      Settle();
      QCOMPARE(Shown(pictured->window.get()), Shown(plain->window.get()));
    }
    Settle();
    // Painted twice alike, every control is drawn from its picture.
    for (QWidget* control : pictured->controls()) {
      QVERIFY2(pictured->pictures->DrawnFromPicture(control), control->metaObject()->className());
    }
    QCOMPARE(Shown(pictured->window.get()), Shown(plain->window.get()));

    change(*pictured);
    change(*plain);
    // Painted once and twice in the new state, before any picture of it.
    QCOMPARE(Shown(pictured->window.get()), Shown(plain->window.get()));
    QCOMPARE(Shown(pictured->window.get()), Shown(plain->window.get()));
    Settle();
    for (QWidget* control : pictured->controls()) {
      QVERIFY2(pictured->pictures->DrawnFromPicture(control), control->metaObject()->className());
    }
    QCOMPARE(Shown(pictured->window.get()), Shown(plain->window.get()));
  }

  void ControlsUnderStyleSheetsPaintThemselves() {
    std::unique_ptr<Panel> panel = MakePanel(true);
    panel->window->show();
    for (int i = 0; i < 3; ++i) {
      Settle();
      Shown(panel->window.get());
    }
    Settle();
    QVERIFY(panel->pictures->DrawnFromPicture(panel->ok));
    panel->ok->setStyleSheet("color: red");
    QVERIFY(!panel->pictures->DrawnFromPicture(panel->ok));
    panel->window->setStyleSheet("background: yellow");
    Settle();
    for (QWidget* control : panel->controls()) {
      QVERIFY2(!panel->pictures->DrawnFromPicture(control), control->metaObject()->className());
    }
  }

  void ScrollBarGroovesLookTheSameDrawnFromPictures_data() {
    QTest::addColumn<std::function<void(QListView&)>>("change");
    using Change = std::function<void(QListView&)>;
    QTest::newRow("top") << Change([](QListView&) {});
    QTest::newRow("middle") << Change([](QListView& v) { v.verticalScrollBar()->setValue(4321); });
    QTest::newRow("end") << Change(
        [](QListView& v) { v.verticalScrollBar()->setValue(v.verticalScrollBar()->maximum()); });
    QTest::newRow("scrolled sideways") << Change([](QListView& v) {
      v.horizontalScrollBar()->setValue(v.horizontalScrollBar()->maximum() / 2);
    });
    QTest::newRow("disabled") << Change([](QListView& v) { v.setEnabled(false); });
    QTest::newRow("taller") << Change([](QListView& v) { v.window()->resize(180, 420); });
    QTest::newRow("palette") << Change([](QListView& v) {
      QPalette palette = v.palette();
      palette.setColor(QPalette::Button, QColor(180, 200, 160));
      v.verticalScrollBar()->setPalette(palette);
      v.horizontalScrollBar()->setPalette(palette);
    });
  }

  void ScrollBarGroovesLookTheSameDrawnFromPictures() {
    QFETCH(std::function<void(QListView&)>, change);
    QStringList rows;
    for (int i = 0; i < 10000; ++i) rows << QString("row %1 of a list wider than its view").arg(i);
    QStringListModel model(rows);
    QWidget windows[2];
    QListView* views[2];
    ScrollBarGroove* grooves[2] = {};
    for (int i = 0; i < 2; ++i) {
      auto* layout = new QVBoxLayout(&windows[i]);
      views[i] = new QListView(&windows[i]);
      views[i]->setModel(&model);
      layout->addWidget(views[i]);
      windows[i].resize(180, 240);
    }
    grooves[0] = ScrollBarGroove::Install(views[0]->verticalScrollBar());
    grooves[1] = ScrollBarGroove::Install(views[0]->horizontalScrollBar());
    windows[0].show();
    windows[1].show();
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    Settle();
    // The grooves' pictures of the state before the change.
    for (int i = 0; i < 2; ++i) QCOMPARE(Shown(&windows[0]), Shown(&windows[1]));

    change(*views[0]);
    change(*views[1]);
    Settle();
    // The first paint in a state is the bar's own; repainted as it was, the
    // groove comes from its picture.
    for (int i = 0; i < 3; ++i) QCOMPARE(Shown(&windows[0]), Shown(&windows[1]));
    QVERIFY(grooves[0]->drawn_from_picture());
    QVERIFY(grooves[1]->drawn_from_picture());
    views[0]->verticalScrollBar()->setValue(views[0]->verticalScrollBar()->value() / 2);
    views[1]->verticalScrollBar()->setValue(views[1]->verticalScrollBar()->value() / 2);
    QCOMPARE(Shown(&windows[0]), Shown(&windows[1]));
    QVERIFY(grooves[0]->drawn_from_picture());
  }
};

QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
