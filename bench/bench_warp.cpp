// The warp dialog on a 12-megapixel picture: one brush step with the largest brush (mesh
// update of the vector map and re-render of the brush's area, driven by a mouse move as the
// user makes it) against a full re-render of the picture through the remap in the same run.
// Goal: a brush step under 5 ms, so the dialog's 50 ms timer is never late. The smallest run
// (BenchSize.h) takes a few steps on 400 x 300.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchProgram.h"
#include "BenchSize.h"
#include "fMorph.h"

using namespace kalvora::raster;

namespace {
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons bs) {
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), b, bs, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kalvora::ScriptedPrompter prompter;  // answers what the windows ask
  kalvora::PrompterScope answers(prompter);
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  const int w = benchsize::PictureWidth(), h = benchsize::PictureHeight();
  QImage img(w, h, QImage::Format_RGB888);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
  img.save(folder + "Temp.jpg", "JPG", 90);
  TMorphForm f(folder);
  if (!f.Ready()) return 1;
  f.resize(1200, 800);
  f.show();
  QApplication::processEvents();
  f.SizeBar->SetPosition(500);
  f.GaugeMouseUp();
  using clock = std::chrono::steady_clock;
  QWidget* view = f.DstImg;
  const TPoint c = f.DstImg->BitmapToControl({w / 2, h / 2});
  send(view, QEvent::MouseButtonPress, QPoint(c.X, c.Y), Qt::LeftButton, Qt::LeftButton);
  std::vector<double> steps;
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : benchsize::Pick(40, 3);  // more steps for a profiler run
  for (int i = 1; i <= count; ++i) {
    const QPoint p(c.X + (i % 2 == 0 ? 3 : -3), c.Y + i % 3);
    const auto t0 = clock::now();
    send(view, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    steps.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
  }
  // The same steps with the view's repaint of what they changed, as the user sees them.
  std::vector<double> shown;
  for (int i = 1; i <= count; ++i) {
    const QPoint p(c.X + (i % 2 == 0 ? 3 : -3), c.Y + i % 3);
    const auto t0 = clock::now();
    send(view, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    QApplication::processEvents();  // the paint the move asked for
    shown.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
  }
  send(view, QEvent::MouseButtonRelease, QPoint(c.X, c.Y), Qt::LeftButton, Qt::NoButton);
  std::vector<double> full;
  for (int i = 0; i < benchsize::Pick(5, 1); ++i) {
    const auto t0 = clock::now();
    f.Bi1Click();
    full.push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count());
  }
  const double step = median(steps), whole = median(full);
  std::printf("warp brush step (500 px brush, %dx%d): %.2f ms\n", w, h, step);
  std::printf("brush step with the view's repaint:     %.2f ms\n", median(shown));
  std::printf("full re-render:                         %.2f ms\n", whole);
  std::printf("ratio full / step: %.1f; step / 50 ms timer: %.2f; goal step < 5 ms: %s\n", whole / step, step / 50.0,
              step < 5.0 ? "met" : "missed");
  NameQuestions(prompter);
  return 0;
}
