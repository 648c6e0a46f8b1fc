/*
 * Helpers for tests: a self-removing temporary folder, whole-file byte reads and writes, and a
 * fake home that swaps HOME and the XDG variables and puts them back. Also a measure of how well a
 * scroll bar's drawn handle stands out from its track.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace testsupport {

TempFolder::TempFolder() { dir_.setAutoRemove(true); }

QString TempFolder::file(const QString& name) const { return dir_.path() + "/" + name; }

bool writeBytes(const QString& path, const QByteArray& data) {
  QFile f(path);
  // Truncate replaces any old content; the result is false on an open failure or a short write.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(data) == data.size();
}

QByteArray readBytes(const QString& path) {
  QFile f(path);
  // An unreadable file gives an empty array, the same as an empty file.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

FakeHome::FakeHome()
    : oldHome_(qgetenv("HOME")),
      oldData_(qgetenv("XDG_DATA_HOME")),
      oldConfig_(qgetenv("XDG_CONFIG_HOME")),
      oldCache_(qgetenv("XDG_CACHE_HOME")) {
  const QString home = tmp_.path();
  QDir().mkpath(home + "/Documents");
  QDir().mkpath(home + "/Desktop");
  qputenv("HOME", home.toUtf8());
  qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
  qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
  qputenv("XDG_CACHE_HOME", (home + "/.cache").toUtf8());
}

FakeHome::~FakeHome() {
  auto restore = [](const char* name, const QByteArray& value) {
    // qgetenv gives a null array for an unset variable, so a variable that was unset before stays
    // unset instead of becoming empty.
    if (value.isNull()) qunsetenv(name); else qputenv(name, value);
  };
  restore("HOME", oldHome_);
  restore("XDG_DATA_HOME", oldData_);
  restore("XDG_CONFIG_HOME", oldConfig_);
  restore("XDG_CACHE_HOME", oldCache_);
}

double ScrollHandleContrast(QScrollBar* bar) {
  // The option mirrors the bar's state so that the style computes the same handle and groove
  // rectangles it paints.
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.subControls = QStyle::SC_All;
  opt.orientation = bar->orientation();
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  opt.singleStep = bar->singleStep();
  opt.pageStep = bar->pageStep();
  opt.upsideDown = bar->invertedAppearance();
  const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
  const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
  const bool vertical = bar->orientation() == Qt::Vertical;
  if (!slider.isValid() || (vertical ? groove.bottom() - slider.bottom() : groove.right() - slider.right()) < 10)
    return 0;
  const QImage img = bar->grab().toImage();
  // Mean relative luminance of the pixels well inside r (sRGB, as WCAG defines it).
  auto luminance = [&](const QRect& r) {
    auto linear = [](int c) {
      const double v = c / 255.0;
      // For c = 128, v ≈ 0.502, which becomes about 0.216.
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    double sum = 0;
    int n = 0;
    // Insets of 3 rows and 4 columns keep edges and borders out of the mean; a rectangle too small
    // for them gives 0.
    for (int y = r.top() + 3; y <= r.bottom() - 3; ++y)
      for (int x = r.left() + 4; x <= r.right() - 4; ++x, ++n) {
        const QRgb p = img.pixel(x, y);
        sum += 0.2126 * linear(qRed(p)) + 0.7152 * linear(qGreen(p)) + 0.0722 * linear(qBlue(p));
      }
    return n ? sum / n : 0.0;
  };
  // The track behind the handle.
  const QRect free = vertical ? QRect(groove.left(), slider.bottom() + 4, groove.width(), groove.bottom() - slider.bottom() - 4)
                              : QRect(slider.right() + 4, groove.top(), groove.right() - slider.right() - 4, groove.height());
  const double handle = luminance(slider), track = luminance(free);
  // Lighter over darker, each plus 0.05: white on black gives 1.05 / 0.05 = 21, and equal
  // luminances give 1.
  return (std::max(handle, track) + 0.05) / (std::min(handle, track) + 0.05);
}

}  // namespace testsupport
