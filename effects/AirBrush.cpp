/*
 * Sprays a prebuilt brush stamp onto 24-bit pictures at a paced rate. Setting size, colour or
 * shape rebuilds the stamp: a size-by-size bitmap on white, in which white marks the pixels that
 * are not sprayed. Spray centres the stamp on the point and blends its coloured pixels into the
 * canvas by the intensity percentage. Ready lets a caller pace the spraying: it answers true at
 * most once per interval of the clock, and setClock can replace that clock.
 */
#include "AirBrush.h"

#include <QPainter>
#include <QPolygon>

#include <chrono>
#include <cmath>

#include "Bitmap24Qt.h"
#include "Rounding.h"

namespace kalvora {

namespace {
// Milliseconds of the steady clock cut to 32 bits, so the value wraps after about 49.7 days.
std::uint32_t tickCount() {
  using namespace std::chrono;
  return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

const Bgr kWhite{255, 255, 255};
}  // namespace

// lastSpray_ starts at construction, so the first Ready comes true only after a full interval.
TAirBrush::TAirBrush() : clock_(tickCount) { lastSpray_ = clock_(); }

TAirBrush::~TAirBrush() = default;

void TAirBrush::setClock(std::function<std::uint32_t()> clock) {
  // An empty function falls back to tickCount. Resetting lastSpray_ keeps times of the new clock
  // from being compared with those of the old one.
  clock_ = clock ? std::move(clock) : std::function<std::uint32_t()>(tickCount);
  lastSpray_ = clock_();
}

void TAirBrush::setSize(int size) {
  // Sizes outside 10..200 are ignored. An unchanged size skips the rebuild.
  if (size < 10 || size > 200 || size == size_) return;
  size_ = size;
  buildBrush();
}

void TAirBrush::setColor(TColor color) {
  color_ = color;
  buildBrush();
}

void TAirBrush::setIntensity(int intensity) {
  // Out-of-range values keep the old intensity. There is no rebuild, because intensity is only
  // applied when blending.
  if (intensity < 1 || intensity > 100) return;
  intensity_ = intensity;
}

void TAirBrush::setShape(TAirBrushShape shape) {
  shape_ = shape;
  buildBrush();
}

bool TAirBrush::Ready() {
  const std::uint32_t now = clock_();
  // Unsigned difference: correct across the wrap of the millisecond counter.
  if (std::int64_t(std::uint32_t(now - lastSpray_)) > std::int64_t(interval_)) {
    lastSpray_ = now;
    return true;
  }
  return false;
}

void TAirBrush::buildBrush() {
  const int s = size_;
  brush_ = Bitmap24(s, s, kWhite);
  const Bgr c = BgrFromColor(color_);
  // Spray shape: every third pixel in each direction inside the disc of radius s / 2 gets the
  // colour, and the pixels between stay white.
  if (shape_ == absSpray) {
    const int m = s / 2;
    for (int y = 0; y < s; y += 3)
      for (int x = 0; x < s; x += 3)
        if ((x - m) * (x - m) + (y - m) * (y - m) < m * m) brush_.setPixel(x, y, c);
    return;
  }
  QImage img = WrapAsQImage(brush_);
  QPainter p(&img);
  // No antialiasing, so each pixel is either the colour or white; the blend skips only pure white.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(c.r, c.g, c.b));
  // q is a quarter side. For s = 40 the slashes are 10 pixels wide, and the horizontal bar covers
  // rows 10..29.
  const int q = s / 4;
  // Right and bottom edges are exclusive, as on the canvas the brush was designed for.
  auto rect = [&](int l, int t, int r, int b) { p.drawRect(QRect(l, t, r - l, b - t)); };
  switch (shape_) {
    case absRound: p.drawEllipse(QRect(0, 0, s, s)); break;
    case absSquare: rect(0, 0, s, s); break;
    case absLeftSlash: p.drawPolygon(QPolygon({QPoint(0, 0), QPoint(q, 0), QPoint(s - 1, s - 1), QPoint(s - 1 - q, s - 1)})); break;
    case absRightSlash: p.drawPolygon(QPolygon({QPoint(0, s - 1), QPoint(q, s - 1), QPoint(s - 1, 0), QPoint(s - 1 - q, 0)})); break;
    case absHorizontal: rect(0, q, s - 1, s - 1 - q); break;
    case absVertical: rect(q, 0, s - 1 - q, s - 1); break;
    case absSpray: break;
  }
}

namespace {
// Blends the brush into a 24-bit blue-green-red picture given by its bytes.
void sprayInto(const Bitmap24& brush, int intensity, std::uint8_t* bits, int w, int h, qsizetype stride,
               long long x0, long long y0) {
  // k is the brush's share: 100 replaces the pixel, 50 averages it. For example a = 200, b = 0 and
  // k = 0.5 give 100.
  const double k = intensity / 100.0;
  for (int j = 0; j < brush.height(); ++j) {
    const long long y = y0 + j;
    // Rows and columns off the picture are skipped, so the stamp may hang over any edge.
    if (y < 0 || y >= h) continue;
    const std::uint8_t* b = brush.scanLine(j);
    std::uint8_t* row = bits + y * stride;
    for (int i = 0; i < brush.width(); ++i, b += 3) {
      const long long x = x0 + i;
      if (x < 0 || x >= w) continue;
      // Pure white is the stamp's background and leaves the canvas unchanged. A white brush colour
      // therefore sprays nothing.
      if (b[0] == 255 && b[1] == 255 && b[2] == 255) continue;
      std::uint8_t* a = row + 3 * x;
      for (int c = 0; c < 3; ++c) {
        const double v = kalvora::RoundHalfEvenWhole((1 - k) * a[c] + k * b[c]);
        a[c] = std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
}
}  // namespace

void TAirBrush::Spray(Bitmap24& canvas, int x, int y) {
  if (brush_.isEmpty() || canvas.isEmpty()) return;
  // The half-size offset puts the point at the stamp's centre. long long keeps x - h from
  // overflowing at the int limits.
  const int h = size_ / 2;
  sprayInto(brush_, intensity_, canvas.bits(), canvas.width(), canvas.height(), canvas.stride(), (long long)x - h,
            (long long)y - h);
}

void TAirBrush::Spray(QImage& canvas, int x, int y) {
  if (brush_.isEmpty() || canvas.isNull()) return;
  const int h = size_ / 2;
  // BGR888 canvases are blended in place. Other formats go through a BGR888 copy and are converted
  // back to their own format afterwards.
  if (canvas.format() == QImage::Format_BGR888) {
    sprayInto(brush_, intensity_, canvas.bits(), canvas.width(), canvas.height(), canvas.bytesPerLine(),
              (long long)x - h, (long long)y - h);
    return;
  }
  const QImage::Format format = canvas.format();
  QImage work = canvas.convertToFormat(QImage::Format_BGR888);
  sprayInto(brush_, intensity_, work.bits(), work.width(), work.height(), work.bytesPerLine(), (long long)x - h,
            (long long)y - h);
  canvas = work.convertToFormat(format);
}

}  // namespace kalvora
