// TPicImage: pan window and magnifying glass.
#include "PicImagePan.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "PxPaint.h"
#include "Rounding.h"

namespace {

// The class library's cursor numbers (crArrow -2, crCross -3, ...) as Qt cursors; 0 keeps the
// default cursor.
bool CursorFor(int pointer, Qt::CursorShape& shape) {
  // The table is indexed by the negated cursor number less one, so -1 gives BlankCursor, -2 gives
  // ArrowCursor and -3 gives CrossCursor; its 22 entries cover the numbers -1 to -22.
  static const Qt::CursorShape shapes[] = {
      Qt::BlankCursor,     Qt::ArrowCursor,   Qt::CrossCursor,    Qt::IBeamCursor,   Qt::SizeAllCursor,
      Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::UpArrowCursor,
      Qt::WaitCursor,      Qt::DragMoveCursor, Qt::ForbiddenCursor, Qt::SplitHCursor, Qt::SplitVCursor,
      Qt::DragCopyCursor,  Qt::WaitCursor,    Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor,
      Qt::PointingHandCursor, Qt::SizeAllCursor};
  // Zero and every positive number return false, so the caller keeps the default cursor. Numbers
  // below -22 also return false.
  if (pointer >= 0 || -pointer > int(std::size(shapes))) return false;
  shape = shapes[-pointer - 1];
  return true;
}

}  // namespace

// ---- Pan window -----------------------------------------------------------------------------
TPicPanWindow::TPicPanWindow(TPicImage* owner) : QWidget(owner, Qt::Tool), owner_(owner) {
  // Closing the window does not delete it; closeEvent reports code 2 to the owner, and the owner
  // schedules the deletion with deleteLater.
  setObjectName(QStringLiteral("PX_PANWINDOW_32"));
  setAttribute(Qt::WA_DeleteOnClose, false);
}

// The second argument is unnamed and unread. The function returns px::kInvalidBitmap for an
// unallocated bitmap and 1 otherwise.
int TPicPanWindow::Update(const px::Bitmap& bmp, uint32_t, TColor rectColor, const QString& title,
                          const QRect& visible) {
  if (!bmp.allocated()) return px::kInvalidBitmap;
  const QSize size(bmp.viewWidth(), bmp.viewHeight());
  // The scaled copy of the picture is rebuilt only when the bitmap's view size or the fitted
  // rectangle's size has changed. Otherwise the cached picture_ is reused and only the frame,
  // colour and title are refreshed.
  if (size != bitmapSize_ || picture_.isNull() || picture_.size() != PictureRect().size()) {
    bitmapSize_ = size;
    const QRect pr = PictureRect();
    // std::max(1, ...) keeps the image at least 1x1 while the window or the bitmap is still empty.
    picture_ = QImage(std::max(1, pr.width()), std::max(1, pr.height()), QImage::Format_RGB32);
    picture_.fill(Qt::white);
    QPainter p(&picture_);
    const QRect whole(0, 0, size.width(), size.height());
    px::PaintBitmap(p, bmp, whole, whole, picture_.rect(), picture_.rect(), true);
  }
  rectColor_ = rectColor;
  visible_ = visible;
  setWindowTitle(title);
  update();
  return 1;
}

QRect TPicPanWindow::PictureRect() const {
  if (bitmapSize_.isEmpty()) return QRect();
  // The bitmap is fitted inside the window keeping its aspect ratio and centred. For example, a
  // 400x200 bitmap in a 200x200 window fits to 200x100 and gives QRect(0, 50, 200, 100).
  const QSize fitted = bitmapSize_.scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRect TPicPanWindow::FrameRect() const {
  const QRect pr = PictureRect();
  if (pr.isEmpty() || bitmapSize_.isEmpty()) return QRect();
  // sx and sy convert bitmap pixels to window pixels. With the 400-wide bitmap fitted to 200, sx
  // is 0.5, so a visible rectangle (100,40,200,100) maps to (50,70,100,50).
  const double sx = double(pr.width()) / bitmapSize_.width(), sy = double(pr.height()) / bitmapSize_.height();
  // During a drag the outline follows the drag rectangle, so the user sees the move before the
  // owner is told about it.
  const QRect v = dragging_ ? dragRect_ : visible_;
  // The width and height are kept at least 1, so a very small visible part still shows as an
  // outline.
  return QRect(pr.left() + kalvora::RoundHalfAwayFromZero(v.left() * sx), pr.top() + kalvora::RoundHalfAwayFromZero(v.top() * sy),
               std::max(1, kalvora::RoundHalfAwayFromZero(v.width() * sx)), std::max(1, kalvora::RoundHalfAwayFromZero(v.height() * sy)));
}

void TPicPanWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  const QRect pr = PictureRect();
  if (!picture_.isNull()) p.drawImage(pr, picture_);
  p.setPen(QPen(ColorToQColor(rectColor_), 1));
  p.setBrush(Qt::NoBrush);
  // The rectangle is shrunk by one pixel because drawRect with a one-pixel pen draws one pixel
  // past the right and bottom edges.
  p.drawRect(FrameRect().adjusted(0, 0, -1, -1));
}

void TPicPanWindow::mousePressEvent(QMouseEvent* e) {
  // A drag starts only with the left button and only inside the current outline.
  if (e->button() != Qt::LeftButton || !FrameRect().contains(e->position().toPoint())) return;
  dragging_ = true;
  dragStart_ = e->position().toPoint();
  dragRect_ = visible_;
}

void TPicPanWindow::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  const QRect pr = PictureRect();
  if (pr.isEmpty()) return;
  // The offset is measured from the press point and applied to visible_, not to dragRect_, so
  // successive moves do not add up.
  const QPoint d = e->position().toPoint() - dragStart_;
  // Window pixels are converted back to bitmap pixels. For example, with a 400-pixel bitmap shown
  // 200 wide, a 10-pixel move gives dx 20.
  const int dx = kalvora::RoundHalfAwayFromZero(d.x() * double(bitmapSize_.width()) / pr.width());
  const int dy = kalvora::RoundHalfAwayFromZero(d.y() * double(bitmapSize_.height()) / pr.height());
  QRect r = visible_.translated(dx, dy);
  // The rectangle is clamped inside the bitmap. When it is wider than the bitmap, std::max(0, ...)
  // pins it at 0.
  r.moveLeft(std::clamp(r.left(), 0, std::max(0, bitmapSize_.width() - r.width())));
  r.moveTop(std::clamp(r.top(), 0, std::max(0, bitmapSize_.height() - r.height())));
  dragRect_ = r;
  update();
}

void TPicPanWindow::mouseReleaseEvent(QMouseEvent*) {
  if (!dragging_) return;
  dragging_ = false;
  const QRect r = dragRect_;
  // The owner is called only when the rectangle actually moved. visible_ stays unchanged here; the
  // owner's UpdatePanWin passes the new visible rectangle back later.
  if (owner_ && r != visible_) owner_->PanWinCallback(this, 1, r);
  update();
}

void TPicPanWindow::closeEvent(QCloseEvent* e) {
  e->accept();
  // Code 2 makes the owner drop its pointer and delete the window later. Accepting the event first
  // lets the close go ahead.
  if (owner_) owner_->PanWinCallback(this, 2, QRect());
}

// ---- Magnifying glass -----------------------------------------------------------------------
TPicMagGlass::TPicMagGlass(TPicImage* owner) : QWidget(owner), owner_(owner) {
  setObjectName(QStringLiteral("MagGlass"));
  // The lens lets mouse events through to the owner, which keeps receiving the moves that drive
  // Follow. For that reason the cursor is set on the owner rather than on the lens.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The cursor over the lens (the control's while the lens runs).
  Qt::CursorShape shape;
  if (CursorFor(owner->MagGlassPointer(), shape)) owner->setCursor(shape);
}

// Follow centres the lens on `at`, moved by the configured offsets. It then converts `at` from
// display coordinates into a bitmap pixel, which paintEvent uses as the lens centre.
void TPicMagGlass::Follow(QPoint at) {
  if (!owner_) return;
  centre_ = at;
  int w = 0, h = 0, zoom = 0, border = 0, shape = 0, ox = 0, oy = 0;
  owner_->MagGlassGeometry(w, h, zoom, border, shape, ox, oy);
  setGeometry(at.x() - w / 2 + ox, at.y() - h / 2 + oy, w, h);
  const QRect d = owner_->DisplayedPictureRect();
  const px::Bitmap& bmp = owner_->Bitmap();
  if (d.width() > 0 && d.height() > 0 && bmp.allocated()) {
    // The 64-bit products avoid overflow. For example, with a displayed rectangle (10,10,800,600),
    // a 400x300 bitmap and at=(410,310), the centre is (200,150). If the displayed rectangle is
    // empty, the previous centre is kept.
    bitmapCentre_ = QPoint(int(int64_t(at.x() - d.left()) * bmp.viewWidth() / d.width()),
                           int(int64_t(at.y() - d.top()) * bmp.viewHeight() / d.height()));
  }
  show();
  raise();
  update();
  // The return value of MagGlassCallback is ignored here.
  owner_->MagGlassCallback(bitmapCentre_.x(), bitmapCentre_.y(), zoom);
}

void TPicMagGlass::paintEvent(QPaintEvent*) {
  if (!owner_) return;
  int w = 0, h = 0, zoom = 0, border = 0, shape = 0, ox = 0, oy = 0;
  owner_->MagGlassGeometry(w, h, zoom, border, shape, ox, oy);
  TColor borderColor = owner_->MagGlassBorderColor();
  QPainter p(this);
  QPainterPath clip;
  // Shape 1 clips the lens to an ellipse; any other value clips it to a rectangle.
  if (shape == 1)
    clip.addEllipse(QRectF(rect()));
  else
    clip.addRect(QRectF(rect()));
  p.setClipPath(clip);
  p.fillRect(rect(), Qt::white);
  const px::Bitmap& bmp = owner_->Bitmap();
  const QRect d = owner_->DisplayedPictureRect();
  if (bmp.allocated() && d.width() > 0 && d.height() > 0) {
    // The lens shows the picture at zoom percent of its displayed size around its centre.
    const double scale = double(d.width()) / bmp.viewWidth() * zoom / 100.0;
    // The scale is the displayed scale times zoom percent. For example, 400 bitmap pixels shown
    // 800 wide with zoom 200 give a scale of 4. For a 100-wide lens centred on x=200, left is
    // 50-800=-750 and pw is 1600.
    const double scaleY = double(d.height()) / bmp.viewHeight() * zoom / 100.0;
    const int pw = kalvora::RoundHalfAwayFromZero(bmp.viewWidth() * scale), ph = kalvora::RoundHalfAwayFromZero(bmp.viewHeight() * scaleY);
    const int left = kalvora::RoundHalfAwayFromZero(width() / 2.0 - bitmapCentre_.x() * scale);
    const int top = kalvora::RoundHalfAwayFromZero(height() / 2.0 - bitmapCentre_.y() * scaleY);
    const QRect whole(0, 0, bmp.viewWidth(), bmp.viewHeight());
    px::PaintBitmap(p, bmp, whole, whole, QRect(left, top, pw, ph), rect(),
                    owner_->MagGlassPaintScaling() != psNormal);
  }
  if (border > 0) {
    // Clipping is turned off so the border stroke is not cut by the ellipse. The rectangle is
    // inset by half the pen width so the whole stroke stays inside the widget.
    p.setClipping(false);
    p.setPen(QPen(ColorToQColor(borderColor), border));
    p.setBrush(Qt::NoBrush);
    const QRectF r = QRectF(rect()).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0);
    if (shape == 1)
      p.drawEllipse(r);
    else
      p.drawRect(r);
  }
}

// ---- The component's side -------------------------------------------------------------------
QWidget* TPicImage::PanWinHandle() const { return panWin_; }
QWidget* TPicImage::MagGlassWindow() const { return magGlass_; }

// This is the same destination rectangle that LayOutPaint uses, shifted by the frame width.
QRect TPicImage::DisplayedPictureRect() const {
  const int fw = FrameWidth();
  return QRect(dstLeft_ + fw, dstTop_ + fw, dstWidth_, dstHeight_);
}

void TPicImage::UpdatePanAndMag() {
  if (state_ & 2) return;
  SyncScrollBars();
  if (panWin_) UpdatePanWin();
  UpdateMagGlass();
}

int TPicImage::ShowPanWin(bool value) {
  // Showing a tool window can take the keyboard focus, so the focused widget is remembered and
  // given the focus back at the end.
  QWidget* focus = QApplication::focusWidget();
  panWinShown_ = value;
  int status = 1;
  if (!value) {
    if (panWin_) {
      TPicPanWindow* w = panWin_;
      // The pointer is cleared before hide and deleteLater, so later calls no longer reach a
      // window that is about to be deleted.
      panWin_ = nullptr;
      w->hide();
      w->deleteLater();
    }
  } else if (!panWin_ && allocated_ && bitmap_.allocated()) {
    panWin_ = new TPicPanWindow(this);
    panWin_->setGeometry(panWinX_, panWinY_, panWinWidth_, panWinHeight_);
    if (panWinIcon_) panWin_->setWindowIcon(*panWinIcon_);
    if (!panWinSysMenu_) panWin_->setWindowFlag(Qt::WindowSystemMenuHint, false);
    Qt::CursorShape shape;
    if (CursorFor(panWinPointer_, shape)) panWin_->setCursor(shape);
    // Code 0 is reported before the window is shown. Creation happens only when the bitmap is
    // allocated; when a window already exists, nothing is created and the status stays 1.
    PanWinCallback(panWin_, 0, QRect());
    panWin_->show();
    status = UpdatePanWin();
  } else if (!allocated_) {
    status = px::kInvalidBitmap;
  }
  // panWinShown_ keeps the requested value even when no window could be created.
  if (focus && focus != QApplication::focusWidget()) focus->setFocus();
  return status;
}

int TPicImage::UpdatePanWin() {
  if (!panWin_ || !allocated_ || !bitmap_.allocated() || !panWinShown_) return 1;
  // The part of the picture inside the control, in bitmap pixels.
  const int fw = FrameWidth();
  // The inner size of the control is converted to bitmap pixels. For example, with srcWidth_ 400,
  // dstWidth_ 800, dstLeft_ -200 and an inner width of 300, the visible part has left 100 and
  // width 150.
  const int iw = std::max(0, width() - 2 * fw), ih = std::max(0, height() - 2 * fw);
  QRect visible(0, 0, bitmap_.viewWidth(), bitmap_.viewHeight());
  if (dstWidth_ > 0 && dstHeight_ > 0) {
    const int left = int(int64_t(-dstLeft_) * srcWidth_ / dstWidth_);
    const int top = int(int64_t(-dstTop_) * srcHeight_ / dstHeight_);
    const int w = int(int64_t(iw) * srcWidth_ / dstWidth_);
    const int h = int(int64_t(ih) * srcHeight_ / dstHeight_);
    visible = QRect(left, top, w, h).intersected(QRect(0, 0, bitmap_.viewWidth(), bitmap_.viewHeight()));
  }
  panWinVisibleRect_ = visible;
  return panWin_->Update(bitmap_, panWinFlags_ | 0x10000000u, panWinRectColor_, panWinTitle_, visible);
}

int TPicImage::PanWinCallback(QWidget* panWindow, int code, const QRect& rect) {
  if (code == 1) {
    inScrollMessage_ = true;
    // The rectangle's corner is scaled to a scroll position capped at the maximum. When dstLeft_
    // is the negated scroll position, as FollowScrollPositions sets it, adding it turns the
    // position into a distance. For example, left 100 with scaleX_ 2 and dstLeft_ -150 gives x=50.
    const int x = std::min(hScrollMax_, kalvora::RoundHalfEven(rect.left() * scaleX_)) + dstLeft_;
    const int y = std::min(vScrollMax_, kalvora::RoundHalfEven(rect.top() * scaleY_)) + dstTop_;
    if (centerImage_) {
      const int rw = dstRect_[2] - dstRect_[0], rh = dstRect_[3] - dstRect_[1];
      if (rw < width() || rh < height()) CenterDstRect();
    }
    DoPanWinMoved();
    // The scroll is bracketed by inScrollMessage_, and it happens only with autoRepaint_.
    if (autoRepaint_) ScrollImageBy(x, y);
    inScrollMessage_ = false;
  } else if (code == 2) {
    // deleteLater is used because this call comes from the window's own closeEvent.
    if (panWin_) panWin_->deleteLater();
    panWin_ = nullptr;
    panWinShown_ = false;
  }
  // The handler receives nullptr for code 2, because the window is being deleted.
  if (OnPanWin) OnPanWin(this, code == 2 ? nullptr : panWindow, code);
  return 1;
}

int TPicImage::PanWinSetterDone(const QString& name) {
  const int status = UpdatePanWin();
  // Any status other than 1 is passed to RaiseMethodError under the property's name.
  if (status != 1) return RaiseMethodError(name, status);
  lastError_ = 1;
  return 1;
}

static void MovePanWindow(QWidget* w, int x, int y, int width, int height) {
  if (w) w->setGeometry(x, y, width, height);
}

void TPicImage::SetPanWinX(int v) {
  panWinX_ = v;
  // Without a window the value is only stored; ShowPanWin applies it when it creates the window.
  if (!panWin_) { lastError_ = 1; return; }
  MovePanWindow(panWin_, panWinX_, panWinY_, panWinWidth_, panWinHeight_);
  PanWinSetterDone(QStringLiteral("PanWinX"));
}
void TPicImage::SetPanWinY(int v) {
  panWinY_ = v;
  if (!panWin_) { lastError_ = 1; return; }
  MovePanWindow(panWin_, panWinX_, panWinY_, panWinWidth_, panWinHeight_);
  PanWinSetterDone(QStringLiteral("PanWinY"));
}
void TPicImage::SetPanWinWidth(int v) {
  panWinWidth_ = v;
  if (!panWin_) { lastError_ = 1; return; }
  MovePanWindow(panWin_, panWinX_, panWinY_, panWinWidth_, panWinHeight_);
  PanWinSetterDone(QStringLiteral("PanWinWidth"));
}
void TPicImage::SetPanWinHeight(int v) {
  panWinHeight_ = v;
  if (!panWin_) { lastError_ = 1; return; }
  MovePanWindow(panWin_, panWinX_, panWinY_, panWinWidth_, panWinHeight_);
  PanWinSetterDone(QStringLiteral("PanWinHeight"));
}

// A shown pan window may have been moved by the user: its geometry is read first.
static void ReadPanGeometry(QWidget* w, bool shown, int& x, int& y, int& width, int& height) {
  // A hidden window, or no window at all, leaves the stored values as they are.
  if (!w || !shown) return;
  const QRect g = w->geometry();
  x = g.left();
  y = g.top();
  width = g.width();
  height = g.height();
}
int TPicImage::PanWinX() {
  ReadPanGeometry(panWin_, panWinShown_, panWinX_, panWinY_, panWinWidth_, panWinHeight_);
  lastError_ = 1;
  return panWinX_;
}
int TPicImage::PanWinY() {
  ReadPanGeometry(panWin_, panWinShown_, panWinX_, panWinY_, panWinWidth_, panWinHeight_);
  lastError_ = 1;
  return panWinY_;
}
int TPicImage::PanWinWidth() {
  ReadPanGeometry(panWin_, panWinShown_, panWinX_, panWinY_, panWinWidth_, panWinHeight_);
  lastError_ = 1;
  return panWinWidth_;
}
int TPicImage::PanWinHeight() {
  ReadPanGeometry(panWin_, panWinShown_, panWinX_, panWinY_, panWinWidth_, panWinHeight_);
  lastError_ = 1;
  return panWinHeight_;
}

void TPicImage::SetPanWinTitle(const QString& v) {
  panWinTitle_ = v;
  PanWinSetterDone(QStringLiteral("PanWinTitle"));
}
void TPicImage::SetPanWinRectColor(TColor v) {
  panWinRectColor_ = v;
  PanWinSetterDone(QStringLiteral("PanWinRectColor"));
}
// The system menu flag and the icon are applied only when ShowPanWin creates the window, not to a
// window that already exists.
void TPicImage::SetPanWinSysMenu(bool v) {
  panWinSysMenu_ = v;
  lastError_ = 1;
}
QIcon TPicImage::PanWinIcon() const { return panWinIcon_ ? *panWinIcon_ : QIcon(); }
void TPicImage::SetPanWinIcon(const QIcon& icon) {
  // A null icon clears the stored icon, so PanWinIcon then returns an empty QIcon.
  if (icon.isNull()) {
    panWinIcon_.reset();
  } else {
    if (!panWinIcon_) panWinIcon_ = std::make_unique<QIcon>();
    *panWinIcon_ = icon;
  }
  lastError_ = 1;
}
void TPicImage::SetPanWinPointer(int v) {
  panWinPointer_ = v;
  Qt::CursorShape shape;
  // A number CursorFor does not map removes the window's own cursor, and the window then shows its
  // parent's.
  if (panWin_ && CursorFor(v, shape))
    panWin_->setCursor(shape);
  else if (panWin_)
    panWin_->unsetCursor();
  lastError_ = 1;
}

void TPicImage::RecomputePanWinFlags() {
  panWinFlags_ = DisplayFlags(panWinPaintDither_, panWinBitonalScaling_, panWinPaintPalette_, panWinPaintScaling_);
}
void TPicImage::SetPanWinPaintPalette(TPaletteType v) {
  panWinPaintPalette_ = v;
  RecomputePanWinFlags();
  PanWinSetterDone(QStringLiteral("PanWinPaintPalette"));
}
void TPicImage::SetPanWinBitonalScaling(TBitonalScaling v) {
  panWinBitonalScaling_ = v;
  RecomputePanWinFlags();
  PanWinSetterDone(QStringLiteral("PanWinBitonalScaling"));
}
void TPicImage::SetPanWinPaintDither(TPaintDither v) {
  panWinPaintDither_ = v;
  RecomputePanWinFlags();
  PanWinSetterDone(QStringLiteral("PanWinPaintDither"));
}
void TPicImage::SetPanWinPaintScaling(TPaintScaling v) {
  panWinPaintScaling_ = v;
  RecomputePanWinFlags();
  PanWinSetterDone(QStringLiteral("PanWinPaintScaling"));
}

// ---- Magnifier ------------------------------------------------------------------------------
uint32_t TPicImage::MagGlassPaintFlags() const {
  return DisplayFlags(magGlassPaintDither_, magGlassBitonalScaling_, magGlassPaintPalette_, magGlassPaintScaling_);
}

void TPicImage::MagGlassGeometry(int& w, int& h, int& zoom, int& border, int& shape, int& ox, int& oy) const {
  // Non-positive width, height and zoom fall back to 100, 100 and 200. A negative border is
  // treated as no border.
  w = magParams_[0] > 0 ? magParams_[0] : 100;
  h = magParams_[1] > 0 ? magParams_[1] : 100;
  zoom = magParams_[2] > 0 ? magParams_[2] : 200;
  border = std::max(0, magParams_[3]);
  shape = magParams_[5];
  ox = magParams_[6];
  oy = magParams_[7];
}

TColor TPicImage::MagGlassBorderColor() const { return magParams_[4]; }

int TPicImage::StartMagGlass(int p1, int p2, int p3, int p4, int p5, int p6, int p7, int p8, int p9, int p10,
                             int p11) {
  if (!allocated_ || !bitmap_.allocated()) {
    lastError_ = -2;
    throw EPicImageError(QStringLiteral("%1 \nStartMagGlass: Image not allocated.").arg(objectName()));
  }
  // A second start while a lens exists reports px::kInvalidParam through RaiseMethodError.
  if (magGlassRunning_ || magGlass_) {
    lastError_ = px::kInvalidParam;
  } else {
    // Only the low 8 bits of p6, p8, p10 and p11 are kept, so the shape (magParams_[5]) and the
    // vertical offset (magParams_[7]) lie in 0..255.
    const int p[11] = {p1, p2, p3, p4, p5, p6 & 255, p7, p8 & 255, p9, p10 & 255, p11 & 255};
    std::copy(p, p + 11, magParams_);
    // The lens is created hidden; the first Follow shows it. Mouse tracking is needed so moves
    // arrive without a pressed button.
    magGlass_ = new TPicMagGlass(this);
    magGlass_->hide();
    setMouseTracking(true);
    magGlassRunning_ = true;
    lastError_ = 1;
  }
  return RaiseMethodError(QStringLiteral("StartMagGlass"), lastError_);
}

int TPicImage::StopMagGlass() {
  // When no lens exists, lastError_ stays 0 and that is what RaiseMethodError receives.
  lastError_ = 0;
  if (magGlass_) {
    delete magGlass_;
    magGlass_ = nullptr;
    magGlassRunning_ = false;
    setMouseTracking(false);
    // The cursor is reset only when a lens pointer was set, because only then did the constructor
    // change it.
    if (magGlassPointer_ != 0) unsetCursor();
    lastError_ = 1;
  }
  return RaiseMethodError(QStringLiteral("StopMagGlass"), lastError_);
}

void TPicImage::UpdateMagGlass() {
  if (magGlassRunning_ && magGlass_ && magGlass_->isVisible()) magGlass_->update();
}

void TPicImage::RestartMagGlass() {
  // The lens is recreated so its constructor applies the current pointer. unsetCursor runs first
  // so that a pointer the table does not map leaves the default cursor.
  if (!magGlassRunning_ || !magGlass_) return;
  const QPoint at = magGlass_->Centre();
  const bool shown = magGlass_->isVisible();
  delete magGlass_;
  unsetCursor();
  magGlass_ = new TPicMagGlass(this);
  // A lens that was visible is shown again at its old centre; a hidden one stays hidden until the
  // next Follow.
  if (shown) magGlass_->Follow(at);
}

void TPicImage::SetMagGlassPaintPalette(TPaletteType v) {
  magGlassPaintPalette_ = v;
  RestartMagGlass();
  lastError_ = 1;
}
void TPicImage::SetMagGlassBitonalScaling(TBitonalScaling v) {
  magGlassBitonalScaling_ = v;
  RestartMagGlass();
  lastError_ = 1;
}
void TPicImage::SetMagGlassPaintDither(TPaintDither v) {
  magGlassPaintDither_ = v;
  RestartMagGlass();
  lastError_ = 1;
}
void TPicImage::SetMagGlassPaintScaling(TPaintScaling v) {
  magGlassPaintScaling_ = v;
  RestartMagGlass();
  lastError_ = 1;
}
void TPicImage::SetMagGlassPointer(int v) {
  magGlassPointer_ = v;
  RestartMagGlass();
  lastError_ = 1;
}

int TPicImage::MagGlassCallback(int x, int y, int zoom) {
  if (OnMagGlass) OnMagGlass(this, x, y, zoom);
  // Turning the callback off makes the result px::kAborted.
  return magGlassCallbackOn_ ? 1 : px::kAborted;
}
