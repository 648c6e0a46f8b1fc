/*
 * Colour helpers and texture tools for the effects. DrawTexture makes a light and a dark shade
 * from the pen colour and tiles the canvas in cells sized by the drag vector. In each cell it
 * draws random strokes, bevelled rectangles or ellipses, polygons or Bézier curves, then restores
 * the canvas pen and brush. RingFilter replaces each pixel by the mean of its 5×5 ring of
 * neighbours. The two interference routines fill a rectangle or a range of rows with colour ramps
 * taken from corner pixels.
 */
#include "FxTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "FxBrushes.h"
#include "Rounding.h"

namespace kalvora {

namespace {
// Byte k of the colour; rgb packs three channels back into the low three bytes in the same order.
inline int ch(TColor c, int k) { return int((c >> (8 * k)) & 0xFF); }  // 0 red, 1 green, 2 blue
inline TColor rgb(int r, int g, int b) { return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16); }
}  // namespace

TColor LightShade(TColor p) {
  // The average grey is raised by 510 and then averaged with each channel in quarters. Black gives
  // (510 + 0) >> 2 = 127 per channel and white gives (765 + 255) >> 2 = 255, so q is a pale
  // version of p before the blend.
  const int g = (ch(p, 0) + ch(p, 1) + ch(p, 2)) / 3 + 510;
  const TColor q = rgb(std::min((g + ch(p, 0)) >> 2, 255), std::min((g + ch(p, 1)) >> 2, 255),
                       std::min((g + ch(p, 2)) >> 2, 255));
  return BlendColors(p, q, 36);
}

TColor DarkShade(TColor p) {
  // Each channel is scaled to 82% and truncated; for example, 200 becomes 164.
  const TColor d = rgb(int(ch(p, 0) * 0.82), int(ch(p, 1) * 0.82), int(ch(p, 2) * 0.82));
  return BlendColors(p, d, 52);
}

// Sixteen ones run around the border of a 5×5 grid and the inner 3×3 is zero, so only the ring is
// averaged.
const std::array<std::int16_t, 25>& RingKernel() {
  static const std::array<std::int16_t, 25> k = {1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0,
                                                 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1};
  return k;
}

void RingFilter(Bitmap24& bitmap) {
  if (bitmap.isEmpty()) return;
  const auto kernel = RingKernel();  // copied before each use
  int divisor = 0;
  for (auto v : kernel) divisor += v;
  // A kernel summing to zero would divide by zero; the ring sums to 16.
  if (divisor == 0) divisor = 1;
  // Reads come from this copy, so pixels already written in this pass never feed later ones.
  const Bitmap24 src = bitmap;
  const int w = bitmap.width(), h = bitmap.height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum[3] = {0, 0, 0};
      for (int j = 0; j < 5; ++j) {
        // Rows and columns are clamped, so pixels outside the bitmap repeat the edge pixels.
        const std::uint8_t* row = src.scanLine(std::clamp(y + j - 2, 0, h - 1));
        for (int i = 0; i < 5; ++i) {
          const int wgt = kernel[std::size_t(j * 5 + i)];
          if (!wgt) continue;
          const std::uint8_t* p = row + 3 * std::clamp(x + i - 2, 0, w - 1);
          for (int k = 0; k < 3; ++k) sum[k] += wgt * p[k];
        }
      }
      std::uint8_t* d = bitmap.scanLine(y) + 3 * x;
      // With the ring's divisor of 16, this is the truncated mean of the sixteen ring pixels,
      // clamped to a byte.
      for (int k = 0; k < 3; ++k) d[k] = ClampByte(sum[k] / divisor);
    }
}

bool DrawTexture(TFxCanvas& canvas, const QString& tool, QPoint p1, QPoint p2, FxRandom& random) {
  const bool lines = tool == QLatin1String("texlines"), rects = tool == QLatin1String("texrects");
  const bool ovals = tool == QLatin1String("texovals"), poly = tool == QLatin1String("texpoly");
  const bool curves = tool == QLatin1String("texcurves");
  if (!lines && !rects && !ovals && !poly && !curves) return false;
  const long long dx = static_cast<long long>(p2.x()) - p1.x(), dy = static_cast<long long>(p2.y()) - p1.y();
  const long long length = RoundHalfAwayFromZero(std::sqrt(double(dx * dx + dy * dy)));
  const long long least = lines ? 1 : 3;
  const long long cw = std::max(std::max(std::llabs(dx), 1LL), least);
  const long long chh = std::max(std::max(std::llabs(dy), 1LL), least);
  // Each cell is |dx| by |dy| in size, at least 3 for shapes and 1 for lines. The vertical spread
  // V is the length scaled by the cell's aspect. A drag of (30, 40) gives length 50, cw 30, chh 40
  // and V = round(40 / 30 × 50) = 67.
  const long long v = RoundHalfAwayFromZero(double(chh) / double(cw) * double(length));
  // Both spreads are capped at 2^30, matching rnd's clamp.
  const int L = int(std::min<long long>(length, 1 << 30)), V = int(std::min<long long>(v, 1 << 30));
  const TColor pen = canvas.Pen.Color, brush = canvas.Brush.Color;
  const TBrushStyle brushStyle = canvas.Brush.Style;
  const TColor light = LightShade(pen), dark = DarkShade(pen);
  const int w = canvas.width(), h = canvas.height();
  auto rnd = [&](long long base, int n) { return int(std::clamp<long long>(base + random.random(n), -(1 << 30), 1 << 30)); };
  // Shapes are filled solid; the caller's brush style is put back at the end.
  if (rects || ovals) canvas.Brush.Style = bsSolid;
  for (long long cy = 0; cy <= h - 1; cy += chh) {
    for (long long cx = 0; cx <= w - 1; cx += cw) {
      const int times = (rects || ovals) ? 3 : 10;
      for (int n = 0; n < times; ++n) {
        if (lines || rects || ovals) {
          // Four draws per shape in this fixed order; the random sequence, and so the picture,
          // depends on it.
          const int px = rnd(cx, L), py = rnd(cy, V);
          const int qx = rnd(cx, L), qy = rnd(cy, V);
          if (lines) {
            canvas.Pen.Color = pen;
            canvas.MoveTo(px, py), canvas.LineTo(qx, qy);
            canvas.Pen.Color = light;
            // The light copy one pixel up-left and the dark copy one pixel down-right give the
            // stroke a raised edge.
            canvas.MoveTo(px - 1, py - 1), canvas.LineTo(qx - 1, qy - 1);
            canvas.Pen.Color = dark;
            canvas.MoveTo(px + 1, py + 1), canvas.LineTo(qx + 1, qy + 1);
          } else {
            auto shape = [&](int l, int t, int r, int b) {
              if (rects)
                canvas.Rectangle(l, t, r, b);
              else
                canvas.Ellipse(l, t, r, b);
            };
            // The dark copy is shifted down-right and the light copy up-left, then the pen colour
            // is drawn on top, which gives a bevelled shape.
            canvas.Pen.Color = canvas.Brush.Color = dark;
            shape(px, py, qx + 2, qy + 2);
            canvas.Pen.Color = canvas.Brush.Color = light;
            shape(px - 2, py - 2, qx, qy);
            canvas.Pen.Color = canvas.Brush.Color = pen;
            shape(px, py, qx, qy);
          }
        } else {
          std::vector<QPoint> pts;
          for (int k = 0; k < 4; ++k) {
            // x is drawn on its own line before y because the order in which function arguments
            // are evaluated is unspecified.
            const int x = rnd(cx, L);
            pts.emplace_back(x, rnd(cy, V));
          }
          canvas.Pen.Color = pen;
          if (poly)
            canvas.Polygon(pts);
          else
            canvas.PolyBezier(pts);
        }
      }
    }
  }
  // Pen colour, brush colour and brush style are restored whatever tool ran.
  canvas.Pen.Color = pen;
  canvas.Brush.Color = brush;
  canvas.Brush.Style = brushStyle;
  return true;
}

bool InterferenceRect(Bitmap24& b, int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // If a corner lies outside the bitmap, nothing is drawn.
  if (!b.contains(x1, y1) || !b.contains(x2, y2)) return false;
  // Fixed point with 20 fraction bits. hs and vs are 1/width and 1/height, truncated, and 1 when
  // the span is zero.
  constexpr long long one = 0x100000;
  const long long hs = x1 == x2 ? 1 : one / (x2 - x1);
  const long long vs = y1 == y2 ? 1 : one / (y2 - y1);
  const Bgr tl = b.pixel(x1, y1), tr = b.pixel(x2, y1), bl = b.pixel(x1, y2), br = b.pixel(x2, y2);
  const std::uint8_t TL[3] = {tl.b, tl.g, tl.r}, TR[3] = {tr.b, tr.g, tr.r};
  const std::uint8_t BL[3] = {bl.b, bl.g, bl.r}, BR[3] = {br.b, br.g, br.r};
  for (int row = y1; row <= y2; ++row) {
    // v grows from 0 at the top row towards one at the bottom row.
    const long long v = (row - y1) * vs, u = one - v;
    std::uint8_t* p = b.scanLine(row);
    for (int k = 0; k < 3; ++k) {
      // The row's left value S mixes the top pair of corners and its right value E mixes the
      // bottom pair, both by the row's fraction v.
      const long long S = TL[k] * u + TR[k] * v;
      const long long E = BL[k] * u + BR[k] * v;
      long long value = (S >> 20) << 20;
      // The integer ends are stepped across the row. For x1 = 0, x2 = 4, S = 100 and E = 200, hs
      // is 262144 and each pixel adds 25, giving 100, 125, 150, 175 and 200.
      const long long step = ((E >> 20) - (S >> 20)) * hs;
      for (int x = x1; x <= x2; ++x, value += step) p[3 * x + k] = ClampByte(int(value >> 20));
    }
  }
  return true;
}

void InterferenceColumn(Bitmap24& b, int x1, int y1, int x2, int y2) {
  if (b.isEmpty()) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The ramp ends are the pixel in column 0 of the top row and the bottom-right corner.
  const TColor a = ColorFromBgr(b.pixel(0, y1)), c = ColorFromBgr(b.pixel(x2, y2));
  // Only rows inside the bitmap are drawn.
  for (long long row = std::max(y1, 0); row <= y2 && row < b.height(); ++row)
    DrawGradientRow(b, int(row), x1, x2, a, c, true);
}

}  // namespace kalvora
