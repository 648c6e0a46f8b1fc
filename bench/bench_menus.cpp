// Drawing an open popup menu of 30 items (icons, a check, separators) with the flat look against
// the same menu drawn by Qt's Fusion style alone, and a flat combo box against a Fusion one.
// Prints the ratios at the end (flat time / Fusion time: below 1 means the flat look is cheaper).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <cstdio>
#include <map>
#include <string>

#include "BenchSize.h"
#include "FlatMenu.h"

namespace {

// Builds a main window with a "Datei" menu of 30 actions and a combo box. With flat set, it also
// attaches a TFlatMenu that is switched on for all containers and controls, so the two windows
// differ only in that.
struct Window {
  QMainWindow win;
  QMenu* menu;
  QComboBox* combo;
  explicit Window(bool flat) {
    menu = win.menuBar()->addMenu(QStringLiteral("Datei"));
    QPixmap px(16, 16);
    px.fill(QColor(200, 60, 40));
    for (int i = 0; i < 30; ++i) {
      // The separator goes before items 7, 15 and 23, so the menu has three separators among its
      // 30 items.
      if (i % 8 == 7) menu->addSeparator();
      // Items where i % 3 is 0 (0, 3, …, 27) get the red 16 x 16 icon, ten in all; the other
      // twenty are text only.
      QAction* a = i % 3 ? menu->addAction(QStringLiteral("Eintrag Nummer %1").arg(i))
                         : menu->addAction(QIcon(px), QStringLiteral("Mit Bild %1").arg(i));
      if (i == 4) {
        a->setCheckable(true);
        a->setChecked(true);
      }
      // Items 0, 5, 10, 15, 20 and 25 get shortcuts. Because of i % 10 these come out as Ctrl+0,
      // Ctrl+5, Ctrl+0, and so on.
      if (i % 5 == 0) a->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(i % 10)));
    }
    auto* central = new QWidget(&win);
    combo = new QComboBox(central);
    combo->addItems({QStringLiteral("eins"), QStringLiteral("zwei")});
    combo->resize(160, 22);
    win.setCentralWidget(central);
    if (flat) {
      auto* fm = new TFlatMenu(&win);
      fm->ApplyStoredConfiguration();
      fm->SetFlatContainers(kAllContainers);
      fm->SetFlatControls(kAllControls);
      fm->Loaded();
    }
  }
};

// main sets these before it registers the benchmarks; the benchmark functions dereference them
// without checking.
Window* flatWindow = nullptr;
Window* plainWindow = nullptr;

void BM_Menu(benchmark::State& state, bool flat) {
  Window* w = flat ? flatWindow : plainWindow;
  // The menu is popped up and events are processed before the timing loop, so each grab measures
  // the drawing of a menu that is already shown. Afterwards it is hidden again.
  w->menu->popup(QPoint(10, 10));
  QApplication::processEvents();
  for (auto _ : state) benchmark::DoNotOptimize(w->menu->grab());
  w->menu->hide();
  QApplication::processEvents();
}

void BM_Combo(benchmark::State& state, bool flat) {
  Window* w = flat ? flatWindow : plainWindow;
  for (auto _ : state) benchmark::DoNotOptimize(w->combo->grab());
}

class Collect : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  // Stores the mean real seconds per iteration under each benchmark name. Runs with an error or
  // with no iterations are skipped.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0)
        seconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The style is set before both windows are built, so the plain window is drawn by Fusion alone.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  Window plain(false), flat(true);
  plainWindow = &plain;
  flatWindow = &flat;
  benchmark::RegisterBenchmark("menu/fusion", BM_Menu, false);
  benchmark::RegisterBenchmark("menu/flat", BM_Menu, true);
  benchmark::RegisterBenchmark("combo/fusion", BM_Combo, false);
  benchmark::RegisterBenchmark("combo/flat", BM_Combo, true);
  // Timed for a moment only in the smallest run (BenchSize.h).
  int benchArgc = argc;
  char** benchArgv = argv;
  benchsize::BriefInSmallRun(benchArgc, benchArgv);
  benchmark::Initialize(&benchArgc, benchArgv);
  Collect rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Prints only when both names were recorded, for example when a --benchmark_filter left one of
  // them out.
  auto ratio = [&](const char* a, const char* b) {
    if (rep.seconds.count(a) && rep.seconds.count(b))
      std::printf("%-12s flat %.3f ms, Fusion %.3f ms, ratio flat/Fusion %.2f\n", a, rep.seconds[a] * 1e3,
                  rep.seconds[b] * 1e3, rep.seconds[a] / rep.seconds[b]);
  };
  ratio("menu/flat", "menu/fusion");
  ratio("combo/flat", "combo/fusion");
  benchmark::Shutdown();
  return 0;
}
