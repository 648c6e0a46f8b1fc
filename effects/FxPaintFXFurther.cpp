// The further filters of TFxPaintFX: marble, smooth rotation, waves, row squeezes, fractals,
// triangles, ripples, height map, blend and the two colour masks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "FxPaintFX.h"
#include "FxFilterArgs.h"
#include "Rounding.h"

namespace kalvora {

namespace {

constexpr double kPi = std::numbers::pi;

using fx::PrepareTarget;
using fx::Usable;

// Address of pixel (x, y), whose three bytes are blue, green and red. Nothing is checked here, so
// callers keep x and y inside the bitmap.
inline std::uint8_t* px(Bitmap24& b, int x, int y) { return b.scanLine(y) + 3 * x; }
inline const std::uint8_t* px(const Bitmap24& b, int x, int y) { return b.scanLine(y) + 3 * x; }

// Round(|v|) as a column or row index, or -1 where it is not finite or not below `limit`.
// The range is checked in double before anything is converted, so huge offsets (tan near its
// poles) cannot overflow an integer.
inline int roundedIndex(double v, int limit) {
  // A negative v lands at the same place as its positive, and ties go to the even index: v = -2.5
  // with limit 10 gives 2, and v = 9.7 gives -1 because 10 is not below the limit.
  const double r = kalvora::RoundHalfEvenWhole(std::fabs(v));
  if (!(r < double(limit))) return -1;  // also false for NaN
  return int(r);
}

// Stretches a row of `srcWidth` pixels over the destination columns left .. right - 1 of row y
// (nearest pixel); columns outside the destination are dropped.
void stretchRow(const std::uint8_t* src, int srcWidth, Bitmap24& dest, int y, long long left, long long right) {
  const long long n = right - left;
  if (n <= 0 || srcWidth <= 0) return;
  std::uint8_t* row = dest.scanLine(y);
  // Only the part of the span that overlaps the destination row is visited, so a span that starts
  // left of 0 or ends past the width is clipped here.
  const long long from = std::max<long long>(left, 0), to = std::min<long long>(right, dest.width());
  for (long long x = from; x < to; ++x) {
    // Each column maps back to a source pixel in proportion to its place in the span. With
    // srcWidth 10, left 2 and right 7 (n 5), columns 2, 3 and 6 take pixels 0, 2 and 8. Since x -
    // left < n, sx always stays below srcWidth.
    const long long sx = (x - left) * srcWidth / n;
    std::memcpy(row + 3 * x, src + 3 * sx, 3);
  }
}

// y / (Height - 1), 0 for a one-row picture (which would divide by zero).
inline double rowFraction(int y, int height) { return height > 1 ? double(y) / (height - 1) : 0.0; }

// The common loop of the marble family. P(a) depends on the row, Q(b) on the column.
template <class PFn, class QFn, class OffFn>
void marble(Bitmap24* source, Bitmap24* dest, int scale, double turbulence, PFn pOf, QFn qOf, OffFn offsets,
            bool fromBottomRight, bool resizeDest) {
  // A scale of 0 is rejected because the x % scale and y % scale below would divide by zero.
  if (!Usable(source) || !dest || scale == 0) return;
  // The destination is assigned from the source first, so any pixel that no move lands on keeps
  // the source's value. Only Marble asks for the resize.
  if (dest != source) {
    if (resizeDest) dest->setSize(source->width(), source->height());
    *dest = *source;
  }
  const int w = source->width(), h = source->height();
  std::vector<double> q(std::size_t(w), 0.0);
  // q depends only on the column, so it is worked out once per column rather than once per pixel.
  for (int x = 0; x < w; ++x) q[std::size_t(x)] = qOf((x % scale) / turbulence);
  auto visit = [&](int x, int y, double p) {
    double ox, oy;
    offsets(p, q[std::size_t(x)], ox, oy);
    const int nx = roundedIndex(x + ox, w), ny = roundedIndex(y + oy, h);
    if (nx < 0 || ny < 0) return;
    // The pixel goes through c so that, when source and dest are the same bitmap and the offset
    // rounds to zero, memcpy is never handed two overlapping ranges.
    std::uint8_t c[3];
    std::memcpy(c, px(*source, x, y), 3);
    std::memcpy(px(*dest, nx, ny), c, 3);
  };
  // The order counts when working in place, because a pixel read later may already have been
  // overwritten by an earlier move. Marble5 differs from Marble only in this order.
  if (!fromBottomRight) {
    for (int y = 0; y < h; ++y) {
      const double p = pOf((y % scale) / turbulence);
      for (int x = 0; x < w; ++x) visit(x, y, p);
    }
  } else {
    for (int y = h - 1; y >= 0; --y) {
      const double p = pOf((y % scale) / turbulence);
      for (int x = w - 1; x >= 0; --x) visit(x, y, p);
    }
  }
}

// Both offsets are the same, so every pixel moves along the diagonal.
void sum(double p, double q, double& ox, double& oy) { ox = q + p, oy = p + q; }

}  // namespace

// ---- Marble ---------------------------------------------------------------------------------------

void TFxPaintFX::Marble(Bitmap24* source, Bitmap24* dest, int scale, double t) {
  // Marble is the only member of the family that resizes a separate destination to the source's
  // size.
  marble(source, dest, scale, t, [t](double a) { return std::cos(a) * t; },
         [t](double b) { return -std::sin(b) * t; }, sum, false, true);
}

// Here oy = -ox, so pixels move across the other diagonal. Marble3 uses the same terms with their
// signs flipped.
void TFxPaintFX::Marble2(Bitmap24* source, Bitmap24* dest, int scale, double t) {
  marble(source, dest, scale, t, [t](double a) { return std::cos(a) * t; },
         [t](double b) { return -std::sin(b) * t; },
         [](double p, double q, double& ox, double& oy) { ox = q - p, oy = p - q; }, false, false);
}

void TFxPaintFX::Marble3(Bitmap24* source, Bitmap24* dest, int scale, double t) {
  marble(source, dest, scale, t, [t](double a) { return std::cos(a) * t; },
         [t](double b) { return -std::sin(b) * t; },
         [](double p, double q, double& ox, double& oy) { ox = -q + p, oy = -p + q; }, false, false);
}

void TFxPaintFX::Marble4(Bitmap24* source, Bitmap24* dest, int scale, double t) {
  marble(source, dest, scale, t, [t](double a) { return std::sin(a) * t; },
         [t](double b) { return -std::cos(b) * t; }, sum, false, false);
}

void TFxPaintFX::Marble5(Bitmap24* source, Bitmap24* dest, int scale, double t) {
  marble(source, dest, scale, t, [t](double a) { return std::cos(a) * t; },
         [t](double b) { return -std::sin(b) * t; }, sum, true, false);
}

void TFxPaintFX::Marble6(Bitmap24* source, Bitmap24* dest, int scale, double t) {
  // Near the poles of tan, q can grow enormous. roundedIndex then returns -1 and the pixel is
  // simply not moved.
  marble(source, dest, scale, t, [t](double a) { return std::cos(a) * t; },
         [t](double b) { return -std::tan(b) / t; }, sum, false, false);
}

void TFxPaintFX::Marble7(Bitmap24* source, Bitmap24* dest, int scale, double t) {
  marble(source, dest, scale, t, [t](double a) { return std::sin(a) * t; },
         [t](double b) { return -std::tan(b) / (t * t); }, sum, false, false);
}

void TFxPaintFX::Marble8(Bitmap24* source, Bitmap24* dest, int scale, double t) {
  marble(source, dest, scale, t, [t](double a) { return std::cos(1.5 * a) * std::sin(a) * t; },
         [t](double b) { return std::cos(b) * (-std::sin(2 * b) * t); }, sum, false, false);
}

// ---- SmoothRotate -----------------------------------------------------------------------------------

void TFxPaintFX::SmoothRotate(Bitmap24* source, Bitmap24* dest, int centreX, int centreY, double angle) {
  if (!PrepareTarget(source, dest)) return;
  // The angle is given in degrees and negated before the sines are taken.
  const double theta = -angle * kPi / 180;
  const double s = std::sin(theta), c = std::cos(theta);
  const int sw = source->width(), sh = source->height();
  // These offsets centre the source in the destination when the two differ in size. When they are
  // the same size, both are 0.
  const int ox = (dest->width() - sw) / 2, oy = (dest->height() - sh) / 2;
  for (int y = 0; y < dest->height(); ++y) {
    for (int x = 0; x < dest->width(); ++x) {
      // Working in doubled coordinates puts the rotation about the pixel's centre (x + 0.5). With
      // angle 0 the two lines below reduce to sx = x - ox and sy = y - oy.
      const double tx = (double(x) - centreX) * 2 + 1, ty = (double(y) - centreY) * 2 + 1;
      const double sx = (tx * c - ty * s - 1) / 2 + centreX - ox;
      const double sy = (tx * s + ty * c - 1) / 2 + centreY - oy;
      const double rx = kalvora::RoundHalfEvenWhole(sx), ry = kalvora::RoundHalfEvenWhole(sy);
      // Destination pixels whose source point rounds to a spot outside the source are skipped and
      // keep their earlier value.
      if (!(rx >= 0 && rx < sw && ry >= 0 && ry < sh)) continue;
      const int ix = int(rx), iy = int(ry);
      // The fractions are measured from the rounded pixel, so they lie between -0.5 and 0.5.
      const double fx = sx - ix, fy = sy - iy;
      // At the last column or row the neighbour is clamped back onto the edge, so the pixel reuses
      // itself there.
      const int ix2 = ClampToRange(ix + 1, 0, sw - 1), iy2 = ClampToRange(iy + 1, 0, sh - 1);
      std::uint8_t out[3];
      for (int k = 0; k < 3; ++k) {
        const double p00 = px(*source, ix, iy)[k], p10 = px(*source, ix2, iy)[k];
        const double p01 = px(*source, ix, iy2)[k], p11 = px(*source, ix2, iy2)[k];
        const double top = (p10 - p00) * fx + p00;
        const double bottom = (p11 - p01) * fx + p01;
        out[k] = IntToByte(static_cast<long long>(kalvora::RoundHalfEvenWhole((bottom - top) * fy + top)));
      }
      std::memcpy(px(*dest, x, y), out, 3);
    }
  }
}

// ---- Wave ------------------------------------------------------------------------------------------

void TFxPaintFX::Wave(Bitmap24* bitmap, int amount, int style, int inference) {
  if (!Usable(bitmap) || amount <= 0) return;
  const Bitmap24 copy = *bitmap;
  const int w = bitmap->width(), h = bitmap->height();
  // phi is chosen so that the sine reaches its first peak at column x = amount.
  const double phi = (kPi / 2) / amount;
  // Rows are read from the copy, so the order of reading does not matter. Where two rows write to
  // the same place, the upper row is processed later and wins. Rows are chosen so that y + amount
  // + offset, with offset between -amount and amount, always lies inside the picture.
  for (int y = h - 1 - 2 * amount; y >= amount; --y) {
    long long offset = 0;
    for (int x = 0; x < w; ++x) {
      // The offset for column x is the one computed at the end of column x - 1, so column 0 is
      // shifted by amount alone. Example with amount 10: at x = 10 the sine is 1, which gives
      // offset 10, so column 11 of row y is written to row y + 20.
      const long long ty = y + amount + offset;
      if (ty >= 0 && ty < h) std::memcpy(px(*bitmap, x, int(ty)), px(copy, x, y), 3);
      double f = 0;
      switch (style) {
        case 0: f = std::sin(x * phi); break;
        case 1: f = std::sin(x * phi) * std::cos(x * phi); break;
        case 2: f = std::sin(x * phi) * std::sin(inference * phi * x); break;
        default: break;
      }
      offset = static_cast<long long>(kalvora::RoundHalfEvenWhole(amount * f));
    }
  }
}

// ---- Row squeezes -----------------------------------------------------------------------------------

void TFxPaintFX::SqueezeHor(Bitmap24* source, Bitmap24* dest, int style, int amount) {
  if (!PrepareTarget(source, dest)) return;
  const int w = source->width(), h = source->height();
  const int cx = w / 2;
  std::vector<std::uint8_t> row(std::size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    double dd;
    switch (style) {
      // Style 8 shrinks from near amount at the top to 0 at the bottom, and style 9 grows the
      // other way. With h 100, amount 40 and y 50, style 9 gives d 20, so a 200-pixel row is
      // stretched over columns 20 .. 179.
      case 7: dd = amount; break;
      case 8: dd = kalvora::RoundHalfEvenWhole(double(h - 1 - y) / h * amount); break;
      case 9: dd = kalvora::RoundHalfEvenWhole(double(y) / h * amount); break;
      case 10: dd = kalvora::RoundHalfEvenWhole(std::fabs(std::cos(rowFraction(y, h) * kPi)) * amount); break;
      case 11:
      case 12: dd = kalvora::RoundHalfEvenWhole(std::fabs(std::sin(rowFraction(y, h) * kPi)) * amount); break;
      case 13: dd = kalvora::RoundHalfEvenWhole(std::fabs(std::sin(rowFraction(y, h) * 2 * kPi)) * amount); break;
      default: return;  // only the styles 7 .. 13 exist
    }
    // More than half the width would turn the row's rectangle inside out.
    const long long d = static_cast<long long>(std::min(dd, double(w / 2)));
    // The row is buffered because dest may be the source, and stretchRow would otherwise read
    // pixels it has already written. A negative amount widens the span past both edges, and
    // stretchRow clips it.
    std::memcpy(row.data(), source->scanLine(y), row.size());
    // Styles up to 11 pull both sides in toward the centre. Styles 12 and 13 spread the row over
    // 2d columns around cx, so d = 0 writes nothing.
    if (style <= 11)
      stretchRow(row.data(), w, *dest, y, d, w - d);
    else
      stretchRow(row.data(), w, *dest, y, cx - d, cx + d);
  }
}

void TFxPaintFX::SplitRound(Bitmap24* source, Bitmap24* dest, int style, int amount) {
  if (!PrepareTarget(source, dest)) return;
  if (amount == 0) {
    if (dest != source) *dest = *source;
    return;
  }
  const int w = source->width(), h = source->height();
  const int half = w / 2;
  // The squeeze never exceeds half the width (nor goes below nothing).
  const int a = std::clamp(amount, 0, half);
  // The buffers are given at least one pixel even when half is 0.
  std::vector<std::uint8_t> left(std::size_t(std::max(half, 1)) * 3), right(left.size());
  for (int y = 0; y < h; ++y) {
    if (half > 0) {
      std::memcpy(left.data(), source->scanLine(y), std::size_t(half) * 3);
      std::memcpy(right.data(), source->scanLine(y) + 3 * half, std::size_t(half) * 3);
    }
    // Styles other than 14 and 15 keep d at 1.
    long long d = 1;
    // d follows |sin| over the rows. With h 101, a 30 and w 100, row 50 gets d 30: the left 50
    // pixels are squeezed into columns 0 .. 29 and the right 50 into columns 69 .. 98. The top and
    // bottom rows get d 0, which writes nothing.
    if (style == 14) d = static_cast<long long>(kalvora::RoundHalfEvenWhole(std::fabs(std::sin(rowFraction(y, h) * kPi)) * a));
    if (style == 15) d = static_cast<long long>(kalvora::RoundHalfEvenWhole(std::fabs(std::cos(rowFraction(y, h) * kPi)) * a));
    if (half <= 0) continue;
    stretchRow(left.data(), half, *dest, y, 0, d);
    stretchRow(right.data(), half, *dest, y, w - 1 - d, w - 1);
  }
}

// ---- Mandelbrot -------------------------------------------------------------------------------------

TColor TFxPaintFX::PaletteColor(int index) {
  static const TColor palette[16] = {0x000000, 0x800000, 0x008000, 0xFFFF00, 0x0000FF, 0x800080,
                                     0x000080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0x008080,
                                     0xFF00FF, 0x808000, 0x00FFFF, 0xFFFFFF};
  // Any index outside 0 .. 15 gives the same value as entry 15.
  return index >= 0 && index < 16 ? palette[index] : 0xFFFFFF;
}

void TFxPaintFX::Mandelbrot(Bitmap24* bitmap, int iterations, bool mandelbrot, double bottom, double right,
                            double top, double left) {
  if (!Usable(bitmap)) return;
  Bgr palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = BgrFromColor(PaletteColor(i));
  // n is at least 16, so n / 16.0 is never below 1.
  const int n = std::max(iterations, 16);
  const int w = bitmap->width(), h = bitmap->height();
  const double dx = (right - left) / w, dy = (bottom - top) / h;
  // When mandelbrot is false these stay fixed, so every pixel iterates from its own z with c = 0 +
  // 1i.
  double cx = 0, cy = 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double zx = x * dx + left, zy = y * dy + top;
      if (mandelbrot) {
        cx = zx, cy = zy;
        zx = 0, zy = 0;
      }
      int count = 0;
      double xx = 0, yy = 0;
      // The squares tested here come from the previous step, so the escape test lags one iteration
      // behind. count is at least 1, so m is never negative.
      while (count <= n && xx + yy < 4) {
        xx = zx * zx, yy = zy * zy;
        zy = 2 * zx * zy + cy;
        zx = xx - yy + cx;
        ++count;
      }
      const int m = count - 1;
      int index = 0;
      if (m != n) {
        // Example: with n 32 and m 7, 7 / 2 = 3.5 rounds to the even 4. With m 31, 15.5 rounds to
        // 16 and falls to index 15. A pixel that never escapes (m == n) gets index 0.
        const double v = kalvora::RoundHalfEvenWhole(m / (n / 16.0));
        index = v >= 0 && v < 16 ? int(v) : 15;
      }
      std::memcpy(px(*bitmap, x, y), &palette[index], 3);
    }
  }
}

// ---- Triangles, ripples, height map ---------------------------------------------------------------

void TFxPaintFX::Triangles(Bitmap24* bitmap, int amount) {
  if (!Usable(bitmap)) return;
  // An amount below 5 gives a period of 4. Anything larger is rounded down to an even number.
  const int p = amount < 5 ? 4 : (amount & ~1);
  const int q = p + 1;
  const int w = bitmap->width();
  for (int y = 0; y < bitmap->height(); ++y) {
    int t = y % p;
    // t rises and falls with the row. For p 4: rows 0, 1, 2, 3 give 5, 1, 2, 1, since 0 becomes q.
    // t is at least 1 and e is at least hh, so neither modulo ever divides by zero.
    if (t > (q >> 1)) t = p - t;
    if (t == 0) t = q;
    const int u = y % q;
    const int hh = (p + 1) >> 1;
    const int e = std::abs(hh - u) + hh;
    std::uint8_t* row = bitmap->scanLine(y);
    std::uint8_t held[3];
    std::memcpy(held, row, 3);
    for (int x = 0; x < w; ++x) {
      // The held colour is refreshed only at these columns and copied onto every pixel in between,
      // which makes runs of one colour.
      if (x % t == 0) std::memcpy(held, row + 3 * x, 3);
      if (x % e == 1) std::memcpy(held, row + 3 * x, 3);
      std::memcpy(row + 3 * x, held, 3);
    }
  }
}

namespace {
template <class NextK>
void ripple(Bitmap24& b, int amount, NextK next) {
  // The reach is capped at half the height.
  const int a = std::min(b.height() / 2, amount);
  if (a <= 0) return;  // nothing moves (a negative reach would leave the picture)
  // Rows go from the bottom up and only move pixels down, so each row is read before any move
  // writes into it. The bottom a rows only receive pixels.
  for (int y = b.height() - 1 - a; y >= 0; --y) {
    int k = 0;
    for (int x = 0; x < b.width(); ++x) {
      // memmove is used because an offset of 0 makes source and target the same pixel. Only the
      // low 8 bits of k move the pixel.
      std::memmove(px(b, x, y + (k & 255)), px(b, x, y), 3);
      k = next(k, a);
    }
  }
}
}  // namespace

void TFxPaintFX::RippleTooth(Bitmap24* bitmap, int amount) {
  if (!Usable(bitmap)) return;
  ripple(*bitmap, amount, [](int k, int a) {
    ++k;
    // With a 3 the column offsets run 0, 1, 2, 3, 0, 1, ...
    return (k & 255) > a ? 0 : k;
  });
}

void TFxPaintFX::RippleRandom(Bitmap24* bitmap, int amount) {
  if (!Usable(bitmap)) return;
  FxRandom& r = random();
  r.randomize();
  // Column 0 is never moved, since k starts at 0. Every later column takes a fresh draw from
  // random(a).
  ripple(*bitmap, amount, [&r](int, int a) { return r.random(a); });
}

void TFxPaintFX::HeightMap(Bitmap24* bitmap, int amount) {
  if (!Usable(bitmap)) return;
  const Bitmap24 copy = *bitmap;
  const int h = bitmap->height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < bitmap->width(); ++x) {
      const std::uint8_t* p = px(copy, x, y);
      // The lift is proportional to the pixel's average brightness. A white pixel with amount 20
      // is lifted 20 rows, so from row 50 it goes to row 30. A negative amount moves pixels down.
      const double lift = kalvora::RoundHalfEvenWhole((p[0] + p[1] + p[2]) / 3.0 / 255 * amount);
      const double ny = y - lift;
      // Pixels are read from the copy. Where several land on one spot, the one from the lowest
      // row, processed last, stays.
      if (ny >= 0 && ny < h) std::memcpy(px(*bitmap, x, int(ny)), p, 3);
    }
}

// ---- Blend and masks -------------------------------------------------------------------------------

void TFxPaintFX::Blend(Bitmap24* source1, Bitmap24* source2, double amount, Bitmap24* dest) {
  if (!Usable(source1) || !source2 || !dest) return;
  // Pixels are paired by position: a second source of another size has nothing to pair with.
  if (source2->width() != source1->width() || source2->height() != source1->height()) return;
  // A separate destination is sized to match. When dest is one of the sources, each byte is read
  // before it is written.
  if (dest != source1 && dest != source2) dest->setSize(source1->width(), source1->height());
  const int n = source1->width() * 3;
  for (int y = 0; y < source1->height(); ++y) {
    const std::uint8_t* a = source1->scanLine(y);
    const std::uint8_t* b = source2->scanLine(y);
    std::uint8_t* d = dest->scanLine(y);
    for (int i = 0; i < n; ++i) {
      // Example: with amount 0.25, a = 100 and b = 200 give 75 + 50 = 125.
      const double v = kalvora::RoundHalfEvenWhole((1 - amount) * a[i] + amount * b[i]);
      // The clamp covers amounts outside 0 .. 1. With amount 2, a = 0 and b = 200 give 400, which
      // becomes 255.
      d[i] = v >= 255 ? 255 : v > 0 ? std::uint8_t(v) : 0;
    }
  }
}

namespace {
void maskColor(Bitmap24* bitmap, TColor color, bool keep) {
  if (!Usable(bitmap)) return;
  const Bgr c = BgrFromColor(color);
  for (int y = 0; y < bitmap->height(); ++y) {
    std::uint8_t* row = bitmap->scanLine(y);
    for (int x = 0; x < bitmap->width(); ++x) {
      std::uint8_t* p = row + 3 * x;
      const bool same = p[0] == c.b && p[1] == c.g && p[2] == c.r;
      // keep true blacks every pixel that does not match the colour, and keep false blacks every
      // pixel that does. Black pixels stay black either way.
      if (same != keep) p[0] = p[1] = p[2] = 0;
    }
  }
}
}  // namespace

// Black is the transparent colour of the result: whoever draws it skips black pixels
// (TFxCanvas::DrawTransparent with key colour 0).
void TFxPaintFX::MaskKeepColor(Bitmap24* bitmap, TColor color) { maskColor(bitmap, color, true); }
// Passing black as the colour leaves the picture as it was, since the matching pixels are already
// 0.
void TFxPaintFX::MaskRemoveColor(Bitmap24* bitmap, TColor color) { maskColor(bitmap, color, false); }

}  // namespace kalvora
