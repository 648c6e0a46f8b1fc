/*
 * Turns mouse input on a drawing control into painting operations on the control's picture. An
 * event filter on the host catches press, move, release and double-click events, floors their
 * positions to pixels and passes them to MouseDown, MouseMove and MouseUp. A press records the
 * origin and last points, saves pen and brush state and prepares per-tool data such as a
 * work-bitmap copy, a snapshot or symmetry vertices. Moves and releases look up the host's current
 * Shape name in static tables of member-function pointers and run the matching step. Dragged
 * figures are shown as rubber bands drawn twice in NotXor, once to erase the old band and once to
 * draw the new one. Multi-step figures advance by rewriting Shape to the next step's name at each
 * release, and bind() must retarget the canvas at the host's picture before drawing.
 */
#include "FxDrawTools.h"

#include <QCursor>
#include <QHash>
#include <QEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "Bitmap24Qt.h"
#include "FxBrushes.h"
#include "FxDrawImage.h"
#include "FxTextures.h"
#include "Prompter.h"
#include "Rounding.h"

namespace kalvora {

namespace {
constexpr double kPi = std::numbers::pi;
// Fill colour for the work bitmap before a range is copied into it.
constexpr TColor kWhite = 0xFFFFFF;

// True when s equals one of the names exactly; an empty list gives false.
bool is(const QString& s, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (s == QLatin1String(n)) return true;
  return false;
}
// Coordinates that may be multiplied stay in a range where that cannot overflow.
inline int tame(long long v) { return int(std::clamp<long long>(v, -(1LL << 24), 1LL << 24)); }
// Clamps each coordinate on its own, so (20000000, 5) becomes (16777216, 5); the point can leave
// the line it lay on.
inline QPoint tame(QPoint p) { return QPoint(tame(p.x()), tame(p.y())); }
// Moves a brush centre so that the patch of radius r around it lies inside the bitmap (as far
// as the bitmap is large enough for it).
void keepPatchInside(const Bitmap24& b, int r, int& x, int& y) {
  // The clamp is min first and max last, so a bitmap narrower than 2r+1 puts the centre at r.
  // Example: width 100, r 30, x 95 gives min(95, 69) = 69 and max(69, 30) = 69, so the patch spans
  // columns 39 to 99.
  x = std::max(std::min(x, b.width() - 1 - r), r);
  y = std::max(std::min(y, b.height() - 1 - r), r);
}
}  // namespace

// The host becomes the QObject parent, so the tools are destroyed with it. The filter lets
// eventFilter see the host's mouse events before the host does. With a null host no filter is
// installed and the public entry points return at once.
TFxDrawTools::TFxDrawTools(TFxDrawImage* host) : QObject(host), host_(host) {
  if (host_) host_->installEventFilter(this);
}

TFxDrawTools::~TFxDrawTools() = default;

// Rebinds first, so callers always get a canvas aimed at the host's current picture.
TFxCanvas& TFxDrawTools::Canvas() {
  bind();
  return canvas_;
}

// Built once, on the first call. It holds the host's shape names, then a fixed list that includes
// the step names (cube1, chord2, bezier3 and so on) that the release steps switch Shape to.
// Duplicates are not removed.
const std::vector<QString>& TFxDrawTools::KnownTools() {
  static const std::vector<QString> names = [] {
    std::vector<QString> v;
    for (const char* n : TFxDrawImage::ShapeNames()) v.push_back(QString::fromLatin1(n));
    for (const char* n : {"rotatetext", "spray", "waveline", "fastwaveline", "colorwaveline", "borderwaveline",
                          "decoline", "cube1", "cube2", "chord1", "chord2", "chord3", "arc1", "arc2", "arc3", "pie1",
                          "pie2", "pie3", "skewrect1", "skewrect2", "triangle1", "triangle2", "bezier1", "bezier2",
                          "bezier3"})
      v.push_back(QString::fromLatin1(n));
    return v;
  }();
  return names;
}

// ---- Binding to the host -------------------------------------------------------------------------

void TFxDrawTools::bind() {
  // Retargets on every call because the host may replace its picture, as WorkToPicture does;
  // drawing through a stale target would miss the visible image.
  if (host_) canvas_.setTarget(host_->Picture());
}

void TFxDrawTools::done() {
  // Asks the host to repaint, so each handled event shows its result.
  if (host_) host_->update();
}

// Zero without a host; the radius and range clamps below treat that as an empty picture.
int TFxDrawTools::pictureWidth() const { return host_ ? host_->Picture().width() : 0; }
int TFxDrawTools::pictureHeight() const { return host_ ? host_->Picture().height() : 0; }

bool TFxDrawTools::eventFilter(QObject* watched, QEvent* event) {
  // Events for any other object pass on untouched.
  if (watched != host_) return false;
  const QEvent::Type t = event->type();
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease &&
      t != QEvent::MouseButtonDblClick)
    return false;
  // The cast holds because only the four mouse event types get past the check above.
  const auto* me = static_cast<QMouseEvent*>(event);
  const QPointF pos = me->position();
  // floor rather than int truncation, so a position of -0.5 maps to pixel -1 and not 0.
  const int x = int(std::floor(pos.x())), y = int(std::floor(pos.y()));
  // A double-click runs the press path again, so it restarts the current tool at that point.
  if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)
    MouseDown(me->button(), me->modifiers(), x, y);
  else if (t == QEvent::MouseMove)
    MouseMove(me->modifiers(), x, y);
  else
    MouseUp(me->button(), me->modifiers(), x, y);
  return true;  // the control's own mouse handlers are not called
}

// ---- Work bitmap transfers -----------------------------------------------------------------------

void TFxDrawTools::ClearWork(TColor colour) {
  if (!host_) return;
  // range holds the inclusive corners left, top, right and bottom, so the width is right - left +
  // 1. The arithmetic is done in long long so extreme corners cannot overflow.
  const auto& r = host_->Tools.range;
  // The range never reaches beyond the picture, so the work bitmap stays the picture's size or less.
  const long long w = std::clamp<long long>(static_cast<long long>(r[2]) - r[0] + 1, 0, std::max(pictureWidth(), 0));
  const long long h = std::clamp<long long>(static_cast<long long>(r[3]) - r[1] + 1, 0, std::max(pictureHeight(), 0));
  // Example: range {10, 20, 59, 39} in a 200x100 picture gives a 50x20 bitmap filled with the
  // colour.
  host_->WorkBitmap = Bitmap24(int(w), int(h), BgrFromColor(colour));
}

// Resizes the work bitmap to the range, then copies the range out of the picture using the host's
// copyMode. The tools use SRCINVERT for moving and SRCCOPY for plain copies.
void TFxDrawTools::CopyRangeToWork() {
  if (!host_) return;
  const auto& r = host_->Tools.range;
  ClearWork(kWhite);
  Bitmap24& work = host_->WorkBitmap;
  // An empty range or empty picture leaves nothing to copy.
  if (work.isEmpty()) return;
  bind();
  // This canvas draws into the work bitmap, not into the picture.
  TFxCanvas w(work);
  w.CopyMode = host_->Tools.copyMode;
  // The destination is the whole work bitmap; the source is an equal-sized rectangle at the
  // range's top-left corner in the picture.
  w.CopyRect(QRect(0, 0, work.width(), work.height()), canvas_.surface(),
             QRect(r[0], r[1], work.width(), work.height()));
}

void TFxDrawTools::CopyPictureToWork() {
  if (!host_) return;
  host_->CopyPictureToWork();
}

void TFxDrawTools::CopyRectToWork(const QRect& r) {
  if (!host_) return;
  // The picture is converted afresh on every call, so the copy reflects all drawing done so far.
  const Bitmap24 picture = FromQImage(host_->Picture());
  // One more than the rectangle's width, kept within 0 and the picture width. Example: width 10 in
  // a 200-wide picture gives 11.
  const int w = std::clamp(r.width() + 1, 0, std::max(picture.width(), 1));
  const int h = std::clamp(r.height() + 1, 0, std::max(picture.height(), 1));
  host_->WorkBitmap = CopyPart(picture, r.x(), r.y(), w, h);
}

void TFxDrawTools::SnapshotPicture() {
  // SecondBitmap keeps the picture as it was at the press. The zoom lens reads it, so zooming
  // never feeds on its own output, and a release draws it back.
  if (host_) host_->SecondBitmap = FromQImage(host_->Picture());
}

void TFxDrawTools::WorkToPicture() {
  if (!host_) return;
  // Bind afterwards, because the canvas still targets the image that was just replaced.
  host_->setPicture(ToQImage(host_->WorkBitmap));
  bind();
}

// Callers run only with a host. The canvas copy mode is swapped for the draw and restored, so the
// pen state the user set survives.
void TFxDrawTools::drawWork(int x, int y, std::uint32_t mode) {
  bind();
  const std::uint32_t keep = canvas_.CopyMode;
  canvas_.CopyMode = mode;
  canvas_.Draw(x, y, host_->WorkBitmap);
  canvas_.CopyMode = keep;
}

// ---- Brushes ------------------------------------------------------------------------------------------

bool TFxDrawTools::prepareWork() {
  // The work bitmap is refreshed only when its size differs from the picture's. While sizes match,
  // what the press stored stays in place across moves.
  const Bitmap24& work = host_->WorkBitmap;
  if (work.width() != pictureWidth() || work.height() != pictureHeight()) CopyPictureToWork();
  // False for an empty picture, which makes the brushes do nothing.
  return !work.isEmpty();
}

// Example: a 300x200 picture and a requested radius of 1000 give 300; a negative radius gives 0.
int TFxDrawTools::limitRadius(long long r) const {
  // A patch is never more than twice the picture's size.
  const long long most = std::max({pictureWidth(), pictureHeight(), 5});
  return int(std::clamp<long long>(r, 0, most));
}

void TFxDrawTools::ApplyRoundBrush(int kind, int x, int y, int r) {
  // Kinds 0 to 13 follow the round-brush row of the move table, from bluebrush (0) to smoothbrush
  // (13).
  if (!host_ || kind < 0 || kind > 13) return;
  // A radius under 5 is raised to 5 before limiting.
  r = limitRadius(std::max(r, 5));
  // The colour-channel kinds 0 to 8 refresh the work from the picture on every move, so they pick
  // up all drawing so far.
  if (kind <= 8) CopyPictureToWork();
  Bitmap24& work = host_->WorkBitmap;
  if (!prepareWork()) return;
  // A 2r by 2r patch whose top-left is r up and left of the centre. Unlike the other brushes, the
  // centre is not moved inside the bitmap first.
  Bitmap24 patch = CopyPart(work, x - r, y - r, 2 * r, 2 * r);
  RoundBrushPixels(patch, kind);
  TFxCanvas w(work);
  // The patch is drawn into the work, and WorkToPicture then makes the work the picture, so
  // successive moves build on each other.
  DrawMaskedPatch(w, x - r, y - r, patch);
  WorkToPicture();
}

void TFxDrawTools::ApplyAdjustBrush(int kind, int x, int y, int amount, int r) {
  // Kinds 0, 1 and 2 are brightness, contrast and saturation, in the order of their names in the
  // move table.
  if (!host_ || kind < 0 || kind > 2) return;
  Bitmap24& work = host_->WorkBitmap;
  if (!prepareWork()) return;
  r = limitRadius(r);
  // Done after limiting, so that the patch lies within the work bitmap.
  keepPatchInside(work, r, x, y);
  Bitmap24 patch = CopyPart(work, x - r, y - r, 2 * r, 2 * r);
  TFxPaintFX& fx = host_->PaintFX();
  if (kind == 0) fx.Lightness(&patch, amount);
  if (kind == 1) fx.Contrast(&patch, amount);
  if (kind == 2) fx.Saturation(&patch, amount);
  // The whole work (the picture as at the press) is drawn back before the patch, so each move
  // shows only the newest patch and the effect does not compound.
  drawWork(0, 0, SRCCOPY);
  DrawMaskedPatch(canvas_, x - r, y - r, patch);
  done();
}

void TFxDrawTools::ApplyLensBrush(int kind, int x, int y, double amount, int r) {
  // Kind 3 is the fish eye, 4 rotate, 5 twist, 6 ripple. Kinds 7 to 15 follow the mb row of the
  // move table from mbHor (7) to mbSplitWaste (15).
  if (!host_ || kind < 3 || kind > 15) return;
  Bitmap24& work = host_->WorkBitmap;
  if (!prepareWork()) return;
  r = limitRadius(r);
  // A zero radius would give an empty patch.
  if (r < 1) return;
  keepPatchInside(work, r, x, y);
  Bitmap24 a = CopyPart(work, x - r, y - r, 2 * r, 2 * r);
  // The effects write into b, which starts white; a is the untouched source patch.
  Bitmap24 b(a.width(), a.height(), Bgr{255, 255, 255});
  TFxPaintFX& fx = host_->PaintFX();
  // The integer-taking effects get amount rounded by RoundHalfEven; an infinite or NaN amount
  // becomes 0.
  const int whole = std::isfinite(amount) ? RoundHalfEven(amount) : 0;
  switch (kind) {
    case 3: fx.FishEye(&a, &b, float(amount)); break;
    case 4: fx.SmoothRotate(&a, &b, a.width() / 2, a.height() / 2, amount); break;
    case 5: fx.Twist(&a, &b, whole); break;
    case 6: RippleLens(a, b, amount); break;
    case 14:
    // mbSplitRound (14) and mbSplitWaste (15) go to SplitRound; 7 to 13 go to SqueezeHor, which
    // receives the kind as well.
    case 15: fx.SplitRound(&a, &b, kind, whole); break;
    default: fx.SqueezeHor(&a, &b, kind, whole); break;
  }
  // As with the adjust brushes, the press-time work is restored under the new patch on every move.
  drawWork(0, 0, SRCCOPY);
  DrawMaskedPatch(canvas_, x - r, y - r, b);
  done();
}

// Kinds 0 and 2 (mbVerBox, mbVerOval) give a band 2r wide and 2t high; kinds 1 and 3 give one 2t
// wide and 2r high. Example: r 100 and angle 90 give t = round(100 * 90 / 360) = 25, so kind 0
// returns the corners (x-100, y-25) and (x+100, y+25).
QRect TFxDrawTools::ApplyBandBrush(int kind, int x, int y, double angle, int r) {
  if (!host_ || kind < 0 || kind > 3) return QRect();
  const Bitmap24& work = host_->WorkBitmap;
  r = limitRadius(r);
  keepPatchInside(work, r, x, y);
  double a = std::fabs(angle);
  // The negated test also maps NaN to 1.
  if (!(a >= 1)) a = 1;
  // t is at least 5 but never more than r, so a radius under 5 gives t = r. The angle is capped at
  // 1e6 to keep the product finite.
  const int t = std::min(std::max(RoundHalfEven(r * std::min(a, 1e6) / 360), 5), r);
  const QRect band = (kind == 0 || kind == 2) ? QRect(QPoint(x - r, y - t), QPoint(x + r, y + t))
                                              : QRect(QPoint(x - t, y - r), QPoint(x + t, y + r));
  // The band's transformation keeps the picture as it was at the press: nothing is drawn.
  return band;
}

// Magnifies a square of the press-time snapshot around the point over the whole picture.
void TFxDrawTools::ZoomLens(int x, int y, int r) {
  if (!host_) return;
  const Bitmap24& snap = host_->SecondBitmap;
  if (snap.isEmpty()) return;
  r = limitRadius(r);
  auto& z = host_->Tools.zoomRect;
  // zoomRect is stored as left, top, right and bottom, clipped to the snapshot. Example: x = y =
  // 50 and r = 20 give {30, 30, 70, 70}, and the 40x40 part fills the picture.
  z = {std::max(x - r, 0), std::max(y - r, 0), std::min(x + r, snap.width() - 1), std::min(y + r, snap.height() - 1)};
  const int w = z[2] - z[0], h = z[3] - z[1];
  // A point at or past the edge can leave no area, and nothing is drawn then.
  if (w <= 0 || h <= 0) return;
  const Bitmap24 part = CopyPart(snap, z[0], z[1], w, h);
  bind();
  const std::uint32_t keep = canvas_.CopyMode;
  canvas_.CopyMode = SRCCOPY;
  canvas_.StretchDraw(QRect(0, 0, snap.width(), snap.height()), part);
  canvas_.CopyMode = keep;
  done();
}

QRect TFxDrawTools::BlockCellRect(int x, int y) const {
  // blocks is the number of cells per side.
  if (!host_ || host_->blocks <= 0) return QRect();
  // Cell sizes are rounded down. Example: 400 wide with 8 blocks gives 50, so x = 137 lands in the
  // cell starting at 100.
  const int cw = pictureWidth() / host_->blocks, ch = pictureHeight() / host_->blocks;
  if (cw <= 0 || ch <= 0) return QRect();  // more blocks than pixels
  const int l = x / cw * cw, t = y / ch * ch;
  return QRect(l, t, cw, ch);
}

// ---- Figures ------------------------------------------------------------------------------------------

void TFxDrawTools::DrawStar(QPoint p) {
  if (!host_) return;
  // StarVertices receives the clamped origin and point along with the host's point count and
  // polygon flag.
  const std::vector<QPoint> v = StarVertices(tame(origin_), tame(p), host_->starpoints, host_->polygonchecked);
  // An empty result draws nothing and leaves the last star's vertices in place.
  if (v.empty()) return;
  vertices_ = v;
  bind();
  canvas_.Polygon(v);
}

// Prepares the starting points of the symmetry strokes, one per copy.
void TFxDrawTools::InitSymmetry(QPoint p) {
  vertices_.clear();
  if (!host_ || host_->starpoints <= 0) return;
  // The copy count is capped at kMaxFigurePoints.
  const int n = std::min(host_->starpoints, kMaxFigurePoints);
  const QPoint centre(pictureWidth() / 2, pictureHeight() / 2);
  const double step = 2 * kPi / n;
  vertices_.push_back(tame(p));
  // Each vertex is the previous one turned 2π/n about the picture's centre. Example: n = 4 puts
  // the copies a quarter turn apart.
  for (int i = 1; i < n; ++i) vertices_.push_back(RotatePoint(centre, vertices_.back(), step));
}

// Needs InitSymmetry first; with no vertices it does nothing.
void TFxDrawTools::DrawSymmetryStroke(QPoint p) {
  if (vertices_.empty()) return;
  const QPoint centre(pictureWidth() / 2, pictureHeight() / 2);
  // The step comes from the vertex count, so it matches the angle used by InitSymmetry.
  const double step = 2 * kPi / double(vertices_.size());
  p = tame(p);
  bind();
  // Each copy draws from its own last point to the rotated mouse point, stores that point, and
  // hands the next rotation on.
  for (QPoint& v : vertices_) {
    line(v, p);
    v = p;
    p = RotatePoint(centre, p, step);
  }
}

// Returns the number of segments drawn, or 0 after a refusal message.
int TFxDrawTools::DrawSpirograph(QPoint p1, QPoint p2) {
  if (!host_) return 0;
  const int w = pictureWidth(), h = pictureHeight();
  // Halves are compared, so a 201x200 picture counts as square.
  if (w / 2 != h / 2) {
    CurrentPrompter().message(MsgKind::Information, QString(), QStringLiteral("image must be square for spirographs"));
    return 0;
  }
  const QPointF c(w / 2, h / 2);
  p1 = tame(p1), p2 = tame(p2);
  // r1 is the distance from the centre to the first point; r2 is the distance from the first point
  // to the second.
  const int r1 = RoundHalfEven(std::hypot(p1.x() - c.x(), p1.y() - c.y()));
  const int r2 = RoundHalfEven(std::hypot(p2.x() - p1.x(), p2.y() - p1.y()));
  // Example: a 400x400 picture has room for r1 + r2 up to 200; 100 + 50 passes this test.
  if (r1 + r2 > w / 2) {
    CurrentPrompter().message(MsgKind::Information, QString(), QStringLiteral("sum of radi to large"));
    return 0;
  }
  if (r1 < 5 || r2 < 5) {
    CurrentPrompter().message(MsgKind::Information, QString(), QStringLiteral("both radi must be >5"));
    return 0;
  }
  bind();
  // Starts at the curve's point for both angles zero, the far right of the figure.
  canvas_.MoveTo(int(c.x()) + r1 + r2, int(c.y()));
  double a1 = 0, a2 = 0;
  // The outer angle a2 advances π/18 (10°) per step, so 36 steps make one turn. The inner angle
  // advances r2/r1 as fast; with r1 100 and r2 50 that is 5° per step.
  const double s = kPi / 18, s1 = double(r2) / r1 * s;
  // The turn count is clamped to 0..10000, so the step count stays within int.
  const int steps = std::clamp(host_->Tools.spiroTurns, 0, 10000) * 36;
  for (int i = 0; i < steps; ++i) {
    const int x = RoundHalfEven(c.x() + r1 * std::cos(a1) + r2 * std::cos(a2));
    const int y = RoundHalfEven(c.y() + r1 * std::sin(a1) + r2 * std::sin(a2));
    a2 += s, a1 += s1;
    canvas_.LineTo(x, y);
  }
  done();
  return steps;
}

// ---- Drawing helpers ------------------------------------------------------------------------------------

void TFxDrawTools::line(QPoint a, QPoint b) {
  canvas_.MoveTo(a.x(), a.y());
  canvas_.LineTo(b.x(), b.y());
}

// In NotXor, drawing a line twice restores the pixels under it. The first call erases the band to
// last_ and the second shows the band to p.
void TFxDrawTools::bandLine(QPoint p) {
  canvas_.Pen.Mode = pmNotXor;
  line(origin_, last_);
  line(origin_, p);
  last_ = p;
}

void TFxDrawTools::bandRect(QPoint p, bool dotted) {
  canvas_.Pen.Mode = pmNotXor;
  // The style is reset to solid afterwards, not to whatever it was before.
  if (dotted) canvas_.Pen.Style = psDot;
  canvas_.Rectangle(origin_.x(), origin_.y(), last_.x(), last_.y());
  canvas_.Rectangle(origin_.x(), origin_.y(), p.x(), p.y());
  if (dotted) canvas_.Pen.Style = psSolid;
  last_ = p;
}

void TFxDrawTools::bandRoundRect(QPoint p) {
  const int c = host_->Tools.cornerSize;
  canvas_.Pen.Mode = pmNotXor;
  canvas_.RoundRect(origin_.x(), origin_.y(), last_.x(), last_.y(), c, c);
  canvas_.RoundRect(origin_.x(), origin_.y(), p.x(), p.y(), c, c);
  last_ = p;
}

void TFxDrawTools::bandEllipse(QPoint p) {
  canvas_.Pen.Mode = pmNotXor;
  canvas_.Ellipse(origin_.x(), origin_.y(), last_.x(), last_.y());
  canvas_.Ellipse(origin_.x(), origin_.y(), p.x(), p.y());
  last_ = p;
}

// P_[0] to P_[3] are the front face's corners in order, and P_[4] is the depth point. d is the
// offset from the corner P_[2] to the depth point, and its quadrant picks which back edges are
// drawn.
void TFxDrawTools::drawCube() {
  const auto& P = P_;
  canvas_.Polyline({P[0], P[1], P[2], P[3], P[0]});
  const QPoint d = P[4] - P[2];
  // Example: face (0,0), (100,0), (100,100), (0,100) and depth (130,70) give d = (30,-30), so the
  // back edges run up and right from corners 0, 1 and 2.
  if (d.x() >= 0 && d.y() <= 0) {
    canvas_.Polyline({P[0], P[0] + d, P[1] + d, P[2] + d, P[2]});
    line(P[1], P[1] + d);
  } else if (d.x() >= 0 && d.y() > 0) {
    canvas_.Polyline({P[1], P[1] + d, P[2] + d, P[3] + d, P[3]});
    line(P[2], P[2] + d);
  } else if (d.x() < 0 && d.y() > 0) {
    canvas_.Polyline({P[0], P[0] + d, P[3] + d, P[2] + d, P[2]});
    line(P[3], P[3] + d);
  } else if (d.x() < 0 && d.y() < 0) {
    canvas_.Polyline({P[1], P[1] + d, P[0] + d, P[3] + d, P[3]});
    line(P[0], P[0] + d);
  }
}

void TFxDrawTools::drawParallelogram() { canvas_.Polyline({P_[0], P_[1], P_[2], P_[3], P_[0]}); }
void TFxDrawTools::drawTriangle() { canvas_.Polyline({P_[0], P_[1], P_[2], P_[0]}); }
// C_[0] and C_[3] are the end points; C_[1] and C_[2] are the control points.
void TFxDrawTools::drawCurve() { canvas_.PolyBezier({C_[0], C_[1], C_[2], C_[3]}); }

// An unlocked first control point sits at (C0.x, C3.y) and an unlocked second at (C3.x, C0.y), the
// two other corners of the box spanned by the ends.
void TFxDrawTools::cornersForUnlocked() {
  if (!lock1_) C_[1] = QPoint(C_[0].x(), C_[3].y());
  if (!lock2_) C_[2] = QPoint(C_[3].x(), C_[0].y());
}

// Result in radians from -π to π; the point at the origin itself gives 0.
double TFxDrawTools::dragAngle(QPoint p) const {
  double dx = double(p.x()) - origin_.x();
  const double dy = double(p.y()) - origin_.y();
  if (dx == 0) dx = 0.01;
  return std::atan2(dy, dx);
}

// Example: a drag of (30, 40) gives 50; anything shorter than 10 gives 10.
int TFxDrawTools::dragRadius(QPoint p) const {
  const double dx = double(p.x()) - origin_.x(), dy = double(p.y()) - origin_.y();
  return std::max(RoundHalfEven(std::sqrt(dx * dx + dy * dy)), 10);
}

void TFxDrawTools::followMouse(Qt::KeyboardModifiers shift, QPoint p) {
  // last_ still holds the previous mouse point here, so with Alt the origin moves with the mouse
  // and the drag vector is kept.
  if (shift & Qt::AltModifier) origin_ += p - last_;
}

// Draws a bar or oval as a sequence of strokes that narrow by 2 each pass, shading from the brush
// colour saved at the press to the end colour.
void TFxDrawTools::decoLine(QPoint to, bool oval) {
  const int w0 = canvas_.Pen.Width;
  // A zero or negative width would make w0 / 3.0 zero in the colour step.
  if (w0 <= 0) return;  // the colour step would divide by zero
  const TColor keepColor = canvas_.Pen.Color;
  const TBrushStyle keepBrush = canvas_.Brush.Style;
  // The bar ends at the current pen colour; the oval ends at the pen colour saved at the press,
  // since the release step may have changed the pen.
  const TColor start = savedBrushColor_, end = oval ? savedPenColor_ : canvas_.Pen.Color;
  double value[3], step[3];
  int lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    const int s = int((start >> (8 * k)) & 0xFF), e = int((end >> (8 * k)) & 0xFF);
    value[k] = s;
    // Each channel moves (start - end) / (w0 / 3) per pass and is clamped between start and end.
    // Example: w0 = 30 and a channel going from 200 to 100 step by 10, giving 190, 180 and so on
    // to 100 over 10 passes. With w0 = 6 the step is 50, so the channel reaches 100 after two
    // passes and stays there.
    step[k] = (s - e) / (w0 / 3.0);
    lo[k] = std::min(s, e), hi[k] = std::max(s, e);
  }
  if (canvas_.Pen.Width < 30) canvas_.Pen.Width = 30;
  if (oval) canvas_.Brush.Style = bsClear;
  // Narrow pens are widened to 30 first, so at least 10 passes run; the count is capped at 10000.
  const int passes = std::min(canvas_.Pen.Width / 3, 10000);
  for (int i = 0; i < passes; ++i) {
    int c[3];
    for (int k = 0; k < 3; ++k) {
      value[k] -= step[k];
      // The colour stops at the end colour.
      c[k] = std::clamp(RoundHalfEven(value[k]), lo[k], hi[k]);
    }
    // Channel k comes from bits 8k to 8k+7, so the three clamped channels are packed back in the
    // same order.
    canvas_.Pen.Color = TColor(c[0]) | (TColor(c[1]) << 8) | (TColor(c[2]) << 16);
    // The oval narrows before each ellipse; the bar draws first and then narrows.
    if (oval) {
      canvas_.Pen.Width = std::max(canvas_.Pen.Width - 2, 1);
      canvas_.Ellipse(origin_.x(), origin_.y(), to.x(), to.y());
    } else {
      line(origin_, to);
      canvas_.Pen.Width = std::max(canvas_.Pen.Width - 2, 1);
    }
  }
  // Restores the pen width, pen colour and brush style that the loop changed.
  canvas_.Pen.Width = w0;
  canvas_.Pen.Color = keepColor;
  canvas_.Brush.Style = keepBrush;
}

// ---- Press -----------------------------------------------------------------------------------------------

void TFxDrawTools::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  // Every press rebinds and saves the pen and brush colours, which the deco and sphere tools read
  // at release.
  if (!host_) return;
  bind();
  savedPenColor_ = canvas_.Pen.Color;
  savedBrushColor_ = canvas_.Brush.Color;
  // The right button only ends multi-click figures and sets the anchor; no drag starts.
  if (button == Qt::RightButton) {
    finishMultiClick(shift, x, y);
    done();
    return;
  }
  if ((shift & Qt::ControlModifier) && (shift & Qt::ShiftModifier)) {
    // Snap to the anchor point.
    x = host_->Tools.anchorX, y = host_->Tools.anchorY;
    // With Ctrl+Shift the press snaps to the anchor, and the cursor is moved there to match.
    QCursor::setPos(host_->mapToGlobal(QPoint(x, y)));
  }
  const QPoint p(x, y);
  canvas_.MoveTo(x, y);
  // origin_ is the drag's fixed point and last_ the previous mouse point; both steps and bands
  // read them.
  origin_ = last_ = p;
  direction_ = Direction::None;
  drawing_ = true;
  // Captured before the per-shape setup below changes the pen mode, and restored at the end of the
  // press.
  savedPenMode_ = canvas_.Pen.Mode;
  QString& shape = host_->Shape;

  if (is(shape, {"rangemove", "rangesmear"})) {
    // The range is drawn inverted at the press point. The first move's inverted draw at last_ then
    // cancels it, because XOR twice restores the pixels.
    host_->Tools.copyMode = SRCINVERT;
    CopyRangeToWork();
    drawWork(x, y, SRCINVERT);
  } else if (is(shape, {"darkerbrush", "lighterbrush", "graybrush", "rollmixbrush", "smoothbrush", "mbHorOval",
                        "mbVerOval", "mbVerBox", "mbHorBox", "mbHor", "mbTop", "mbBottom", "mbDiamond", "mbWaste",
                        "mbRound", "mbRound2", "mbSplitRound", "mbSplitWaste", "brightnessbrush", "contrastbrush",
                        "saturationbrush", "fisheyebrush", "fisheyefixbrush", "rotatebrush", "twistbrush",
                        "rimplebrush"})) {
    // These brushes read their source from the work bitmap, so it must hold the picture as it is
    // at the press.
    CopyPictureToWork();
  } else if (is(shape, {"zoombrush", "zoomkeepbrush"})) {
    // The zoom lenses read only this snapshot while dragging.
    SnapshotPicture();
  } else if (shape == QLatin1String("mixbrush")) {
    const int w = canvas_.Pen.Width;
    // Samples a pen width to the left and right of the press point, or above and below with Alt;
    // the pen takes the mix of the two colours.
    const TColor a = (shift & Qt::AltModifier) ? canvas_.Pixel(x, y - w) : canvas_.Pixel(x - w, y);
    const TColor b = (shift & Qt::AltModifier) ? canvas_.Pixel(x, y + w) : canvas_.Pixel(x + w, y);
    canvas_.Pen.Color = MixColors(a & 0xFFFFFF, b & 0xFFFFFF);
  } else if (shape == QLatin1String("sym")) {
    InitSymmetry(p);
  } else if (is(shape, {"chord3", "pie3", "arc3", "bezier3", "skewrect2", "triangle2", "cube2"})) {
    // Drops the step digit, so after a completed figure (for example "chord3") the next drag
    // starts that figure over as "chord".
    shape.chop(1);
  } else if (shape == QLatin1String("snapshot")) {
    // Saved here and restored by releaseSnapshot, which draws the dotted band with a clear brush
    // and width 1.
    savedBrushStyle_ = canvas_.Brush.Style;
    savedPenWidth_ = canvas_.Pen.Width;
    canvas_.Brush.Style = bsClear;
    canvas_.Pen.Width = 1;
  } else if (is(shape, {"bezier1", "bezier2"})) {
    // Erases the current curve, puts the step's control point at the press point and draws the
    // curve again.
    canvas_.Pen.Mode = pmNotXor;
    drawCurve();
    C_[shape == QLatin1String("bezier1") ? 1 : 2] = p;
    drawCurve();
  }
  // Undoes any NotXor set above, so the user's pen mode stays as it was.
  canvas_.Pen.Mode = savedPenMode_;
  done();
}

// Called on a right-button press.
void TFxDrawTools::finishMultiClick(Qt::KeyboardModifiers shift, int x, int y) {
  const QString& shape = host_->Shape;
  if (shape == QLatin1String("polygon")) {
    // A polygon needs at least three points; at most the first 100 stored are drawn.
    if (polyCount_ > 2) canvas_.Polygon(std::vector<QPoint>(poly_.begin(), poly_.begin() + std::min(polyCount_, 100)));
    polyCount_ = 0;
    // A polyline's segments were drawn at each release, so only the count and drag state are
    // reset.
    drawing_ = false;
  } else if (shape == QLatin1String("polyline")) {
    polyCount_ = 0;
    drawing_ = false;
  } else if (shape == QLatin1String("polybezier")) {
    // Each right click starts a new segment with both control points unlocked; Alt ends the curve.
    lock1_ = lock2_ = false;
    origin_ = last_ = QPoint(x, y);
    if (shift & Qt::AltModifier) drawing_ = false;
  }
  canvas_.Pen.Mode = savedPenMode_;
  // Every right click, whatever the shape, makes the click point the anchor used by Ctrl+Shift
  // snapping and by cloning.
  host_->Tools.anchorX = x, host_->Tools.anchorY = y;
}

// ---- Tool tables ---------------------------------------------------------------------------------------

TFxDrawTools::ToolTable TFxDrawTools::toolTable(std::initializer_list<ToolRow> rows) {
  ToolTable table;
  for (const ToolRow& row : rows) {
    int kind = row.kind;
    for (const char* name : row.names) {
      // Duplicate names are caught only in debug builds; without the assertion a later row would
      // silently replace an earlier one.
      Q_ASSERT(!table.contains(QLatin1String(name)));
      table.insert(QString::fromLatin1(name), ToolEntry{row.step, kind++});
    }
  }
  return table;
}

void TFxDrawTools::runStep(const ToolTable& steps, Qt::KeyboardModifiers shift, QPoint p) {
  // A shape with no entry in the table does nothing.
  const auto it = steps.constFind(host_->Shape);
  if (it != steps.cend()) (this->*(it->step))(Gesture{shift, p, it->kind});
}

// ---- Move ------------------------------------------------------------------------------------------------

void TFxDrawTools::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
  if (!host_) return;
  // With Ctrl+Alt held, moves are ignored completely and last_ is not updated.
  if ((shift & Qt::ControlModifier) && (shift & Qt::AltModifier)) return;
  bind();
  // Steps freely set NotXor or other modes; restoring the mode afterwards keeps those changes out
  // of the user's pen.
  const TPenMode keep = canvas_.Pen.Mode;
  const QPoint p(x, y);
  if (drawing_) moveTool(shift, p);
  canvas_.Pen.Mode = keep;
  // Updated after the step, so inside a step last_ still holds the previous point.
  last_ = p;
  done();
}

// The table is built on the first call. Each move runs only the step for the current Shape, and
// only while drawing_ is set.
void TFxDrawTools::moveTool(Qt::KeyboardModifiers shift, QPoint p) {
  // The names of a brush row take the brush kinds from the row's kind on, in order.
  static const ToolTable steps = toolTable({
      {{"line", "rotatetext", "star", "spiral", "skewrect", "triangle", "cone", "spiro", "decobar", "polyline",
        "polygon"},
       &TFxDrawTools::moveLineBand},
      {{"rectangle", "cube", "maze", "interprect", "intercolumn"}, &TFxDrawTools::moveRectBand},
      {{"roundrect"}, &TFxDrawTools::moveRoundRectBand},
      {{"ellipse", "globe", "intersphere", "multisphere", "dropletsphere", "wavesphere", "risingwavesphere",
        "decooval", "chord", "pie", "arc"},
       &TFxDrawTools::moveEllipseBand},
      {{"snapshot", "bars", "border"}, &TFxDrawTools::moveDottedBand},
      {{"freehand", "mixbrush", "waveline", "fastwaveline", "colorwaveline"}, &TFxDrawTools::moveLineTo},
      {{"borderwaveline"}, &TFxDrawTools::moveBorderWave},
      {{"decoline"}, &TFxDrawTools::moveDecoLine},
      {{"sline"}, &TFxDrawTools::moveStraightLine},
      {{"vmirror", "hmirror", "cmirror", "mirror4"}, &TFxDrawTools::moveMirrorLines},
      {{"sym"}, &TFxDrawTools::moveSymmetry},
      {{"spray"}, &TFxDrawTools::moveSpray},
      {{"airbrush"}, &TFxDrawTools::moveAirbrush},
      {{"blocks"}, &TFxDrawTools::fillBlock},
      {{"cube1"}, &TFxDrawTools::moveCubeDepth},
      {{"skewrect1"}, &TFxDrawTools::moveSkewCorner},
      {{"triangle1"}, &TFxDrawTools::moveTriangleCorner},
      {{"bezier"}, &TFxDrawTools::moveBezierEnds},
      {{"bezier1", "bezier2"}, &TFxDrawTools::moveBezierControl},
      {{"polybezier"}, &TFxDrawTools::movePolyBezier},
      {{"rangemove"}, &TFxDrawTools::moveRange},
      {{"rangesmear"}, &TFxDrawTools::smearRange},
      {{"paste"}, &TFxDrawTools::movePaste},
      {{"cloneall", "clonenottarget"}, &TFxDrawTools::moveClone},
      {{"zoombrush", "zoomkeepbrush"}, &TFxDrawTools::moveZoomLens},
      {{"fisheyebrush"}, &TFxDrawTools::moveFishEye},
      {{"fisheyefixbrush"}, &TFxDrawTools::moveFishEyeFix},
      {{"twistbrush"}, &TFxDrawTools::moveTwist},
      {{"rotatebrush"}, &TFxDrawTools::moveLensBrush, 4},
      {{"rimplebrush"}, &TFxDrawTools::moveLensBrush, 6},
      {{"mbHor", "mbTop", "mbBottom", "mbDiamond", "mbWaste", "mbRound", "mbRound2", "mbSplitRound", "mbSplitWaste"},
       &TFxDrawTools::moveLensBrush,
       7},
      {{"mbVerBox", "mbHorBox", "mbVerOval", "mbHorOval"}, &TFxDrawTools::moveBandBrush, 0},
      {{"brightnessbrush", "contrastbrush", "saturationbrush"}, &TFxDrawTools::moveAdjustBrush, 0},
      {{"bluebrush", "greenbrush", "redbrush", "notbluebrush", "notgreenbrush", "notredbrush", "halfbluebrush",
        "halfgreenbrush", "halfredbrush", "darkerbrush", "lighterbrush", "graybrush", "rollmixbrush", "smoothbrush"},
       &TFxDrawTools::moveRoundBrush,
       0},
      {{"gradientbrush"}, &TFxDrawTools::moveGradientBrush},
  });
  // Passes the modifiers and point to the step chosen by Shape.
  runStep(steps, shift, p);
}

// The rubber bands: the figure from the origin to the last point (erasing it) and to p.
void TFxDrawTools::moveLineBand(const Gesture& g) { bandLine(g.p); }
// Each of these bands erases the figure to last_ and draws it to the mouse, relying on the NotXor
// double draw.
void TFxDrawTools::moveRectBand(const Gesture& g) { bandRect(g.p, false); }
void TFxDrawTools::moveRoundRectBand(const Gesture& g) { bandRoundRect(g.p); }
void TFxDrawTools::moveEllipseBand(const Gesture& g) { bandEllipse(g.p); }
void TFxDrawTools::moveDottedBand(const Gesture& g) { bandRect(g.p, true); }

// Continues from the canvas pen position, which the press set with MoveTo.
void TFxDrawTools::moveLineTo(const Gesture& g) { canvas_.LineTo(g.p.x(), g.p.y()); }

// Also draws the segment reflected through the picture's centre, as (W - x, H - y).
void TFxDrawTools::moveBorderWave(const Gesture& g) {
  const int W = pictureWidth(), H = pictureHeight();
  line(last_, g.p);
  line(QPoint(W - last_.x(), H - last_.y()), QPoint(W - g.p.x(), H - g.p.y()));
}

// Draws the segment in the pen colour saved at the press, then again at double width in
// MaskNotPen.
void TFxDrawTools::moveDecoLine(const Gesture& g) {
  const int w = canvas_.Pen.Width;
  canvas_.Pen.Color = savedPenColor_;
  canvas_.Pen.Mode = pmCopy;
  line(last_, g.p);
  // The width is capped at 2^20 before doubling, so the product stays within int.
  canvas_.Pen.Width = std::min(w, 1 << 20) * 2;
  canvas_.Pen.Mode = pmMaskNotPen;
  line(last_, g.p);
  // Only the width is restored; the pen mode is restored by MouseMove.
  canvas_.Pen.Width = w;
}

// "sline": strokes along one axis; a move across by more than the threshold turns the axis.
void TFxDrawTools::moveStraightLine(const Gesture& g) {
  // The first move picks the axis along which the mouse has gone farther from the origin.
  const int x = g.p.x(), y = g.p.y();
  const int t = host_->Tools.slineThreshold;
  if (direction_ == Direction::None)
    direction_ = std::abs(y - origin_.y()) > std::abs(x - origin_.x()) ? Direction::V : Direction::H;
  // A sideways move of more than the threshold since the last point switches axis. Example:
  // threshold 5, going horizontally, a move from y 100 to y 108 turns the stroke vertical.
  if (direction_ == Direction::H && std::abs(y - last_.y()) > t)
    direction_ = Direction::V;
  else if (direction_ == Direction::V && std::abs(x - last_.x()) > t)
    direction_ = Direction::H;
  // LineTo keeps one coordinate of last_, so the stroke stays on its axis.
  if (direction_ == Direction::H)
    canvas_.LineTo(x, last_.y());
  else
    canvas_.LineTo(last_.x(), y);
}

void TFxDrawTools::moveMirrorLines(const Gesture& g) {
  const int W = pictureWidth(), H = pictureHeight();
  const QString& shape = host_->Shape;
  line(last_, g.p);
  // mx reflects across the vertical centre line and my across the horizontal one.
  auto mirror = [&](bool mx, bool my) {
    auto f = [&](QPoint q) { return QPoint(mx ? W - q.x() : q.x(), my ? H - q.y() : q.y()); };
    line(f(last_), f(g.p));
  };
  if (shape == QLatin1String("vmirror")) mirror(true, false);
  if (shape == QLatin1String("hmirror")) mirror(false, true);
  if (shape == QLatin1String("cmirror")) mirror(true, true);
  // mirror4 draws the point reflection and both single reflections, giving four strokes in all
  // with the original.
  if (shape == QLatin1String("mirror4")) mirror(true, true), mirror(true, false), mirror(false, true);
}

void TFxDrawTools::moveSymmetry(const Gesture& g) { DrawSymmetryStroke(g.p); }

void TFxDrawTools::moveSpray(const Gesture& g) {
  // Ten pixels in the brush colour are scattered around the mouse on each move.
  for (int i = 0; i < 10; ++i) {
    const int sx = g.p.x() + random().random(30) - 15;
    const int sy = g.p.y() + random().random(30) - 15;
    canvas_.SetPixel(sx, sy, canvas_.Brush.Color);
  }
}

void TFxDrawTools::moveAirbrush(const Gesture& g) {
  // The airbrush paints on the picture itself, and the canvas is retargeted at the picture
  // afterwards.
  if (host_->AirBrush().Ready()) {
    host_->AirBrush().Spray(host_->Picture(), g.p.x(), g.p.y());
    bind();
  }
}

// The grid cell under the mouse, filled with the brush (on moves and on the release).
void TFxDrawTools::fillBlock(const Gesture& g) {
  // FillRect takes right and bottom edges, so they are computed as left plus width and top plus
  // height.
  const QRect cell = BlockCellRect(g.p.x(), g.p.y());
  if (!cell.isEmpty()) canvas_.FillRect(cell.x(), cell.y(), cell.x() + cell.width(), cell.y() + cell.height());
}

// The later corners of the multi-step figures follow the mouse, drawn (and erased) in NotXor.
void TFxDrawTools::moveCubeDepth(const Gesture& g) {
  // The depth point follows the mouse, and the back edges change quadrant as it crosses the face's
  // far corner.
  canvas_.Pen.Mode = pmNotXor;
  drawCube();
  P_[4] = tame(g.p);
  drawCube();
}

void TFxDrawTools::moveSkewCorner(const Gesture& g) {
  canvas_.Pen.Mode = pmNotXor;
  drawParallelogram();
  P_[2] = tame(g.p);
  // The fourth corner completes the parallelogram: P3 = P0 + (P2 - P1). Example: (0,0), (100,0),
  // (130,50) give (30,50).
  P_[3] = P_[2] - P_[1] + P_[0];
  drawParallelogram();
}

void TFxDrawTools::moveTriangleCorner(const Gesture& g) {
  canvas_.Pen.Mode = pmNotXor;
  drawTriangle();
  P_[2] = tame(g.p);
  drawTriangle();
}

void TFxDrawTools::moveBezierEnds(const Gesture& g) {
  canvas_.Pen.Mode = pmNotXor;
  // The ends are stored with the control points sitting on them, so the band looks like a straight
  // line.
  C_[0] = C_[1] = tame(origin_);
  C_[2] = C_[3] = tame(last_);
  drawCurve();
  C_[2] = C_[3] = tame(g.p);
  drawCurve();
}

void TFxDrawTools::moveBezierControl(const Gesture& g) {
  canvas_.Pen.Mode = pmNotXor;
  drawCurve();
  // bezier1 moves the first control point and bezier2 the second.
  C_[host_->Shape == QLatin1String("bezier1") ? 1 : 2] = tame(g.p);
  drawCurve();
}

// Ctrl locks the first control point at the mouse, Shift the second; unlocked ones sit at the
// corners of the segment.
void TFxDrawTools::movePolyBezier(const Gesture& g) {
  // The end points are reset from origin and last point before drawing, so the erase draw matches
  // the curve drawn on the previous move.
  canvas_.Pen.Mode = pmNotXor;
  C_[0] = tame(origin_);
  C_[3] = tame(last_);
  cornersForUnlocked();
  drawCurve();
  C_[3] = tame(g.p);
  // A lock stays set until the next right click clears it.
  if (g.shift & Qt::ControlModifier) C_[1] = C_[3], lock1_ = true;
  if (g.shift & Qt::ShiftModifier) C_[2] = C_[3], lock2_ = true;
  cornersForUnlocked();
  drawCurve();
}

// The range drawn inverted: moved (erased at the last point) or smeared (left behind).
void TFxDrawTools::moveRange(const Gesture& g) {
  // The copy drawn at the last point is inverted again, which removes it.
  drawWork(last_.x(), last_.y(), SRCINVERT);
  drawWork(g.p.x(), g.p.y(), SRCINVERT);
}

// The old copies are never erased, so the range leaves a trail.
void TFxDrawTools::smearRange(const Gesture& g) { drawWork(g.p.x(), g.p.y(), SRCINVERT); }

// With Shift held the range is pasted all along the way.
void TFxDrawTools::movePaste(const Gesture& g) {
  // The range's own pixels in the picture are copied to the mouse, so a copy can overlap its
  // source.
  if (g.shift & Qt::ShiftModifier) {
    const auto& r = host_->Tools.range;
    canvas_.CopyRect(QRect(g.p.x(), g.p.y(), r[2] - r[0] + 1, r[3] - r[1] + 1), canvas_.surface(),
                     QRect(r[0], r[1], r[2] - r[0] + 1, r[3] - r[1] + 1));
  }
}

// The square at the anchor's offset from the press, copied to the mouse ("clonenottarget"
// leaves out the anchor pixel's colour).
void TFxDrawTools::moveClone(const Gesture& g) {
  // The source is offset from the mouse by the anchor minus the press point. Example: anchor
  // (10,10), press (110,10) and mouse (120,15) give source (20,15).
  const int W = pictureWidth(), H = pictureHeight();
  const QPoint anchor(host_->Tools.anchorX, host_->Tools.anchorY);
  const QPoint src = g.p - (origin_ - anchor);
  // The square's side is the pen width, kept between 1 and the picture's larger side.
  const int w = std::clamp(canvas_.Pen.Width, 1, std::max({W, H, 1}));
  if (host_->Shape == QLatin1String("cloneall")) {
    const std::uint32_t keep = canvas_.CopyMode;
    canvas_.CopyMode = SRCCOPY;
    canvas_.CopyRect(QRect(g.p.x(), g.p.y(), w, w), canvas_.surface(), QRect(src.x(), src.y(), w, w));
    canvas_.CopyMode = keep;
  } else {
    // The anchor pixel's colour is read from the picture as it is now.
    const TColor key = canvas_.Pixel(anchor.x(), anchor.y()) & 0xFFFFFF;
    // The square is copied into the work bitmap, replacing its earlier contents.
    host_->WorkBitmap = CopyPart(FromQImage(host_->Picture()), src.x(), src.y(), w, w);
    canvas_.DrawTransparent(g.p.x(), g.p.y(), host_->WorkBitmap, key);
  }
}

// The lens brushes reach as far as the pen is wide (50 for narrow pens).
int TFxDrawTools::penRadius() const { return canvas_.Pen.Width < 5 ? 50 : canvas_.Pen.Width; }

// The zoom square's half side is the pen width, or 50 for pens narrower than 5.
void TFxDrawTools::moveZoomLens(const Gesture& g) { ZoomLens(g.p.x(), g.p.y(), penRadius()); }

// The fish eye follows the mouse with a fixed strength of 0.9.
void TFxDrawTools::moveFishEye(const Gesture& g) { ApplyLensBrush(3, g.p.x(), g.p.y(), 0.9, penRadius()); }

// The dragged brushes work at the origin with the drag's angle and radius; Alt drags them along.
void TFxDrawTools::moveFishEyeFix(const Gesture& g) {
  followMouse(g.shift, g.p);
  // Maps an angle from -π..π onto 0..1, then clamps to 0.55..0.99. Example: a straight-down drag
  // (π/2) gives 0.75.
  const double amount = std::clamp(dragAngle(g.p) / kPi * 0.5 + 0.5, 0.55, 0.99);
  ApplyLensBrush(3, origin_.x(), origin_.y(), amount, dragRadius(g.p));
}

void TFxDrawTools::moveTwist(const Gesture& g) {
  followMouse(g.shift, g.p);
  // Twist gets a whole number from 1 to 26; a drag angle of π gives 26.
  ApplyLensBrush(5, origin_.x(), origin_.y(), RoundHalfEven(std::fabs(dragAngle(g.p) * 25 / kPi) + 1), dragRadius(g.p));
}

void TFxDrawTools::moveLensBrush(const Gesture& g) {
  followMouse(g.shift, g.p);
  // The lens kinds receive the drag angle in degrees, from -180 to 180.
  ApplyLensBrush(g.kind, origin_.x(), origin_.y(), dragAngle(g.p) * 180 / kPi, dragRadius(g.p));
}

void TFxDrawTools::moveBandBrush(const Gesture& g) {
  followMouse(g.shift, g.p);
  // Computes only the band rectangle; the result is discarded and nothing is drawn.
  ApplyBandBrush(g.kind, origin_.x(), origin_.y(), dragAngle(g.p) * 180 / kPi, dragRadius(g.p));
}

void TFxDrawTools::moveAdjustBrush(const Gesture& g) {
  followMouse(g.shift, g.p);
  // The adjust amount runs from -100 to 100 as the angle goes from -π to π.
  ApplyAdjustBrush(g.kind, origin_.x(), origin_.y(), RoundHalfEven(dragAngle(g.p) * 100 / kPi), dragRadius(g.p));
}

// The round brushes centre on the mouse, with the pen width as radius (at least 5).
void TFxDrawTools::moveRoundBrush(const Gesture& g) { ApplyRoundBrush(g.kind, g.p.x(), g.p.y(), canvas_.Pen.Width); }

// Three gradient lines across the mouse between the colours a pen width to either side (above
// and below with Alt).
void TFxDrawTools::moveGradientBrush(const Gesture& g) {
  // Reads the two end colours at the pen width to the left and right, or above and below with Alt.
  const int x = g.p.x(), y = g.p.y();
  // The width is clamped to the picture's larger side, which keeps the sample points and gradient
  // ends in range.
  const int w = std::clamp(canvas_.Pen.Width, 0, std::max({pictureWidth(), pictureHeight(), 1}));
  const bool vertical = g.shift & Qt::AltModifier;
  const TColor c1 = (vertical ? canvas_.Pixel(x, y - w) : canvas_.Pixel(x - w, y)) & 0xFFFFFF;
  const TColor c2 = (vertical ? canvas_.Pixel(x, y + w) : canvas_.Pixel(x + w, y)) & 0xFFFFFF;
  // Three adjacent rows or columns, each a round trip through the work bitmap, so each pass sees
  // the previous one.
  for (int i = 0; i < 3; ++i) {
    CopyPictureToWork();
    if (vertical)
      DrawGradientColumn(host_->WorkBitmap, x - i, y - w, y + w, c1, c2, true);
    else
      DrawGradientRow(host_->WorkBitmap, y + i, x - w, x + w, c1, c2, true);
    WorkToPicture();
  }
}

// ---- Release ------------------------------------------------------------------------------------------

void TFxDrawTools::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  // Ctrl+Alt suppresses releases as it does moves.
  if (!host_) return;
  // The right button's effect happens entirely on the press.
  if (((shift & Qt::ControlModifier) && (shift & Qt::AltModifier)) || button == Qt::RightButton) return;
  // A release away from the last move first moves there, so no rubber band is left behind.
  if (drawing_ && QPoint(x, y) != last_) MouseMove(shift, x, y);
  bind();
  const TPenMode keep = canvas_.Pen.Mode;
  // The release reads the pen mode as it stands now, which bandIsFigure and the erase helpers use.
  savedPenMode_ = keep;
  releaseTool(shift, QPoint(x, y));
  canvas_.Pen.Mode = keep;
  // Poly figures stay in drawing mode, so their bands keep following the mouse between clicks
  // until a right click ends them.
  if (!is(host_->Shape, {"polygon", "polyline", "polybezier"})) drawing_ = false;
  done();
}

// Each release runs only the step for the current Shape, which may advance Shape to the next step.
void TFxDrawTools::releaseTool(Qt::KeyboardModifiers shift, QPoint p) {
  // One step per release: a multi-step figure's step moves `Shape` on to the next step's name.
  static const ToolTable steps = toolTable({
      {{"zoombrush"}, &TFxDrawTools::releaseZoomLens},
      {{"transcopy"}, &TFxDrawTools::releaseTransCopy},
      {{"texlines", "texovals", "blurovals", "texcurves", "blurcurves", "texpoly", "blurpoly", "texrects",
        "blurrects", "blurlines"},
       &TFxDrawTools::releaseTexture},
      {{"cube"}, &TFxDrawTools::releaseCubeFace},
      {{"cube1"}, &TFxDrawTools::releaseCubeDepth},
      {{"interprect", "intercolumn"}, &TFxDrawTools::releaseInterference},
      {{"intersphere"}, &TFxDrawTools::releaseSphere},
      {{"multisphere", "dropletsphere", "wavesphere", "risingwavesphere"}, &TFxDrawTools::releaseSphereRow},
      {{"rectangle", "roundrect", "ellipse"}, &TFxDrawTools::releaseNestedFigures},
      {{"maze"}, &TFxDrawTools::releaseMaze},
      {{"blocks"}, &TFxDrawTools::fillBlock},
      {{"star"}, &TFxDrawTools::releaseStars},
      {{"spiral"}, &TFxDrawTools::releaseSpiral},
      {{"globe"}, &TFxDrawTools::releaseGlobe},
      {{"chord", "arc", "pie"}, &TFxDrawTools::releaseArcBox},
      {{"chord1", "arc1", "pie1"}, &TFxDrawTools::releaseArcStart},
      {{"chord2", "arc2", "pie2"}, &TFxDrawTools::releaseArcEnd},
      {{"skewrect"}, &TFxDrawTools::releaseSkewSide},
      {{"skewrect1"}, &TFxDrawTools::releaseSkewCorner},
      {{"triangle"}, &TFxDrawTools::releaseTriangleSide},
      {{"triangle1"}, &TFxDrawTools::releaseTriangleCorner},
      {{"decobar"}, &TFxDrawTools::releaseDecoBar},
      {{"decooval"}, &TFxDrawTools::releaseDecoOval},
      {{"polyline", "polygon"}, &TFxDrawTools::releasePolyPoint},
      {{"line"}, &TFxDrawTools::releaseLine},
      {{"spiro"}, &TFxDrawTools::releaseSpiro},
      {{"cone"}, &TFxDrawTools::releaseCone},
      {{"bezier", "bezier1", "bezier2", "bezier3"}, &TFxDrawTools::releaseBezier},
      {{"floodfill"}, &TFxDrawTools::releaseFloodFill},
      {{"snapshot"}, &TFxDrawTools::releaseSnapshot},
      {{"bars"}, &TFxDrawTools::releaseBars},
      {{"border"}, &TFxDrawTools::releaseBorder},
      {{"paste"}, &TFxDrawTools::releasePaste},
      {{"pastecolor", "pastecolorx"}, &TFxDrawTools::releasePasteColour},
      {{"zoomkeepbrush"}, &TFxDrawTools::releaseZoomKeep},
      {{"paintpick"}, &TFxDrawTools::releasePaintPick},
  });
  // Shapes with no entry (freehand, the brushes, and others) need no release step.
  runStep(steps, shift, p);
}

// With a NotXor pen the band drawn last is the figure itself: the release draws it no more.
bool TFxDrawTools::bandIsFigure() const { return savedPenMode_ == pmNotXor; }

// Redrawing the last band in NotXor removes it, and the user's pen mode is then restored.
void TFxDrawTools::eraseBandLine() {
  canvas_.Pen.Mode = pmNotXor;
  line(origin_, last_);
  canvas_.Pen.Mode = savedPenMode_;
}

// Leaves the pen in NotXor.
void TFxDrawTools::eraseBandEllipse() {
  // The caller must set the pen mode it needs before drawing the figure.
  canvas_.Pen.Mode = pmNotXor;
  canvas_.Ellipse(origin_.x(), origin_.y(), last_.x(), last_.y());
}

// Must match bandRect's dotted style, or the redraw would not cancel the band.
void TFxDrawTools::eraseDottedBand() {
  canvas_.Pen.Mode = pmNotXor;
  canvas_.Pen.Style = psDot;
  canvas_.Rectangle(origin_.x(), origin_.y(), last_.x(), last_.y());
  canvas_.Pen.Style = psSolid;
  canvas_.Pen.Mode = savedPenMode_;
}

// The snapshot taken at the press is drawn back.
void TFxDrawTools::releaseZoomLens(const Gesture&) {
  // Putting back the press-time snapshot removes the magnified view.
  const std::uint32_t k = canvas_.CopyMode;
  canvas_.CopyMode = SRCCOPY;
  canvas_.Draw(0, 0, host_->SecondBitmap);
  canvas_.CopyMode = k;
}

// The range, with the key colour left out, copied to the release point.
void TFxDrawTools::releaseTransCopy(const Gesture& g) {
  // SRCCOPY gives a plain copy of the range; SRCINVERT would leave it inverted.
  host_->Tools.copyMode = SRCCOPY;
  CopyRangeToWork();
  const Bitmap24& work = host_->WorkBitmap;
  const int w = work.width(), h = work.height();
  bind();
  // Pixels of the key colour are left out.
  canvas_.BrushCopy(QRect(g.p.x(), g.p.y(), w - 1, h - 1), work, QRect(0, 0, w, h), host_->Tools.keyColor);
  // The transparent copy is a single-click tool.
  drawing_ = false;
}

// The "blur" tools draw their texture and blur it.
void TFxDrawTools::releaseTexture(const Gesture& g) {
  // Blur shapes draw the matching "tex" texture, then blur the whole picture.
  const QString& shape = host_->Shape;
  QString texture = shape;
  // Example: "blurrects" becomes "texrects".
  if (texture.startsWith(QLatin1String("blur"))) texture = QStringLiteral("tex") + texture.mid(4);
  DrawTexture(canvas_, texture, tame(origin_), tame(g.p), random());
  if (shape.startsWith(QLatin1String("blur"))) {
    CopyPictureToWork();
    // Only rectangles and ovals get the Gaussian blur with radius 4 before the ring filter.
    if (is(shape, {"blurrects", "blurovals"})) host_->PaintFX().GaussianBlur(&host_->WorkBitmap, 4);
    RingFilter(host_->WorkBitmap);
    WorkToPicture();
  }
}

// The cube: the front face at the first release, its depth at the second.
void TFxDrawTools::releaseCubeFace(const Gesture& g) {
  // The front face runs origin, top right, release point, bottom left; the depth point starts on
  // the release point with zero depth.
  const QPoint p = g.p;
  P_ = {origin_, QPoint(p.x(), origin_.y()), p, QPoint(origin_.x(), p.y()), p};
  for (QPoint& q : P_) q = tame(q);
  drawCube();
  // Hands the next drag to moveCubeDepth and the next release to releaseCubeDepth.
  host_->Shape = QStringLiteral("cube1");
}

// When the release pen mode is not NotXor, the cube is drawn again with that mode over the band.
void TFxDrawTools::releaseCubeDepth(const Gesture&) {
  if (!bandIsFigure()) drawCube();
  // The next press chops "cube2" to "cube" and starts a new cube.
  host_->Shape = QStringLiteral("cube2");
}

void TFxDrawTools::releaseInterference(const Gesture& g) {
  // The pattern is drawn into a copy of the picture, and the copy then becomes the picture.
  CopyPictureToWork();
  if (host_->Shape == QLatin1String("interprect"))
    InterferenceRect(host_->WorkBitmap, origin_.x(), origin_.y(), g.p.x(), g.p.y());
  else
    InterferenceColumn(host_->WorkBitmap, origin_.x(), origin_.y(), g.p.x(), g.p.y());
  WorkToPicture();
}

// Spheres in the dragged box, shaded from the pen to the brush colour (with Alt, from the
// colour under the origin to that under the release point).
void TFxDrawTools::releaseSphere(const Gesture& g) {
  // A box with no width or height draws nothing.
  const int X = g.p.x(), Y = g.p.y(), ox = origin_.x(), oy = origin_.y();
  if (X == ox || Y == oy) return;
  TColor c1 = savedPenColor_, c2 = savedBrushColor_;
  // With Alt, the two shading colours are taken from the picture under the origin and under the
  // release point.
  if (g.shift & Qt::AltModifier) c1 = canvas_.Pixel(ox, oy) & 0xFFFFFF, c2 = canvas_.Pixel(X, Y) & 0xFFFFFF;
  CopyPictureToWork();
  DrawSphereRow(host_->WorkBitmap, host_->Shape, ox, oy, X, Y, c1, c2);
  WorkToPicture();
}

void TFxDrawTools::releaseSphereRow(const Gesture& g) {
  // Removes the ellipse band before the spheres are drawn, using a copy pen mode.
  eraseBandEllipse();
  canvas_.Pen.Mode = pmCopy;
  releaseSphere(g);
}

// The figure and, with `stars` above 1, as many smaller ones nested inside it.
void TFxDrawTools::releaseNestedFigures(const Gesture& g) {
  // stars serves here as the count of nested figures.
  const QString& shape = host_->Shape;
  const int X = g.p.x(), Y = g.p.y(), ox = origin_.x(), oy = origin_.y();
  const int stars = host_->stars;
  const int c = host_->Tools.cornerSize;
  auto figure = [&](int l, int t, int r, int b) {
    if (shape == QLatin1String("rectangle")) canvas_.Rectangle(l, t, r, b);
    if (shape == QLatin1String("roundrect")) canvas_.RoundRect(l, t, r, b, c, c);
    if (shape == QLatin1String("ellipse")) canvas_.Ellipse(l, t, r, b);
  };
  // Draws the outer figure only when the band was not drawn in the user's own mode.
  if (!bandIsFigure()) figure(ox, oy, X, Y);
  if (stars > 1) {
    // Each inset is half the box divided by the count. Example: a box 200 wide with stars 4 gives
    // inset 25, so insets of 25, 50 and 75 follow.
    const int sx = ((X - ox) / 2) / stars, sy = ((Y - oy) / 2) / stars;
    for (int i = 1; i <= std::min(stars - 1, 10000); ++i) figure(ox + i * sx, oy + i * sy, X - i * sx, Y - i * sy);
  }
}

// Four fans of lines join points stepping a tenth of the box along adjacent sides.
void TFxDrawTools::releaseMaze(const Gesture& g) {
  const int X = g.p.x(), Y = g.p.y(), ox = origin_.x(), oy = origin_.y();
  if (!bandIsFigure()) canvas_.Rectangle(ox, oy, X, Y);
  // Integer division drops the remainder, so the last step can fall short of the corner.
  const int sx = (X - ox) / 10, sy = (Y - oy) / 10;
  for (int i = 1; i <= 10; ++i) {
    line(QPoint(ox + i * sx, Y), QPoint(X, Y - i * sy));
    line(QPoint(X, Y - i * sy), QPoint(X - i * sx, oy));
    line(QPoint(X - i * sx, oy), QPoint(ox, oy + i * sy));
    line(QPoint(ox, oy + i * sy), QPoint(ox + i * sx, Y));
  }
}

// `stars` stars about the origin, their first vertices spaced along the drag.
void TFxDrawTools::releaseStars(const Gesture& g) {
  const int stars = host_->stars;
  // The line band is removed first, since the stars replace it.
  eraseBandLine();
  // Star i uses a point i/stars of the way from the origin to the release point. Counts of zero or
  // below draw nothing, and counts above 1000 stop at 1000.
  for (int i = 1; i <= std::min(stars, 1000); ++i) DrawStar(ScalePoint(tame(origin_), tame(g.p), double(i) / stars));
}

// Turns about the origin, shrinking by the shrink factor each step (in hundredths of a pixel).
void TFxDrawTools::releaseSpiral(const Gesture& g) {
  // The line band is removed before the spiral is drawn.
  eraseBandLine();
  // Coordinates are kept in hundredths. Clamping first keeps 16777216 × 100 = 1677721600 below the
  // int limit.
  const QPoint o = tame(origin_) * 100;
  QPoint q = tame(g.p) * 100;
  canvas_.MoveTo(g.p.x(), g.p.y());
  // Each step turns spiralStep × 10°.
  const double step = host_->Tools.spiralStep * kPi / 18;
  // Each spiral counts as 36 steps; the count is clamped to 0..10000 spirals.
  const int n = std::clamp(host_->spirals, 0, 10000) * 36;
  for (int i = 0; i < n; ++i) {
    q = ScalePoint(o, RotatePoint(o, q, step), host_->Tools.spiralShrink);
    // Dividing by 100 returns to pixels.
    canvas_.LineTo(q.x() / 100, q.y() / 100);
  }
}

// Ten narrower ellipses across the width and ten lower ones across the height form the meridians
// and parallels.
void TFxDrawTools::releaseGlobe(const Gesture& g) {
  const int X = g.p.x(), Y = g.p.y(), ox = origin_.x(), oy = origin_.y();
  if (!bandIsFigure()) canvas_.Ellipse(ox, oy, X, Y);
  // A twentieth of the box per step, so the tenth ellipse inside has zero width or height.
  const int sx = (X - ox) / 20, sy = (Y - oy) / 20;
  for (int i = 1; i <= 10; ++i) {
    canvas_.Ellipse(ox + i * sx, oy, X - i * sx, Y);
    canvas_.Ellipse(ox, oy + i * sy, X, Y - i * sy);
  }
}

// Chord, arc and pie: the box, then point A, then point B (and the figure).
void TFxDrawTools::releaseArcBox(const Gesture& g) {
  // Stored as corner points: left, top, right, bottom.
  arcBox_ = QRect(origin_, g.p);
  // Example: "chord" becomes "chord1", so the next release records the start point.
  host_->Shape += QLatin1Char('1');
}

// The release point becomes the start point, and the step digit becomes 2.
void TFxDrawTools::releaseArcStart(const Gesture& g) {
  QString& shape = host_->Shape;
  arcA_ = g.p;
  shape = shape.left(shape.size() - 1) + QLatin1Char('2');
}

// The release point becomes the end point; the shape ends in 3, which the next press chops back to
// the bare figure name.
void TFxDrawTools::releaseArcEnd(const Gesture& g) {
  QString& shape = host_->Shape;
  arcB_ = g.p;
  shape = shape.left(shape.size() - 1) + QLatin1Char('3');
  // Removes the ellipse band left from the first drag by redrawing it in NotXor.
  canvas_.Pen.Mode = pmNotXor;
  canvas_.Ellipse(arcBox_.left(), arcBox_.top(), arcBox_.right(), arcBox_.bottom());
  canvas_.Pen.Mode = savedPenMode_;
  const int l = arcBox_.left(), t = arcBox_.top(), r = arcBox_.right(), b = arcBox_.bottom();
  // The name prefix selects which figure is drawn with the box and the two points.
  if (shape.startsWith(QLatin1String("chord"))) canvas_.Chord(l, t, r, b, arcA_.x(), arcA_.y(), arcB_.x(), arcB_.y());
  if (shape.startsWith(QLatin1String("arc"))) canvas_.Arc(l, t, r, b, arcA_.x(), arcA_.y(), arcB_.x(), arcB_.y());
  if (shape.startsWith(QLatin1String("pie"))) canvas_.Pie(l, t, r, b, arcA_.x(), arcA_.y(), arcB_.x(), arcB_.y());
}

// The parallelogram and the triangle: a side first, then the third corner.
void TFxDrawTools::releaseSkewSide(const Gesture& g) {
  // Draws the side only when the band was not already drawn in the user's own mode.
  if (!bandIsFigure()) line(origin_, g.p);
  // The third corner starts at the release point and the fourth at the origin, so the first band
  // is a plain line.
  P_[0] = tame(origin_), P_[1] = P_[2] = tame(g.p), P_[3] = tame(origin_);
  host_->Shape = QStringLiteral("skewrect1");
}

void TFxDrawTools::releaseSkewCorner(const Gesture&) {
  if (!bandIsFigure()) drawParallelogram();
  host_->Shape = QStringLiteral("skewrect2");
}

void TFxDrawTools::releaseTriangleSide(const Gesture& g) {
  if (!bandIsFigure()) line(origin_, g.p);
  // The third corner starts on the second one until the mouse moves it.
  P_[0] = tame(origin_), P_[1] = P_[2] = tame(g.p);
  host_->Shape = QStringLiteral("triangle1");
}

void TFxDrawTools::releaseTriangleCorner(const Gesture&) {
  if (!bandIsFigure()) drawTriangle();
  host_->Shape = QStringLiteral("triangle2");
}

// The line band was drawn during the drag and is not erased here.
void TFxDrawTools::releaseDecoBar(const Gesture& g) { decoLine(g.p, false); }

void TFxDrawTools::releaseDecoOval(const Gesture& g) {
  // The ellipse band is removed first and the oval is drawn in copy mode.
  eraseBandEllipse();
  canvas_.Pen.Mode = pmCopy;
  decoLine(g.p, true);
}

// The first release keeps the origin as the first point, each later one its own point.
void TFxDrawTools::releasePolyPoint(const Gesture& g) {
  // Draws the segment in the user's mode unless the NotXor band already shows it.
  if (!bandIsFigure()) line(origin_, g.p);
  if (polyCount_ == 0) {
    // The first drag's press point is stored, not its release point.
    poly_[0] = origin_;
    polyCount_ = 1;
  } else {
    poly_[std::size_t(polyCount_)] = g.p;
    // The count stops at 100.
    if (polyCount_ < 100) ++polyCount_;
  }
}

void TFxDrawTools::releaseLine(const Gesture& g) {
  // With a NotXor pen the band already is the line.
  if (!bandIsFigure()) line(origin_, g.p);
}

void TFxDrawTools::releaseSpiro(const Gesture& g) {
  // The line band only shows the radii and is removed before the curve is drawn.
  eraseBandLine();
  DrawSpirograph(origin_, g.p);
  // Rebinds after the spirograph drawing.
  bind();
}

// Lines between the origin's row and the release row, fanning out from the picture's middle.
void TFxDrawTools::releaseCone(const Gesture& g) {
  const int X = g.p.x(), Y = g.p.y(), ox = origin_.x(), oy = origin_.y();
  eraseBandLine();
  // a and b are a tenth of each row's distance from the middle column. Example: width 400 and ox
  // 100 give a = 10, so the top points run from 200 out to 300 and 100, the origin column and its
  // mirror.
  const long long w = pictureWidth(), c = w / 2, a = (w - 2LL * ox) / 20, b = (w - 2LL * X) / 20;
  // Clamps the long long sums back into int range before building points.
  auto pt = [](long long x, long long y) { return QPoint(tame(x), tame(y)); };
  for (long long i = 0; i <= 10; ++i) {
    line(pt(c + i * a, oy), pt(c + i * b, Y));
    line(pt(c - i * a, oy), pt(c - i * b, Y));
  }
  // The two closing lines span each row's outermost points.
  line(pt(c + 10 * a, oy), pt(c - 10 * a, oy));
  line(pt(c + 10 * b, Y), pt(c - 10 * b, Y));
}

// The curve: its end points, then the first control point, then the second (and the curve,
// after which the next drag starts a new one).
void TFxDrawTools::releaseBezier(const Gesture& g) {
  QString& shape = host_->Shape;
  // bezier2 draws the finished curve and starts over; bezier1 moves on to bezier2, bezier moves on
  // to bezier1, and bezier3 goes back to bezier.
  if (shape == QLatin1String("bezier2")) {
    C_[2] = tame(g.p);
    if (!bandIsFigure()) drawCurve();
    shape = QStringLiteral("bezier");
  } else if (shape == QLatin1String("bezier1")) {
    shape = QStringLiteral("bezier2");
  } else if (shape == QLatin1String("bezier")) {
    shape = QStringLiteral("bezier1");
  } else {
    shape = QStringLiteral("bezier");
  }
}

// The area of the colour under the point; with Alt, up to the pen colour.
void TFxDrawTools::releaseFloodFill(const Gesture& g) {
  const int X = g.p.x(), Y = g.p.y();
  // fsBorder fills outward until it meets the pen colour; fsSurface fills the run of the colour
  // under the point.
  if (g.shift & Qt::AltModifier)
    canvas_.FloodFill(X, Y, canvas_.Pen.Color, fsBorder);
  else
    canvas_.FloodFill(X, Y, canvas_.Pixel(X, Y), fsSurface);
}

// The dragged rectangle becomes the range; the tool is used once.
void TFxDrawTools::releaseSnapshot(const Gesture& g) {
  const int X = g.p.x(), Y = g.p.y(), ox = origin_.x(), oy = origin_.y();
  const int W = pictureWidth(), H = pictureHeight();
  // The dotted band is removed before the range is stored.
  eraseDottedBand();
  // The range is kept inside the picture.
  const int l = std::clamp(std::min(ox, X), 0, std::max(W - 1, 0));
  const int r = std::clamp(std::max(ox, X), 0, std::max(W - 1, 0));
  const int t = std::clamp(std::min(oy, Y), 0, std::max(H - 1, 0));
  const int b = std::clamp(std::max(oy, Y), 0, std::max(H - 1, 0));
  host_->Tools.range = {l, t, r, b};
  // Restores the brush style and pen width that the press changed.
  canvas_.Brush.Style = savedBrushStyle_;
  canvas_.Pen.Width = savedPenWidth_;
  // Clearing Shape leaves no tool selected after one use.
  host_->Shape.clear();
}

// A full-width bar between the two rows; near the picture's edge it reaches the edge.
void TFxDrawTools::releaseBars(const Gesture& g) {
  // The dotted band is removed before the bar is filled.
  const int W = pictureWidth(), H = pictureHeight();
  eraseDottedBand();
  int top = std::min(origin_.y(), g.p.y()), bottom = std::max(origin_.y(), g.p.y());
  // Example: with H = 300, a drag from row 5 to row 295 fills rows 0 to 300.
  if (top < 10) top = 0;
  if (bottom > H - 10) bottom = H;
  canvas_.FillRect(0, top, W, bottom);
}

// A border as wide and high as the drag all round the picture.
void TFxDrawTools::releaseBorder(const Gesture& g) {
  const int W = pictureWidth(), H = pictureHeight();
  eraseDottedBand();
  // The drag's height sets the top and bottom strips; its width sets the left and right strips.
  const int dy = g.p.y() - origin_.y(), dx = g.p.x() - origin_.x();
  canvas_.FillRect(0, 0, W, dy);
  canvas_.FillRect(0, H - dy, W, H);
  canvas_.FillRect(0, 0, dx, H);
  canvas_.FillRect(W - dx, 0, W, H);
}

void TFxDrawTools::releasePaste(const Gesture& g) {
  const auto& r = host_->Tools.range;
  // rw and rh are the range's inclusive width and height.
  const int rw = r[2] - r[0] + 1, rh = r[3] - r[1] + 1;
  canvas_.CopyRect(QRect(g.p.x(), g.p.y(), rw, rh), canvas_.surface(), QRect(r[0], r[1], rw, rh));
}

// The range pasted with only ("pastecolor") or without ("pastecolorx") the brush colour.
void TFxDrawTools::releasePasteColour(const Gesture& g) {
  // The work bitmap receives the range before it is masked by the brush colour.
  CopyRangeToWork();
  if (host_->Shape == QLatin1String("pastecolor"))
    host_->PaintFX().MaskKeepColor(&host_->WorkBitmap, canvas_.Brush.Color);
  else
    host_->PaintFX().MaskRemoveColor(&host_->WorkBitmap, canvas_.Brush.Color);
  bind();
  // Black pixels of the masked work are left out of the paste.
  canvas_.DrawTransparent(g.p.x(), g.p.y(), host_->WorkBitmap, 0x000000);
}

// The zoomed view stays; drawing goes on with a thin freehand pen.
void TFxDrawTools::releaseZoomKeep(const Gesture&) {
  // Switching Shape keeps the magnified picture, because the zoom release step, which draws the
  // snapshot back, no longer runs.
  host_->Shape = QStringLiteral("freehand");
  canvas_.Pen.Width = 2;
}

// The colour under the point (with Alt, the mix of those 5 pixels to either side) becomes the
// brush colour; the tool is used once.
void TFxDrawTools::releasePaintPick(const Gesture& g) {
  const int X = g.p.x(), Y = g.p.y();
  // With Alt, the pixels 5 to the right and 5 to the left are mixed.
  const TColor c = (g.shift & Qt::AltModifier)
                       ? MixColors(canvas_.Pixel(X + 5, Y) & 0xFFFFFF, canvas_.Pixel(X - 5, Y) & 0xFFFFFF)
                       : canvas_.Pixel(X, Y) & 0xFFFFFF;
  canvas_.Brush.Color = c;
  // The host is told the colour after the brush takes it.
  host_->DoColorPicked(c);
  host_->Shape.clear();
}

}  // namespace kalvora
