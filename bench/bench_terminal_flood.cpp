// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The terminal under a flood: pellanor-sim sends 10 MB of quote lines into
// the terminal window (shown offscreen, capture on, a wait pattern active).
// Reports the terminal's throughput beside the rate at which a plain reader
// (head -c, which reads like cat and stops at the byte count) drains the
// same pseudo-terminal from the same simulator, the longest stall of the
// event loop during the flood, the CPU the terminal spends per MB, and
// whether every byte reached the capture.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "core/comm/capture_file.h"
#include "core/util/file_system.h"
#include "gui/comm/tty_terminal.h"
#include "gui/platform/qt_serial_device.h"
#include "gui/shell/run_dialog.h"
#include "sim/quote_service.h"

namespace {

using namespace pellanor;
using namespace pellanor::gui;

constexpr long kFloodBytes = 10L * 1024 * 1024;

// The modem strings' pauses pass at once: whenever the terminal sets its
// modem timer, this clock moves on by the interval and the timer fires now,
// so that connecting takes no time of the flood's.
class InstantClock : public Clock {
 public:
  InstantClock() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QTimer* timer : window->findChildren<QTimer*>("modemWaitTimer")) {
          if (!timer->isActive() || timer->interval() == 0) continue;
          now_ += timer->interval();
          timer->start(0);
        }
      }
    });
    poll_.start(1);
  }
  std::int64_t Now() override { return now_; }

 private:
  std::int64_t now_ = 0;
  QTimer poll_;
};

class NoBoxes : public MessageService {
 public:
  MessageAnswer Show(BoxType, std::string_view text, std::string_view) override {
    std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    return MessageAnswer::kCancel;
  }
};

// The bytes the simulator sends for one flood.
std::string FloodStream() {
  sim::Config config;
  config.flood_bytes = kFloodBytes;
  sim::Session session(config);
  session.Receive("!", 1, 0);
  std::string all;
  while (session.has_output()) all += session.TakeOutput(1 << 16, 0);
  return all;
}

struct Simulator {
  QProcess process;
  std::string link;
  explicit Simulator(const std::string& dir) : link(dir + "/flood-line") {
    process.start(PELLANOR_SIM, {"--link", QString::fromStdString(link), "--flood",
                                 QString::number(kFloodBytes)});
    process.waitForStarted();
    process.waitForReadyRead(5000);
    process.readAll();
  }
  ~Simulator() {
    process.kill();
    process.waitForFinished();
  }
};

// User and system CPU time of this process so far.
double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double DrainWithReader(const std::string& dir, std::size_t bytes) {
  Simulator sim(dir);
  QProcess reader;
  QElapsedTimer timer;
  timer.start();
  reader.start(
      "sh",
      {"-c", "stty raw -echo <\"$0\" && printf '!' >\"$0\" && head -c \"$1\" \"$0\" >/dev/null",
       QString::fromStdString(sim.link), QString::number(bytes)});
  reader.waitForFinished(600000);
  return static_cast<double>(bytes) / (static_cast<double>(timer.nsecsElapsed()) / 1e9);
}

void BM_TerminalFlood(benchmark::State& state) {
  char pattern[] = "/tmp/pellanor-bench-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  const std::string stream = FloodStream();
  const double reader_rate = DrainWithReader(dir, stream.size());

  for (auto _ : state) {
    Simulator sim(dir);
    SettingsFile settings(dir + "/bench.INI");
    std::ofstream(settings.path())
        << "[Ports]\nCOM1=" << sim.link << "\n[Communications]\nOverride=1\n";
    SerialSettings line = ParseSerialSettings("1,0,0,0,1,8,0,0,0,-234");
    NoBoxes messages;
    MappedSerialDevice device(settings);
    InstantClock clock;
    TerminalContext context{&settings, &messages, dir + "/", &line, &device, &clock, nullptr, {}};
    const std::string capture = dir + "/flood.cap";
    ::unlink(capture.c_str());
    const std::string script = dir + "/flood.scr";
    std::ofstream(script) << "CAPTURE " << capture << "\nOUT !\nWAIT END-OF-FLOOD\nQUIT\n";

    // The event loop's pulse: the longest gap between 1 ms ticks.
    QElapsedTimer pulse;
    qint64 longest_gap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    // Only gaps during the flood count: opening the window (loading fonts)
    // is not the flood.
    bool flooding = false;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      if (!flooding) flooding = QFileInfo(QString::fromStdString(capture)).size() > 0;
      if (flooding && pulse.isValid()) longest_gap = std::max(longest_gap, pulse.nsecsElapsed());
      pulse.restart();
    });
    ticker.start(1);
    QElapsedTimer timer;
    timer.start();
    const double cpu_before = ProcessCpuSeconds();
    const int result = RunDialog<TTYTerminal>(nullptr, SerialSelector::kTerminal, context, script);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double cpu_seconds = ProcessCpuSeconds() - cpu_before;
    ticker.stop();

    Result<std::string> read = ReadWholeFile(capture);
    const std::string captured = read.ok() ? std::move(read).value() : std::string();
    const std::string end = "END-OF-FLOOD";
    const std::string expected = CaptureFilter(stream.substr(0, stream.find(end) + end.size()));
    const bool complete = result == QDialog::Accepted && captured.size() >= expected.size() &&
                          captured.compare(0, expected.size(), expected) == 0;
    const double rate = static_cast<double>(stream.size()) / seconds;
    state.counters["terminal_MBps"] = rate / 1e6;
    state.counters["reader_MBps"] = reader_rate / 1e6;
    state.counters["ratio"] = rate / reader_rate;
    state.counters["longest_stall_ms"] = static_cast<double>(longest_gap) / 1e6 - 1.0;
    // The simulator is a process of its own: this is the terminal's CPU.
    state.counters["cpu_ms_per_MB"] =
        cpu_seconds * 1e3 / (static_cast<double>(stream.size()) / 1e6);
    state.counters["capture_complete"] = complete ? 1 : 0;
    state.counters["captured_bytes"] = static_cast<double>(captured.size());
  }
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_TerminalFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
