/*
 * Takes over a single widget so the flat style paints it in the menus' colours, and gives it back
 * afterwards. Attach records the widget's kind, style and frame, stores this object in a dynamic
 * property on the widget, installs an event filter and switches the widget to the flat style. The
 * filter turns hover, focus, mouse and space-key events into the Hot, MouseDown and SpaceDown
 * flags and schedules a repaint. When the flat style paints, it calls PaintPrimitive, PaintControl
 * or PaintComplex, which read those flags through state() and hand them to the painters. GiveBack,
 * run from the destructor, on the widget's destruction or when the menu turns inactive, undoes
 * every change Attach made.
 */
#include "ControlSubClass.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

#include "ControlPainters.h"
#include "FlatMenu.h"
#include "FlatMenuStyle.h"

using namespace kvmenu;

namespace {
// Name of the dynamic property through which a widget points to the object that has taken it over;
// Of reads it and GiveBack clears it.
const char* kProp = "kvSubClass";
}  // namespace

// The order matters where classes derive from one another: QTableView is tested before its base
// QAbstractItemView. kPanel matches only a plain QFrame, because the meta-object comparison
// excludes every subclass.
TControlSubClass::Kind TControlSubClass::KindOf(const QWidget* w) {
  if (!w) return kNone;
  // In the order the painters are tried.
  if (qobject_cast<const QComboBox*>(w)) return kCombo;
  if (qobject_cast<const QLineEdit*>(w)) return kEdit;
  if (qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w)) return kMemo;
  if (qobject_cast<const QCheckBox*>(w)) return kCheckBox;
  if (qobject_cast<const QRadioButton*>(w)) return kRadio;
  if (auto* pb = qobject_cast<const QPushButton*>(w)) return pb->icon().isNull() ? kButton : kBitButton;
  if (qobject_cast<const QToolButton*>(w)) return kSpeedButton;
  if (qobject_cast<const QGroupBox*>(w)) return kGroupBox;
  if (qobject_cast<const QTableView*>(w)) return kListView;
  if (qobject_cast<const QAbstractItemView*>(w)) return kList;
  if (qobject_cast<const QProgressBar*>(w)) return kProgress;
  if (qobject_cast<const QAbstractSpinBox*>(w)) return kUpDown;
  if (w->metaObject() == &QFrame::staticMetaObject) return kPanel;
  return kNone;
}

// Parented to the owning menu, so any objects still attached are deleted along with it.
TControlSubClass::TControlSubClass(TFlatMenu* owner) : QObject(owner), Menu(owner) {}

TControlSubClass::~TControlSubClass() { GiveBack(); }

// Returns null when the property is unset or holds an object of another class.
TControlSubClass* TControlSubClass::Of(const QWidget* w) {
  if (!w) return nullptr;
  return qobject_cast<TControlSubClass*>(w->property(kProp).value<QObject*>());
}

// A widget that already has an object is left as it is, so repeated calls never stack filters or
// overwrite the saved originals.
void TControlSubClass::Attach(QWidget* control) {
  if (!control || Of(control)) return;
  Control = control;
  ControlKind = KindOf(control);
  // OrgStyle stays null unless a style was set on the widget itself, so GiveBack's
  // setStyle(OrgStyle) hands it back to whatever style it had before.
  OrgStyle = control->testAttribute(Qt::WA_SetStyle) ? control->style() : nullptr;
  if (auto* le = qobject_cast<QLineEdit*>(control)) OrgFramed = le->hasFrame();
  else if (auto* f = qobject_cast<QFrame*>(control)) OrgFramed = f->frameShape() != QFrame::NoFrame;
  control->setProperty(kProp, QVariant::fromValue<QObject*>(this));
  control->installEventFilter(this);
  // A control freed while taken over takes its object with it.
  connect(control, &QObject::destroyed, this, &QObject::deleteLater);
  flattenFrame();
  control->setStyle(FlatStyle());
}

// Lists and memos lose their sunken border: the painter draws a one-pixel line in its place.
void TControlSubClass::flattenFrame() {
  // Only lists, memos and table views lose their border, and only when they had one. Any other
  // kind leaves OrgFrameStyle unset, so restoreFrame does nothing.
  if (ControlKind != kList && ControlKind != kMemo && ControlKind != kListView) return;
  auto* f = qobject_cast<QFrame*>(Control.data());
  if (!f || !OrgFramed) return;
  OrgFrameStyle = f->frameStyle();
  OrgLineWidth = f->lineWidth();
  f->setFrameStyle(QFrame::Box | QFrame::Plain);
  // The double outline needs two pixels.
  f->setLineWidth(ControlKind == kListView ? 2 : 1);
}

void TControlSubClass::restoreFrame() {
  auto* f = qobject_cast<QFrame*>(Control.data());
  // A negative OrgFrameStyle means no frame was saved. It is reset to that value after restoring,
  // so a second call does nothing.
  if (!f || OrgFrameStyle < 0) return;
  f->setFrameStyle(OrgFrameStyle);
  f->setLineWidth(OrgLineWidth);
  OrgFrameStyle = -1;
}

// Moves a control from another object to this one without touching its style or frame.
// from->Control is cleared so that from's later GiveBack returns at once and cannot undo the look
// that now belongs to this object.
void TControlSubClass::TakeOver(TControlSubClass* from) {
  if (!from || !from->Control) return;
  QWidget* c = from->Control;
  c->removeEventFilter(from);
  disconnect(c, nullptr, from, nullptr);
  Control = c;
  ControlKind = from->ControlKind;
  OrgStyle = from->OrgStyle;
  OrgFramed = from->OrgFramed;
  OrgFrameStyle = from->OrgFrameStyle;
  OrgLineWidth = from->OrgLineWidth;
  from->Control = nullptr;
  c->setProperty(kProp, QVariant::fromValue<QObject*>(this));
  c->installEventFilter(this);
  connect(c, &QObject::destroyed, this, &QObject::deleteLater);
}

// Control is cleared first, so repeated calls return early. The property check skips a control
// that has since been passed to another object by TakeOver.
void TControlSubClass::GiveBack() {
  QWidget* c = Control;
  Control = nullptr;
  if (!c || Of(c) != this) return;
  c->removeEventFilter(this);
  disconnect(c, nullptr, this, nullptr);
  c->setProperty(kProp, QVariant());
  // restoreFrame reads Control, so it is restored just for that call and cleared again right
  // after.
  Control = c;
  restoreFrame();
  Control = nullptr;
  c->setStyle(OrgStyle);
  c->update();
}

// Paints counts repaint requests, and HasFocus caches the focus at that moment. The real drawing
// happens later, when the update reaches the flat style.
void TControlSubClass::paint() {
  ++Paints;
  if (Control) {
    HasFocus = Control->hasFocus();
    Control->update();
  }
}

// Every event still reaches the control; only a button's double click is swallowed.
bool TControlSubClass::eventFilter(QObject* watched, QEvent* e) {
  if (watched != Control) return false;
  // Checked on every event, so switching the menu off reverts each control the next time it
  // receives any event.
  if (Menu && !Menu->Active()) {
    // The component was switched off: the control gets its former look back.
    GiveBack();
    deleteLater();
    return false;
  }
  LastMessage = e->type();
  switch (e->type()) {
    case QEvent::Destroy: GiveBack(); break;
    case QEvent::FocusIn: Hot = true; paint(); break;
    case QEvent::FocusOut: Hot = false; paint(); break;
    // A disabled control ignores Enter and Leave, so Hot stays as it was; focus changes still set
    // it.
    case QEvent::Enter:
      if (Control->isEnabled()) { Hot = true; paint(); }
      break;
    case QEvent::Leave:
      if (Control->isEnabled()) { Hot = false; paint(); }
      break;
    case QEvent::MouseButtonPress: MouseDown = true; paint(); break;
    case QEvent::MouseButtonRelease: MouseDown = false; paint(); break;
    case QEvent::MouseButtonDblClick:
      // On a button or check box a double click acts as a second click.
      if (qobject_cast<QPushButton*>(Control) || qobject_cast<QToolButton*>(Control) ||
          qobject_cast<QCheckBox*>(Control)) {
        auto* m = static_cast<QMouseEvent*>(e);
        QMouseEvent press(QEvent::MouseButtonPress, m->position(), m->scenePosition(),
                          m->globalPosition(), m->button(), m->buttons(), m->modifiers());
        QApplication::sendEvent(Control, &press);
        return true;
      }
      break;
    case QEvent::KeyPress:
      // Auto-repeated presses arrive one after another; SpacePainted lets only the first of them
      // repaint.
      if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
        SpaceDown = true;
        if (!SpacePainted) paint();
        SpacePainted = true;
      }
      break;
    case QEvent::KeyRelease: {
      auto* k = static_cast<QKeyEvent*>(e);
      // Auto-repeat releases are ignored, so SpaceDown stays set until the key is actually let go.
      if (k->key() == Qt::Key_Space && !k->isAutoRepeat()) {
        SpaceDown = false;
        SpacePainted = false;
        paint();
      }
      break;
    }
    default: break;
  }
  return false;
}

// With no control, focused, enabled and rightToLeft all come out false.
ControlState TControlSubClass::state() const {
  ControlState s;
  s.control = Control;
  s.menu = Menu;
  s.hot = Hot;
  s.focused = Control && Control->hasFocus();
  s.mouseDown = MouseDown;
  s.spaceDown = SpaceDown;
  s.enabled = Control && Control->isEnabled();
  s.rightToLeft = Control && Control->layoutDirection() == Qt::RightToLeft;
  s.framed = OrgFramed;
  s.tag = TagOf(Control);
  return s;
}

bool TControlSubClass::PaintPrimitive(QStyle::PrimitiveElement el, const QStyleOption* opt, QPainter* p) {
  if (!Menu || !Control) return false;
  const SchemeColors& k = Menu->Scheme();
  const bool focus = Control->hasFocus();
  if (ControlKind == kEdit && el == QStyle::PE_FrameLineEdit) {
    PaintFlatEdit(*p, state(), opt->rect);
    return true;
  }
  // The base style fills the panel first, and the flat line is drawn over it.
  if (ControlKind == kEdit && el == QStyle::PE_PanelLineEdit && !OrgFramed) {
    // A borderless edit still gets its one-pixel line, in its own colour at rest.
    FlatStyle()->baseStyle()->drawPrimitive(el, opt, p, Control);
    PaintFlatEdit(*p, state(), opt->rect);
    return true;
  }
  if ((ControlKind == kCheckBox && el == QStyle::PE_IndicatorCheckBox) ||
      (ControlKind == kRadio && el == QStyle::PE_IndicatorRadioButton)) {
    const bool radio = el == QStyle::PE_IndicatorRadioButton;
    // A radio's fill reacts only to focus, a check box's to hover or focus. A press overrides
    // both, and a partly checked box overrides everything with silver.
    TColor fill = clWindow, frame = clBtnShadow;
    if (radio ? focus : (Hot || focus)) fill = k.SelectFillColor;
    if (Hot || focus) frame = k.SelectFrameColor;
    if (SpaceDown || MouseDown) fill = k.CheckedSelectedFillColor;
    const bool grayed = opt->state & QStyle::State_NoChange;
    if (grayed) fill = clSilver;
    // The rect shrinks by one pixel because a one-pixel pen draws one pixel past the right and
    // bottom of the shape.
    const QRect box = opt->rect.adjusted(0, 0, -1, -1);
    if (box.width() <= 0 || box.height() <= 0) return true;
    p->save();
    p->setPen(ToQColor(frame));
    p->setBrush(ToQColor(fill));
    if (radio) p->drawEllipse(box); else p->drawRect(box);
    const bool on = opt->state & QStyle::State_On;
    const bool enabled = opt->state & QStyle::State_Enabled;
    if (radio && on) {
      const TColor dot = enabled ? clHighlight : k.DisabledTextColor;
      p->setPen(ToQColor(dot));
      p->setBrush(ToQColor(dot));
      p->drawEllipse(box.adjusted(3, 3, -3, -3));
    } else if (!radio && (on || grayed)) {
      TColor pen = clHighlight;
      if (!enabled) pen = k.DisabledTextColor;
      else if (SpaceDown || MouseDown) pen = clWindow;
      else if (grayed) pen = 0x808080;
      p->setPen(ToQColor(pen));
      // Three polylines, each one pixel higher, form a three-pixel-thick tick. For a 13x13 rect,
      // box ends at (12,12), so x=1 and y=11, and the first pass runs (2,8), (4,10), (9,5).
      const int x = box.left() + 1, y = box.bottom() - 1;
      for (int d = 0; d < 3; ++d)
        p->drawPolyline(QPolygon({QPoint(x + 1, y - 5 - d + 2), QPoint(x + 3, y - 3 - d + 2),
                                  QPoint(x + 8, y - 8 - d + 2)}));
    }
    p->restore();
    return true;
  }
  return false;
}

namespace {
BevelKind bevelOf(QFrame::Shadow s) {
  return s == QFrame::Sunken ? bvLowered : s == QFrame::Raised ? bvRaised : bvNone;
}
}  // namespace

bool TControlSubClass::PaintControl(QStyle::ControlElement el, const QStyleOption* opt, QPainter* p) {
  if (!Menu || !Control) return false;
  const SchemeColors& k = Menu->Scheme();
  const bool focus = Control->hasFocus();
  if (el == QStyle::CE_PushButtonLabel && (ControlKind == kButton || ControlKind == kBitButton)) {
    paintButtonLabel(opt, p);
    return true;
  }
  if (el == QStyle::CE_PushButtonBevel && (ControlKind == kButton || ControlKind == kBitButton)) {
    const int tag = TagOf(Control);
    const bool bitBtn = ControlKind == kBitButton;
    // For a bit button, holding space also counts as hot, so its face brightens while the key is
    // down.
    const bool hot = Hot || (bitBtn && SpaceDown);
    const TColor parent = ParentColorOf(Control);
    const TColor face = buttonFace();
    TColor frame = (hot || focus) ? LightenColor(k.SelectFrameColor, 60) : ColorToRGB(clBtnShadow);
    // Only a bit button whose tag has every bit of 1001 set loses its outline and edge lines.
    const bool noFrame = bitBtn && (tag & 1001) == 1001;
    if (noFrame) frame = face;
    const QRect r = opt->rect;
    if (r.width() <= 0 || r.height() <= 0) return true;
    p->save();
    // The parent colour is filled first, so the corners outside the rounded rectangle match the
    // surroundings.
    p->fillRect(r, ToQColor(parent));
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setBrush(ToQColor(face));
    p->setPen(ToQColor(noFrame ? face : LightenColor(frame, 30)));
    p->drawRoundedRect(r.adjusted(0, 0, -1, -1), 2, 2);
    if (Control->isEnabled() && !noFrame) {
      p->setPen(ToQColor(DarkenColor(frame, 50)));
      // R and B are one past QRect's inclusive right and bottom edges. Pressing draws the dark
      // line along the top and left, giving a sunken look; at rest it runs along the bottom and
      // right.
      const int L = r.left(), T = r.top(), R = r.right() + 1, B = r.bottom() + 1;
      if (SpaceDown || (MouseDown && Hot))
        p->drawPolyline(QPolygon({QPoint(L, B - 2), QPoint(L, T + 1), QPoint(L + 1, T), QPoint(R - 2, T)}));
      else
        p->drawPolyline(QPolygon({QPoint(R - 1, T + 1), QPoint(R - 1, B - 2), QPoint(R - 2, B - 1), QPoint(L + 1, B - 1)}));
    }
    p->restore();
    return true;
  }
  if (el == QStyle::CE_ProgressBar && ControlKind == kProgress) {
    FlatStyle()->baseStyle()->drawControl(el, opt, p, Control);
    // The overlay covers the whole control rect, not the option's rect.
    PaintFlatProgress(*p, state(), Control->rect());
    return true;
  }
  if (el == QStyle::CE_ShapedFrame) {
    auto* f = qobject_cast<QFrame*>(Control.data());
    if (!f) return false;
    switch (ControlKind) {
      case kList:
        PaintFlatListBorder(*p, state(), Control->rect());
        return true;
      case kMemo:
        PaintFlatEdit(*p, state(), Control->rect());
        return true;
      case kListView:
        PaintFlatDoubleOutline(*p, state(), Control->rect());
        return true;
      case kPanel: {
        // Outer bevel from the frame's shadow; a double (window-style) panel repeats it inside.
        const BevelKind outer = bevelOf(f->frameShadow());
        // A plain or borderless frame returns false, so the base style draws it.
        if (outer == bvNone || f->frameShape() == QFrame::NoFrame) return false;
        const BevelKind inner = f->frameShape() == QFrame::WinPanel ? outer : bvNone;
        // The bevel is at least one pixel wide, even when the frame's lineWidth is zero.
        PaintFlatPanel(*p, state(), opt->rect, outer, inner, std::max(1, f->lineWidth()), f->midLineWidth());
        return true;
      }
      default: return false;
    }
  }
  return false;
}

TColor TControlSubClass::buttonFace() const {
  const SchemeColors& k = Menu->Scheme();
  const int tag = TagOf(Control);
  const bool bitBtn = ControlKind == kBitButton;
  const bool hot = Hot || (bitBtn && SpaceDown);
  // A bit button tests the 1000 bits of its tag; a plain button needs a tag of exactly 1000.
  const bool parentFace = bitBtn ? (tag & 1000) == 1000 : tag == 1000;
  if (parentFace) return LightenColor(ParentColorOf(Control), hot ? k.ControlShadeHigh : k.ControlShadeLow);
  return hot ? LightenColor(clBtnFace, k.ControlShadeHigh) : k.IconColumnColor;
}

// The caption in the menus' text colours (a default button's caption gets its extra passes);
// a bit button's glyph goes before it, treated as the menus treat glyphs.
void TControlSubClass::paintButtonLabel(const QStyleOption* opt, QPainter* p) {
  auto* b = qobject_cast<QPushButton*>(Control.data());
  const QRect r = opt->rect;
  if (!b || r.width() <= 0 || r.height() <= 0) return;
  const bool enabled = b->isEnabled();
  const bool rtl = b->layoutDirection() == Qt::RightToLeft;
  const TColor face = buttonFace();
  const QString text = b->text();
  const QFontMetrics fm(b->font());
  QImage glyph;
  if (ControlKind == kBitButton && !b->icon().isNull()) glyph = b->icon().pixmap(b->iconSize()).toImage();
  const int gap = glyph.isNull() || text.isEmpty() ? 0 : 4;
  // Mnemonic ampersands are removed before measuring, so they add no width.
  const int tw = text.isEmpty() ? 0 : fm.horizontalAdvance(QString(text).remove(QLatin1Char('&')));
  const int total = glyph.width() + gap + tw;
  // Glyph, gap and caption are centred as one block. For a 100-pixel rect at 0 with a 16-pixel
  // glyph and 40 pixels of text, total is 60 and x is 20, so the text starts at 40.
  int x = r.left() + (r.width() - total) / 2;
  if (!glyph.isNull()) {
    // The glyph is treated on a small piece of the face, room left for its shadow.
    QImage buf(glyph.width() + 3, glyph.height() + 3, QImage::Format_RGB32);
    buf.fill(ToQColor(face));
    PaintButtonGlyph(buf, Menu, glyph, {1, 1}, false, enabled, Hot);
    // Right to left mirrors the position within the rect. In the example above, the glyph moves to
    // 64 and the caption to 19.
    const int gx = rtl ? r.left() + r.width() - (x - r.left()) - glyph.width() : x;
    p->drawImage(gx - 1, r.top() + (r.height() - glyph.height()) / 2 - 1, buf);
    x += glyph.width() + gap;
  }
  if (text.isEmpty()) return;
  QRect tr = glyph.isNull() ? r : QRect(x, r.top(), tw + 1, r.height());
  if (!glyph.isNull() && rtl) tr.moveLeft(r.left() + r.width() - (x - r.left()) - tw - 1);
  const int flags = glyph.isNull() ? Qt::AlignCenter : (Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
  PaintButtonCaption(*p, Menu, b->font(), text, tr, flags, enabled, b->isDefault() && enabled, face);
}

bool TControlSubClass::PaintComplex(QStyle::ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p) {
  if (!Menu || !Control) return false;
  QStyle* base = FlatStyle()->baseStyle();
  const ControlState s = state();
  if (cc == QStyle::CC_ComboBox && ControlKind == kCombo) {
    // The text field is a plain window-coloured field, also for a list-only combo.
    if (auto* co = qstyleoption_cast<const QStyleOptionComboBox*>(opt)) {
      QStyleOptionComboBox field = *co;
      // With editable forced on, the base style draws a plain field under the flat overlay, even
      // for a combo without an edit field.
      field.editable = true;
      base->drawComplexControl(cc, &field, p, Control);
    } else {
      base->drawComplexControl(cc, opt, p, Control);
    }
    const bool dropped = opt->state & QStyle::State_On;
    PaintFlatCombo(*p, s, opt->rect, dropped, false);
    return true;
  }
  if (cc == QStyle::CC_GroupBox && ControlKind == kGroupBox) {
    auto* gb = static_cast<QGroupBox*>(Control.data());
    int indent = 9;
    if (gb->isCheckable()) {
      // The check box keeps the platform's look; the caption moves past it.
      QStyleOptionGroupBox check;
      // If the option is not a group-box option, the check box is measured from a default option.
      if (auto* g = qstyleoption_cast<const QStyleOptionGroupBox*>(opt)) check = *g;
      const QRect box = FlatStyle()->subControlRect(cc, &check, QStyle::SC_GroupBoxCheckBox, Control);
      // The caption starts four pixels past the check box's right edge.
      indent = box.right() + 4;
      PaintFlatGroupBox(*p, s, opt->rect, gb->title(), !gb->isFlat(), indent);
      // Only the check box is drawn by the base style, on top of the flat box and caption.
      check.subControls = QStyle::SC_GroupBoxCheckBox;
      base->drawComplexControl(cc, &check, p, Control);
    } else {
      PaintFlatGroupBox(*p, s, opt->rect, gb->title(), !gb->isFlat(), indent);
    }
    return true;
  }
  if (cc == QStyle::CC_ToolButton && ControlKind == kSpeedButton) {
    auto* tb = static_cast<QToolButton*>(Control.data());
    SpeedButtonLook b;
    b.flat = tb->autoRaise();
    b.down = tb->isChecked();
    // Qt shows the text of a button without an icon whatever its style says.
    b.caption = tb->toolButtonStyle() == Qt::ToolButtonIconOnly && !tb->icon().isNull() ? QString() : tb->text();
    b.layout = tb->toolButtonStyle() == Qt::ToolButtonTextUnderIcon ? blGlyphTop : blGlyphLeft;
    if (!tb->icon().isNull() && tb->toolButtonStyle() != Qt::ToolButtonTextOnly)
      b.glyph = tb->icon().pixmap(tb->iconSize()).toImage();
    PaintFlatSpeedButton(*p, s, opt->rect, b);
    return true;
  }
  if (cc == QStyle::CC_SpinBox && ControlKind == kUpDown) {
    base->drawComplexControl(cc, opt, p, Control);
    auto* sb = qstyleoption_cast<const QStyleOptionSpinBox*>(opt);
    if (!sb) return true;
    const QRect up = FlatStyle()->subControlRect(cc, opt, QStyle::SC_SpinBoxUp, Control);
    const QRect down = FlatStyle()->subControlRect(cc, opt, QStyle::SC_SpinBoxDown, Control);
    // Parts are numbered 1 for up, 2 for down and 0 for neither. The active part counts as hot
    // only while the mouse is over it, and as pressed only while it is sunken.
    auto partOf = [](QStyle::SubControls sc) {
      return (sc & QStyle::SC_SpinBoxUp) ? 1 : (sc & QStyle::SC_SpinBoxDown) ? 2 : 0;
    };
    const int active = partOf(opt->activeSubControls);
    const int hot = (opt->state & QStyle::State_MouseOver) ? active : 0;
    const int pressed = (opt->state & QStyle::State_Sunken) ? active : 0;
    PaintFlatUpDown(*p, s, up, down, hot, pressed);
    // A framed spin box gets the edit's one-pixel outline over its whole rect.
    if (sb->frame) PaintFlatEdit(*p, s, opt->rect);
    return true;
  }
  return false;
}
