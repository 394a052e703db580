// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The file-maintenance window's chart on a large file: taking the chart's
// numbers out of the records, drawing every date, and zooming in and out,
// each the best of several runs, offscreen. Beside them the same drawing
// through Qt Charts (when it is installed): a candlestick series given the
// same one bar per pixel column, and a line series given every close.
//
//   chart_figures FILE
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "core/pricedata/chart_data.h"
#include "core/pricedata/price_file.h"
#include "gui/pricedata/price_chart.h"

#ifdef PELLANOR_HAVE_QT_CHARTS
#include <QtCharts/QCandlestickSeries>
#include <QtCharts/QCandlestickSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#endif

namespace {

using namespace pellanor;
using namespace pellanor::gui;

// Each figure is the smallest of kRuns timings, so one slow run caused by other load on the
// machine does not raise it.
constexpr int kRuns = 5;
// Figures reported as bounded are marked ok at or under this limit and OVER above it; taking the
// numbers out of the records is reported without a limit.
constexpr double kLimitMs = 100;
const QSize kChartSize(1000, 320);

double Milliseconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The best time starts far above any real timing, so the first run always replaces it; for
// example, runs of 12.0, 9.5 and 10.1 ms give 9.5.
double Best(const std::function<void()>& work) {
  double best = 1e18;
  for (int i = 0; i < kRuns; ++i) best = std::min(best, Milliseconds(work));
  return best;
}

// The label is padded to 58 columns so that the figures line up under each other.
void Report(const char* what, double ms, bool bounded) {
  if (bounded) {
    std::printf("%-58s %8.1f ms   limit %.0f ms   %s\n", what, ms, kLimitMs,
                ms <= kLimitMs ? "ok" : "OVER");
  } else {
    std::printf("%-58s %8.1f ms\n", what, ms);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: chart_figures FILE\n");
    return 2;
  }
  // A load failure prints the status and exits with 1, and a wrong argument count exits with 2.
  Result<PriceFileContents> contents = LoadPriceFile(argv[1], PriceFileAccess::kReadOnly);
  if (!contents.ok()) {
    std::fprintf(stderr, "chart_figures: %s\n", contents.status().ToString().c_str());
    return 1;
  }
  const RecordLines& records = contents->records;
  const std::string sequence = contents->head.sequence;
  std::printf("Chart of %zu %s records, %dx%d pixels, offscreen, best of %d\n", records.size(),
              sequence.c_str(), kChartSize.width(), kChartSize.height(), kRuns);

  ChartData data;
  // Each run overwrites data, and the chart and the Qt Charts figures below use the numbers from
  // the last run.
  Report("chart numbers taken from the records (on open or edit)",
         Best([&] { data = ChartData::FromRecords(records, sequence); }), false);

  PriceChart chart;
  chart.resize(kChartSize);
  QImage image(kChartSize, QImage::Format_ARGB32_Premultiplied);
  auto draw = [&] {
    QPainter painter(&image);
    chart.render(&painter);
  };
  // The chart gets a copy, so data stays available for its size and for the Qt Charts series
  // below.
  chart.SetData(ChartData(data), false);
  draw();  // fonts and the paint engine ready before anything is timed
  Report("draw every date", Best(draw), true);

  // The direction flips on every run, so the zoom swings between two widths instead of halving
  // five times in a row.
  bool in = true;
  Report("zoom in or out by half about the middle, then draw", Best([&] {
           chart.ZoomAbout(kChartSize.width() / 2, in ? 0.5 : 2.0);
           in = !in;
           draw();
         }),
         true);
  // This figure starts from the whole range rather than from wherever the last zoom left the
  // chart.
  chart.ShowAll();
  Report("zoom to all from a tenth, then draw", Best([&] {
           // With 1,000,000 points, this zooms to points 500,000 to 600,000 before going back to
           // all of them.
           chart.ZoomTo(data.size() / 2, data.size() / 2 + data.size() / 10);
           chart.ShowAll();
           draw();
         }),
         true);

#ifdef PELLANOR_HAVE_QT_CHARTS
  {
    // Qt Charts gets as many candles as the chart has plot columns, the same reduction the chart
    // draws.
    const int columns = chart.PlotRect().width();
    auto* qchart = new QChart;  // the view owns it
    QChartView view(qchart);
    view.resize(kChartSize);
    auto* candles = new QCandlestickSeries;
    Report("Qt Charts: one candle per column made and drawn", Best([&] {
             // Clearing the series on each run keeps one set per column instead of piling up sets
             // from earlier runs.
             candles->clear();
             for (const ChartColumn& column : ReduceToColumns(data, 0, data.size(), columns)) {
               candles->append(new QCandlestickSet(column.open, column.high, column.low,
                                                   column.close, static_cast<qreal>(column.first)));
             }
             // The series and its axes are added only on the first run, and later runs reuse them.
             if (qchart->series().isEmpty()) {
               qchart->addSeries(candles);
               qchart->createDefaultAxes();
             }
             QPainter painter(&image);
             view.render(&painter);
           }),
           true);
    // The candles are taken off so that the line series is drawn alone on fresh default axes.
    qchart->removeAllSeries();
    auto* line = new QLineSeries;
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(data.size()));
    for (std::size_t i = 0; i < data.size(); ++i) {
      points.append(QPointF(static_cast<qreal>(i), data.close(i)));
    }
    qchart->addSeries(line);
    qchart->createDefaultAxes();
    Report("Qt Charts: a line through every close, drawn", Best([&] {
             // Each run hands the line the same points, so the timing covers both loading the
             // points and drawing them.
             line->replace(points);
             QPainter painter(&image);
             view.render(&painter);
           }),
           true);
  }
#else
  std::printf("Qt Charts: not installed here, not measured\n");
#endif
  return 0;
}
