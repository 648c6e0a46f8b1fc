/*
 * A Qt widget that draws into an offscreen 32-bit buffer and copies it to the screen, plus three
 * layers built on it. TCustomPaintBox32 decides which parts need redrawing, either through invalid
 * rects or through a micro-tiles optimizer, depending on the repaint mode. TPaintBox32 lets a
 * handler fill the buffer. TCustomImage32 draws a bitmap and its layers through an ordered list of
 * paint stages, using a cached bitmap-to-control transform. TImgView32 adds scroll bars, centring,
 * a margin around the bitmap and a size grip. A change reaches an area handler or Changed, which
 * schedules update(); paintEvent then runs DoPaintBuffer, which repaints the invalid rects, and
 * copies the buffer out.
 */
#include "Image32.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "RepaintOptimizer.h"
#include "Resamplers.h"
#include "Rounding.h"

namespace kalvora::raster {

// ---- paint box ----

TCustomPaintBox32::TCustomPaintBox32(QWidget* parent) : QWidget(parent) {
  // Every pixel of the viewport comes from the buffer, so Qt does not need to clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Mouse moves are reported even with no button held, so layers can change the cursor on hover.
  setMouseTracking(true);
  // The optimizer shares the buffer and the invalid-rect list with the control and fills that list
  // itself.
  optimizer_ = std::make_unique<TMicroTilesRepaintOptimizer>(&buffer_, &invalidRects_);
  resize(192, 192);
  // Sizes the buffer to the initial 192x192 viewport.
  ResizeBuffer();
}

TCustomPaintBox32::~TCustomPaintBox32() = default;

void TCustomPaintBox32::SetRepaintMode(TRepaintMode value) {
  // The old handler is dropped first, so in rmFull mode the buffer has no area handler at all.
  buffer_.OnAreaChanged = nullptr;
  if (value == TRepaintMode::rmOptimizer)
    buffer_.OnAreaChanged = [this](TBitmap32*, const TRect& a, std::uint32_t info) {
      optimizer_->AreaUpdateHandler(a, info);
      RequestRepaint();
    };
  else if (value == TRepaintMode::rmDirect)
    buffer_.OnAreaChanged = [this](TBitmap32*, const TRect& a, std::uint32_t info) {
      TRect r = a;
      // For a line, the low 24 bits of info hold its width. A line from (10,20) to (4,8) with
      // width 2 gives w = 3 and the rect (1,5,13,23).
      if ((info & AREAINFO_LINE_BIT) != 0 && (info & AREAINFO_RECT) == 0) {
        // A line: its corners in any order, widened by its width.
        const int w = int(info & 0xFFFFFF) + 1;
        r = {std::min(a.Left, a.Right) - w, std::min(a.Top, a.Bottom) - w, std::max(a.Left, a.Right) + w,
             std::max(a.Top, a.Bottom) + w};
      }
      addInvalidRect(r);
      updateRect(r);
    };
  // The optimizer runs only in optimizer mode.
  optimizer_->SetEnabled(value == TRepaintMode::rmOptimizer);
  repaintMode_ = value;
  Invalidate();
}

void TCustomPaintBox32::updateRect(const TRect& r) {
  TRect c;
  // Rects outside the viewport schedule nothing.
  if (IntersectRect(c, r, GetViewportRect())) update(QRect(c.Left, c.Top, c.Width(), c.Height()));
}

void TCustomPaintBox32::RequestRepaint() {
  TRect r;
  // When the optimizer can give the bounds of its pending areas, only that rect is updated;
  // otherwise the whole widget is.
  if (optimizer_->Enabled() && !forceFullRepaint_ && optimizer_->PendingBounds(r)) updateRect(r);
  else update();
}

void TCustomPaintBox32::addInvalidRect(const TRect& r) {
  TRect c;
  if (IntersectRect(c, r, GetViewportRect())) invalidRects_.push_back(c);
}

bool TCustomPaintBox32::CustomRepaint() const {
  // A full repaint overrides the optimizer's pending updates.
  return optimizer_->Enabled() && !forceFullRepaint_ && optimizer_->UpdatesAvailable();
}

void TCustomPaintBox32::DoPrepareInvalidRects() {
  if (optimizer_->Enabled() && !forceFullRepaint_) optimizer_->PerformOptimization();
}

void TCustomPaintBox32::DoPaintBuffer() {
  // A forced full repaint drops the collected rects, so the whole viewport is redrawn; otherwise
  // the optimizer turns its areas into invalid rects.
  if (forceFullRepaint_) {
    forceFullRepaint_ = false;
    invalidRects_.clear();
  } else {
    DoPrepareInvalidRects();
  }
  bufferValid_ = true;
}

void TCustomPaintBox32::Invalidate() {
  bufferValid_ = false;
  update();
}

void TCustomPaintBox32::ForceFullInvalidate() {
  if (optimizer_->Enabled()) optimizer_->Reset();
  forceFullRepaint_ = true;
  Invalidate();
}

TRect TCustomPaintBox32::GetViewportRect() const { return {0, 0, width(), height()}; }

void TCustomPaintBox32::paintEvent(QPaintEvent*) {
  if (optimizer_->Enabled()) optimizer_->BeginPaint();
  // The buffer is refreshed only when it was invalidated, when the optimizer has updates, or when
  // rects are waiting.
  if (!bufferValid_ || CustomRepaint() || !invalidRects_.empty()) DoPaintBuffer();
  QPainter p(this);
  const TRect v = GetViewportRect();
  const QImage img = buffer_.RgbView();
  // The whole viewport is copied: Qt clips to the region it asked for.
  p.drawImage(QRect(v.Left, v.Top, v.Width(), v.Height()), img, QRect(0, 0, v.Width(), v.Height()));
  // Overlays are drawn with QPainter on top of the copied buffer, not into the buffer.
  DoPaintGDIOverlay(p);
  if (optimizer_->Enabled()) optimizer_->EndPaint();
  // Both are reset after every paint, so the next frame starts with no pending state.
  invalidRects_.clear();
  forceFullRepaint_ = false;
}

void TCustomPaintBox32::ResizeBuffer() {
  const TRect v = GetViewportRect();
  const int w = std::max(0, v.Width()), h = std::max(0, v.Height());
  auto side = [](int cur, int want) {
    // Hysteresis: a buffer that is too small grows to the wanted size plus BufferOversize, and a
    // larger one shrinks only once it exceeds wanted plus BufferOversize. Small resizes therefore
    // keep the same buffer. Each side is at least 1.
    if (cur < want) cur = want + BufferOversize;
    else if (cur > want + BufferOversize) cur = want;
    return std::max(1, cur);
  };
  const int nw = side(buffer_.Width(), w), nh = side(buffer_.Height(), h);
  // The size is set under Lock, and the optimizer and a full invalidate follow only when a side
  // actually changed.
  if (nw != buffer_.Width() || nh != buffer_.Height()) {
    buffer_.Lock();
    buffer_.SetSize(nw, nh);
    buffer_.Unlock();
    optimizer_->BufferResizedHandler(nw, nh);
    ForceFullInvalidate();
  }
  bufferValid_ = false;
}

void TCustomPaintBox32::resizeEvent(QResizeEvent*) {
  ResizeBuffer();
  if (OnResize) OnResize();
}

void TCustomPaintBox32::enterEvent(QEnterEvent*) {
  mouseInControl_ = true;
  if (OnMouseEnter) OnMouseEnter();
}
void TCustomPaintBox32::leaveEvent(QEvent*) {
  mouseInControl_ = false;
  if (OnMouseLeave) OnMouseLeave();
}

namespace {
bool isArrowKey(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }
}  // namespace

bool TCustomPaintBox32::event(QEvent* e) {
  // Arrow keys the control wants must not be taken as shortcuts by the window first.
  if (e->type() == QEvent::ShortcutOverride && (Options & pboWantArrowKeys) != 0 &&
      isArrowKey(static_cast<QKeyEvent*>(e)->key())) {
    // Accepting the override makes Qt deliver the arrow key to keyPressEvent instead of a window
    // shortcut.
    e->accept();
    return true;
  }
  return QWidget::event(e);
}

void TCustomPaintBox32::keyPressEvent(QKeyEvent* e) {
  // Wanted arrow keys go only to OnKeyDown and stop there. Other keys also reach OnKeyDown and
  // then Qt's default. Arrow keys that are not wanted skip OnKeyDown.
  if ((Options & pboWantArrowKeys) != 0 && isArrowKey(e->key())) {
    if (OnKeyDown) OnKeyDown(e->key(), e->modifiers());
    e->accept();
    return;
  }
  if (!isArrowKey(e->key()) && OnKeyDown) OnKeyDown(e->key(), e->modifiers());
  QWidget::keyPressEvent(e);
}

void TCustomPaintBox32::mousePressEvent(QMouseEvent* e) {
  // Takes focus on click only when pboAutoFocus is set and the widget is focusable and enabled.
  if ((Options & pboAutoFocus) != 0 && focusPolicy() != Qt::NoFocus && isEnabled()) setFocus(Qt::MouseFocusReason);
  e->accept();
}

TPaintBox32::TPaintBox32(QWidget* parent) : TCustomPaintBox32(parent) {}

void TPaintBox32::DoPaintBuffer() {
  const bool optimized = optimizer_->Enabled();
  // The handler's drawing is bracketed by the optimizer's buffer-paint calls. The guard ends the
  // buffer update even if the handler throws.
  if (optimized) optimizer_->BeginPaintBuffer();
  {
    // What the handler draws is the repaint itself, not a change that asks for another one.
    buffer_.BeginUpdate();
    struct EndUpdate {
      TBitmap32& b;
      ~EndUpdate() { b.EndUpdate(); }
    } end{buffer_};
    if (OnPaintBuffer) OnPaintBuffer(this);
  }
  // The base then clears or prepares the invalid rects and marks the buffer valid.
  TCustomPaintBox32::DoPaintBuffer();
  if (optimized) optimizer_->EndPaintBuffer();
}

// ---- image ----

TCustomImage32::TCustomImage32(QWidget* parent) : TCustomPaintBox32(parent) {
  layers_ = std::make_unique<TLayerCollection>(this);
  bitmap_.OnResize = [this](TNotifiablePersistent*) { BitmapResized(); };
  layers_->OnChange = [this] { Changed(); };
  layers_->OnGDIUpdate = [this] { update(); };
  layers_->OnSetCursor = [this](const TCustomLayer* l) { showLayerCursor(l); };
  // The viewport scale is the cached 16.16 bitmap-to-control factor as a float. UpdateCache runs
  // first, so a stale cache is never reported.
  layers_->OnGetViewportScale = [this](float& sx, float& sy) {
    UpdateCache();
    sx = cachedXForm_[0] * FixedToFloat;
    sy = cachedXForm_[1] * FixedToFloat;
  };
  layers_->OnGetViewportShift = [this](float& sx, float& sy) {
    UpdateCache();
    sx = float(cachedXForm_[2]);
    sy = float(cachedXForm_[3]);
  };
  // The optimizer is given the layer collection so it learns of layer changes.
  optimizer_->RegisterLayerCollection(layers_.get());
  SetRepaintMode(TRepaintMode::rmFull);
  InitDefaultStages();
}

TCustomImage32::~TCustomImage32() {
  // Unregistered before the layers are destroyed, and the bitmap handlers that capture this are
  // cleared, so nothing calls into the control while it is being destroyed.
  optimizer_->UnregisterLayerCollection(layers_.get());
  layers_.reset();
  bitmap_.OnResize = nullptr;
  bitmap_.OnChange = nullptr;
  bitmap_.OnAreaChanged = nullptr;
}

void TCustomImage32::InitDefaultStages() {
  stages_.Clear();
  auto add = [&](unsigned code, bool dsgn, bool run, unsigned param = 0) {
    TPaintStage* s = stages_.Add();
    s->Stage = code;
    s->DsgnTime = dsgn;
    s->RunTime = run;
    s->Parameter = param;
  };
  // Frames are drawn only at design time. Background, bitmap and visible layers are drawn both at
  // design time and at run time.
  add(PST_CLEAR_BACKGND, true, true);
  add(PST_CONTROL_FRAME, true, false);
  add(PST_DRAW_BITMAP, true, true);
  add(PST_BITMAP_FRAME, true, false);
  add(PST_DRAW_LAYERS, true, true, LOB_VISIBLE);
}

void TCustomImage32::SetRepaintMode(TRepaintMode value) {
  TCustomPaintBox32::SetRepaintMode(value);
  bitmap_.OnChange = nullptr;
  bitmap_.OnAreaChanged = nullptr;
  // In full mode any bitmap change resets the optimizer and repaints everything; other modes
  // repaint only the changed area.
  if (value == TRepaintMode::rmFull) {
    bitmap_.OnChange = [this](TNotifiablePersistent*) {
      if (optimizer_->Enabled()) optimizer_->Reset();
      Changed();
    };
  } else {
    bitmap_.OnAreaChanged = [this](TBitmap32*, const TRect& a, std::uint32_t) { bitmapAreaChanged(a); };
  }
}

void TCustomImage32::bitmapAreaChanged(const TRect& area) {
  if (bitmap_.Empty()) return;
  UpdateCache();
  int w = 1;
  // The area is widened by the resampler's width plus 1, since a resampled pixel is affected by
  // neighbours; a width of 1.5 gives w = 3. The corners are then mapped to control space.
  if (bitmap_.Resampler() != nullptr) w = int(std::ceil(bitmap_.Resampler()->GetWidth())) + 1;
  const TPoint tl = BitmapToControl({area.Left - w, area.Top - w});
  const TPoint br = BitmapToControl({area.Right + w, area.Bottom + w});
  std::vector<TRect> rects;
  if (bitmapAlign_ == TBitmapAlign::baTile) {
    const int tw = cachedBitmapRect_.Width(), th = cachedBitmapRect_.Height();
    // A zero tile size would divide by zero in the tile loops.
    if (tw <= 0 || th <= 0) return;
    // One copy of the rect for each tile offset, so every visible tile repaints.
    for (int j = 0; j <= height() / th; ++j)
      for (int i = 0; i <= width() / tw; ++i)
        rects.push_back({tl.X + i * tw, tl.Y + j * th, br.X + i * tw, br.Y + j * th});
  } else {
    rects.push_back({tl.X, tl.Y, br.X, br.Y});
  }
  for (const TRect& r : rects) {
    if (RepaintMode() == TRepaintMode::rmDirect) {
      addInvalidRect(r);
      updateRect(r);
    } else {
      optimizer_->AreaUpdateHandler(r, AREAINFO_RECT);
    }
  }
  // In optimizer modes one repaint follows after all the rects have been handed over.
  if (RepaintMode() != TRepaintMode::rmDirect) RequestRepaint();
}

void TCustomImage32::SetBitmap(const TBitmap32* value) {
  InvalidateCache();
  bitmap_.Assign(value);
}

void TCustomImage32::SetBitmapAlign(TBitmapAlign v) {
  InvalidateCache();
  bitmapAlign_ = v;
  Changed();
}
void TCustomImage32::SetOffsetHorz(float v) {
  if (v == offsetHorz_) return;
  InvalidateCache();
  offsetHorz_ = v;
  Changed();
}
void TCustomImage32::SetOffsetVert(float v) {
  if (v == offsetVert_) return;
  InvalidateCache();
  offsetVert_ = v;
  Changed();
}
void TCustomImage32::SetScaleMode(TScaleMode value) {
  if (value == scaleMode_) return;
  InvalidateCache();
  scaleMode_ = value;
  Changed();
}
void TCustomImage32::SetScale(float value) {
  // Clamped before the equality test, so any value below 0.001 counts as 0.001.
  if (value < 0.001f) value = 0.001f;
  if (value == scaleX_) return;
  InvalidateCache();
  scaleX_ = scaleY_ = value;
  DoScaleChange();
  Changed();
}

void TCustomImage32::EndUpdate() {
  // A programming error that must not pass silently in a release build either.
  if (updateCount_ <= 0) throw std::logic_error("Unpaired EndUpdate call");
  --updateCount_;
}

void TCustomImage32::Changed() {
  // Suppressed while an update is open. EndUpdate does not call Changed, so callers call it
  // themselves afterwards.
  if (updateCount_ != 0) return;
  // Invalidate, showing again only what the optimizer knows to have changed.
  cacheValid_ = false;
  bufferValid_ = false;
  RequestRepaint();
  if (OnChange) OnChange();
}

void TCustomImage32::Invalidate() {
  cacheValid_ = false;
  TCustomPaintBox32::Invalidate();
}

void TCustomImage32::InvalidateCache() {
  if (optimizer_->Enabled()) optimizer_->Reset();
  cacheValid_ = false;
}

bool TCustomImage32::InvalidRectsAvailable() {
  // The optimizer's areas become rects first, or the list would look empty.
  DoPrepareInvalidRects();
  return !invalidRects_.empty();
}

void TCustomImage32::DoPaintGDIOverlay(QPainter& p) {
  for (int i = 0; i < layers_->Count(); ++i) {
    TCustomLayer* l = layers_->Items(i);
    // Only layers flagged as GDI overlays draw here, after the buffer copy.
    if ((l->LayerOptions() & LOB_GDI_OVERLAY) != 0) l->PaintGDI(p);
  }
  TCustomPaintBox32::DoPaintGDIOverlay(p);
}

bool TCustomImage32::CanAutoSize(int& newWidth, int& newHeight) {
  InvalidateCache();
  int w = bitmap_.Width(), h = bitmap_.Height();
  if (scaleMode_ == TScaleMode::smScale) {
    // In smScale mode the bitmap is scaled with half-to-even rounding. Only the sides that Align
    // leaves free are set, and the result is always true.
    w = kalvora::RoundHalfEven(w * scaleX_);
    h = kalvora::RoundHalfEven(h * scaleY_);
  }
  if (Align == TAlign::alNone || Align == TAlign::alLeft || Align == TAlign::alRight) newWidth = w;
  if (Align == TAlign::alNone || Align == TAlign::alTop || Align == TAlign::alBottom) newHeight = h;
  return true;
}

void TCustomImage32::Loaded() {
  TCustomPaintBox32::Loaded();
  DoInitStages();
}

void TCustomImage32::showLayerCursor(const TCustomLayer* layer) {
  if (layer != nullptr) {
    // The control's own cursor is saved only on the first layer cursor, so switching between
    // layers keeps the original.
    if (!layerCursor_) ownCursor_ = cursor();
    layerCursor_ = true;
    setCursor(layer->Cursor());
  } else if (layerCursor_) {
    layerCursor_ = false;
    setCursor(ownCursor_);
  }
}

void TCustomImage32::leaveEvent(QEvent* e) {
  // The cursor is not restored while a layer still holds the mouse.
  if (layers_->MouseEvents && layers_->MouseListener() == nullptr) showLayerCursor(nullptr);
  TCustomPaintBox32::leaveEvent(e);
}

void TCustomImage32::BitmapResized() {
  if (AutoSize) {
    int w = width(), h = height();
    // Resizes only when both the new size and the bitmap have sides of at least 1.
    if (CanAutoSize(w, h) && w >= 1 && h >= 1 && bitmap_.Width() >= 1 && bitmap_.Height() >= 1) resize(w, h);
  }
  if (OnBitmapResize) OnBitmapResize();
  InvalidateCache();
  ForceFullInvalidate();
}

QSize TCustomImage32::GetBitmapSize() const {
  if (bitmap_.Empty() || width() == 0 || height() == 0) return {0, 0};
  const TRect v = GetViewportRect();
  const int vw = v.Width(), vh = v.Height(), bw = bitmap_.Width(), bh = bitmap_.Height();
  TScaleMode mode = scaleMode_;
  // The optimal modes resolve to a concrete mode from whether the bitmap, scaled or not, overflows
  // the viewport.
  if (mode == TScaleMode::smOptimal) mode = (bw > vw || bh > vh) ? TScaleMode::smResize : TScaleMode::smNormal;
  else if (mode == TScaleMode::smOptimalScaled)
    mode = (kalvora::RoundHalfAwayFromZero(bw * scaleX_) > vw || kalvora::RoundHalfAwayFromZero(bh * scaleY_) > vh) ? TScaleMode::smResize
                                                                               : TScaleMode::smScale;
  int cx = bw, cy = bh;
  switch (mode) {
    case TScaleMode::smStretch: cx = vw; cy = vh; break;
    case TScaleMode::smResize: {
      // Fits the bitmap inside the viewport keeping its aspect ratio. A 400x200 bitmap in a
      // 100x100 viewport gives rx = 0.25 and ry = 0.5, so the size is 100x50.
      const double rx = double(vw) / bw, ry = double(vh) / bh;
      if (rx >= ry) { cx = kalvora::RoundHalfAwayFromZero(bw * ry); cy = vh; }
      else { cx = vw; cy = kalvora::RoundHalfAwayFromZero(bh * rx); }
      break;
    }
    case TScaleMode::smScale: cx = kalvora::RoundHalfAwayFromZero(bw * scaleX_); cy = kalvora::RoundHalfAwayFromZero(bh * scaleY_); break;
    default: break;
  }
  // Sides below 1 become 0, which the bitmap rect and cache treat as empty.
  return {cx < 1 ? 0 : cx, cy < 1 ? 0 : cy};
}

TRect TCustomImage32::GetBitmapRect() const {
  if (bitmap_.Empty()) return {};
  const QSize s = GetBitmapSize();
  TRect r{0, 0, s.width(), s.height()};
  // Centring uses integer division, so odd differences leave the extra pixel on the right or
  // bottom.
  if (bitmapAlign_ == TBitmapAlign::baCenter) OffsetRect(r, (width() - s.width()) / 2, (height() - s.height()) / 2);
  else if (bitmapAlign_ == TBitmapAlign::baCustom)
    OffsetRect(r, kalvora::RoundHalfAwayFromZero(offsetHorz_), kalvora::RoundHalfAwayFromZero(offsetVert_));
  return r;
}

// cachedXForm_ holds the 16.16 bitmap-to-control scale in [0] and [1], the control shift in [2]
// and [3], and the inverse scale in [4] and [5]. A bitmap 200 wide drawn 100 wide gives [0] =
// FixedOne / 2 and [4] = 2 * FixedOne.
void TCustomImage32::UpdateCache() {
  if (cacheValid_) return;
  cachedBitmapRect_ = GetBitmapRect();
  if (bitmap_.Empty() || IsRectEmpty(cachedBitmapRect_)) {
    // With nothing to map, the transform is identity: unit scales and no shift.
    cachedXForm_[0] = cachedXForm_[1] = cachedXForm_[4] = cachedXForm_[5] = FixedOne;
    cachedXForm_[2] = cachedXForm_[3] = 0;
  } else {
    cachedXForm_[2] = cachedBitmapRect_.Left;
    cachedXForm_[3] = cachedBitmapRect_.Top;
    cachedXForm_[0] = MulDiv(cachedBitmapRect_.Width(), FixedOne, bitmap_.Width());
    cachedXForm_[1] = MulDiv(cachedBitmapRect_.Height(), FixedOne, bitmap_.Height());
    cachedXForm_[4] = MulDiv(bitmap_.Width(), FixedOne, cachedBitmapRect_.Width());
    cachedXForm_[5] = MulDiv(bitmap_.Height(), FixedOne, cachedBitmapRect_.Height());
  }
  cacheValid_ = true;
}

// Products in 64 bits: a 16.16 factor times a control coordinate may pass 2^31.
TPoint TCustomImage32::BitmapToControl(TPoint p) {
  UpdateCache();
  return {std::int32_t(std::int64_t(p.X) * cachedXForm_[0] / FixedOne + cachedXForm_[2]),
          std::int32_t(std::int64_t(p.Y) * cachedXForm_[1] / FixedOne + cachedXForm_[3])};
}

TPoint TCustomImage32::ControlToBitmap(TPoint p) {
  UpdateCache();
  // The shift is removed before the inverse scale, and the division truncates toward zero.
  return {std::int32_t(std::int64_t(p.X - cachedXForm_[2]) * cachedXForm_[4] / FixedOne),
          std::int32_t(std::int64_t(p.Y - cachedXForm_[3]) * cachedXForm_[5] / FixedOne)};
}

TColor32 TCustomImage32::controlColor() const {
  const QColor c = palette().color(QPalette::Window);
  return Color32(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
}

void TCustomImage32::runStage(TBitmap32* dest, unsigned index) {
  const TPaintStage& s = stages_.Items(int(index));
  switch (s.Stage) {
    case PST_CUSTOM:
      if (OnPaintStage) OnPaintStage(this, dest, index);
      break;
    case PST_CLEAR_BUFFER: dest->Clear(controlColor()); break;
    case PST_CLEAR_BACKGND: {
      const TColor32 c = controlColor();
      const TRect b = cachedBitmapRect_;
      // On its own buffer with pending rects, only those rects are filled. A missing or non-opaque
      // bitmap clears everything. An opaque bitmap that does not cover the widget gets only the
      // four bands around it. A covering bitmap needs no fill.
      if (!invalidRects_.empty() && dest == &buffer_) {
        for (const TRect& r : invalidRects_) dest->FillRectS(r, c);
      } else if (bitmap_.Empty() || bitmap_.DrawMode() != TDrawMode::dmOpaque) {
        dest->Clear(c);
      } else if (!(b.Left <= 0 && b.Top <= 0 && b.Right >= width() &&
                   (b.Bottom >= height() || bitmapAlign_ == TBitmapAlign::baTile))) {
        // Top band, bottom band, then the left and right bands between them.
        dest->FillRectS(0, 0, dest->Width(), b.Top, c);
        dest->FillRectS(0, b.Bottom, dest->Width(), dest->Height(), c);
        dest->FillRectS(0, b.Top, b.Left, b.Bottom, c);
        dest->FillRectS(b.Right, b.Top, dest->Width(), b.Bottom, c);
      }
      break;
    }
    case PST_DRAW_BITMAP: {
      if (bitmap_.Empty() || IsRectEmpty(cachedBitmapRect_)) break;
      bitmap_.Lock();
      if (bitmapAlign_ == TBitmapAlign::baTile) {
        const int tw = cachedBitmapRect_.Width(), th = cachedBitmapRect_.Height();
        // Tiles start at the cached rect and repeat height() / th + 1 times down and width() / tw
        // + 1 times across, which covers the widget.
        for (int j = 0; j <= height() / th; ++j)
          for (int i = 0; i <= width() / tw; ++i) {
            TRect r = cachedBitmapRect_;
            OffsetRect(r, i * tw, j * th);
            bitmap_.DrawTo(dest, r);
          }
      } else {
        bitmap_.DrawTo(dest, cachedBitmapRect_);
      }
      bitmap_.Unlock();
      break;
    }
    case PST_DRAW_LAYERS:
      for (int i = 0; i < layers_->Count(); ++i) {
        TCustomLayer* l = layers_->Items(i);
        // Parameter is a mask: a layer is painted when any of its options bits match it.
        if ((l->LayerOptions() & s.Parameter) != 0) l->Paint(dest);
      }
      break;
    case PST_CONTROL_FRAME: dest->FrameRectS(0, 0, width(), height(), 0xFF000000u); break;
    case PST_BITMAP_FRAME: dest->FrameRectS(cachedBitmapRect_, 0xFF000000u); break;
    default: break;
  }
}

void TCustomImage32::DoPaintBuffer() {
  if (optimizer_->Enabled()) optimizer_->BeginPaintBuffer();
  UpdateCache();
  if (forceFullRepaint_) {
    forceFullRepaint_ = false;
    invalidRects_.clear();
  } else {
    DoPrepareInvalidRects();
  }
  std::vector<unsigned> picked;
  for (int i = 0; i < stages_.Count(); ++i) {
    const TPaintStage& s = stages_.Items(i);
    // Only run-time stages with codes 1 to 7 are run.
    if (s.RunTime && s.Stage >= 1 && s.Stage <= 7) picked.push_back(unsigned(i));
  }
  buffer_.BeginUpdate();
  const TRect view = GetViewportRect();
  if (!invalidRects_.empty()) {
    // Every chosen stage runs once per invalid rect, with the clip set to that rect. The clip goes
    // back to the viewport afterwards.
    for (const TRect& r : invalidRects_) {
      buffer_.SetClipRect(r);
      for (unsigned i : picked) runStage(&buffer_, i);
    }
  } else {
    buffer_.SetClipRect(view);
    for (unsigned i : picked) runStage(&buffer_, i);
  }
  buffer_.SetClipRect(view);
  buffer_.EndUpdate();
  if (optimizer_->Enabled()) optimizer_->EndPaintBuffer();
  bufferValid_ = true;
}

void TCustomImage32::PaintTo(TBitmap32* dest, const TRect& destRect) {
  const TRepaintMode mode = RepaintMode();
  // Painting elsewhere must not touch the area handlers that rmFull replaces; the mode is restored
  // at the end.
  SetRepaintMode(TRepaintMode::rmFull);
  // The cache is set as if the bitmap were shown at destRect, so the stages and layers draw into
  // dest at that place.
  cachedBitmapRect_ = destRect;
  if (bitmap_.Empty() || IsRectEmpty(destRect)) {
    cachedXForm_[0] = cachedXForm_[1] = cachedXForm_[4] = cachedXForm_[5] = FixedOne;
    cachedXForm_[2] = cachedXForm_[3] = 0;
  } else {
    cachedXForm_[2] = destRect.Left;
    cachedXForm_[3] = destRect.Top;
    cachedXForm_[0] = MulDiv(destRect.Width(), FixedOne, bitmap_.Width());
    cachedXForm_[1] = MulDiv(destRect.Height(), FixedOne, bitmap_.Height());
    cachedXForm_[4] = MulDiv(bitmap_.Width(), FixedOne, destRect.Width());
    cachedXForm_[5] = MulDiv(bitmap_.Height(), FixedOne, destRect.Height());
  }
  cacheValid_ = true;
  const std::vector<TRect> saved = std::move(invalidRects_);
  // With no invalid rects, the background stage clears fully instead of filling the screen's
  // rects.
  invalidRects_.clear();
  for (int i = 0; i < stages_.Count(); ++i) {
    const TPaintStage& s = stages_.Items(i);
    if (s.RunTime && s.Stage >= 1 && s.Stage <= 7) runStage(dest, unsigned(i));
  }
  invalidRects_ = saved;
  // Forces the next real paint to recompute the on-screen placement.
  cacheValid_ = false;
  SetRepaintMode(mode);
}

void TCustomImage32::SetupBitmap(bool doClear, TColor32 clearColor) {
  const TRect v = GetViewportRect();
  bitmap_.BeginUpdate();
  // The bitmap takes the viewport's size, at least 1x1.
  bitmap_.SetSize(std::max(v.Width(), 1), std::max(v.Height(), 1));
  if (doClear) bitmap_.Clear(clearColor);
  bitmap_.EndUpdate();
  InvalidateCache();
  Changed();
}

void TCustomImage32::mousePressEvent(QMouseEvent* e) {
  TCustomPaintBox32::mousePressEvent(e);
  if (focusPolicy() != Qt::NoFocus) setFocus();
  const QPoint p = e->position().toPoint();
  // Layers see the press only when layer mouse events are enabled; otherwise the layer passed on
  // is nullptr.
  TCustomLayer* layer = layers_->MouseEvents ? layers_->MouseDown(e->button(), e->modifiers(), p.x(), p.y()) : nullptr;
  if (OnMouseDown) OnMouseDown(this, e->button(), e->modifiers(), p.x(), p.y(), layer);
}

void TCustomImage32::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  TCustomLayer* layer = nullptr;
  if (layers_->MouseEvents) {
    layers_->MouseMove(e->modifiers(), p.x(), p.y());
    layer = layers_->MouseListener();
  }
  if (OnMouseMove) OnMouseMove(this, e->modifiers(), p.x(), p.y(), layer);
}

void TCustomImage32::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // Read before MouseUp runs, so OnMouseUp reports the listener as it was at release.
  TCustomLayer* layer = layers_->MouseListener();
  if (layers_->MouseEvents) layers_->MouseUp(e->button(), e->modifiers(), p.x(), p.y());
  if (OnMouseUp) OnMouseUp(this, e->button(), e->modifiers(), p.x(), p.y(), layer);
}

// ---- image view ----

TImgView32::TImgView32(QWidget* parent) : TCustomImage32(parent) {
  hScroll_ = new TCustomRangeBar(this);
  vScroll_ = new TCustomRangeBar(this);
  vScroll_->SetKind(TScrollBarKind::sbVertical);
  for (TCustomRangeBar* b : {hScroll_, vScroll_}) {
    b->SetBorderStyle(TRBBorderStyle::bsNone);
    b->Centered = true;
    // Only user changes call the handler, which moves the image.
    b->OnUserChange = [this](TArrowBar* s) { ScrollHandler(s); };
  }
  scaleMode_ = TScaleMode::smScale;
  // The view is placed by custom offsets that UpdateImage derives from the scroll positions.
  bitmapAlign_ = TBitmapAlign::baCustom;
  scrollProps_ = std::make_unique<TIVScrollProperties>(this, hScroll_, vScroll_);
  AlignAll();
}

void TImgView32::Loaded() {
  AlignAll();
  Invalidate();
  UpdateScrollBars();
  if (centered_) ScrollToCenter(bitmap_.Width() / 2, bitmap_.Height() / 2);
  TCustomImage32::Loaded();
}

void TIVScrollProperties::Assign(const TArrowBarAccess& source) {
  TArrowBarAccess::Assign(source);
  // Self-assignment is skipped.
  if (const auto* p = dynamic_cast<const TIVScrollProperties*>(&source); p != nullptr && p != this) {
    SetIncrement(p->Increment());
    SetSize(p->Size());
    SetVisibility(p->Visibility());
  }
}

void TIVScrollProperties::SetIncrement(int v) {
  hbar_->Increment = v;
  vbar_->Increment = v;
}
int TIVScrollProperties::Size() const { return view_->ScrollBarSizeSetting(); }
void TIVScrollProperties::SetSize(int v) { view_->SetScrollBarSize(v); }
TScrollBarVisibility TIVScrollProperties::Visibility() const { return view_->ScrollBarVisibility(); }
void TIVScrollProperties::SetVisibility(TScrollBarVisibility v) { view_->SetScrollBarVisibility(v); }

int TImgView32::GetScrollBarSize() const {
  if (!GetScrollBarsVisible()) return 0;
  // An explicit size wins; 0 falls back to the style's scroll-bar extent.
  return scrollBarSize_ > 0 ? scrollBarSize_ : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

bool TImgView32::GetScrollBarsVisible() const {
  if (visibility_ == TScrollBarVisibility::svAlways) return true;
  if (visibility_ == TScrollBarVisibility::svHidden) return false;
  // In auto mode the bars show when either range exceeds what its window can show.
  return hScroll_->Range() > hScroll_->EffectiveWindow() || vScroll_->Range() > vScroll_->EffectiveWindow();
}

TRect TImgView32::GetViewportRect() const {
  const int s = GetScrollBarSize();
  // The viewport leaves out the strips on the right and bottom where the bars sit.
  return {0, 0, std::max(0, width() - s), std::max(0, height() - s)};
}

void TImgView32::AlignAll() {
  const TRect v = GetViewportRect();
  const bool vis = GetScrollBarsVisible();
  hScroll_->setGeometry(v.Left, v.Bottom, v.Width(), height() - v.Bottom);
  vScroll_->setGeometry(v.Right, v.Top, width() - v.Right, v.Height());
  hScroll_->setVisible(vis);
  vScroll_->setVisible(vis);
  hScroll_->update();
  vScroll_->update();
}

void TImgView32::UpdateScrollBars() {
  const QSize s = GetBitmapSize();
  // The range is the shown bitmap plus the margin on both sides, scaled by scaleX_ on both axes. A
  // 300-pixel bitmap with overSize_ 10 at scale 2 gives a range of 340.
  const int extra = kalvora::RoundHalfAwayFromZero(2.0 * overSize_ * scaleX_);
  hScroll_->SetRange(s.width() + extra);
  vScroll_->SetRange(s.height() + extra);
  if (visibility_ == TScrollBarVisibility::svAuto) AlignAll();
}

void TImgView32::UpdateImage() {
  const QSize s = GetBitmapSize();
  const int sh = kalvora::RoundHalfAwayFromZero(overSize_ * scaleX_);
  const TRect v = GetViewportRect();
  // Brackets the two offset setters so neither calls Changed, then one Changed repaints.
  BeginUpdate();
  float ox, oy;
  if (centered_) {
    // Centred only when the viewport is wider than the image plus both margins. With a viewport of
    // 500, an image of 300 and a margin of 20, ox is 100; otherwise the scroll position sets the
    // offset.
    ox = v.Width() > s.width() + 2 * sh ? (v.Width() - s.width()) / 2.0f : sh - hScroll_->Position();
    oy = v.Height() > s.height() + 2 * sh ? (v.Height() - s.height()) / 2.0f : sh - vScroll_->Position();
  } else {
    ox = sh - hScroll_->Position();
    oy = sh - vScroll_->Position();
  }
  SetOffsetHorz(ox);
  SetOffsetVert(oy);
  EndUpdate();
  InvalidateCache();
  Changed();
}

void TImgView32::ScrollToCenter(int x, int y) {
  // Blocks ScrollHandler while both bars are moved, so the image is updated once at the end.
  disableScrollUpdate_ = true;
  AlignAll();
  const TRect v = GetViewportRect();
  const int sh = kalvora::RoundHalfAwayFromZero(overSize_ * scaleX_);
  // The position that puts bitmap point (x, y) at the middle of the viewport, counting the margin.
  hScroll_->SetPosition(x * scaleX_ - v.Width() / 2.0f + sh);
  vScroll_->SetPosition(y * scaleY_ - v.Height() / 2.0f + sh);
  disableScrollUpdate_ = false;
  UpdateImage();
}

void TImgView32::Scroll(int dx, int dy) {
  disableScrollUpdate_ = true;
  hScroll_->SetPosition(hScroll_->Position() + dx);
  vScroll_->SetPosition(vScroll_->Position() + dy);
  disableScrollUpdate_ = false;
  UpdateImage();
}

void TImgView32::ScrollHandler(TArrowBar* sender) {
  // Ignores position changes made in code.
  if (disableScrollUpdate_) return;
  sender->update();
  UpdateImage();
  if (OnScroll) OnScroll();
  update();
}

void TImgView32::SetCentered(bool v) {
  centered_ = v;
  InvalidateCache();
  hScroll_->Centered = vScroll_->Centered = v;
  UpdateScrollBars();
  UpdateImage();
  if (v) ScrollToCenter(bitmap_.Width() / 2, bitmap_.Height() / 2);
  else ScrollToCenter(0, 0);
}

void TImgView32::SetScaleMode(TScaleMode value) {
  TCustomImage32::SetScaleMode(value);
  InvalidateCache();
  UpdateScrollBars();
  UpdateImage();
  if (centered_) ScrollToCenter(bitmap_.Width() / 2, bitmap_.Height() / 2);
  else ScrollToCenter(0, 0);
}

void TImgView32::SetOverSize(int v) {
  if (v == overSize_) return;
  overSize_ = v;
  InvalidateCache();
  UpdateScrollBars();
  UpdateImage();
}

void TImgView32::SetSizeGrip(TSizeGripStyle v) {
  if (v == sizeGrip_) return;
  sizeGrip_ = v;
  Invalidate();
}

void TImgView32::SetScrollBarVisibility(TScrollBarVisibility v) {
  if (v == visibility_) return;
  visibility_ = v;
  AlignAll();
  // Showing or hiding the bars changes the viewport, so the buffer is resized.
  ResizeBuffer();
  InvalidateCache();
  UpdateScrollBars();
  UpdateImage();
}

void TImgView32::SetScrollBarSize(int v) {
  v = std::max(0, v);
  if (v == scrollBarSize_) return;
  scrollBarSize_ = v;
  AlignAll();
  ResizeBuffer();
  InvalidateCache();
  UpdateScrollBars();
  UpdateImage();
}

void TImgView32::BitmapResized() {
  TCustomImage32::BitmapResized();
  UpdateScrollBars();
  if (centered_) {
    ScrollToCenter(bitmap_.Width() / 2, bitmap_.Height() / 2);
  } else {
    // Without centring, a resized bitmap is shown from its top-left.
    disableScrollUpdate_ = true;
    hScroll_->SetPosition(0);
    vScroll_->SetPosition(0);
    disableScrollUpdate_ = false;
    UpdateImage();
  }
}

void TImgView32::DoScaleChange() {
  TCustomImage32::DoScaleChange();
  InvalidateCache();
  UpdateScrollBars();
  UpdateImage();
  Invalidate();
}

void TImgView32::resizeEvent(QResizeEvent* e) {
  AlignAll();
  InvalidateCache();
  UpdateScrollBars();
  UpdateImage();
  Invalidate();
  TCustomImage32::resizeEvent(e);
}

bool TImgView32::GetSizeGripVisible() const {
  if (sizeGrip_ == TSizeGripStyle::sgAlways) return true;
  if (sizeGrip_ == TSizeGripStyle::sgNone || !GetScrollBarsVisible()) return false;
  // Automatic: only when the view fills its window up to the top.
  const QWidget* w = this;
  // In automatic mode every ancestor up to the window must be filled by its child, either its
  // contents rect or its whole rect.
  while (w->parentWidget() != nullptr && !w->isWindow()) {
    const QWidget* p = w->parentWidget();
    if (w->geometry() != p->contentsRect() && w->geometry() != p->rect()) return false;
    w = p;
  }
  return true;
}

QRect TImgView32::SizeGripRect() const {
  const int s = GetScrollBarSize();
  // The square where the two bars meet at the bottom right.
  return QRect(width() - s, height() - s, s, s);
}

void TImgView32::paintEvent(QPaintEvent* e) {
  TCustomImage32::paintEvent(e);
  const int s = GetScrollBarSize();
  // With no bars there is no corner to paint.
  if (s <= 0) return;
  QPainter p(this);
  const QRect g = SizeGripRect();
  p.fillRect(g, palette().color(QPalette::Button));
  if (GetSizeGripVisible()) {
    p.setPen(palette().color(QPalette::Dark));
    // Diagonal grip lines every 4 pixels, starting 3 pixels from the corner.
    for (int i = 3; i < s; i += 4) p.drawLine(g.right() - i, g.bottom(), g.right(), g.bottom() - i);
  }
}

void TImgView32::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && GetSizeGripVisible() && SizeGripRect().contains(e->position().toPoint()) &&
      window()->windowHandle() != nullptr) {
    // The window system resizes the window from the bottom-right corner, and the press goes no
    // further.
    window()->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
    return;
  }
  TCustomImage32::mousePressEvent(e);
}

void TImgView32::mouseMoveEvent(QMouseEvent* e) {
  const bool overGrip = GetSizeGripVisible() && SizeGripRect().contains(e->position().toPoint());
  // The cursor in use is saved on entering the grip and restored on leaving it.
  if (overGrip && !gripCursor_) {
    savedCursor_ = cursor();
    setCursor(Qt::SizeFDiagCursor);
    gripCursor_ = true;
  } else if (!overGrip && gripCursor_) {
    setCursor(savedCursor_);
    gripCursor_ = false;
  }
  TCustomImage32::mouseMoveEvent(e);
}

}  // namespace kalvora::raster
