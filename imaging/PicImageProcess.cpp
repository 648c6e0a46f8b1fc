// TPicImage: processing operations (one px call each, with backup, abort and error protocol),
// shape and text drawing, the control frame, layered saving, screen capture and the cut-out
// of the floater region.
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "PicImageVCL.h"
#include "PxDraw.h"
#include "PxEffects.h"
#include "PxFile.h"
#include "PxPaint.h"
#include "PxProcess.h"
#include "Rounding.h"

namespace {

// Packs the colour as 0xRRGGBB, with red in bits 16–23, green in bits 8–15 and blue in bits 0–7,
// and drops alpha. For example, (255, 128, 0) becomes 0xFF8000.
uint32_t Rgb(const QColor& c) { return uint32_t(c.red()) << 16 | uint32_t(c.green()) << 8 | uint32_t(c.blue()); }

// The status callback is asked before and after a processing call, so an abort requested
// before or during the call (from event processing) takes effect.
int AskStatus(int percent) {
  px::StatusCallback cb = px::GetStatusCallback();
  // Gives kAborted only when a callback is installed and it answers 0. No callback, or any nonzero
  // answer, gives kOk.
  return cb.fn && cb.fn(percent, cb.user) == 0 ? px::kAborted : px::kOk;
}

}  // namespace

// Runs one processing call on either the whole bitmap or a cut-out of the region. The chain goes
// on only while the status stays 1: status at 0 %, then op, then status at 100 %. Any other value
// skips the remaining steps and becomes the result passed to RaiseMethodError.
int TPicImage::PlainProcess(const QString& opName, const std::function<int(px::Bitmap&)>& op, bool cutOutAware) {
  // Only cut-out-aware operations check whether processing is allowed and preset lastError_ to 1.
  // The others leave lastError_ as it was until the call ends.
  if (cutOutAware) {
    CheckProcessingAllowed();
    lastError_ = 1;
  }
  if (!allocated_ || !bitmap_.allocated()) {
    lastError_ = -2;
    throw EPicImageError(QStringLiteral("%1 \n%2: Image not allocated.").arg(objectName(), opName));
  }
  // The cut-out path needs all three: cut-out awareness, an enabled floater and a non-empty
  // region. Otherwise op sees the whole bitmap, even when a region exists.
  const bool cut = cutOutAware && enableFloater_ && !rgn_.isEmpty();
  if (cut) CutOutRegion();
  px::Bitmap& target = cut ? cutOut_ : bitmap_;
  // BeginProcessing and ProcessingDone must be paired on the same target. The catch block calls
  // ProcessingDone too, so an exception from op or the callback still closes the bracket before it
  // is rethrown.
  BeginProcessing(target);
  int status;
  try {
    status = AskStatus(0);
    if (status == 1) status = op(target);
    if (status == 1) status = AskStatus(100);
  } catch (...) {
    // On an exception the cut-out is not pasted back, so cutOut_ and the region stay as the cut
    // left them.
    lastError_ = px::kFail;
    ProcessingDone(target);
    throw;
  }
  lastError_ = status;
  ProcessingDone(target);
  // The cut-out is pasted back even after a failed or aborted op, so the bitmap always gets its
  // region back. The op's own non-1 status then takes precedence over the paste result. The region
  // bounds are refreshed only on full success.
  if (cut && !rgn_.isEmpty()) {
    lastError_ = PasteCutOut();
    if (status != 1) lastError_ = status;
    else UpdateRgnBounds();
  }
  return RaiseMethodError(opName, lastError_);
}

int TPicImage::Size(int width, int height, int flags) {
  // The size before processing is kept so that DoSized gets both the old and the new dimensions.
  const int oldW = bitmapWidth_, oldH = bitmapHeight_;
  return PlainProcess(QStringLiteral("Size"), [&](px::Bitmap& t) {
    int st = px::SizeBitmap(t, width, height, flags);
    if (st == 1) {
      // These geometry updates run inside op, so they happen only on success and before the 100 %
      // status query and the paste.
      ScrollToOrigin();
      DoSized(oldW, oldH, width, height);
      BitmapGeometryChanged();
      SetPaintSizeMode(paintSizeMode_);
    }
    return st;
  }, true);
}

int TPicImage::Rotate(int angle, int flags, TColor fillColor) {
  // The fill colour is resolved once, outside op, through the widget palette.
  const uint32_t fill = Rgb(ColorToQColor(fillColor, &palette()));
  return PlainProcess(QStringLiteral("Rotate"), [&](px::Bitmap& t) {
    int st = px::RotateBitmap(t, angle, flags, fill);
    if (st == 1) {
      // The notification gets the angle divided by 100. For example, 4500 is reported as 45.0.
      DoRotated(angle / 100.0);
      BitmapGeometryChanged();
    }
    return st;
  }, true);
}

int TPicImage::FastRotate(int angle) {
  // Unlike the PlainProcess operations, this one has no cut-out path and no status-callback
  // queries, and it is refused with kNotSupported while a floater region exists.
  if (enableFloater_ && !rgn_.isEmpty()) ForceMethodError(QStringLiteral("FastRotate"), px::kNotSupported);
  if (!allocated_ || !bitmap_.allocated()) {
    lastError_ = -2;
    throw EPicImageError(QStringLiteral("%1 \nFastRotate: Image not allocated.").arg(objectName()));
  }
  BeginProcessing(bitmap_);
  int status = px::RotateBitmapViewPerspective(bitmap_, angle);
  // Even when the rotation returns 1, a requested abort skips the scroll, geometry and
  // notification updates. lastError_ still takes the rotation status.
  if (status == 1 && !Aborted()) {
    ScrollToOrigin();
    BitmapGeometryChanged();
    DoFastRotated(angle / 100.0);
  }
  lastError_ = status;
  ProcessingDone(bitmap_);
  return RaiseMethodError(QStringLiteral("FastRotate"), status);
}

int TPicImage::Flip() {
  return PlainProcess(QStringLiteral("Flip"), [](px::Bitmap& t) { return px::FlipBitmap(t); }, true);
}

int TPicImage::Reverse() {
  return PlainProcess(QStringLiteral("Reverse"), [](px::Bitmap& t) { return px::ReverseBitmap(t); }, true);
}

int TPicImage::GrayScale(int bits) {
  // Runs without the cut-out, so the whole bitmap is converted.
  int status = PlainProcess(QStringLiteral("GrayScale"), [&](px::Bitmap& t) {
    int st = px::GrayScaleBitmap(t, bits);
    if (st == 1) BitmapGeometryChanged();
    return st;
  }, false);
  // The floater background is converted to the same bits only after a successful pass. If that
  // conversion fails, the floater resources are dropped and lastError_ takes the failure, which is
  // returned without going through RaiseMethodError.
  if (status == 1 && enableFloater_ && background_.allocated() && !Aborted()) {
    int st = px::GrayScaleBitmap(background_, bits);
    if (st != 1) {
      FreeFloaterResources();
      lastError_ = st;
    }
  }
  return lastError_;
}

int TPicImage::Sharpen(int sharpness) {
  return PlainProcess(QStringLiteral("Sharpen"), [&](px::Bitmap& t) { return px::SharpenBitmap(t, sharpness); }, false);
}

int TPicImage::GaussianFilter(int radius) {
  return PlainProcess(QStringLiteral("GaussianFilter"), [&](px::Bitmap& t) { return px::GaussianFilterBitmap(t, radius); },
                      false);
}

int TPicImage::BalanceColors(const double red[3], const double green[3], const double blue[3]) {
  return PlainProcess(QStringLiteral("BalanceColors"), [&](px::Bitmap& t) { return px::BalanceColors(t, red, green, blue); },
                      false);
}

int TPicImage::Fill(TColor color) {
  const uint32_t rgb = Rgb(ColorToQColor(color, &palette()));
  return PlainProcess(QStringLiteral("Fill"), [&](px::Bitmap& t) {
    // With no region the whole bitmap is filled. Otherwise each region rectangle is made
    // edge-exclusive (right and bottom plus 1) and mapped to storage coordinates. For example,
    // QRect(2,3,4,5) gives l=2, tp=3, rr=6, b=8 before mapping, so the stored width is rr-l.
    if (rgn_.isEmpty()) return px::FillBitmap(t, rgb);
    QRegion stored;
    for (const QRect& r : rgn_) {
      int l = r.left(), tp = r.top(), rr = r.right() + 1, b = r.bottom() + 1;
      px::ViewToBitmapRect(t, l, tp, rr, b);
      stored += QRect(l, tp, rr - l, b - tp);
    }
    return px::FillBitmap(t, rgb, &stored);
  }, false);
}

int TPicImage::Combine(int left, int top, int width, int height, const px::Bitmap* source, int srcLeft, int srcTop,
                       int operation) {
  return PlainProcess(QStringLiteral("Combine"), [&](px::Bitmap& t) {
    // A null or unallocated source returns kInvalidBitmap and leaves the target untouched.
    if (!source || !source->allocated()) return int(px::kInvalidBitmap);
    // A copy, so a source that shares pixels with this picture stays as it was.
    px::Bitmap copy;
    // If the copy fails, its status is returned and nothing is combined.
    int st = px::CopyBitmap(*source, copy);
    if (st != 1) return st;
    return px::CombineBitmap(t, left, top, width, height, copy, srcLeft, srcTop, operation);
  }, false);
}

// Bypasses PlainProcess and always works on bitmap_ itself, floater or not. The region, mapped to
// storage coordinates, is passed as a mask. An empty region passes null.
int TPicImage::RemoveRedeye(TColor newColor, int threshold, int lightness) {
  CheckAllocated(QStringLiteral("RemoveRedeye"), 0);
  BeginStatusCallback();
  int status;
  {
    QRegion stored;
    for (const QRect& r : rgn_) {
      int l = r.left(), tp = r.top(), rr = r.right() + 1, b = r.bottom() + 1;
      px::ViewToBitmapRect(bitmap_, l, tp, rr, b);
      stored += QRect(l, tp, rr - l, b - tp);
    }
    status = px::RemoveRedeyeBitmap(bitmap_, Rgb(ColorToQColor(newColor, &palette())), threshold, lightness,
                                    rgn_.isEmpty() ? nullptr : &stored);
  }
  EndStatusCallback();
  if (status == 1) {
    // On success the list entry at listIndex_ is replaced, but only when the index is within the
    // list bounds.
    if (list_ && listIndex_ >= 0 && listIndex_ < list_->count()) list_->set(listIndex_, bitmap_);
    UpdateBitmapInfo();
  }
  // The auto-invalidate runs whatever the status.
  invalidateIfAuto();
  return RaiseMethodError(QStringLiteral("RemoveRedeye"), status);
}

px::ShapeStyle TPicImage::ShapeStyleOf(const px::Bitmap* target, QImage& background) {
  const QPalette* pal = &palette();
  // With DrawPersistence, the thicknesses and shadow depths are divided by the zoom percentage.
  // For example, zoom 200 gives scale 2.0, so a border thickness of 6 becomes 3 after
  // RoundHalfEven.
  const double scale = DrawPersistence() ? std::max(1, PaintZoomFactor()) / 100.0 : 1.0;
  px::ShapeStyle s;
  s.fillColor = ColorToQColor(PatternBackColor(), pal);
  s.backgroundStyle = int(ShapeBackgroundStyle());
  // The caller's image is cleared first, so a stale texture from an earlier call is never reused.
  background = QImage();
  s.backgroundRect = QRect(BackgroundImageLeft(), BackgroundImageTop(), BackgroundImageWidth(), BackgroundImageHeight());
  if (ShapeBackgroundStyle() == sbsGradient || ShapeBackgroundStyle() == sbsTranslucentGradient) {
    // The gradient styles replace the plain style with codes 3 or 4, and the background rect
    // becomes the gradient image's own rect.
    s.backgroundStyle = ShapeBackgroundStyle() == sbsGradient ? 3 : 4;
    // The gradient is built at least 1×1, even for a zero-sized shape.
    background = px::GradientImage(QSize(std::max(1, ShapeWidth()), std::max(1, ShapeHeight())), int(gradientStyle_),
                                   ColorToQColor(GradientStartColor(), pal), ColorToQColor(GradientEndColor(), pal),
                                   int(gradientSteps_));
    s.backgroundRect = background.rect();
  } else if (target && target->allocated()) {
    background = px::ToQImage(*target);
  }
  // s.background points into the caller's QImage, so that image must outlive every use of the
  // returned style. This is why it is an out parameter.
  s.background = background.isNull() ? nullptr : &background;
  s.patternColor = ColorToQColor(PatternForeColor(), pal);
  s.patternStyle = int(PatternStyle());
  s.borderColor = ColorToQColor(ShapeBorderColor(), pal);
  s.borderStyle = int(ShapeBorderStyle());
  s.borderThickness = kalvora::RoundHalfEven(ShapeBorderThickness() / scale);
  s.innerHilite = ColorToQColor(ShapeInnerBandHiliteColor(), pal);
  s.innerShadow = ColorToQColor(ShapeInnerBandShadowColor(), pal);
  s.innerStyle = int(ShapeInnerBandStyle());
  s.innerThickness = kalvora::RoundHalfEven(ShapeInnerBandThickness() / scale);
  s.outerHilite = ColorToQColor(ShapeOuterBandHiliteColor(), pal);
  s.outerShadow = ColorToQColor(ShapeOuterBandShadowColor(), pal);
  s.outerStyle = int(ShapeOuterBandStyle());
  s.outerThickness = kalvora::RoundHalfEven(ShapeOuterBandThickness() / scale);
  s.shadowX = kalvora::RoundHalfEven(ShadowXDepth() / scale);
  s.shadowY = kalvora::RoundHalfEven(ShadowYDepth() / scale);
  s.shadowColor = ColorToQColor(ShadowColor(), pal);
  return s;
}

int TPicImage::DrawShape(int shape, const px::Bitmap* target) {
  QPainter* canvas = BeginDrawCanvas(true);
  // With no canvas, lastError_ is -1 and the error goes through RaiseMethodError without drawing.
  if (!canvas) {
    lastError_ = -1;
    return RaiseMethodError(QStringLiteral("DrawShape"), -1);
  }
  QImage background;
  // The background image lives in this frame until EndDrawCanvas, as the style points into it.
  const px::ShapeStyle s = ShapeStyleOf(target, background);
  int status = px::EfxDraw3dShape(*canvas, shape, QRect(ShapeLeft(), ShapeTop(), ShapeWidth(), ShapeHeight()), s);
  EndDrawCanvas(canvas);
  return RaiseMethodError(QStringLiteral("DrawShape"), status);
}

int TPicImage::DrawText(const QString& text, const px::Bitmap* target) {
  QPainter* canvas = BeginDrawCanvas(true);
  if (!canvas) {
    lastError_ = -1;
    return RaiseMethodError(QStringLiteral("DrawText"), -1);
  }
  const QRect rect(TextLeft(), TextTop(), TextWidth(), TextHeight());
  QImage texture;
  if (target && target->allocated()) {
    texture = px::ToQImage(*target);
    // With DrawPersistence and a non-empty text rect, the texture is stretched to the rect size.
    // Otherwise it keeps the target's size.
    if (DrawPersistence() && !rect.isEmpty()) texture = texture.scaled(rect.size());
  }
  const QPalette* pal = &palette();
  px::TextStyle s;
  s.angle = TextAngle();
  // The flags combine the style code and the alignment flags, plus bit 4096 when word wrap is on.
  s.flags = TextStyleCode(TextStyle()) | TextAlignFlags(TextAlign()) | (TextWordWrap() ? 4096 : 0);
  s.shadowX = ShadowXDepth();
  s.shadowY = ShadowYDepth();
  s.color = ColorToQColor(textColor_, pal);
  s.shadowColor = ColorToQColor(ShadowColor(), pal);
  s.hiliteColor = ColorToQColor(TextHiliteColor(), pal);
  s.font = textFont_;
  s.texture = texture.isNull() ? nullptr : &texture;
  int status = px::EfxDrawRotated3dText(*canvas, text, rect, s);
  EndDrawCanvas(canvas);
  return RaiseMethodError(QStringLiteral("DrawText"), status);
}

int TPicImage::DrawFrame(const QRect& rect) {
  // The overlay layer is recreated, transparent, only when the widget size differs. Otherwise each
  // frame is painted over what the layer already holds.
  if (windowLayer_.size() != size()) {
    windowLayer_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    windowLayer_.fill(Qt::transparent);
  }
  QPainter p(&windowLayer_);
  QRect r = rect;
  DrawFrame(p, r);
  // Only a repaint is scheduled. The result is always 1.
  update();
  return 1;
}

int TPicImage::SaveWithLayers(const QString& fileName, int format, int saveOptions, int flags, int qfactor, int bits) {
  (void)flags;
  // A missing or empty layer list returns kInvalidBitmap before anything is written.
  if (!list_ || list_->count() == 0) return px::kInvalidBitmap;
  px::SaveOptions o;
  o.flags = uint32_t(saveOptions);
  // The file name goes through QFile::encodeName, so the path reaches the saver in the local 8-bit
  // encoding.
  return px::SaveBitmapList(QFile::encodeName(fileName).toStdString(), *list_, format, bits, qfactor, o);
}

void TPicImage::CaptureScreenAround(uint32_t point, bool freeList) {
  // DrawZoomInRect is called with the previous capture rect before the new one is worked out, and
  // with the new rect afterwards.
  DrawZoomInRect(captureRect_);
  if (freeList) FreeImage();
  // The point packs x in the low 16 bits and y in the high 16 bits. For example, 0x00C80064 gives
  // x=100 and y=200. Both are unsigned, so neither can be negative.
  const int x = int(point & 0xFFFF), y = int(point >> 16);
  // A zoom factor of 0 (or less) would divide by zero: such a capture takes the area 1:1.
  int zoom = PaintZoomFactor();
  if (zoom <= 0) zoom = 100;
  // The captured area is the widget size scaled by 100/zoom. For example, a 400×300 widget at zoom
  // 200 grabs 200×150 screen pixels.
  const int w = kalvora::RoundHalfAwayFromZero(double(width()) * 100 / zoom), h = kalvora::RoundHalfAwayFromZero(double(height()) * 100 / zoom);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1, 1);
  // The area is centred on the point and clipped to the primary screen. With no screen, it falls
  // back to a 1×1 rect at the origin.
  QRect r = QRect(x - w / 2, y - h / 2, w, h).intersected(screenRect);
  // After clipping, each side is at least one pixel.
  if (r.width() <= 0) r.setWidth(1);
  if (r.height() <= 0) r.setHeight(1);
  DrawZoomInRect(r);
  captureRect_ = r;
  QImage shot;
  if (screen) shot = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
  // A failed or impossible grab is replaced by a black image of the rect's size, so a bitmap is
  // still stored.
  if (shot.isNull()) {
    shot = QImage(r.size(), QImage::Format_RGB32);
    shot.fill(Qt::black);
  }
  px::Bitmap bmp;
  int st = px::FromQImage(shot, bmp);
  if (st != 1) {
    lastError_ = st;
    return;
  }
  // refBitmap_ is forced off only for the StoreBitmapInList call and then restored.
  const bool ref = refBitmap_;
  refBitmap_ = false;
  lastError_ = StoreBitmapInList(&bmp);
  refBitmap_ = ref;
}

// Clips the rect to the source's view in place, updating the caller's variables. For example,
// left=-3 and width=10 become left=0 and width=7. A failed creation returns 0. dst is replaced
// only when the combine returns 1, so on any failure it keeps its old content.
int TPicImage::CopyRectToNewBitmap(px::Bitmap& dst, const px::Bitmap& src, int& left, int& top, int& width,
                                   int& height) {
  if (left < 0) width += left, left = 0;
  if (top < 0) height += top, top = 0;
  if (width > src.viewWidth() - left) width = src.viewWidth() - left;
  if (height > src.viewHeight() - top) height = src.viewHeight() - top;
  px::Bitmap out;
  if (px::CreateBitmap(out, width, height, src.bits, &src.palette) != 1) return 0;
  // The new bitmap starts in view perspective 0.
  out.viewPerspective = 0;
  int st = px::CombineBitmap(out, 0, 0, width, height, src, left, top, 800);
  if (st == 1) dst = std::move(out);
  return st;
}

int TPicImage::CutOutRegion() {
  // Any view perspective other than 0 or 1 is normalized first, so the region's bounding rect
  // addresses the stored pixels directly.
  if (bitmap_.viewPerspective != 0 && bitmap_.viewPerspective != 1) px::NormalizeViewPerspective(bitmap_);
  const QRect b = rgn_.boundingRect();
  cutOutRect_ = b;
  px::InitBitmap(cutOut_);
  int l = b.left(), t = b.top(), w = b.width(), h = b.height();
  int status = CopyRectToNewBitmap(cutOut_, bitmap_, l, t, w, h);
  // The cut-out rect is the clipped one, and the cut-out region is made relative to its clipped
  // origin.
  cutOutRect_ = QRect(l, t, w, h);
  cutOutRgn_ = rgn_.translated(-l, -t);
  return RaiseMethodError(QStringLiteral("Floater"), status);
}

int TPicImage::PasteCutOut() {
  // old is the rect the cut-out was taken from. Processing may have changed cutOut_'s size since.
  const QRect old = cutOutRect_;
  // The region follows the cut-out: its shape while the size is kept, the whole cut-out when
  // processing changed the size.
  QRegion shape = cutOut_.width == old.width() && cutOut_.height == old.height()
                      ? cutOutRgn_
                      : QRegion(0, 0, cutOut_.width, cutOut_.height);
  // The region is cleared before the background is restored and the new placement is computed.
  rgn_ = QRegion();
  // The saved background restores what was under the old rect before the processed cut-out is
  // placed.
  if (background_.allocated()) {
    px::CombineBitmap(bitmap_, old.left(), old.top(), old.width(), old.height(), background_, 0, 0, 800);
    px::InitBitmap(background_);
  }
  // The processed cut-out is centred on the old rect. For example, old left 10 and width 100 with
  // a 60-wide result give newLeft = 10 + 20 = 30.
  const int newLeft = old.left() + (old.width() - cutOut_.width) / 2;
  const int newTop = old.top() + (old.height() - cutOut_.height) / 2;
  const QRect rb = shape.boundingRect();
  int l = newLeft + rb.left(), t = newTop + rb.top(), w = rb.width(), h = rb.height();
  // The pixels under the new shape are saved as the background before the paste, so a later lift
  // or paste can restore them. If this fails, the background is cleared and an exception is
  // thrown.
  if (CopyRectToNewBitmap(background_, bitmap_, l, t, w, h) != 1) {
    px::InitBitmap(background_);
    lastError_ = -1;
    throw EPicImageError(QStringLiteral("%1 \nNot enough memory to allocate background bitmap.").arg(objectName()));
  }
  // The new region is clipped to the bitmap's view.
  rgn_ = shape.translated(newLeft, newTop).intersected(QRect(0, 0, bitmap_.viewWidth(), bitmap_.viewHeight()));
  cutOutRgn_ = shape;
  cutOutRect_ = QRect(newLeft, newTop, cutOut_.width, cutOut_.height);
  int status = px::CombineBitmap(bitmap_, newLeft, newTop, cutOut_.width, cutOut_.height, cutOut_, 0, 0, 800);
  // The list entry is refreshed before the repaint, and the paste status is returned.
  if (list_ && listIndex_ >= 0 && listIndex_ < list_->count()) list_->set(listIndex_, bitmap_);
  update();
  return status;
}
