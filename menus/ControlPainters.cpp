/*
 * Flat, scheme-coloured painting for combo boxes, edits, list borders, panels, group boxes, speed
 * buttons, spin arrows and tool bar buttons, drawn over widgets and into off-screen images. The
 * colours come from the TFlatMenu's scheme and from the widget's parent and own palette colours
 * (ParentColorOf, ControlColorOf), then a state's flags pick among them, in a fixed priority.
 * Nearly all drawing goes through fillLTRB, so rectangles are edge coordinates with right and
 * bottom outside, and each empty or inverted rectangle draws nothing. Painters that call
 * PaintButtonGlyph end their own QPainter on the image first, since it opens one on the same
 * image.
 */
#include "ControlPainters.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <cmath>

#include "FlatMenu.h"
#include "Rounding.h"

namespace kvmenu {

namespace {

// Rectangles here are (left, top, right, bottom) with right and bottom outside, as the painters
// compute them; these helpers draw them with the platform's rectangle rules.
void fillLTRB(QPainter& p, int l, int t, int r, int b, TColor c) {
  // An empty or inverted span draws nothing, so callers may shrink rectangles past zero without
  // checks; (2, 0, 5, 1) fills three pixels.
  if (r <= l || b <= t) return;
  p.fillRect(QRect(l, t, r - l, b - t), ToQColor(c));
}

// Four one-pixel strips inside the rectangle: (0, 0, 4, 3) draws rows 0 and 2 and columns 0 and 3;
// corners are painted twice.
void outlineLTRB(QPainter& p, int l, int t, int r, int b, TColor c) {
  if (r <= l || b <= t) return;
  fillLTRB(p, l, t, r, t + 1, c);
  fillLTRB(p, l, b - 1, r, b, c);
  fillLTRB(p, l, t, l + 1, b, c);
  fillLTRB(p, r - 1, t, r, b, c);
}

// A horizontal run from x0 to x1, x1 left out.
void hrun(QPainter& p, int x0, int x1, int y, TColor c) { fillLTRB(p, std::min(x0, x1), y, std::max(x0, x1), y + 1, c); }
// As hrun: the ends may come in either order, and the larger one is left out.
void vrun(QPainter& p, int x, int y0, int y1, TColor c) { fillLTRB(p, x, std::min(y0, y1), x + 1, std::max(y0, y1), c); }

// The small drop-down arrow: rows of 5, 3 and 1 pixels.
void downArrow(QPainter& p, int x0, int y0, TColor c) {
  // With x0 = 10 the rows cover columns 10-14, 11-13 and 12, from row y0 down.
  hrun(p, x0, x0 + 5, y0, c);
  hrun(p, x0 + 1, x0 + 4, y0 + 1, c);
  hrun(p, x0 + 2, x0 + 3, y0 + 2, c);
}

// ControlColorOf takes the palette's Base colour for these widget kinds instead of their
// background role.
bool isEditLike(const QWidget* w) {
  return qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

const SchemeColors& schemeOf(const ControlState& s) { return s.menu->Scheme(); }

void drawCaption(QPainter& p, TFlatMenu* menu, const QFont& font, const QString& text, const QRect& r,
                 int flags, bool selected, bool enabled) {
  // Nothing is drawn for empty text or an empty rectangle.
  if (text.isEmpty() || r.width() <= 0 || r.height() <= 0) return;
  const SchemeColors& k = menu->Scheme();
  TColor color = ColorToRGB(clMenuText);
  if (selected) color = k.SelectTextColor;
  // A disabled colour wins over the selected one, which wins over the menu text colour.
  if (!enabled) color = k.DisabledTextColor;
  p.setFont(font);
  p.setPen(ToQColor(color));
  p.drawText(r, flags | Qt::TextShowMnemonic | Qt::TextSingleLine, text);
}

}  // namespace

int ThumbSize() {
  // The style's scroll bar width, at least 16; 16 as well when there is no application style.
  const int m = QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
  return std::max(m, 16);
}

TColor ParentColorOf(const QWidget* w) {
  if (!w) return ColorToRGB(clBtnFace);
  // A widget without a parent gives its own background colour.
  const QWidget* p = w->parentWidget() ? w->parentWidget() : w;
  return FromQColor(p->palette().color(p->backgroundRole()));
}

TColor ControlColorOf(const QWidget* w) {
  // A null widget gives the system window colour.
  if (!w) return ColorToRGB(clWindow);
  // Edits, combos and lists show their window colour; the rest their face.
  return FromQColor(w->palette().color(isEditLike(w) ? QPalette::Base : w->backgroundRole()));
}

void Outline(QPainter& p, const QRect& r, TColor c) {
  // Converts the QRect into edge coordinates so the outline lies exactly on its outer pixels.
  outlineLTRB(p, r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), c);
}

// r is changed: each pass draws one ring and shrinks it by a pixel on every side, so the caller
// goes on inside the frame; the loop stops early once r is empty.
void Frame3D(QPainter& p, QRect& r, TColor top, TColor bottom, int width) {
  for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
    const int l = r.left(), t = r.top(), rr = r.left() + r.width(), b = r.top() + r.height();
    // The top and left runs stop one pixel short, so the top-right and bottom-left corners take
    // the bottom colour.
    hrun(p, l, rr - 1, t, top);
    vrun(p, l, t, b - 1, top);
    vrun(p, rr - 1, t, b, bottom);
    hrun(p, l, rr, b - 1, bottom);
    r.adjust(1, 1, -1, -1);
  }
}

// Colours are chosen first and the frame is drawn from the outside in, then, unless simple, the
// button strip and arrow.
void PaintFlatCombo(QPainter& p, const ControlState& s, const QRect& client, bool droppedDown, bool simple) {
  if (!s.menu || client.width() <= 0 || client.height() <= 0) return;
  const SchemeColors& k = schemeOf(s);
  const TColor parent = ParentColorOf(s.control), own = ControlColorOf(s.control);
  // Priority of states: dropped down over hot over focused.
  TColor arrow = s.enabled ? clBlack : clWhite;
  TColor frame = own;
  // A tag of 1000 draws the button from the parent colour lightened by the scheme's low shade
  // instead of the button face.
  TColor button = s.tag == 1000 ? LightenColor(parent, k.ControlShadeLow) : ColorToRGB(clBtnFace);
  if (s.hot) {
    frame = k.SelectFrameColor;
    button = k.SelectFillColor;
  } else if (s.focused) {
    frame = LightenColor(k.SelectFrameColor, 60);
    button = k.CheckedFillColor;
  }
  if (droppedDown) {
    frame = k.SelectFrameColor;
    arrow = clWhite;
    button = k.CheckedSelectedFillColor;
  }
  const bool lit = s.hot || s.focused;
  int L = client.left(), T = client.top(), R = L + client.width(), B = T + client.height();
  outlineLTRB(p, L, T, R, B, parent);
  // One pixel in from the parent ring, then a second parent row under the top before shrinking top
  // and bottom again.
  ++L, ++T, --R, --B;
  hrun(p, L, R, T, parent);
  ++T, --B;
  // A hot or focused combo grows back out by one pixel, so its frame sits one ring further out
  // than at rest.
  if (lit) --L, --T, ++R, ++B;
  outlineLTRB(p, L, T, R, B, own);
  // The frame outline is one row taller than the own-colour one, so the own colour's bottom line
  // stays visible just above the frame's bottom edge.
  ++B;
  outlineLTRB(p, L, T, R, B, frame);
  if (simple) return;
  ++L, ++T, --R, --B;
  const int M = ThumbSize();
  int bl, br;
  if (!s.rightToLeft) {
    br = R;
    // The button is the scroll bar width plus one (plus one more when lit), against the right
    // edge; the five own-colour pixels left of it and the frame line at bl separate it from the
    // text.
    bl = R - (M + 1) - (lit ? 1 : 0);
    fillLTRB(p, bl, T, br, B, button);
    fillLTRB(p, bl - 5, T, bl, B, own);
    vrun(p, bl, T, B, frame);
  } else {
    bl = L;
    // Mirrored for right-to-left, against the left edge, two pixels wider when lit.
    br = L + M + 1 + (lit ? 2 : 0);
    fillLTRB(p, bl, T, br, B, button);
    fillLTRB(p, br, T, br + 5, B, own);
    vrun(p, br - 1, T, B, frame);
  }
  // Centred as on the standard 21-pixel combo, where the rows are 10, 11 and 12.
  const int y0 = client.top() + (client.height() - 3) / 2 + 1;
  // With a 21-pixel client, (21 - 3) / 2 + 1 = 10; the arrow's columns are R-10 to R-6, or L+5 to
  // L+9 when right-to-left.
  downArrow(p, s.rightToLeft ? L + 5 : R - 10, y0, arrow);
}

void PaintFlatEdit(QPainter& p, const ControlState& s, const QRect& client) {
  if (!s.menu || client.width() <= 0 || client.height() <= 0) return;
  const SchemeColors& k = schemeOf(s);
  const TColor parent = ParentColorOf(s.control), own = ControlColorOf(s.control);
  // A framed edit shows a lightened selection frame when hot or focused, else its parent darkened;
  // an unframed one is outlined in its own colour, lightened only while hot without focus.
  TColor frame = (s.hot || s.focused) ? LightenColor(k.SelectFrameColor, 60) : DarkenColor(parent, 60);
  if (!s.framed) frame = (s.hot && !s.focused) ? LightenColor(AverageColor({own, parent}), 40) : own;
  Outline(p, client, frame);
}

void PaintFlatListBorder(QPainter& p, const ControlState& s, const QRect& bounds) {
  if (!s.menu || bounds.width() <= 0 || bounds.height() <= 0) return;
  const SchemeColors& k = schemeOf(s);
  const TColor parent = ParentColorOf(s.control);
  // An unframed list's border is the parent colour, so it disappears until hot or focused.
  TColor c = s.framed ? DarkenColor(parent, 60) : parent;
  if (s.hot || s.focused) c = LightenColor(k.SelectFrameColor, s.framed ? 60 : 80);
  Outline(p, bounds, c);
}

void PaintFlatDoubleOutline(QPainter& p, const ControlState& s, const QRect& bounds) {
  if (!s.menu || bounds.width() <= 0 || bounds.height() <= 0) return;
  PaintFlatListBorder(p, s, bounds);
  // The second ring, one pixel in, is always the window colour.
  Outline(p, bounds.adjusted(1, 1, -1, -1), ColorToRGB(clWindow));
}

void PaintControlBand(QPainter& p, TFlatMenu* menu, const QRect& band, TColor color) {
  if (!menu || band.width() <= 0 || band.height() <= 0) return;
  // High-colour schemes lighten the band by 6; others paint the colour as given.
  const bool high = menu->Scheme().HighColor;
  p.fillRect(band, ToQColor(high ? LightenColor(color, 6) : ColorToRGB(color)));
}

void PaintBandGrip(QPainter& p, const QRect& handle, TColor color, bool vertical) {
  // Nothing for an empty handle.
  if (handle.width() <= 0 || handle.height() <= 0) return;
  // Short lines on every second row, each a little darker than the one before.
  int level = 30;
  if (!vertical) {
    const int top = handle.top(), bottom = handle.top() + handle.height();
    // Only even coordinates draw, from five pixels inside each end; a handle at top 0 and 20 high
    // gets rows 6, 8, 10, 12 and 14 at levels 30, 37, 44, 51 and 58, each three pixels long.
    for (int y = top + 5; y <= bottom - 5; ++y) {
      if (y % 2) continue;
      hrun(p, handle.left() + 3, handle.left() + 6, y, DarkenColor(color, level));
      level += 7;
    }
  } else {
    const int left = handle.left(), right = handle.left() + handle.width();
    for (int x = left + 5; x <= right - 5; ++x) {
      if (x % 2) continue;
      vrun(p, x, handle.top() + 3, handle.top() + 6, DarkenColor(color, level));
      level += 7;
    }
  }
}

void PaintFlatProgress(QPainter& p, const ControlState& s, const QRect& bounds) {
  if (!s.menu || bounds.width() <= 0 || bounds.height() <= 0) return;
  // Hot shows the scheme's selection frame colour; otherwise the parent darkened by 60.
  Outline(p, bounds, s.hot ? schemeOf(s).SelectFrameColor : DarkenColor(ParentColorOf(s.control), 60));
}

void PaintFlatPanel(QPainter& p, const ControlState& s, const QRect& client, BevelKind outer, BevelKind inner,
                    int bevelWidth, int borderWidth) {
  // Unlike the other painters this one needs no menu and works from the control's colours alone.
  if (client.width() <= 0 || client.height() <= 0) return;
  const TColor own = ControlColorOf(s.control);
  const TColor dark = DarkenColor(own, 60), light = LightenColor(own, 60);
  QRect r = client;
  // A bevel kind other than lowered or raised draws nothing; each bevel shrinks r by bevelWidth
  // through Frame3D.
  auto bevel = [&](BevelKind kind) {
    if (kind == bvLowered) Frame3D(p, r, dark, light, bevelWidth);
    else if (kind == bvRaised) Frame3D(p, r, light, dark, bevelWidth);
  };
  bevel(outer);
  if (inner != bvNone) {
    // The border width is only skipped between an outer and an inner bevel.
    r.adjust(borderWidth, borderWidth, -borderWidth, -borderWidth);
    bevel(inner);
  }
}

void PaintFlatGroupBox(QPainter& p, const ControlState& s, const QRect& C, const QString& caption, bool ctl3D,
                       int captionIndent) {
  // The caption's height is measured even when it is empty (from a space), so the frame line sits
  // at the same place either way.
  if (!s.control || C.width() <= 0 || C.height() <= 0) return;
  const QFontMetrics fm(s.control->font());
  const QString measured = caption.isEmpty() ? QStringLiteral(" ") : caption;
  const int h = fm.height();
  // Ampersands are removed before measuring, as the mnemonic marker is not drawn.
  const int w = fm.horizontalAdvance(QString(measured).remove(QLatin1Char('&')));
  const TColor own = ControlColorOf(s.control), parent = ParentColorOf(s.control);
  const TColor dark = DarkenColor(own, 60), light = LightenColor(own, 60);
  const int l = C.left(), t = C.top(), r = C.left() + C.width(), b = C.top() + C.height();
  // (1) cover the platform's own frame
  outlineLTRB(p, l + 1, t + 1 + h - 1, r - 1, b - 1, own);
  // (2) the frame
  QRect R(QPoint(l, t + h / 2 - 1), QPoint(r - 1, b - 1));
  // The column just inside the frame's left edge is painted in the control's own colour.
  vrun(p, R.left() + 1, R.top(), R.bottom() + 1, own);
  QRect fr = R;
  Frame3D(p, fr, ctl3D ? light : dark, dark, 1);
  // (3) above the frame line the parent shows through
  fillLTRB(p, l, t, r, t + h / 2 + 1, parent);
  // (4) the caption box
  int cl = l + captionIndent, cr = l + captionIndent + w;
  // Right-to-left puts the caption captionIndent from the right edge instead of the left.
  if (s.rightToLeft) cl = r - captionIndent - w, cr = r - captionIndent;
  const int ct = t, cb = t + h;
  // (5) the band under the caption and the right edge beside it
  fillLTRB(p, cl, t + h / 2 + 1, cr, t + h / 2 + 1 + h / 2 + 1, own);
  // With h = 16 the parent fills rows t to t+8, the top line lands on row t+9, the caption band
  // covers rows t+9 to t+17, and column r-2 is repainted from row t+9 to t+16.
  vrun(p, r - 2, t + h / 2 + 1, cb, own);
  // (6) the caption
  if (!caption.isEmpty()) {
    p.setFont(s.control->font());
    // The caption colour comes from the control's palette, its disabled group when not enabled.
    p.setPen(s.control->palette().color(s.enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(QRect(cl, ct, cr - cl, cb - ct),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine, caption);
  }
  // (7) the top line on both sides of the caption
  const int y = t + h / 2 + 1;
  const TColor top = ctl3D ? light : dark;
  // Two runs leave a gap from cl to cr where the caption stands.
  hrun(p, l, cl, y, top);
  hrun(p, cr, r - 1, y, top);
}

void SpeedButtonLayout(const QSize& client, const QSize& glyph, const QSize& text, GlyphLayout layout,
                       int spacing, bool rightToLeft, QPoint* glyphAt, QPoint* textAt) {
  const int W = client.width(), H = client.height();
  const int GW = glyph.width(), GH = glyph.height(), TW = text.width(), TH = text.height();
  // Spacing counts only when there is text to separate from the glyph.
  const int S = TW > 0 ? spacing : 0;
  if (rightToLeft) {
    // Right-to-left swaps glyph-left and glyph-right; top and bottom stay.
    if (layout == blGlyphLeft) layout = blGlyphRight;
    else if (layout == blGlyphRight) layout = blGlyphLeft;
  }
  QPoint g, t;
  switch (layout) {
    case blGlyphLeft:
      // Glyph and text are centred as one block; with W 60, glyph 16, text 30 and spacing 4 the
      // glyph is at x 5 and the text at 25. The glyph sits one pixel above vertical centre here.
      g = {(W - (S + GW + TW)) / 2, (H - GH) / 2 - 1};
      t = {g.x() + GW + S, (H - TH) / 2};
      break;
    case blGlyphRight: {
      // The block's right end: (4 + 16 + 30 + 60) / 2 = 55 gives the glyph at 39 and the text at
      // 5.
      const int right = (S + GW + TW + W) / 2;
      g = {right - GW, (H - GH) / 2};
      t = {g.x() - S - TW, (H - TH) / 2};
      break;
    }
    case blGlyphTop:
      g = {(W - GW) / 2, (H - (S + GH + TH)) / 2};
      t = {(W - TW) / 2, g.y() + GH + S};
      break;
    case blGlyphBottom: {
      const int bottom = (S + GH + TH + H) / 2;
      g = {(W - GW) / 2, bottom - GH};
      t = {(W - TW) / 2, g.y() - S - TH};
      break;
    }
  }
  // Either output may be null when the caller needs just one position.
  if (glyphAt) *glyphAt = g;
  if (textAt) *textAt = t;
}

void PaintButtonGlyph(QImage& buf, TFlatMenu* menu, QImage glyph, QPoint at, bool checked, bool enabled,
                      bool selected) {
  // glyph arrives by value, so graying and paling below only change this call's copy.
  if (!menu || glyph.isNull() || buf.isNull()) return;
  const SchemeColors& k = menu->Scheme();
  int x = at.x(), y = at.y();
  const bool lifted = selected && enabled && !checked;
  // A hot, enabled, unchecked glyph lifts one pixel up and left, with its shadow two pixels below
  // and right of that, one pixel past its resting place.
  if (lifted) --x, --y;
  // At rest in a high-colour scheme the glyph is paled by the menu's dim level.
  if (!selected && enabled && !checked && k.HighColor) MakeBitmapPale(glyph, menu->DimLevel);
  if (!enabled) {
    MakeBitmapGray(glyph, menu->GrayLevel);
    MakeBitmapPale(glyph, 40);
  }
  if (lifted) PaintGlyphShadow(glyph, buf, x + 2, y + 2, DarkenColor(k.SelectFillColor, 50));
  // The shadow goes into buf first and the glyph is drawn over it.
  QPainter p(&buf);
  p.drawImage(x, y, glyph);
}

void PaintButtonCaption(QPainter& p, TFlatMenu* menu, const QFont& font, const QString& text, const QRect& r,
                        int flags, bool enabled, bool isDefault, TColor under) {
  if (!menu || text.isEmpty() || r.width() <= 0 || r.height() <= 0) return;
  if (isDefault) {
    p.setFont(font);
    struct Pass { int dl, dt, dr, level; };
    // A default button's caption gets four darker passes at small offsets before the normal
    // caption is drawn over them.
    for (const Pass& ps : {Pass{1, 0, 0, 30}, Pass{1, 2, 1, 30}, Pass{0, 1, 0, 40}, Pass{1, 1, 1, 60}}) {
      p.setPen(ToQColor(DarkenColor(under, ps.level)));
      p.drawText(r.adjusted(ps.dl, ps.dt, ps.dr, 0), flags | Qt::TextShowMnemonic | Qt::TextSingleLine, text);
    }
  }
  // Drawn as not selected, so only the enabled state changes its colour.
  drawCaption(p, menu, font, text, r, flags, false, enabled);
}

void PaintFlatSpeedButton(QPainter& p, const ControlState& s, const QRect& client, const SpeedButtonLook& b) {
  if (!s.menu || client.width() <= 0 || client.height() <= 0) return;
  const SchemeColors& k = schemeOf(s);
  const TColor parent = ParentColorOf(s.control);
  TColor face;
  if (s.hot) {
    face = b.flat ? k.SelectFillColor
                  : LightenColor(s.tag == 1000 ? parent : ColorToRGB(clBtnFace), k.ControlShadeHigh);
  } else {
    // A tag of 1000 bases the resting face on the parent colour; otherwise flat buttons take the
    // parent and others the icon column colour.
    face = b.flat ? parent : s.tag == 1000 ? LightenColor(parent, k.ControlShadeLow) : k.IconColumnColor;
  }
  // A down button's face overrides the hot or resting one.
  if (b.down) face = s.hot ? k.CheckedSelectedFillColor : k.CheckedFillColor;
  TColor frame = s.hot ? LightenColor(k.SelectFrameColor, 60) : b.down ? k.SelectFrameColor : ColorToRGB(clBtnShadow);
  // Disabled always takes the button shadow frame, whatever the other state.
  if (!s.enabled) frame = ColorToRGB(clBtnShadow);

  // All parts are composed in an image the size of the client and copied in one draw, so positions
  // below are relative to the client.
  QImage buf(client.size(), QImage::Format_RGB32);
  buf.fill(ToQColor(face));
  {
    QPainter c(&buf);
    // A flat button at rest shows no frame, as flat tool buttons do.
    if (!b.flat || s.hot || b.down) Outline(c, buf.rect(), frame);
  }
  const QFontMetrics fm(s.control ? s.control->font() : s.menu->Font);
  // The text is measured within a large box so it is not wrapped or clipped.
  const QSize text = b.caption.isEmpty() ? QSize()
                                         : fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::TextShowMnemonic,
                                                           b.caption).size();
  QPoint g, t;
  SpeedButtonLayout(client.size(), b.glyph.size(), text, b.layout, b.spacing, s.rightToLeft, &g, &t);
  // The glyph counts as checked while the button is down or the mouse is pressed on it.
  PaintButtonGlyph(buf, s.menu, b.glyph, g, b.down || s.mouseDown, s.enabled, s.hot);
  {
    QPainter c(&buf);
    drawCaption(c, s.menu, s.control ? s.control->font() : s.menu->Font, b.caption, QRect(t, text), Qt::AlignLeft,
                s.hot, s.enabled);
  }
  p.drawImage(client.topLeft(), buf);
}

void PaintFlatUpDown(QPainter& p, const ControlState& s, const QRect& up, const QRect& down, int hotPart,
                     int pressedPart) {
  if (!s.menu) return;
  const SchemeColors& k = schemeOf(s);
  // Part 1 is the up arrow and part 2 the down arrow; an empty rectangle is skipped.
  for (int part : {1, 2}) {
    const QRect r = part == 1 ? up : down;
    if (r.width() <= 0 || r.height() <= 0) continue;
    TColor fill = LightenColor(clBtnFace, k.ControlShadeHigh), arrow = s.enabled ? clBlack : k.DisabledTextColor;
    bool framed = false;
    // Pressed wins over hot, and a disabled control shows neither.
    if (s.enabled && pressedPart == part) {
      fill = k.CheckedSelectedFillColor;
      arrow = clWhite;
      framed = true;
    } else if (s.enabled && hotPart == part) {
      fill = LightenColor(k.SelectFillColor, 60);
      framed = true;
    }
    p.fillRect(r, ToQColor(fill));
    if (framed) Outline(p, r, k.SelectFrameColor);
    // Arrow rows of 1, 3 and 5 pixels, centred.
    const int cx = r.left() + r.width() / 2, cy = r.top() + (r.height() - 3) / 2;
    for (int row = 0; row < 3; ++row) {
      // Up rows widen 1, 3, 5 pixels downwards; down rows narrow 5, 3, 1.
      const int half = part == 1 ? row : 2 - row;
      hrun(p, cx - half, cx + half + 1, cy + row, arrow);
    }
  }
}

void PaintToolBarButton(QImage& buf, TFlatMenu* menu, const ToolBarButtonLook& b) {
  if (!menu || buf.isNull() || b.bounds.width() <= 0 || b.bounds.height() <= 0) return;
  const SchemeColors& k = menu->Scheme();
  const MenuColorSettings& cs = menu->Colors();
  // A high-colour scheme without system colours derives the hot fill from the menu's selection
  // colour.
  const TColor sel = (k.HighColor && !cs.UseSystemColors) ? LightenColor(cs.SelectColor, 68) : k.SelectFillColor;
  const TColor background = k.HighColor ? LightenColor(b.barColor, 16) : ColorToRGB(b.barColor);
  const int L = b.bounds.left(), T = b.bounds.top(), R = L + b.bounds.width(), B = T + b.bounds.height();
  {
    // This painter is scoped so it is gone before PaintBarItemSelected and the glyph painter use
    // buf.
    QPainter c(&buf);
    fillLTRB(c, L, T, R, B, background);
    // The face of the state.
    bool framed = false, filled = false;
    TColor brush = background;
    // Hot over checked over a closed menu button, which is filled in the plain bar colour without
    // a frame.
    if (b.hot) {
      brush = (b.checked || b.selected) ? k.CheckedSelectedFillColor : sel;
      framed = filled = true;
    } else if (b.checked) {
      brush = k.CheckedFillColor;
      framed = filled = true;
    } else if (b.hasMenu && !b.selected) {
      brush = ColorToRGB(b.barColor);
      filled = true;
    }
    if (filled) fillLTRB(c, L, T + 1, R, B, brush);
    if (framed) {
      if (b.dropDown) {
        // A drop-down button gets two frames: the main part up to R-14 and the 13-pixel arrow part
        // from R-13.
        outlineLTRB(c, L, T + 1, R - 1 - 13, B - 1, k.SelectFrameColor);
        outlineLTRB(c, R - 13, T + 1, R, B - 1, k.SelectFrameColor);
      } else {
        outlineLTRB(c, L, T + 1, R - 1, B - 1, k.SelectFrameColor);
      }
    }
  }
  if (b.selected && b.hasMenu) menu->PaintBarItemSelected(buf, b.bounds, b.barColor, false);
  QPainter c(&buf);
  if (b.dropDown) downArrow(c, R - 10, T + (B - T - 3) / 2 + 1, clBlack);
  // Glyph and caption keep clear of the arrow part.
  const int right = b.dropDown ? R - 12 : R;
  const int gw = b.glyph.width();
  if (!b.glyph.isNull()) {
    int gx;
    if (b.list) gx = b.rightToLeft ? right - 3 - gw : L + 3;
    else gx = L + kalvora::RoundHalfAwayFromZero((right - L - gw) / 2.0);
    // The painter is ended while PaintButtonGlyph paints into buf with its own, then restarted for
    // the caption.
    c.end();
    PaintButtonGlyph(buf, menu, b.glyph, {gx, T + 2}, b.checked, b.enabled, b.hot);
    c.begin(&buf);
  }
  if (b.showCaption && !b.caption.isEmpty()) {
    const QFontMetrics fm(menu->Font);
    QRect tr(QPoint(L, T), QPoint(right - 1, B - 1));
    int flags = Qt::AlignHCenter | Qt::AlignTop;
    if (!b.list) {
      // Outside list mode the caption sits at the bottom, 6 pixels above the edge, centred.
      tr.setTop(B - fm.height() - 6);
    } else {
      flags = b.rightToLeft ? (Qt::AlignRight | Qt::AlignTop) : (Qt::AlignLeft | Qt::AlignTop);
      // In list mode the caption goes beside the glyph, 6 or 7 pixels away, centred vertically.
      if (b.rightToLeft) tr.setRight(right - 1 - gw - 7);
      else tr.setLeft(L + gw + 6);
      tr.setTop(tr.top() + (B - T - fm.height()) / 2);
    }
    if (b.hasMenu) flags = Qt::AlignHCenter | Qt::AlignTop;
    // A checked, disabled caption is drawn inside a rectangle one pixel smaller on each side.
    if (b.checked && !b.enabled) tr.adjust(1, 1, -1, -1);
    drawCaption(c, menu, menu->Font, b.caption, tr, flags, false, b.enabled);
  }
}

void PaintToolBarSeparator(QPainter& p, TFlatMenu* menu, const QRect& r, TColor barColor, int tag,
                           bool horizontalBar) {
  if (!menu || r.width() <= 0 || r.height() <= 0) return;
  const SchemeColors& k = menu->Scheme();
  p.fillRect(r, ToQColor(k.HighColor ? LightenColor(barColor, 16) : ColorToRGB(barColor)));
  // A tag of zero or less leaves only the background.
  if (tag <= 0) return;
  const TColor line = DarkenColor(barColor, 30);
  // On a horizontal bar the line is vertical through the centre, from two pixels below the top to
  // one pixel above the bottom.
  if (horizontalBar) vrun(p, r.left() + r.width() / 2, r.top() + 2, r.top() + r.height() - 1, line);
  else hrun(p, r.left() + 2, r.left() + r.width() - 1, r.top() + r.height() / 2, line);
}

}  // namespace kvmenu
