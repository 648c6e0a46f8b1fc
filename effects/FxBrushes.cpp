/*
 * Pixel helpers for the brush effects on 24-bit blue-green-red bitmaps. They cover point rotation
 * and scaling about a centre, colour mixing, per-pixel colour changes of a patch, gradient rows
 * and columns, shaded ellipses and rows of spheres built from those rows, a ripple lens, a
 * disc-masked patch and star vertices. Colours come as TColor with red in the low byte and are
 * turned into Bgr order where pixels are written. Drawing clips against the bitmap, and sums of
 * ints are widened to 64 bits where they could overflow.
 */
#include "FxBrushes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

#include "Rounding.h"

namespace kalvora {

namespace {
constexpr double kPi = std::numbers::pi;
inline int ch(TColor c, int k) { return int((c >> (8 * k)) & 0xFF); }  // 0 red, 1 green, 2 blue
inline TColor rgb(int r, int g, int b) { return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16); }
}  // namespace

QPoint RotatePoint(QPoint centre, QPoint p, double angle) {
  double dx = p.x() - centre.x();
  const double dy = p.y() - centre.y();
  // dx = 0 becomes 0.001. The change is far below a pixel and vanishes in the rounding.
  if (dx == 0) dx = 0.001;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double a = std::atan2(dy, dx) + angle;
  // Example: centre (0,0), p (10,0) and angle pi/2 give (0,10), a quarter turn clockwise on a
  // y-down bitmap.
  return QPoint(RoundHalfEven(centre.x() + r * std::cos(a)), RoundHalfEven(centre.y() + r * std::sin(a)));
}

QPoint ScalePoint(QPoint centre, QPoint p, double factor) {
  double dx = p.x() - centre.x();
  const double dy = p.y() - centre.y();
  if (dx == 0) dx = 0.001;
  const double r = std::sqrt(dx * dx + dy * dy) * factor;
  const double a = std::atan2(dy, dx);
  return QPoint(RoundHalfEven(centre.x() + r * std::cos(a)), RoundHalfEven(centre.y() + r * std::sin(a)));
}

TColor MixColors(TColor a, TColor b) {
  // Per-channel average, rounded down: 255 and 0 give 127.
  return rgb((ch(a, 0) + ch(b, 0)) >> 1, (ch(a, 1) + ch(b, 1)) >> 1, (ch(a, 2) + ch(b, 2)) >> 1);
}

TColor BlendColors(TColor a, TColor b, int percent) {
  // The sign of percent is dropped and the value is capped at 100; p is a's share. Example: red
  // 200 in a, red 100 in b and percent 30 give 60 + 70 = 130.
  const long long p = std::min<long long>(std::llabs(percent), 100);
  int c[3];
  for (int k = 0; k < 3; ++k) c[k] = int(ch(a, k) * p / 100 + ch(b, k) * (100 - p) / 100);
  return rgb(c[0], c[1], c[2]);
}

void RoundBrushPixels(Bitmap24& patch, int kind) {
  const int w = patch.width(), h = patch.height();
  // Kind 13 replaces each inner pixel with the average of its four neighbours. It works in place,
  // so the left and upper neighbours are already softened. The one-pixel border stays unchanged.
  if (kind == 13) {
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x) {
        std::uint8_t* p = patch.scanLine(y) + 3 * x;
        const std::uint8_t* up = patch.scanLine(y - 1) + 3 * x;
        const std::uint8_t* down = patch.scanLine(y + 1) + 3 * x;
        for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(RoundHalfEven((p[k - 3] + p[k + 3] + up[k] + down[k]) / 4.0));
      }
    return;
  }
  // Kinds 0..2 keep only blue, green or red. Kinds 3..5 clear one channel, and 6..8 take a tenth
  // off one. Kind 9 darkens by 10/11, and 10 brightens by 11/10, clamped at 255. Kind 11 turns the
  // pixel grey from the mean, and 12 rotates the channels.
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = patch.scanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      std::uint8_t& b = p[0];
      std::uint8_t& g = p[1];
      std::uint8_t& r = p[2];
      switch (kind) {
        case 0: g = 0, r = 0; break;
        case 1: b = 0, r = 0; break;
        case 2: b = 0, g = 0; break;
        case 3: b = 0; break;
        case 4: g = 0; break;
        case 5: r = 0; break;
        case 6: b = std::uint8_t(b * 9 / 10); break;
        case 7: g = std::uint8_t(g * 9 / 10); break;
        case 8: r = std::uint8_t(r * 9 / 10); break;
        case 9:
          for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(RoundHalfEven(p[k] * 10 / 11.0));
          break;
        case 10:
          for (int k = 0; k < 3; ++k) p[k] = ClampByte(RoundHalfEven(p[k] * 11 / 10.0));
          break;
        case 11: {
          const std::uint8_t v = std::uint8_t(RoundHalfEven((b + g + r) / 3.0));
          b = g = r = v;
          break;
        }
        case 12: {
          const std::uint8_t old = b;
          b = g, g = r, r = old;
          break;
        }
        // An unknown kind returns at the first pixel and leaves the patch unchanged.
        default: return;
      }
    }
  }
}

// ---- Gradient lines --------------------------------------------------------------------------------

void SmoothPixel(Bitmap24& bitmap, int x, int y) {
  // Edge pixels lack a neighbour and are left alone. The average is truncated by the shift.
  if (x < 1 || y < 1 || x >= bitmap.width() - 1 || y >= bitmap.height() - 1) return;
  std::uint8_t* p = bitmap.scanLine(y) + 3 * x;
  const std::uint8_t* up = bitmap.scanLine(y - 1) + 3 * x;
  const std::uint8_t* down = bitmap.scanLine(y + 1) + 3 * x;
  for (int k = 0; k < 3; ++k) p[k] = std::uint8_t((p[k - 3] + p[k + 3] + up[k] + down[k]) >> 2);
}

namespace {
// The gradient along one line of `count` positions; `put(i, bgr)` writes position i (0 = the
// first end). Positions before `skip` are stepped over arithmetically (they lie outside).
template <class Put>
void gradient(long long n, TColor c1, TColor c2, long long skip, long long count, Put put) {
  // The value starts at c1, and one step is added before each write, so position 0 already gets c1
  // + step. Example: n = 4, red 0 to 100 gives a step of 25 and writes 25, 50, 75, 100, 100; the
  // last is 125 clamped.
  float value[3], step[3];
  int lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    value[k] = float(ch(c1, k));
    // n = 0, a single position, writes the first colour unchanged.
    step[k] = n == 0 ? 0.0f : float(ch(c2, k) - ch(c1, k)) / float(n);
    lo[k] = std::min(ch(c1, k), ch(c2, k));
    hi[k] = std::max(ch(c1, k), ch(c2, k));
    // Skipped positions advance the value with one multiplication, so a line that starts far off
    // the left edge costs nothing extra.
    if (skip > 0) value[k] += step[k] * float(skip);
  }
  for (long long i = std::max(skip, 0LL); i < count; ++i) {
    int c[3];
    for (int k = 0; k < 3; ++k) {
      value[k] += step[k];
      // The running value may not pass the end colour.
      c[k] = std::clamp(RoundHalfEven(value[k]), lo[k], hi[k]);
    }
    // c holds red, green, blue, and Bgr takes them in reverse.
    put(i, Bgr{std::uint8_t(c[2]), std::uint8_t(c[1]), std::uint8_t(c[0])});
  }
}
}  // namespace

void DrawGradientRow(Bitmap24& bitmap, int y, int x1, int x2, TColor c1, TColor c2, bool smooth) {
  if (y < 0 || y >= bitmap.height()) return;
  if (x1 > x2) std::swap(x1, x2);
  // Example: x1 = -3, x2 = 5 and width 4 give n = 8, skip 3 and count min(9, 7) = 7. Positions
  // 3..6 are written, which is x = 0..3.
  const long long n = static_cast<long long>(x2) - x1;
  const long long skip = -static_cast<long long>(x1);
  const long long count = std::min<long long>(n + 1, static_cast<long long>(bitmap.width()) - x1);
  std::uint8_t* row = bitmap.scanLine(y);
  gradient(n, c1, c2, skip, count, [&](long long i, Bgr c) {
    std::memcpy(row + 3 * (x1 + i), &c, 3);
  });
  if (smooth) {
    // Smoothing softens the pixel just outside each end. The guards keep x1 - 1 and x2 + 1 from
    // overflowing.
    if (x1 > INT_MIN) SmoothPixel(bitmap, x1 - 1, y);
    if (x2 < INT_MAX) SmoothPixel(bitmap, x2 + 1, y);
  }
}

void DrawGradientColumn(Bitmap24& bitmap, int x, int y1, int y2, TColor c1, TColor c2, bool smooth) {
  if (x < 0 || x >= bitmap.width()) return;
  if (y1 > y2) std::swap(y1, y2);
  const long long n = static_cast<long long>(y2) - y1;
  const long long skip = -static_cast<long long>(y1);
  const long long count = std::min<long long>(n + 1, static_cast<long long>(bitmap.height()) - y1);
  gradient(n, c1, c2, skip, count, [&](long long i, Bgr c) {
    std::memcpy(bitmap.scanLine(int(y1 + i)) + 3 * x, &c, 3);
  });
  if (smooth) {
    if (y1 > INT_MIN) SmoothPixel(bitmap, x, y1 - 1);
    if (y2 < INT_MAX) SmoothPixel(bitmap, x, y2 + 1);
  }
}

void FillGradientRows(Bitmap24& bitmap, int y1, int y2, int x1, int x2, TColor c1, TColor c2, bool smooth) {
  if (y1 > y2) std::swap(y1, y2);
  // Only rows inside the bitmap are visited, however far y1 and y2 reach.
  for (long long y = std::max(y1, 0); y <= y2 && y < bitmap.height(); ++y)
    DrawGradientRow(bitmap, int(y), x1, x2, c1, c2, smooth);
}

// ---- Shaded ellipse and spheres ---------------------------------------------------------------------

void FillShadedEllipse(Bitmap24& bitmap, int cx, int cy, int a, int b, TColor c1, TColor c2) {
  // 64 bits throughout: 2 A^2 B overflows 32 bits from radii of about a thousand.
  const long long A = a, B = b;
  // The scan starts at the top (xo = 0, yo = B). It widens along x while d >= 0 and moves down a
  // row while d < 0. Each pass draws rows cy + yo and cy - yo from cx - xo to cx + xo as a
  // smoothed gradient, so the centre row is drawn twice.
  long long xo = 0, yo = B, e = 1, t = 2 * A * A * B - 1, d = t / 2;
  auto clampInt = [](long long v) { return int(std::clamp<long long>(v, -(1LL << 30), 1LL << 30)); };
  while (yo >= 0) {
    // Rows wholly outside the bitmap are not drawn; the scan still runs to keep its shape.
    for (long long row : {cy + yo, cy - yo}) {
      if (row >= 0 && row < bitmap.height()) {
        // Clamping the ends to ±2^30 keeps DrawGradientRow's 64-bit arithmetic in range.
        DrawGradientRow(bitmap, int(row), clampInt(cx - xo), clampInt(cx + xo), c1, c2, true);
      }
    }
    if (d >= 0) {
      e += 2 * B * B;
      d = d - e - 1;
      ++xo;
    }
    if (d < 0) {
      t -= 2 * A * A;
      d = d + t - 1;
      --yo;
    }
  }
}

bool DrawSphereRow(Bitmap24& bitmap, const QString& tool, int x1, int y1, int x2, int y2, TColor c1, TColor c2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const long long w = static_cast<long long>(x2) - x1, h = static_cast<long long>(y2) - y1;
  const long long hw = w / 2, hh = h / 2;
  auto sphere = [&](long long x, long long y, long long rx, long long ry) {
    // A centre or radius beyond 2^30 would not fit FillShadedEllipse's ints, so that sphere is
    // skipped.
    if (std::llabs(x) > (1LL << 30) || std::llabs(y) > (1LL << 30) || rx > (1LL << 30) || ry > (1LL << 30)) return;
    FillShadedEllipse(bitmap, int(x), int(y), int(rx), int(ry), c1, c2);
  };
  // intersphere is one shaded ellipse filling the box.
  if (tool == QLatin1String("intersphere")) {
    sphere(x1 + hw, y1 + hh, hw, hh);
    return true;
  }
  const bool multi = tool == QLatin1String("multisphere"), droplet = tool == QLatin1String("dropletsphere");
  const bool wave = tool == QLatin1String("wavesphere"), rising = tool == QLatin1String("risingwavesphere");
  if (!multi && !droplet && !wave && !rising) return false;
  // Sphere count: the long half side divided by the short half side plus one. Example: a 200 x 40
  // box gives hw 100, hh 20, n = 4, cell c = 50 along x and r0 = 20. multisphere then puts
  // radius-25 spheres at 25, 75, 125 and 175.
  const long long n = std::max(hw, hh) / (std::min(hw, hh) + 1);
  if (n <= 0) return false;  // equal half sides: no row to lay out
  const long long cw = w / n, chh = h / n;
  const bool alongX = cw > chh;
  const long long c = alongX ? cw : chh, length = alongX ? w : h;
  if (length <= 0) return false;
  // r0 is four fifths of half a cell, which leaves gaps between the droplet and wave spheres.
  const long long r0 = (c / 2) * 4 / 5;
  for (long long i = 0; i < n; ++i) {
    long long pos, radius;
    if (multi) {
      pos = i * c + c / 2, radius = c / 2;
    } else if (droplet) {
      pos = i * c + r0, radius = r0;
    } else {
      pos = i * c + r0;
      // The wave phase gives |cos(pos pi / length)|: largest at both ends, zero in the middle. The
      // rising phase along x gives |sin|: zero at the ends, largest in the middle. Vertical rows
      // always take the wave phase.
      const double phase = (wave || !alongX) ? pos * kPi / length - kPi / 2 : pos * kPi / length;
      radius = std::llabs(RoundHalfEven(std::sin(phase) * r0));
    }
    if (alongX)
      sphere(x1 + pos, y1 + hh, radius, radius);
    else
      sphere(x1 + hw, y1 + pos, radius, radius);
  }
  return true;
}

// ---- Lens, masks, stars ------------------------------------------------------------------------------

void RippleLens(const Bitmap24& a, Bitmap24& b, double amount) {
  // r is half the width and serves as the radius; m is half the height. Each source pixel moves
  // along its radial by a sine of its distance, with amplitude r / amount.
  const int r = a.width() / 2, m = a.height() / 2;
  if (r <= 0) return;
  // Amounts below 1 are raised to 1, which also caps the amplitude at r.
  if (amount < 1) amount = 1;
  const double k = r / amount;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const double dx = x - r, dy = r - y;
      const double dist = std::sqrt(dx * dx + dy * dy);
      const double s = std::sin(dist / r * amount * 2 * kPi) * k;
      const double d = dist + s;
      // Pixels pushed to the centre or past radius r are dropped, and b keeps whatever it had
      // there.
      if (!(d > 0 && d < r)) continue;
      const double ang = std::atan2(dy, dx);
      b.setPixel(RoundHalfEven(d * std::cos(ang)) + r, RoundHalfEven(d * std::sin(ang)) + m, a.pixel(x, y));
    }
}

void DrawMaskedPatch(TFxCanvas& canvas, int x, int y, const Bitmap24& patch) {
  if (patch.isEmpty()) return;
  // A white mask gets a black disc over the patch's box. Mask pixels still white lie outside the
  // disc, and those patch pixels are made white. Because white is the key DrawTransparent leaves
  // out, white pixels inside the disc are not drawn either.
  Bitmap24 mask(patch.width(), patch.height(), Bgr{255, 255, 255});
  TFxCanvas m(mask);
  m.Pen.Color = 0, m.Brush.Color = 0;
  m.Ellipse(0, 0, patch.width(), patch.height());
  // Outside the disc the patch turns white, and white is not drawn.
  Bitmap24 shaped = patch;
  for (int j = 0; j < patch.height(); ++j)
    for (int i = 0; i < patch.width(); ++i)
      if (mask.pixel(i, j) == Bgr{255, 255, 255}) shaped.setPixel(i, j, Bgr{255, 255, 255});
  canvas.DrawTransparent(x, y, shaped, 0xFFFFFF);
}

std::vector<QPoint> StarVertices(QPoint centre, QPoint p, int starpoints, bool polygon) {
  if (starpoints <= 0) return {};
  // The vertex count is capped at kMaxFigurePoints.
  const int n = std::min(starpoints, kMaxFigurePoints);
  int k = 1;
  if (!polygon) {
    // Stars join every k-th point of the circle: 5 points give k = 2, a pentagram with 144-degree
    // steps. Other counts, and polygons, take k = 1, a plain polygon.
    switch (starpoints) {
      case 5: k = 2; break;
      case 7: k = 3; break;
      case 9: k = 4; break;
      case 11: k = 5; break;
      default: k = 1; break;
    }
  }
  const double step = 2 * k * kPi / n;
  std::vector<QPoint> v{p};
  // Each vertex rotates the previous one, so rounding errors add up along the star.
  for (int i = 1; i < n; ++i) v.push_back(RotatePoint(centre, v.back(), step));
  return v;
}

}  // namespace kalvora
