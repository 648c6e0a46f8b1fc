/*
 * Draws one bitmap into another in several ways: unscaled block copies, nearest-neighbour and
 * bilinear stretching, kernel resampling through per-axis mapping tables, and draft reduction by
 * block averaging. Each transfer narrows the destination clip to the destination rectangle and
 * bitmap, builds one row of source colours at a time (or passes source rows directly), and hands
 * that row to a Combiner, which applies the draw mode, master alpha and the source's combine mode.
 * StretchTransfer chooses a block copy for equal sizes and a resampler's Transfer otherwise; the
 * resamplers call back into the stretch routines here. FullEdge selects the coordinate mapping for
 * every scaling routine.
 */
#include "Transfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Kernels.h"
#include "RasterSystem.h"
#include "Resamplers.h"
#include "Rounding.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvora::raster {

// When true, pixel centres are mapped across the full rectangles, so destination x covers source
// (x + 0.5) * srcW / dstW - 0.5. When false, the first and last destination pixels land on the
// first and last source pixels, scaled by (srcW - 1) / (dstW - 1).
bool FullEdge = true;

namespace {

// The combine step of a transfer for a computed colour C and a destination pixel D.
struct Combiner {
  TDrawMode op;
  const TPixelCombineEvent* callback;
  TColor32 masterAlpha;
  TColor32 outerColor;
  TBlendMemEx memEx;
  TBlendLine line;
  TBlendLineEx lineEx;

  // dmCustom without a callback falls back to dmOpaque. The blend routines are picked by the
  // source's combine mode, and master alpha and outer colour are captured once per transfer.
  Combiner(TDrawMode combineOp, const TBitmap32* src, const TPixelCombineEvent& cb)
      : op(combineOp), callback(&cb), masterAlpha(src->MasterAlpha()), outerColor(src->OuterColor()) {
    if (op == TDrawMode::dmCustom && !cb) op = TDrawMode::dmOpaque;
    const int cm = static_cast<int>(src->CombineMode());
    memEx = BLEND_MEM_EX[cm];
    line = BLEND_LINE[cm];
    lineEx = BLEND_LINE_EX[cm];
  }

  void Pixel(TColor32 c, TColor32& d) const {
    switch (op) {
      case TDrawMode::dmOpaque: d = c; break;
      case TDrawMode::dmBlend: memEx(c, d, masterAlpha); break;
      case TDrawMode::dmCustom: (*callback)(c, d, masterAlpha); break;
      // Pixels equal to the source's outer colour are skipped, which leaves the destination
      // unchanged.
      case TDrawMode::dmTransparent:
        if (c != outerColor) d = c;
        break;
    }
  }

  // lineForm: whole rows through the blend-line routines (block and nearest transfers).
  void Row(const TColor32* s, TColor32* d, std::int32_t n, bool lineForm) const {
    if (n <= 0) return;
    if (op == TDrawMode::dmOpaque) {
      MoveLongword(s, d, n);
    } else if (op == TDrawMode::dmBlend && lineForm) {
      if (masterAlpha >= 255)
        line(s, d, n);
      else
        lineEx(s, d, n, masterAlpha);
    } else {
      for (std::int32_t i = 0; i < n; ++i) Pixel(s[i], d[i]);
    }
  }
};

// Rounds each channel mean to nearest, with halves going up: blues 1 and 2 sum to 3, n = 2, h = 1,
// so the result is (3 + 1) / 2 = 2. The 64-bit sums keep large blocks from overflowing, and a
// zero-area block gives 0.
TColor32 BlockAverage_Rounded(std::uint32_t width, std::uint32_t height, const TColor32* src,
                              std::uint32_t rowStride) {
  std::uint64_t b = 0, g = 0, r = 0, a = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    const TColor32* p = src + static_cast<std::size_t>(y) * rowStride;
    for (std::uint32_t x = 0; x < width; ++x) {
      const TColor32 c = p[x];
      b += c & 0xFF;
      g += (c >> 8) & 0xFF;
      r += (c >> 16) & 0xFF;
      a += c >> 24;
    }
  }
  const std::uint64_t n = static_cast<std::uint64_t>(width) * height;
  if (n == 0) return 0;
  const std::uint64_t h = n / 2;
  return static_cast<TColor32>(((a + h) / n) << 24 | ((r + h) / n) << 16 | ((g + h) / n) << 8 | ((b + h) / n));
}

// The weights sit in the upper 16 bits and belong to the first pixel of each pair (p1[0] against
// p1[1], row p1 against p2). A full weight of 256 is clamped to 255, which CombineReg turns into
// the first pixel exactly.
TColor32 Interpolator_Plain(std::uint32_t wx, std::uint32_t wy, const TColor32* p1, const TColor32* p2) {
  std::uint32_t x = wx >> 16, y = wy >> 16;
  if (x > 255) x = 255;
  if (y > 255) y = 255;
  const TColor32 c1 = CombineReg(p1[0], p1[1], x);
  const TColor32 c2 = CombineReg(p2[0], p2[1], x);
  return CombineReg(c1, c2, y);
}

// A scaling transfer reads only inside its source rectangle, which must lie in the source.
bool SourceUsable(const TBitmap32* src, const TRect& srcRect) {
  // Returns false for an empty rectangle or an empty bitmap, and throws when the rectangle reaches
  // outside the source.
  if (IsRectEmpty(srcRect) || src->Empty()) return false;
  if (srcRect.Left < 0 || srcRect.Top < 0 || srcRect.Right > src->Width() || srcRect.Bottom > src->Height())
    throw ESrcInvalidException("Source rectangle is invalid");
  return true;
}

#if defined(__SSE2__)
// One row of Interpolator results in the MMX arithmetic. CombineReg with weight w equals
// (x * w' + y * (256 - w') + 128) >> 8 with w' = 256 for w = 255 (its early exit) and w' = w
// otherwise (w = 0 gives y exactly), so the three blends of a pixel are three multiply-adds.
void InterpolateRow_Sse2(const TColor32* upper, std::ptrdiff_t stride, const std::int32_t* pos,
                         const std::uint32_t* colWeight, std::uint32_t rowWeight, TColor32* out, std::int32_t n) {
  // Places w in the low and 256 - w in the high 16-bit half of every 32-bit lane, so
  // _mm_madd_epi16 over an [x y] lane pair yields x * w + y * (256 - w). For example, a weight
  // word of 0x00800080 gives 128, and blues 200 and 100 blend to (25600 + 12800 + 128) >> 8 = 150.
  auto spread = [](std::uint32_t w) {
    w >>= 16;
    if (w >= 255) w = 256;
    return _mm_set1_epi32(static_cast<int>(w | ((256 - w) << 16)));
  };
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi32(128);
  const __m128i wy = spread(rowWeight);
  for (std::int32_t i = 0; i < n; ++i) {
    const TColor32* p1 = upper + pos[i];
    const __m128i wx = spread(colWeight[i]);
    const __m128i a = _mm_cvtsi32_si128(static_cast<int>(p1[0]));
    const __m128i b = _mm_cvtsi32_si128(static_cast<int>(p1[1]));
    // p1[stride] and p1[stride + 1] are the same pair one source row down; stride is the source
    // width in pixels.
    const __m128i c = _mm_cvtsi32_si128(static_cast<int>(p1[stride]));
    const __m128i d = _mm_cvtsi32_si128(static_cast<int>(p1[stride + 1]));
    // channels of the pair side by side in 16-bit lanes: [x0 y0 x1 y1 ...]
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi8(c, d), zero);
    const __m128i c1 = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(top, wx), bias), 8);
    const __m128i c2 = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(bottom, wx), bias), 8);
    // [c1 c2] per channel for the vertical blend
    const __m128i pair = _mm_or_si128(c1, _mm_slli_epi32(c2, 16));
    __m128i r = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pair, wy), bias), 8);
    // No channel result exceeds 255, so saturating packs to 16 and then 8 bits lose nothing and
    // leave the pixel in the low 32 bits.
    r = _mm_packs_epi32(r, r);
    r = _mm_packus_epi16(r, r);
    out[i] = static_cast<TColor32>(_mm_cvtsi128_si32(r));
  }
}
#endif

// Narrows dstClip to the part of dstRect inside both the destination bitmap and the old clip, and
// writes it back for the caller. Returns false when nothing is left.
bool ClipToDestination(TBitmap32* dst, const TRect& dstRect, TRect& dstClip) {
  TRect r;
  IntersectRect(r, dstClip, dst->BoundsRect());
  IntersectRect(r, r, dstRect);
  dstClip = r;
  return !IsRectEmpty(r);
}

}  // namespace

// Both routine pointers start at the plain forms. StretchHorzStretchVertLinear checks Interpolator
// before taking its SSE2 path.
TBlockAverage BlockAverage = BlockAverage_Rounded;
TInterpolatorProc Interpolator = Interpolator_Plain;

void CheckBitmaps(const TBitmap32* dst, const TBitmap32* src) {
  if (dst == nullptr) throw EBitmapException("Destination bitmap is nil");
  if (src == nullptr) throw EBitmapException("Source bitmap is nil");
}

// Unlike SourceUsable, this does not reject an empty bitmap. An empty rectangle gives false, and
// one outside the bitmap throws.
bool CheckSrcRect(const TBitmap32* src, const TRect& srcRect) {
  if (IsRectEmpty(srcRect)) return false;
  if (srcRect.Left < 0 || srcRect.Top < 0 || srcRect.Right > src->Width() || srcRect.Bottom > src->Height())
    throw ESrcInvalidException("Source rectangle is invalid");
  return true;
}

void BlockTransfer(TBitmap32* dst, std::int32_t dstX, std::int32_t dstY, TRect dstClip, TBitmap32* src,
                   TRect srcRect, TDrawMode combineOp, const TPixelCombineEvent& callback) {
  CheckBitmaps(dst, src);
  if (dst->Empty() || src->Empty()) return;
  // A blend at master alpha 0 would change nothing, so nothing is drawn.
  if (combineOp == TDrawMode::dmBlend && src->MasterAlpha() == 0) return;
  // source inside its bitmap, destination inside the clip and its bitmap
  TRect s;
  if (!IntersectRect(s, srcRect, src->BoundsRect()) || IsRectEmpty(s)) return;
  // Shifts the destination by whatever was cut from the source's top-left. For example,
  // srcRect.Left = -3 trimmed to 0 moves dstX three pixels right.
  dstX += s.Left - srcRect.Left;
  dstY += s.Top - srcRect.Top;
  TRect d{dstX, dstY, dstX + s.Width(), dstY + s.Height()};
  TRect clip;
  IntersectRect(clip, dstClip, dst->BoundsRect());
  if (!IntersectRect(d, d, clip) || IsRectEmpty(d)) return;
  // Shifts the source by whatever the clip cut from the destination's top-left, which keeps source
  // and destination rows aligned.
  const std::int32_t sx = s.Left + (d.Left - dstX), sy = s.Top + (d.Top - dstY);
  const Combiner comb(combineOp, src, callback);
  const std::int32_t w = d.Width();
  for (std::int32_t y = 0; y < d.Height(); ++y)
    comb.Row(src->PixelPtr(sx, sy + y), dst->PixelPtr(d.Left, d.Top + y), w, true);
  EMMS();
}

void StretchTransfer(TBitmap32* dst, TRect dstRect, TRect dstClip, TBitmap32* src, TRect srcRect,
                     TCustomResampler* resampler, TDrawMode combineOp, const TPixelCombineEvent& callback) {
  CheckBitmaps(dst, src);
  if (src->Empty() || dst->Empty()) return;
  if (combineOp == TDrawMode::dmBlend && src->MasterAlpha() == 0) return;
  if (!CheckSrcRect(src, srcRect)) return;
  // In measuring mode nothing is drawn, but dstRect is still reported as changed.
  if (!dst->MeasuringMode()) {
    if (!ClipToDestination(dst, dstRect, dstClip)) return;
    if (combineOp == TDrawMode::dmCustom && !callback) combineOp = TDrawMode::dmOpaque;
    // Equal sizes need no resampling, so the block copy runs even when a resampler was passed.
    if (dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height()) {
      BlockTransfer(dst, dstRect.Left, dstRect.Top, dstClip, src, srcRect, combineOp, callback);
    } else {
      if (resampler == nullptr) resampler = src->Resampler();
      // Runs EMMS even when the resampler's Transfer throws.
      struct EmmsGuard {
        ~EmmsGuard() { EMMS(); }
      } guard;
      resampler->Transfer(dst, dstRect, dstClip, src, srcRect, combineOp, callback);
    }
  }
  // Reports the whole unclipped dstRect, not just the part drawn.
  dst->Changed(dstRect);
}

// ---------------------------------------------------------------- nearest
void StretchNearest(TBitmap32* dst, TRect dstRect, TRect dstClip, TBitmap32* src, TRect srcRect,
                    TDrawMode combineOp, const TPixelCombineEvent& callback) {
  CheckBitmaps(dst, src);
  if (!ClipToDestination(dst, dstRect, dstClip)) return;
  // The source check here comes after clipping and throws ERasterException rather than
  // ESrcInvalidException.
  if (srcRect.Left < 0 || srcRect.Top < 0 || srcRect.Right > src->Width() || srcRect.Bottom > src->Height())
    throw ERasterException("Invalid SrcRect");
  if (IsRectEmpty(srcRect)) return;
  if (dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height()) {
    BlockTransfer(dst, dstRect.Left, dstRect.Top, dstClip, src, srcRect, combineOp, callback);
    return;
  }
  const std::int64_t srcW = srcRect.Width(), srcH = srcRect.Height();
  const std::int64_t dstW = dstRect.Width(), dstH = dstRect.Height();
  // Maps each clipped destination coordinate to one source coordinate, clamped into the source
  // rectangle. A destination narrower than 2 takes the middle of the span, so 0..10 gives (0 + 10
  // - 1) / 2 = 4. FullEdge floors (x - dstLo) * sW / dW, so sW = 4, dW = 8 and offset 3 give 1.
  // Otherwise the code rounds (x - dstLo) * (sW - 1) / (dW - 1), so offset 7 lands on pixel 3, the
  // last.
  auto mapAxis = [](std::int32_t clipLo, std::int32_t clipHi, std::int32_t dstLo, std::int64_t dW, std::int32_t srcLo,
                    std::int32_t srcHi, std::int64_t sW) {
    std::vector<std::int32_t> map(static_cast<std::size_t>(clipHi - clipLo));
    for (std::int32_t x = clipLo; x < clipHi; ++x) {
      std::int32_t v;
      if (dW < 2)
        v = static_cast<std::int32_t>((static_cast<std::int64_t>(srcLo) + srcHi - 1) / 2);
      else if (FullEdge)
        v = static_cast<std::int32_t>(srcLo + (static_cast<std::int64_t>(x) - dstLo) * sW / dW);
      else
        v = static_cast<std::int32_t>(
            srcLo + std::int64_t(kalvora::RoundHalfEven(static_cast<double>(x - dstLo) * static_cast<double>(sW - 1) / static_cast<double>(dW - 1))));
      map[static_cast<std::size_t>(x - clipLo)] = std::clamp<std::int32_t>(v, srcLo, srcHi - 1);
    }
    return map;
  };
  const std::vector<std::int32_t> cols = mapAxis(dstClip.Left, dstClip.Right, dstRect.Left, dstW, srcRect.Left,
                                                 srcRect.Right, srcW);
  const std::vector<std::int32_t> rows = mapAxis(dstClip.Top, dstClip.Bottom, dstRect.Top, dstH, srcRect.Top,
                                                 srcRect.Bottom, srcH);
  const std::int32_t w = dstClip.Width();
  const Combiner comb(combineOp, src, callback);
  std::vector<TColor32> buffer(static_cast<std::size_t>(w));
  // -1 matches no source row, so the first row is always read from the source.
  std::int32_t lastRow = -1;
  for (std::int32_t j = 0; j < dstClip.Height(); ++j) {
    const std::int32_t sy = rows[static_cast<std::size_t>(j)];
    TColor32* d = dst->PixelPtr(dstClip.Left, dstClip.Top + j);
    if (comb.op == TDrawMode::dmOpaque) {
      // An opaque row that maps to the same source row as the row just written is copied from the
      // destination row above, which holds exactly those pixels. This relies on destination rows
      // lying Width() pixels apart.
      if (sy == lastRow) {
        MoveLongword(d - dst->Width(), d, w);
      } else {
        const TColor32* s = src->ScanLine(sy);
        for (std::int32_t i = 0; i < w; ++i) d[i] = s[cols[static_cast<std::size_t>(i)]];
      }
    } else {
      // Other modes combine with what the destination already holds, so copying the previous
      // destination row would be wrong. Instead, the gathered source row stays in buffer and is
      // reused while sy repeats.
      if (sy != lastRow) {
        const TColor32* s = src->ScanLine(sy);
        for (std::int32_t i = 0; i < w; ++i) buffer[static_cast<std::size_t>(i)] = s[cols[static_cast<std::size_t>(i)]];
      }
      comb.Row(buffer.data(), d, w, true);
    }
    lastRow = sy;
  }
  EMMS();
}

// ---------------------------------------------------------------- bilinear magnification
void StretchHorzStretchVertLinear(TBitmap32* dst, TRect dstRect, TRect dstClip, TBitmap32* src, TRect srcRect,
                                  TDrawMode combineOp, const TPixelCombineEvent& callback) {
  CheckBitmaps(dst, src);
  if (!SourceUsable(src, srcRect) || !ClipToDestination(dst, dstRect, dstClip)) return;
  // A bilinear pair needs a next column and a next row in the bitmap. Smaller bitmaps go to
  // Resample, whose null kernel selects its linear fallback.
  if (src->Width() < 2 || src->Height() < 2) {
    Resample(dst, dstRect, dstClip, src, srcRect, nullptr, combineOp, callback);
    return;
  }
  struct Entry {
    std::int32_t pos;
    std::uint32_t weight;  // in both 16-bit halves
  };
  // Gives each clipped destination coordinate a source position and that pixel's weight against
  // the next, in 1/256. FullEdge example: with sW = 2, dW = 4, srcLo = 0 and x = 1, p = -0.5 + 1.5
  // * 0.5 = 0.25, so pos is 0 and the weight is 256 - 64 = 192.
  auto mapAxis = [](std::int32_t clipLo, std::int32_t clipHi, std::int32_t dstLo, std::int32_t dW, std::int32_t srcLo,
                    std::int32_t sW, std::int32_t srcSize) {
    std::vector<Entry> map(static_cast<std::size_t>(clipHi - clipLo));
    for (std::int32_t x = clipLo; x < clipHi; ++x) {
      double p;
      if (FullEdge)
        p = (srcLo - 0.5) + (x - dstLo + 0.5) * static_cast<double>(sW) / dW;
      else
        p = srcLo + (x - dstLo) * static_cast<double>(sW - 1) / (dW > 1 ? dW - 1 : 1);
      // The clamp is to the whole bitmap, not to srcRect, so the second pixel of a pair may lie
      // just outside the source rectangle.
      p = std::clamp(p, 0.0, static_cast<double>(srcSize - 1));
      std::int32_t pos = static_cast<std::int32_t>(std::floor(p));
      std::uint32_t w = 256u - static_cast<std::uint32_t>(kalvora::RoundHalfEven((p - pos) * 256.0));
      // A position on the last pixel moves back one with weight 0, so the pair stays inside the
      // bitmap and yields the last pixel.
      if (pos >= srcSize - 1) {
        pos = srcSize - 2;
        w = 0;
      }
      map[static_cast<std::size_t>(x - clipLo)] = {pos, (w << 16) | w};
    }
    return map;
  };
  const auto cols = mapAxis(dstClip.Left, dstClip.Right, dstRect.Left, dstRect.Width(), srcRect.Left,
                            srcRect.Width(), src->Width());
  const auto rows = mapAxis(dstClip.Top, dstClip.Bottom, dstRect.Top, dstRect.Height(), srcRect.Top,
                            srcRect.Height(), src->Height());
  const Combiner comb(combineOp, src, callback);
  const std::int32_t w = dstClip.Width();
  const std::int32_t sw = src->Width();
  std::vector<TColor32> buffer(static_cast<std::size_t>(w));
#if defined(__SSE2__)
  // The SSE2 row routine is used only at the Sse2 level, and only while Interpolator is still the
  // plain routine, so a replaced Interpolator is honoured.
  const bool wide = RoutineLevel() == TRoutineLevel::Sse2 && Interpolator == Interpolator_Plain;
  std::vector<std::int32_t> colPos(static_cast<std::size_t>(w));
  std::vector<std::uint32_t> colWeight(static_cast<std::size_t>(w));
  for (std::int32_t i = 0; i < w; ++i) {
    colPos[static_cast<std::size_t>(i)] = cols[static_cast<std::size_t>(i)].pos;
    colWeight[static_cast<std::size_t>(i)] = cols[static_cast<std::size_t>(i)].weight;
  }
#endif
  for (std::int32_t j = 0; j < dstClip.Height(); ++j) {
    const Entry& row = rows[static_cast<std::size_t>(j)];
    const TColor32* line = src->ScanLine(row.pos);
#if defined(__SSE2__)
    if (wide) {
      InterpolateRow_Sse2(line, sw, colPos.data(), colWeight.data(), row.weight, buffer.data(), w);
      comb.Row(buffer.data(), dst->PixelPtr(dstClip.Left, dstClip.Top + j), w, false);
      continue;
    }
#endif
    for (std::int32_t i = 0; i < w; ++i) {
      const Entry& col = cols[static_cast<std::size_t>(i)];
      buffer[static_cast<std::size_t>(i)] = Interpolator(col.weight, row.weight, line + col.pos, line + col.pos + sw);
    }
    comb.Row(buffer.data(), dst->PixelPtr(dstClip.Left, dstClip.Top + j), w, false);
  }
  EMMS();
}

// ---------------------------------------------------------------- kernel resampling
TMappingTable BuildMappingTable(std::int32_t dstLo, std::int32_t dstHi, std::int32_t clipLo, std::int32_t clipHi,
                                std::int32_t srcLo, std::int32_t srcHi, TCustomKernel* kernel) {
  // For each clipped destination coordinate, builds a cluster of (source position, weight) pairs
  // in 1/256 whose weights sum to exactly 256. The table is empty when the source or the clip is
  // empty, and a one-pixel source gives every entry that pixel at 256.
  TMappingTable result;
  const std::int32_t srcW = srcHi - srcLo, dstW = dstHi - dstLo, clipW = clipHi - clipLo;
  if (srcW <= 0 || clipW <= 0) return result;
  if (srcW == 1) {
    result.assign(static_cast<std::size_t>(clipW), TCluster{TPointRec{srcLo, 256}});
    return result;
  }
  double scale;
  if (FullEdge)
    scale = static_cast<double>(dstW) / srcW;
  else
    scale = static_cast<double>(dstW - 1) / (srcW - 1);
  // A zero scale yields a single entry at the middle of the source. This happens with no
  // destination width under FullEdge, or with a one-pixel destination end to end.
  if (scale == 0) {
    result.assign(1, TCluster{TPointRec{(srcLo + srcHi) / 2, 256}});
    return result;
  }
  const double radius = kernel->GetWidth();
  result.resize(static_cast<std::size_t>(clipW));
  for (std::int32_t i = 0; i < clipW; ++i) {
    double c;
    if (FullEdge)
      c = (srcLo - 0.5) + (i + clipLo - dstLo + 0.5) / scale;
    else
      c = srcLo + (i + clipLo - dstLo) / scale;
    TCluster& cluster = result[static_cast<std::size_t>(i)];
    // Magnification samples the kernel at its own width around c. Minification widens it to radius
    // / scale and scales its argument and weights by scale, so the taps still sum near 256; a
    // radius of 1 at scale 0.5 spans 2 pixels on each side.
    if (scale >= 1) {
      const std::int32_t lo = static_cast<std::int32_t>(std::floor(c - radius));
      const std::int32_t hi = static_cast<std::int32_t>(std::ceil(c + radius));
      for (std::int32_t j = lo; j <= hi; ++j) {
        const std::int32_t w = kalvora::RoundHalfEven(kernel->Filter(static_cast<TFloat>(c - j)) * 256.0);
        // Taps beyond the source rectangle are clamped onto its edge pixel, so an edge position
        // can appear several times in one cluster.
        if (w != 0) cluster.push_back({std::clamp(j, srcLo, srcHi - 1), w});
      }
    } else {
      const double width = radius / scale;
      const std::int32_t lo = static_cast<std::int32_t>(std::floor(c - width));
      const std::int32_t hi = static_cast<std::int32_t>(std::ceil(c + width));
      for (std::int32_t j = lo; j <= hi; ++j) {
        const std::int32_t w = static_cast<std::int32_t>(
            kalvora::RoundHalfEven(kernel->Filter(static_cast<TFloat>((c - j) * scale)) * 256.0 * scale));
        if (w != 0) cluster.push_back({std::clamp(j, srcLo, srcHi - 1), w});
      }
      if (cluster.empty())
        cluster.push_back({std::clamp(static_cast<std::int32_t>(std::floor(c)), srcLo, srcHi - 1), 256});
    }
    // A cluster whose taps all rounded to zero takes the pixel at floor(c) with the full weight.
    if (cluster.empty()) cluster.push_back({std::clamp(static_cast<std::int32_t>(std::floor(c)), srcLo, srcHi - 1), 256});
    // Puts the rounding error on the middle entry so the weights total 256. For example, 85 + 85 +
    // 85 = 255 gives count -1, and the middle weight becomes 86.
    std::int32_t count = -256;
    for (const TPointRec& p : cluster) count += p.Weight;
    if (count != 0) cluster[(cluster.size() - 1) / 2].Weight -= count;
  }
  return result;
}

void Resample(TBitmap32* dst, TRect dstRect, TRect dstClip, TBitmap32* src, TRect srcRect, TCustomKernel* kernel,
              TDrawMode combineOp, const TPixelCombineEvent& callback) {
  CheckBitmaps(dst, src);
  if (combineOp == TDrawMode::dmCustom && !callback) combineOp = TDrawMode::dmOpaque;
  if (combineOp == TDrawMode::dmBlend && src->MasterAlpha() == 0) return;
  if (!SourceUsable(src, srcRect) || dst->Empty()) return;
  if (!ClipToDestination(dst, dstRect, dstClip)) return;
  TLinearKernel fallback;
  if (kernel == nullptr) kernel = &fallback;
  const TMappingTable mapX = BuildMappingTable(dstRect.Left, dstRect.Right, dstClip.Left, dstClip.Right, srcRect.Left,
                                               srcRect.Right, kernel);
  const TMappingTable mapY = BuildMappingTable(dstRect.Top, dstRect.Bottom, dstClip.Top, dstClip.Bottom, srcRect.Top,
                                               srcRect.Bottom, kernel);
  if (mapX.empty() || mapY.empty()) return;
  const bool rangeCheck = kernel->RangeCheck();
  // The span of source columns that any cluster touches, minX to maxX, sizes the row buffer at
  // four int32 byte sums per column.
  std::int32_t minX = INT32_MAX, maxX = INT32_MIN;
  for (const TCluster& c : mapX)
    for (const TPointRec& p : c) {
      minX = std::min(minX, p.Pos);
      maxX = std::max(maxX, p.Pos);
    }
  const std::int32_t span = maxX - minX + 1;
  // Column clusters relative to the buffer, flattened for the inner loop.
  std::vector<std::int32_t> xStart(mapX.size() + 1);
  std::vector<TPointRec> xEntries;
  // Flattens mapX into xEntries, turning positions into buffer offsets of (Pos - minX) * 4.
  // xStart[i] to xStart[i + 1] bounds the entries of destination column i, and a final sentinel
  // closes the last one.
  for (std::size_t i = 0; i < mapX.size(); ++i) {
    xStart[i] = static_cast<std::int32_t>(xEntries.size());
    for (const TPointRec& p : mapX[i]) xEntries.push_back({(p.Pos - minX) * 4, p.Weight});
  }
  xStart[mapX.size()] = static_cast<std::int32_t>(xEntries.size());

  const Combiner comb(combineOp, src, callback);
  const std::int32_t w = dstClip.Width();
  // mapY can hold a single entry in the zero-scale case, so its size caps the row count.
  const std::int32_t rows = std::min<std::int32_t>(dstClip.Height(), static_cast<std::int32_t>(mapY.size()));
  std::vector<std::int32_t> buffer(static_cast<std::size_t>(span) * 4);
  std::vector<TColor32> out(static_cast<std::size_t>(w));
  for (std::int32_t j = 0; j < rows; ++j) {
    std::fill(buffer.begin(), buffer.end(), 0);
    std::int32_t* buf = buffer.data();
    // Vertical pass: each byte of columns minX..maxX in every tap row is multiplied by that row's
    // weight and added into buffer.
    for (const TPointRec& p : mapY[static_cast<std::size_t>(j)]) {
      const std::uint8_t* line = reinterpret_cast<const std::uint8_t*>(src->PixelPtr(minX, p.Pos));
      const std::int32_t wy = p.Weight;
      for (std::int32_t k = 0; k < span * 4; ++k) buf[k] += line[k] * wy;
    }
    // Horizontal pass over the vertical sums. The weights total 256 * 256, so each sum carries 16
    // fractional bits: a pixel of 200 with all the weight gives 200 * 65536 >> 16 = 200.
    for (std::int32_t i = 0; i < w; ++i) {
      std::int64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      const TPointRec* e = xEntries.data() + xStart[static_cast<std::size_t>(i)];
      const TPointRec* end = xEntries.data() + xStart[static_cast<std::size_t>(i) + 1];
      for (; e != end; ++e) {
        const std::int32_t* b = buf + e->Pos;
        s0 += static_cast<std::int64_t>(b[0]) * e->Weight;
        s1 += static_cast<std::int64_t>(b[1]) * e->Weight;
        s2 += static_cast<std::int64_t>(b[2]) * e->Weight;
        s3 += static_cast<std::int64_t>(b[3]) * e->Weight;
      }
      TColor32 c;
      // With range checking, sums are clamped to 0..255 after the shift. Without it, only bits 16
      // to 23 of each sum are kept.
      if (rangeCheck) {
        auto ch = [](std::int64_t s) -> TColor32 {
          s = s < 0 ? 0 : (s > 0xFF0000 ? 0xFF0000 : s);
          return static_cast<TColor32>(s) >> 16;
        };
        c = ch(s0) | ch(s1) << 8 | ch(s2) << 16 | ch(s3) << 24;
      } else {
        auto ch = [](std::int64_t s) -> TColor32 {
          return (static_cast<TColor32>(static_cast<std::uint64_t>(s)) >> 16) & 0xFF;
        };
        c = ch(s0) | ch(s1) << 8 | ch(s2) << 16 | ch(s3) << 24;
      }
      out[static_cast<std::size_t>(i)] = c;
    }
    comb.Row(out.data(), dst->PixelPtr(dstClip.Left, dstClip.Top + j), w, false);
  }
  EMMS();
}

void DraftResample(TBitmap32* dst, TRect dstRect, TRect dstClip, TBitmap32* src, TRect srcRect,
                   TCustomKernel* kernel, TDrawMode combineOp, const TPixelCombineEvent& callback) {
  CheckBitmaps(dst, src);
  const std::int32_t srcW = srcRect.Width(), srcH = srcRect.Height();
  const std::int32_t dstW = dstRect.Width(), dstH = dstRect.Height();
  // Enlarging on either axis skips block averaging. A source under 2 pixels on an axis goes to
  // Resample, and any other goes to bilinear magnification.
  if (srcW < dstW || srcH < dstH) {
    if (srcW < 2 || srcH < 2)
      Resample(dst, dstRect, dstClip, src, srcRect, kernel, combineOp, callback);
    else
      StretchHorzStretchVertLinear(dst, dstRect, dstClip, src, srcRect, combineOp, callback);
    return;
  }
  if (combineOp == TDrawMode::dmCustom && !callback) combineOp = TDrawMode::dmOpaque;
  if (combineOp == TDrawMode::dmBlend && src->MasterAlpha() == 0) return;
  if (!SourceUsable(src, srcRect) || dst->Empty() || dstW <= 0 || dstH <= 0) return;
  if (!ClipToDestination(dst, dstRect, dstClip)) return;
  // block edges as truncated 16.16 steps
  const std::int64_t sx = (static_cast<std::int64_t>(srcW) << 16) / dstW;
  const std::int64_t sy = (static_cast<std::int64_t>(srcH) << 16) / dstH;
  const std::int32_t ox = srcRect.Left + static_cast<std::int32_t>(((dstClip.Left - dstRect.Left) * sx) >> 16);
  const std::int32_t oy = srcRect.Top + static_cast<std::int32_t>(((dstClip.Top - dstRect.Top) * sy) >> 16);
  const std::int32_t w = dstClip.Width();
  const Combiner comb(combineOp, src, callback);
  std::vector<TColor32> out(static_cast<std::size_t>(w));
  // j and i count from 1, so j - 1 and j give each block's top and bottom edges.
  for (std::int32_t j = 1; j <= dstClip.Height(); ++j) {
    const std::int32_t y0 = oy + static_cast<std::int32_t>(((j - 1) * sy) >> 16);
    const std::int32_t y1 = oy + static_cast<std::int32_t>((j * sy) >> 16);
    for (std::int32_t i = 1; i <= w; ++i) {
      const std::int32_t x0 = ox + static_cast<std::int32_t>(((i - 1) * sx) >> 16);
      const std::int32_t x1 = ox + static_cast<std::int32_t>((i * sx) >> 16);
      // BlockAverage receives the source width as its row stride in pixels.
      out[static_cast<std::size_t>(i - 1)] =
          BlockAverage(static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0), src->PixelPtr(x0, y0),
                       static_cast<std::uint32_t>(src->Width()));
    }
    comb.Row(out.data(), dst->PixelPtr(dstClip.Left, dstClip.Top + j - 1), w, false);
  }
  EMMS();
}

}  // namespace kalvora::raster
