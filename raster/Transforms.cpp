/*
 * Maps points between source and destination coordinates, and draws a source bitmap into a
 * destination through such a mapping. In TTransformation, each integer path goes through the fixed
 * path and each fixed path through the float path, and the float paths throw unless a subclass
 * overrides them. The public Transform and ReverseTransform calls run PrepareTransform first while
 * the transformation is not valid, and Changed clears that flag. TRemapTransformation offsets each
 * destination point by a vector read from its vector map, using scales and translations it caches
 * in PrepareTransform. The Transform functions clip the transformed bounds, pick a transformer for
 * the source's resampler, and let a rasterizer draw with it.
 */
#include "Transforms.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "NestedSamplers.h"
#include "Rasterizers.h"
#include "RemapRows.h"
#include "Resamplers.h"
#include "Rounding.h"

namespace kalvora::raster {

namespace {

// Subtracting as unsigned makes overflow wrap modulo 2^32 instead of being undefined signed
// overflow; for example, INT32_MIN minus 1 comes out as INT32_MAX.
inline TFixed WrapSub(TFixed a, TFixed b) {
  return static_cast<TFixed>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

}  // namespace

// ---------------------------------------------------------------- base
void TTransformation::SetSrcRect(const TFloatRect& value) {
  srcRect_ = value;
  // Setting the rect marks the transformation invalid, so the next point call prepares it again
  // from the new rect.
  Changed();
}

void TTransformation::Changed() {
  // Cleared before the base notification, so any listener that transforms a point in response sees
  // an invalid state and forces a new preparation.
  transformValid_ = false;
  TNotifiablePersistent::Changed();
}

// The base has nothing to cache. Subclasses that keep derived state override this and set
// transformValid_ once that state is ready.
void TTransformation::PrepareTransform() {}

namespace {

using TFixedPath = void (TTransformation::*)(TFixed, TFixed, TFixed&, TFixed&);
using TFloatPath = void (TTransformation::*)(TFloat, TFloat, TFloat&, TFloat&);

// The default integer paths go through the fixed ones, the fixed paths through the float ones.
void IntViaFixed(TTransformation& t, TFixedPath path, std::int32_t x, std::int32_t y, std::int32_t& outX,
                 std::int32_t& outY) {
  TFixed fx, fy;
  (t.*path)(Fixed(x), Fixed(y), fx, fy);
  // Each coordinate is rounded back from 16.16 on its own after the finer path has run.
  outX = FixedRound(fx);
  outY = FixedRound(fy);
}

void FixedViaFloat(TTransformation& t, TFloatPath path, TFixed x, TFixed y, TFixed& outX, TFixed& outY) {
  TFloat fx, fy;
  (t.*path)(x * FixedToFloat, y * FixedToFloat, fx, fy);
  outX = Fixed(fx);
  outY = Fixed(fy);
}

}  // namespace

void TTransformation::ReverseTransformInt(std::int32_t dstX, std::int32_t dstY, std::int32_t& srcX,
                                          std::int32_t& srcY) {
  // The path is called through a member pointer to a virtual function, so the call dispatches to
  // the subclass. A class that overrides only ReverseTransformFloat therefore gets working fixed
  // and integer reverse paths as well.
  IntViaFixed(*this, &TTransformation::ReverseTransformFixed, dstX, dstY, srcX, srcY);
}

void TTransformation::ReverseTransformFixed(TFixed dstX, TFixed dstY, TFixed& srcX, TFixed& srcY) {
  FixedViaFloat(*this, &TTransformation::ReverseTransformFloat, dstX, dstY, srcX, srcY);
}

void TTransformation::ReverseTransformFloat(TFloat, TFloat, TFloat&, TFloat&) {
  // Reached only when a subclass overrides neither this nor a coarser path. The message names the
  // concrete class through ClassName.
  throw ETransformNotImplemented(std::string("Reverse transformation is not implemented in ") + ClassName() + ".");
}

void TTransformation::TransformInt(std::int32_t srcX, std::int32_t srcY, std::int32_t& dstX, std::int32_t& dstY) {
  IntViaFixed(*this, &TTransformation::TransformFixed, srcX, srcY, dstX, dstY);
}

void TTransformation::TransformFixed(TFixed srcX, TFixed srcY, TFixed& dstX, TFixed& dstY) {
  FixedViaFloat(*this, &TTransformation::TransformFloat, srcX, srcY, dstX, dstY);
}

void TTransformation::TransformFloat(TFloat, TFloat, TFloat&, TFloat&) {
  throw ETransformNotImplemented(std::string("Forward transformation is not implemented in ") + ClassName() + ".");
}

// No mapping is applied in the base: each edge is only rounded half to even, so 1.5 becomes 2 and
// 2.5 also becomes 2.
TRect TTransformation::GetTransformedBounds(const TFloatRect& r) {
  return {RoundHalfEven(r.Left), RoundHalfEven(r.Top), RoundHalfEven(r.Right), RoundHalfEven(r.Bottom)};
}

void TTransformation::ReverseTransformRowInt(std::int32_t dstX, std::int32_t dstY, std::int32_t count, TPoint* out) {
  // One virtual call per pixel. The remap subclass overrides this to read each map row only once.
  for (std::int32_t i = 0; i < count; ++i) ReverseTransformInt(dstX + i, dstY, out[i].X, out[i].Y);
}

namespace {

// A point through one of the transformation's own paths, preparing it first when it is not valid.
template <typename Point, typename Coord>
Point Prepared(TTransformation& t, void (TTransformation::*path)(Coord, Coord, Coord&, Coord&), const Point& p) {
  // Preparing lazily keeps repeated calls cheap. A validity flag that stays false makes every call
  // prepare again.
  if (!t.TransformValid()) t.PrepareTransform();
  Point r;
  (t.*path)(p.X, p.Y, r.X, r.Y);
  return r;
}

}  // namespace

// The three overloads per direction differ only in coordinate type, and each picks the path of
// matching precision.
TPoint TTransformation::ReverseTransform(const TPoint& p) {
  return Prepared(*this, &TTransformation::ReverseTransformInt, p);
}
TFixedPoint TTransformation::ReverseTransform(const TFixedPoint& p) {
  return Prepared(*this, &TTransformation::ReverseTransformFixed, p);
}
TFloatPoint TTransformation::ReverseTransform(const TFloatPoint& p) {
  return Prepared(*this, &TTransformation::ReverseTransformFloat, p);
}
TPoint TTransformation::Transform(const TPoint& p) { return Prepared(*this, &TTransformation::TransformInt, p); }
TFixedPoint TTransformation::Transform(const TFixedPoint& p) {
  return Prepared(*this, &TTransformation::TransformFixed, p);
}
TFloatPoint TTransformation::Transform(const TFloatPoint& p) {
  return Prepared(*this, &TTransformation::TransformFloat, p);
}

// ---------------------------------------------------------------- remap
TRemapTransformation::TRemapTransformation() : ownMap_(std::make_unique<TVectorMap>()), vectorMap_(ownMap_.get()) {
  // A 1x1 map has zero cells on both axes, so PrepareTransform takes its no-cell branch until the
  // map is resized.
  ownMap_->SetSize(1, 1);
}

TRemapTransformation::~TRemapTransformation() = default;

void TRemapTransformation::Scale(TFloat sx, TFloat sy) {
  // Both precisions are stored now. The combined scaling built from them is only recomputed in
  // PrepareTransform, which is why Changed follows.
  scalingFixed_ = {Fixed(sx), Fixed(sy)};
  scalingFloat_ = {sx, sy};
  Changed();
}

void TRemapTransformation::SetMappingRect(const TFloatRect& rect) {
  mappingRect_ = rect;
  Changed();
}

void TRemapTransformation::PrepareTransform() {
  // Both rects must be non-empty; their widths and heights become divisors below.
  if (IsRectEmpty(srcRect_)) throw ERasterException("SrcRect is empty!");
  if (IsRectEmpty(mappingRect_)) throw ERasterException("MappingRect is empty!");
  const float srcW = srcRect_.Right - srcRect_.Left, srcH = srcRect_.Bottom - srcRect_.Top;
  const float mapW = mappingRect_.Right - mappingRect_.Left, mapH = mappingRect_.Bottom - mappingRect_.Top;
  // One less than the map's size per axis. It decides which branch of the scales lambda runs.
  const std::int32_t cellsX = vectorMap_->Width() - 1, cellsY = vectorMap_->Height() - 1;
  srcTranslationFloat_ = {srcRect_.Left, srcRect_.Top};
  dstTranslationFloat_ = {mappingRect_.Left, mappingRect_.Top};
  // The grid scales cancel in the product; a map one cell wide or high has none, so its
  // destination scale is 1 and the source scale carries the whole ratio.
  auto scales = [](std::int32_t cells, float srcLength, float mapLength, float& srcScale, float& dstScale) {
    if (cells > 0) {
      // For example, 11 map columns give 10 cells. With a source 200 wide and a mapping rect 100
      // wide, srcScale is 20 and dstScale is 0.1, and their product is 2, which is 200 / 100.
      srcScale = 1.0f / (static_cast<float>(cells) / srcLength);
      dstScale = static_cast<float>(cells) / mapLength;
    } else {
      srcScale = srcLength / mapLength;
      dstScale = 1.0f;
    }
  };
  scales(cellsX, srcW, mapW, srcScaleFloat_.X, dstScaleFloat_.X);
  scales(cellsY, srcH, mapH, srcScaleFloat_.Y, dstScaleFloat_.Y);
  srcTranslationFixed_ = {Fixed(srcTranslationFloat_.X), Fixed(srcTranslationFloat_.Y)};
  srcScaleFixed_ = {Fixed(srcScaleFloat_.X), Fixed(srcScaleFloat_.Y)};
  // Map vectors are multiplied by the user scaling from Scale as well as by the
  // destination-to-grid scale, so Scale stretches the displacement without moving the undisplaced
  // position.
  combinedScalingFloat_ = {dstScaleFloat_.X * scalingFloat_.X, dstScaleFloat_.Y * scalingFloat_.Y};
  combinedScalingFixed_ = {Fixed(combinedScalingFloat_.X), Fixed(combinedScalingFloat_.Y)};
  dstTranslationFixed_ = {Fixed(dstTranslationFloat_.X), Fixed(dstTranslationFloat_.Y)};
  dstScaleFixed_ = {Fixed(dstScaleFloat_.X), Fixed(dstScaleFloat_.Y)};
  // The fixed constants of each axis are bundled in the order destination translation, destination
  // scale, combined scaling, source scale, source translation. At and Rounded evaluate the mapping
  // from them in the fixed and integer paths.
  axisX_ = {dstTranslationFixed_.X, dstScaleFixed_.X, combinedScalingFixed_.X, srcScaleFixed_.X, srcTranslationFixed_.X};
  axisY_ = {dstTranslationFixed_.Y, dstScaleFixed_.Y, combinedScalingFixed_.Y, srcScaleFixed_.Y, srcTranslationFixed_.Y};
  // Only now is the transformation valid, so Prepared skips this work until Changed is called
  // again.
  transformValid_ = true;
}

void TRemapTransformation::ReverseTransformFloat(TFloat dstX, TFloat dstY, TFloat& srcX, TFloat& srcY) {
  const TFloatVector v = vectorMap_->GetFloatVectorX(dstX - offsetFloat_.X, dstY - offsetFloat_.Y);
  // src = (v * combined + (dst - dstTranslation) * dstScale) * srcScale + srcTranslation. With v =
  // 0, dstTranslation = 0, dstScale = 0.1, srcScale = 20 and srcTranslation = 0, a destination x
  // of 50 maps to 5 * 20 = 100.
  srcX = (v.X * combinedScalingFloat_.X + (dstX - dstTranslationFloat_.X) * dstScaleFloat_.X) * srcScaleFloat_.X +
         srcTranslationFloat_.X;
  srcY = (v.Y * combinedScalingFloat_.Y + (dstY - dstTranslationFloat_.Y) * dstScaleFloat_.Y) * srcScaleFloat_.Y +
         srcTranslationFloat_.Y;
}

void TRemapTransformation::ReverseTransformFixed(TFixed dstX, TFixed dstY, TFixed& srcX, TFixed& srcY) {
  // The offset is subtracted with wraparound, so coordinates near the int32 limits cannot overflow
  // when the map is sampled.
  const TFixedVector v = vectorMap_->GetFixedVectorX(WrapSub(dstX, offsetFixed_.X), WrapSub(dstY, offsetFixed_.Y));
  srcX = axisX_.At(dstX, v.X);
  srcY = axisY_.At(dstY, v.Y);
}

void TRemapTransformation::ReverseTransformInt(std::int32_t dstX, std::int32_t dstY, std::int32_t& srcX,
                                               std::int32_t& srcY) {
  // The grid vector itself, read through the clipped form: outside the map it is zero.
  const TFixedVector v = vectorMap_->GetFixedVectorS(dstX - offsetInt_.X, dstY - offsetInt_.Y);
  // The destination coordinate goes in as 16.16, and Rounded gives back an integer source
  // coordinate.
  srcX = axisX_.Rounded(Fixed(dstX), v.X);
  srcY = axisY_.Rounded(Fixed(dstY), v.Y);
}

namespace {

// The vectors of map row y, or nullptr outside the map.
const TFixedVector* MapRow(const TVectorMap& map, std::int32_t y) {
  // The row index is widened before multiplying by the width, so y * width cannot overflow int.
  // The result is nullptr for any y above or below the map.
  return (y >= 0 && y < map.Height()) ? map.GetVectors() + static_cast<std::ptrdiff_t>(y) * map.Width() : nullptr;
}

}  // namespace

void TRemapTransformation::ReverseTransformRowInt(std::int32_t dstX, std::int32_t dstY, std::int32_t count,
                                                  TPoint* out) {
  // The vertical part of the row is read once; the vectors of the row come straight from the map.
  const TFixedVector* row = MapRow(*vectorMap_, dstY - offsetInt_.Y);
  // The map width bounds the column index of every pixel in the row.
  const std::int32_t mapW = vectorMap_->Width();
  const TFixed fy = Fixed(dstY);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t x = dstX + i;
    const std::int32_t mx = x - offsetInt_.X;
    // Zero-initialised, so pixels left or right of the map are mapped with no displacement.
    TFixedVector v{};
    if (row != nullptr && mx >= 0 && mx < mapW) v = row[mx];
    out[i].X = axisX_.Rounded(Fixed(x), v.X);
    out[i].Y = axisY_.Rounded(fy, v.Y);
  }
}

// Reverse-maps count destination pixels of one row and reads the source pixel under each, giving
// the source's outer colour outside its clip rect. The row is split into pixels before the map's
// columns, pixels inside them, and pixels after them.
void TRemapTransformation::ReverseTransformRowReadS(std::int32_t dstX, std::int32_t dstY, std::int32_t count,
                                                    const TBitmap32& src, TColor32* out) {
  const TFixedVector* row = MapRow(*vectorMap_, dstY - offsetInt_.Y);
  const std::int32_t mapW = vectorMap_->Width();
  const TFixed fy = Fixed(dstY);
  TRemapSource source;
  source.bits = src.Bits();
  source.stride = src.Width();
  source.clip = src.ClipRect();
  source.outer = src.OuterColor();
  // Points of the row whose vector lies outside the map see the zero vector.
  const std::int32_t first = std::clamp<std::int64_t>(static_cast<std::int64_t>(offsetInt_.X) - dstX, 0, count);
  // For example, with offsetInt_.X = 10, dstX = 0, count = 30 and mapW = 15, first is 10 and last
  // is 25. With no map row, last equals first and every pixel takes the zero-vector loops.
  const std::int32_t last = row == nullptr ? first
                                           : static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                                 static_cast<std::int64_t>(offsetInt_.X) + mapW - dstX, first, count));
  auto read = [&source](std::int32_t sx, std::int32_t sy) {
    // Subtracting as unsigned turns a coordinate left of or above the clip into a huge value, so
    // one compare per axis tests both edges.
    const std::uint32_t ux = static_cast<std::uint32_t>(sx) - static_cast<std::uint32_t>(source.clip.Left);
    const std::uint32_t uy = static_cast<std::uint32_t>(sy) - static_cast<std::uint32_t>(source.clip.Top);
    return (ux < static_cast<std::uint32_t>(source.clip.Right - source.clip.Left) &&
            uy < static_cast<std::uint32_t>(source.clip.Bottom - source.clip.Top))
               ? source.bits[sx + sy * source.stride]
               : source.outer;
  };
  auto zeroVector = [&](std::int32_t i) {
    out[i] = read(axisX_.Rounded(Fixed(dstX + i), 0), axisY_.Rounded(fy, 0));
  };
  // Leading pixels before the map's first column.
  for (std::int32_t i = 0; i < first; ++i) zeroVector(i);
  if (last > first) {
    // The map column of the first in-map pixel. It advances one vector per output pixel.
    const TFixedVector* v = row + (dstX + first - offsetInt_.X);
    const std::int32_t n = last - first;
    // (x - dt) * ds grows by exactly ds per pixel while x * 65536 - dt stays in range
    const std::int64_t lo = static_cast<std::int64_t>(dstX + first) * 65536 - dstTranslationFixed_.X;
    const std::int64_t hi = static_cast<std::int64_t>(dstX + last) * 65536 - dstTranslationFixed_.X;
    // The stepping run needs Fixed(x) and the translated x to stay in 32 bits across the whole
    // span. Otherwise each pixel is computed with Rounded on its own.
    const bool stepping = dstX + first >= -32768 && dstX + last <= 32767 && lo >= INT32_MIN && hi <= INT32_MAX;
    if (stepping) {
      TRemapRun run;
      // Start terms for the first pixel. The vertical term yTerm is the same for the whole row,
      // since every pixel shares dstY.
      run.xTerm = FixedMul(WrapSub(Fixed(dstX + first), dstTranslationFixed_.X), dstScaleFixed_.X);
      run.ds = dstScaleFixed_.X;
      run.csX = combinedScalingFixed_.X;
      run.ssX = srcScaleFixed_.X;
      run.stX = srcTranslationFixed_.X;
      run.yTerm = FixedMul(WrapSub(fy, dstTranslationFixed_.Y), dstScaleFixed_.Y);
      run.csY = combinedScalingFixed_.Y;
      run.ssY = srcScaleFixed_.Y;
      run.stY = srcTranslationFixed_.Y;
      TRemapReach reach;
      // RemapReadRun writes n pixels starting at out + first and fills reach. Reach and the run
      // length are then handed to PrefetchRowsBelow.
      RemapReadRun(v, n, run, source, out + first, reach);
      PrefetchRowsBelow(source, reach, n);
    } else {
      for (std::int32_t i = first; i < last; ++i, ++v) {
        out[i] = read(axisX_.Rounded(Fixed(dstX + i), v->X), axisY_.Rounded(fy, v->Y));
      }
    }
  }
  // Trailing pixels past the map's last column.
  for (std::int32_t i = last > first ? last : first; i < count; ++i) zeroVector(i);
}

TRect TRemapTransformation::GetTransformedBounds(const TFloatRect&) {
  // The widest int32 rect, so Transform is limited only by the destination's clip and the caller's
  // clip.
  return {-2147483647, -2147483647, 2147483647, 2147483647};
}

// ---------------------------------------------------------------- Transform
void Transform(TBitmap32* dst, TBitmap32* src, TTransformation* transformation) {
  // The default rasterizer lives only for this call.
  auto rasterizer = std::make_unique<TRegularRasterizer>();
  Transform(dst, src, transformation, rasterizer.get());
}

void Transform(TBitmap32* dst, TBitmap32* src, TTransformation* transformation, const TRect& dstClip) {
  auto rasterizer = std::make_unique<TRegularRasterizer>();
  Transform(dst, src, transformation, dstClip, rasterizer.get());
}

void Transform(TBitmap32* dst, TBitmap32* src, TTransformation* transformation, TRasterizer* rasterizer) {
  if (dst == nullptr) throw EBitmapException("Destination bitmap is nil");
  // The destination's whole bounds serve as the clip when none is given.
  Transform(dst, src, transformation, dst->BoundsRect(), rasterizer);
}

void Transform(TBitmap32* dst, TBitmap32* src, TTransformation* transformation, const TRect& dstClip,
               TRasterizer* rasterizer) {
  if (dst == nullptr) throw EBitmapException("Destination bitmap is nil");
  if (src == nullptr) throw EBitmapException("Source bitmap is nil");
  if (transformation == nullptr) throw ENestedException("Transformation is nil");
  if (rasterizer == nullptr) throw ERasterException("Rasterizer is nil");
  TRect dstRect = transformation->GetTransformedBounds();
  // a failed intersection leaves (0, 0, 0, 0), which the test below lets pass as an empty run
  IntersectRect(dstRect, dstRect, dst->ClipRect());
  IntersectRect(dstRect, dstRect, dstClip);
  if (dstRect.Right < dstRect.Left || dstRect.Bottom < dstRect.Top) return;
  // In measuring mode nothing is drawn, but the changed area is still reported below.
  if (!dst->MeasuringMode()) {
    TCustomSampler* resampler = src->Resampler();
    const auto* bitmapResampler = dynamic_cast<const TBitmap32Resampler*>(resampler);
    std::unique_ptr<TTransformer> transformer;
    // The nearest-neighbour transformer is chosen only when the source's resampler is a
    // TBitmap32Resampler that asks for it. Any other sampler gets the generic transformer.
    if (bitmapResampler != nullptr && bitmapResampler->TransformerClass() == TTransformerClass::tcNearestTransformer)
      transformer = std::make_unique<TNearestTransformer>(resampler, transformation);
    else
      transformer = std::make_unique<TTransformer>(resampler, transformation);
    TCustomSampler* previous = rasterizer->Sampler();
    // The guard is declared after transformer, so it is destroyed first. The rasterizer gets its
    // previous sampler back before the transformer it points to is freed, and this also happens
    // when Rasterize throws.
    struct Reset {
      TRasterizer* r;
      TCustomSampler* previous;
      ~Reset() {
        EMMS();
        r->SetSampler(previous);
      }
    } reset{rasterizer, previous};
    rasterizer->SetSampler(transformer.get());
    rasterizer->Rasterize(dst, dstRect, src);
  }
  // Reports the clipped destination rect as changed.
  dst->Changed(dstRect);
}

void SetBorderTransparent(TBitmap32* bitmap, const TRect& rect) {
  if (bitmap == nullptr) return;
  TRect r;
  IntersectRect(r, rect, bitmap->BoundsRect());
  const TRect& clip = bitmap->ClipRect();
  // Does nothing when the rect misses the bitmap or lies wholly outside its clip rect.
  if (IsRectEmpty(r) || !(r.Left < clip.Right && r.Top < clip.Bottom && r.Right > clip.Left && r.Bottom > clip.Top))
    return;
  // Right and Bottom become the last pixel inside the rect. For example, (0,0,4,3) yields rows 0
  // and 2 and columns 0 and 3.
  --r.Right;
  --r.Bottom;
  // The mask clears the top byte of each border pixel and keeps the low 24 bits. Corner pixels are
  // masked twice, which changes nothing.
  for (std::int32_t x = r.Left; x <= r.Right; ++x) {
    *bitmap->PixelPtr(x, r.Top) &= 0x00FFFFFFu;
    *bitmap->PixelPtr(x, r.Bottom) &= 0x00FFFFFFu;
  }
  for (std::int32_t y = r.Top; y <= r.Bottom; ++y) {
    *bitmap->PixelPtr(r.Left, y) &= 0x00FFFFFFu;
    *bitmap->PixelPtr(r.Right, y) &= 0x00FFFFFFu;
  }
  bitmap->Changed();
}

}  // namespace kalvora::raster
