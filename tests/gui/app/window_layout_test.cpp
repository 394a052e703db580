// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Every window of the program as the user opens it, offscreen at the scale
// that QT_SCALE_FACTOR sets (CMake runs this file at 1, 1.25 and 1.5): no
// two controls of one window answer to the same access key, no two items of
// one menu either, and no text is cut. With PELLANOR_LAYOUT_SHOTS naming a
// folder, each window's picture is saved there for a person to look at.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "../../core/comm/comm_fakes.h"
#include "core/config/settings_file.h"
#include "gui/app/about_dlg.h"
#include "gui/app/help_window.h"
#include "gui/app/main_window.h"
#include "gui/comm/tty_terminal.h"
#include "gui/config/access_dlg.h"
#include "gui/config/modem_dlg.h"
#include "gui/config/ports_dlg.h"
#include "gui/config/script_dlg.h"
#include "gui/config/service_access_dlg.h"
#include "gui/config/settings_dlg.h"
#include "gui/config/symbols_dlg.h"
#include "gui/config/web_source_dlg.h"
#include "gui/pricedata/datamgr.h"
#include "gui/pricedata/import_csv_dlg.h"
#include "gui/pricedata/split_div_dlg.h"
#include "gui/retrieval/history_dlg.h"
#include "gui/retrieval/manual_dlg.h"
#include "gui/retrieval/operative_date_dlg.h"
#include "gui/retrieval/retrieval_summary_dlg.h"
#include "gui/retrieval/web_run_dlg.h"
#include "gui/shell/window_title.h"
#include "gui/widgets/button_room_style.h"
#include "pellanor_test/named.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"

using namespace pellanor;
using namespace pellanor::gui;

namespace {

// File dialogs that are never answered: the windows here are only looked at.
class NoFiles : public FileChooser {
 public:
  QString ChooseToOpen(QWidget*, OpenPurpose, const QString&) override { return {}; }
  QString ChooseToSave(QWidget*, const QString&) override { return {}; }
  QString ChooseExchangeFile(QWidget*, ExchangePurpose, const QString&) override { return {}; }
};

// What the windows work on: a settings file with daily and historical
// symbols whose descriptions and paths are long, their price files (one
// with more fields than the entry row has), and the stand-ins of the line.
struct Home {
  test::TempDir dir;
  std::unique_ptr<SettingsFile> settings;
  std::unique_ptr<SettingsFile> empty_settings;
  test::ScriptedMessages messages;
  AllAccessSettings access;
  SerialSettings terminal_serial;
  test::FakeSerialDevice device;
  test::FakeClock clock;
  TerminalContext terminal;
  NoFiles files;
  PrinterSelection printer;
  DataMgrState state;
  std::unique_ptr<DataMgrContext> datamgr;
  Adjustment adjustment;
  // A quote site's download with a row short of its volume and a column
  // no price file holds.
  CsvPreview download = *CsvPreview::Read(
      "Date,Open,High,Low,Close,Adj Close,Volume,Dividends And Splits\n"
      "2004-01-02,1111.919922,1118.849976,1105.079956,1108.479980,"
      "1108.479980,1009260000,0\n"
      "2004-01-05,1108.479980,1122.219971,1108.479980,1122.219971,"
      "1122.219971,,0\n");
  std::string import_sequence = "D0VOHLC";

  Home() {
    const std::string data = dir.File("market-data-1993");
    std::filesystem::create_directory(data);
    const std::string ibm =
        dir.Write("market-data-1993/INTLBUSINESSMACHINES.CSV",
                  "D0VHLC\r\n3/12/93,1000,44,43,43.5\r\n3/15/93,1200,45,44,44.5");
    const std::string wide =
        dir.Write("market-data-1993/WIDE.CSV", "DVOHLCIV\r\n1/4/93,1,2,3,4,5,6,7");
    settings = std::make_unique<SettingsFile>(dir.File("pellanor.INI"));
    const std::vector<std::pair<std::string, std::string>> daily = {
        {"Symbol1", "IBM,International Business Machines Corporation common stock," + ibm},
        {"Symbol2", "WIDE,A file with eight fields," + wide}};
    const bool written =
        settings->ReplaceSection("Daily Symbols", daily).ok() &&
        settings->ReplaceSection("History Symbols", {{"Symbol1", "DEC,Digital," + ibm}}).ok();
    if (!written) qFatal("the settings file cannot be written");
    empty_settings = std::make_unique<SettingsFile>(dir.File("empty.INI"));
    terminal = TerminalContext{settings.get(),
                               &messages,
                               dir.path().string() + "/",
                               &terminal_serial,
                               &device,
                               &clock,
                               [](SerialSelector) { return SerialSettings{}; },
                               {}};
    datamgr = std::make_unique<DataMgrContext>(
        DataMgrContext{*settings, messages, files, printer, state, [] {}});
  }
};

using Make = std::function<std::unique_ptr<QWidget>(Home&)>;

template <class W, class... Args>
std::unique_ptr<QWidget> Made(Args&&... args) {
  return std::make_unique<W>(nullptr, std::forward<Args>(args)...);
}

RetrievalSummary Summary() {
  RetrievalSummary summary;
  summary.last_word = {{MessageIcon::kWarning, MessageButtons::kOk},
                       "The retrieval ended, but some symbols got no quotes.",
                       "BASICQUOTES Data Retrieval"};
  summary.lines = {{"IBM", "/home/user/market-data-1993/IBM.CSV", "appended 1 record"},
                   {"DEC", "/home/user/market-data-1993/DEC.CSV", "skipped, no quote", true}};
  return summary;
}

// Each window in the state named, after the event loop has run once.
const std::map<QString, Make>& Windows() {
  static const std::map<QString, Make> windows = {
      {"main window", [](Home&) { return std::make_unique<MainWindow>(); }},
      {"about", [](Home&) { return Made<AboutDlg>(); }},
      {"help", [](Home&) { return std::make_unique<HelpWindow>(); }},
      {"terminal",
       [](Home& home) { return Made<TTYTerminal>(SerialSelector::kTerminal, home.terminal); }},
      {"communication settings",
       [](Home& home) {
         return Made<SettingsDlg>(home.terminal_serial, *home.empty_settings, home.messages);
       }},
      {"data access",
       [](Home& home) {
         return Made<AccessDlg>(AccessServices{home.access, *home.settings, home.messages});
       }},
      {"service access",
       [](Home& home) {
         return Made<ServiceAccessDlg>(AccessKind::kHistory,
                                       AccessServices{home.access, *home.settings, home.messages});
       }},
      {"script access",
       [](Home& home) {
         return Made<ScriptDlg>(AccessKind::kHistory,
                                AccessServices{home.access, *home.settings, home.messages});
       }},
      {"web source",
       [](Home& home) {
         return Made<WebSourceDlg>(AccessKind::kDaily,
                                   AccessServices{home.access, *home.settings, home.messages});
       }},
      {"modem", [](Home& home) { return Made<ModemDlg>(*home.settings, home.messages); }},
      {"ports", [](Home& home) { return Made<PortsDlg>(*home.settings, home.messages); }},
      {"daily symbols",
       [](Home& home) {
         return Made<SymbolsDlg>(SymbolsDlg::List::kDaily, *home.settings, home.messages);
       }},
      {"daily symbols, narrowed",
       [](Home& home) {
         auto dlg = Made<SymbolsDlg>(SymbolsDlg::List::kDaily, *home.settings, home.messages);
         dlg->show();
         dlg->resize(dlg->minimumSize());
         return dlg;
       }},
      {"history symbols",
       [](Home& home) {
         return Made<SymbolsDlg>(SymbolsDlg::List::kHistory, *home.settings, home.messages);
       }},
      {"file maintenance", [](Home& home) { return Made<DataMgr>(*home.datamgr); }},
      {"split adjustment",
       [](Home& home) {
         return Made<SplitDivDlg>(home.messages, std::function<void()>(), home.adjustment);
       }},
      {"distribution adjustment",
       [](Home& home) {
         auto dlg = Made<SplitDivDlg>(home.messages, std::function<void()>(), home.adjustment);
         test::Named<QRadioButton>(dlg.get(), "distributionType")->click();
         return dlg;
       }},
      {"import csv",
       [](Home& home) {
         return Made<ImportCsvDlg>(QString("/home/user/downloads/index-2004-2024.csv"),
                                   home.download, home.import_sequence);
       }},
      {"import csv, a column dropped",
       [](Home& home) {
         auto dlg = Made<ImportCsvDlg>(QString("/home/user/downloads/index-2004-2024.csv"),
                                       home.download, home.import_sequence);
         test::Named<QLineEdit>(dlg.get(), "sequenceField")->setText("D0VHC");
         return dlg;
       }},
      {"import csv, refused",
       [](Home& home) {
         auto dlg = Made<ImportCsvDlg>(QString("/home/user/downloads/index-2004-2024.csv"),
                                       home.download, home.import_sequence);
         test::Named<QLineEdit>(dlg.get(), "sequenceField")->setText("D0VOHLCI");
         return dlg;
       }},
      {"historical retrieval",
       [](Home& home) {
         return Made<HistoryDlg>(*home.settings, home.messages, std::function<void()>([] {}),
                                 std::function<void()>([] {}));
       }},
      {"manual update", [](Home& home) { return Made<ManualDlg>(*home.settings, home.messages); }},
      {"manual update, too many fields",
       [](Home& home) {
         auto dlg = Made<ManualDlg>(*home.settings, home.messages);
         dlg->show();
         QCoreApplication::processEvents();  // the first symbol
         test::Named<QPushButton>(dlg.get(), "nextButton")->click();
         return dlg;
       }},
      {"manual update, no symbols",
       [](Home& home) { return Made<ManualDlg>(*home.empty_settings, home.messages); }},
      {"operative date",
       [](Home& home) { return Made<OperativeDateDlg>(std::string("930315"), home.messages); }},
      {"retrieval summary", [](Home&) { return Made<RetrievalSummaryDlg>(Summary()); }},
      {"retrieval summary, with messages",
       [](Home&) {
         return Made<RetrievalSummaryDlg>(
             Summary(), std::vector<std::string>{"DEC: the source sent a web page, not quotes."});
       }},
      {"web run",
       [](Home&) {
         auto dlg = Made<WebRunDlg>(AccessKind::kHistory);
         static_cast<WebRunDlg*>(dlg.get())->ShowAsking(10, 12, "BRK.B");
         return dlg;
       }},
  };
  return windows;
}

QString Describe(const QObject* object) {
  QString text;
  if (auto* button = qobject_cast<const QAbstractButton*>(object)) text = button->text();
  if (auto* label = qobject_cast<const QLabel*>(object)) text = label->text();
  if (auto* group = qobject_cast<const QGroupBox*>(object)) text = group->title();
  if (auto* action = qobject_cast<const QAction*>(object)) text = action->text();
  return QString("%1 \"%2\"").arg(object->objectName(), text);
}

// The access key of a control's text ("Alt+D" for "&Delete"), empty for none.
QString KeyOf(const QString& text) {
  return QKeySequence::mnemonic(text).toString(QKeySequence::PortableText);
}

// The keys of `keyed` that more than one of them has, each with its owners.
QStringList Clashes(const QList<std::pair<QString, const QObject*>>& keyed, const QString& where) {
  std::map<QString, QStringList> owners;
  for (const auto& [key, owner] : keyed) {
    if (!key.isEmpty()) owners[key] << Describe(owner);
  }
  QStringList clashes;
  for (const auto& [key, names] : owners) {
    if (names.size() > 1) clashes << QString("%1: %2 in %3").arg(key, names.join(", "), where);
  }
  return clashes;
}

// The items of one menu each need a key of their own, and so do those of
// each menu below it.
QStringList MenuClashes(const QMenu& menu) {
  QList<std::pair<QString, const QObject*>> keyed;
  QStringList clashes;
  for (const QAction* action : menu.actions()) {
    if (!action->isVisible() || action->isSeparator()) continue;
    keyed.append({KeyOf(action->text()), action});
    if (action->menu() != nullptr) clashes << MenuClashes(*action->menu());
  }
  return clashes << Clashes(keyed, "menu " + menu.title());
}

// The controls of `window` that share an access key. A control that is shown
// counts whether or not it is enabled at the moment: enabling follows what
// the user does, and a key must not change its target when it does.
QStringList KeyClashes(const QWidget& window) {
  QList<std::pair<QString, const QObject*>> keyed;
  QStringList clashes;
  auto shown = [&window](const QWidget* widget) { return widget->isVisibleTo(&window); };
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (shown(button)) keyed.append({KeyOf(button->text()), button});
  }
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (shown(label) && label->buddy() != nullptr) keyed.append({KeyOf(label->text()), label});
  }
  for (const QGroupBox* group : window.findChildren<QGroupBox*>()) {
    if (shown(group)) keyed.append({KeyOf(group->title()), group});
  }
  for (const QMenuBar* bar : window.findChildren<QMenuBar*>()) {
    if (!shown(bar)) continue;
    for (const QAction* action : bar->actions()) {
      if (!action->isVisible()) continue;
      keyed.append({KeyOf(action->text()), action});
      if (action->menu() != nullptr) clashes << MenuClashes(*action->menu());
    }
  }
  return clashes << Clashes(keyed, window.objectName());
}

// The size a widget must have to show its text whole, in the directions
// that matter for it; nothing for a widget this check does not cover.
std::optional<QSize> Needed(const QWidget& widget) {
  if (auto* label = qobject_cast<const QLabel*>(&widget)) {
    // A picture scaled to its label is as large as it was made.
    if (label->hasScaledContents()) return std::nullopt;
    if (label->text().isEmpty() && label->pixmap().isNull()) return std::nullopt;
    // A wrapped text may take more lines, but no word of it may be cut.
    if (label->wordWrap()) {
      return QSize(label->minimumSizeHint().width(), label->heightForWidth(label->width()));
    }
    return label->sizeHint();
  }
  if (qobject_cast<const QAbstractButton*>(&widget)) return widget.sizeHint();
  if (qobject_cast<const QGroupBox*>(&widget)) return widget.minimumSizeHint();
  // A field's text scrolls sideways, so it may be narrower than it would
  // like; its height it needs whole.
  if (qobject_cast<const QLineEdit*>(&widget)) {
    if (qobject_cast<const QComboBox*>(widget.parentWidget())) return std::nullopt;
    return QSize(widget.minimumSizeHint().width(), widget.sizeHint().height());
  }
  if (auto* combo = qobject_cast<const QComboBox*>(&widget)) {
    return combo->isEditable() ? QSize(widget.minimumSizeHint().width(), widget.sizeHint().height())
                               : widget.sizeHint();
  }
  return std::nullopt;
}

// The room beside a button's label on the narrower side.
int RoomBesideLabel(const QPushButton& button) {
  const int label = button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width();
  const int icon = button.icon().isNull() ? 0 : button.iconSize().width();
  return (button.width() - label - icon) / 2;
}

// Inside a scroll area the content is larger than its view on purpose.
bool Scrolled(const QWidget& widget) {
  for (const QWidget* w = widget.parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget())) {
      if (area->viewport() == w) return true;
    }
  }
  return false;
}

// The texts of `window` that are cut: a control smaller than its text
// needs or reaching out of its parent, a button label without room beside
// it, a list line that neither fits nor can be scrolled to, a title wider
// than its window.
QStringList CutTexts(const QWidget& window) {
  QStringList cut;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(&window)) continue;
    const std::optional<QSize> needed = Needed(*widget);
    if (!needed) continue;
    if (widget->width() < needed->width() || widget->height() < needed->height()) {
      cut << QString("%1 is %2x%3, needs %4x%5")
                 .arg(Describe(widget))
                 .arg(widget->width())
                 .arg(widget->height())
                 .arg(needed->width())
                 .arg(needed->height());
    }
    // A label must not fill its button from edge to edge either.
    if (auto* button = qobject_cast<const QPushButton*>(widget);
        button && !button->text().isEmpty()) {
      if (RoomBesideLabel(*button) < button->fontMetrics().averageCharWidth()) {
        cut << QString("%1 has %2 beside its label")
                   .arg(Describe(widget))
                   .arg(RoomBesideLabel(*button));
      }
    }
    const QWidget* parent = widget->parentWidget();
    if (parent != nullptr && !Scrolled(*widget) && !parent->rect().contains(widget->geometry())) {
      cut << QString("%1 reaches out of %2").arg(Describe(widget), parent->objectName());
    }
  }
  for (const QListView* list : window.findChildren<QListView*>()) {
    if (!list->isVisibleTo(&window) || list->model() == nullptr) continue;
    const int room = list->viewport()->width() + list->horizontalScrollBar()->maximum();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      const QModelIndex index = list->model()->index(row, list->modelColumn());
      const int width = list->sizeHintForIndex(index).width();
      if (width > room) {
        cut << QString("%1 line %2 is %3 wide, the list shows %4")
                   .arg(list->objectName())
                   .arg(row)
                   .arg(width)
                   .arg(room);
      }
    }
  }
  if (window.width() < TitleWidth(window)) {
    cut << QString("the title \"%1\" needs %2, the window is %3")
               .arg(window.windowTitle())
               .arg(TitleWidth(window))
               .arg(window.width());
  }
  return cut;
}

QString Scale() { return qEnvironmentVariable("QT_SCALE_FACTOR", "1"); }

}  // namespace

class WindowLayoutTest : public QObject {
  Q_OBJECT

  std::unique_ptr<Home> home_;

  // The window called `name`, shown as the user first sees it.
  std::unique_ptr<QWidget> Open(const QString& name) {
    std::unique_ptr<QWidget> window = Windows().at(name)(*home_);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    QCoreApplication::processEvents();
    return window;
  }

 private slots:
  // The windows are looked at in the program's own style.
  void initTestCase() { InstallButtonRoomStyle(); }
  void init() { home_ = std::make_unique<Home>(); }
  void cleanup() { home_.reset(); }

  void EachWindow_data() {
    QTest::addColumn<QString>("name");
    for (const auto& [name, make] : Windows()) QTest::newRow(qPrintable(name)) << name;
  }

  void EachWindow() {
    QFETCH(QString, name);
    const std::unique_ptr<QWidget> window = Open(name);
    QVERIFY(window != nullptr);
    if (const QString folder = qEnvironmentVariable("PELLANOR_LAYOUT_SHOTS"); !folder.isEmpty()) {
      QDir().mkpath(folder);
      QString file = name;
      file.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
      QVERIFY(window->grab().save(QDir(folder).filePath(file + "@" + Scale() + ".png")));
    }
    const QStringList faults = KeyClashes(*window) + CutTexts(*window);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
  }

  // The options of both groups form one column of buttons. (That no label
  // fills its button is checked for every window.)
  void DataAccessOptionsLineUp() {
    const std::unique_ptr<QWidget> window = Open("data access");
    QVERIFY(window != nullptr);
    std::optional<QRect> column;
    for (const char* kind : {"daily", "history"}) {
      for (const char* method : {"None", "Service", "Script"}) {
        const QString name = QString("%1%2Button").arg(kind, method);
        const auto* button = test::Named<QPushButton>(window.get(), qPrintable(name));
        const QRect shown(button->mapTo(window.get(), QPoint(0, 0)), button->size());
        if (!column) column = shown;
        QCOMPARE(shown.left(), column->left());
        QCOMPARE(shown.width(), column->width());
      }
    }
  }

  // The dialog keeps the width it opened with when a symbol comes with a
  // long explanation: the text wraps inside it, every line of it shown.
  void ManualUpdateWrapsALongExplanation() {
    const std::unique_ptr<QWidget> window = Open("manual update");
    QVERIFY(window != nullptr);
    const int width = window->width();
    test::Named<QPushButton>(window.get(), "nextButton")->click();
    QCoreApplication::processEvents();
    auto* explanation = test::Named<QLabel>(window.get(), "fileNameText");
    QVERIFY(explanation->text().contains("more than seven fields"));
    QCOMPARE(window->width(), width);
    const int lines = explanation->heightForWidth(explanation->width()) /
                      explanation->fontMetrics().lineSpacing();
    QVERIFY(lines >= 2);
    QVERIFY(explanation->height() >= explanation->heightForWidth(explanation->width()));
  }

  // The Symbols dialog opens wide enough for its longest line, here one
  // with a long path; made narrower, its list scrolls sideways to the end of
  // that line.
  void SymbolsListShowsItsLongestLine() {
    const std::string path = home_->dir.File("market-data-1993/INTLBUSINESSMACHINES.CSV");
    QVERIFY(
        home_->settings->ReplaceSection("Daily Symbols", {{"Symbol1", "IBM,Intl," + path}}).ok());
    const std::unique_ptr<QWidget> window = Open("daily symbols");
    QVERIFY(window != nullptr);
    auto* list = test::Named<QListView>(window.get(), "symbolList");
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    const int longest = list->sizeHintForIndex(list->model()->index(0, 0)).width();
    QVERIFY(list->viewport()->width() >= longest);
    window->resize(window->minimumSize());
    QCoreApplication::processEvents();
    QVERIFY(list->viewport()->width() < longest);
    QVERIFY(list->horizontalScrollBar()->isVisible());
    QVERIFY(list->viewport()->width() + list->horizontalScrollBar()->maximum() >= longest);
  }
};

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
