/*
 * Routes Qt's style requests for menus, menu bars, tool bars and subclassed controls to the
 * flat-menu components, and passes every other request to the base style it wraps. For a menu or
 * bar item, the registry supplies the action's measure or draw handler. sizeFromContents finds the
 * action by its text, since no item rectangle exists yet; drawControl finds it by the item's
 * position. Frames, empty areas, tool-bar faces, grips, separators and buttons go to the component
 * found through the manager or the tool bar's dynamic properties. A TControlSubClass attached to
 * the widget gets the last chance before the base style. A handler is used only while its Active()
 * holds, so a switched-off component falls back to native painting without any widget being
 * re-styled.
 */
#include "FlatMenuStyle.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QToolBar>
#include <QToolButton>

#include "ControlPainters.h"
#include "ControlSubClass.h"
#include "FlatMenu.h"
#include "FlatMenuManager.h"

using namespace kvmenu;

// The style is created lazily. The QPointer turns null once the object is deleted, for example
// together with the application object that parents it, so the next call builds a fresh style
// instead of returning a dangling pointer.
FlatMenuStyle* FlatStyle() {
  static QPointer<FlatMenuStyle> style;
  if (!style) {
    style = new FlatMenuStyle();
    // Without an application object the style is created without a parent.
    if (qApp) style->setParent(qApp);
  }
  return style;
}

// QProxyStyle's string constructor creates a new base style from that key. The proxy therefore
// wraps its own instance of the application's current style rather than taking over the style
// object the application is using.
FlatMenuStyle::FlatMenuStyle() : QProxyStyle(QApplication::style() ? QApplication::style()->name() : QString()) {}

namespace {

// The item an option paints: found by position, else by text in order.
QAction* actionFor(const QStyleOption* opt, const QWidget* w) {
  // The centre of the option's rectangle is handed to actionAt, so the item under that point is
  // returned; a point that hits no item yields null and the base style paints it.
  if (auto* m = qobject_cast<const QMenu*>(w)) {
    if (QAction* a = m->actionAt(opt->rect.center())) return a;
  }
  if (auto* b = qobject_cast<const QMenuBar*>(w)) {
    if (QAction* a = b->actionAt(opt->rect.center())) return a;
  }
  return nullptr;
}

QAction* actionByText(const QStyleOptionMenuItem* mi, const QWidget* w) {
  if (!w) return nullptr;
  // Qt's menu-item text carries the shortcut after a tab, so "Open\tCtrl+O" is compared as "Open"
  // with each action's text.
  const QString text = mi->text.section(QLatin1Char('\t'), 0, 0);
  for (QAction* a : w->actions()) {
    if (!a->isVisible()) continue;
    // A separator option matches the first visible separator action. An item whose caption repeats
    // likewise matches the first visible action with that caption.
    if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
      if (a->isSeparator()) return a;
    } else if (!a->isSeparator() && a->text() == text) {
      return a;
    }
  }
  return nullptr;
}

TFlatMenu* drawer(const QAction* a, bool measure) {
  if (!a) return nullptr;
  // The registry entry holds separate measure and draw handlers for the action, and measure
  // selects between them. A handler that is not a TFlatMenu, or is not Active(), gives null, so
  // the caller falls back to the base style.
  const MenuItemHandlers h = MenuHandlerRegistry::Instance().Get(a);
  auto* m = qobject_cast<TFlatMenu*>(measure ? h.measure.data() : h.draw.data());
  return m && m->Active() ? m : nullptr;
}

QImage glyphOf(const QAction* a) {
  if (!a || a->icon().isNull()) return {};
  const QList<QSize> sizes = a->icon().availableSizes();
  // An icon with no listed sizes is rendered at 16 by 16; otherwise its first listed size is used,
  // as glyphSizeOf does when measuring, so the painted glyph matches the measured one.
  const QSize s = sizes.isEmpty() ? QSize(16, 16) : sizes.first();
  return a->icon().pixmap(s).toImage();
}

}  // namespace

TFlatMenu* FrameMenuFor(const QWidget* menu) {
  // The manager's active menu wins over any component that hooked one of the widget's actions; the
  // loop below runs only when there is no manager or it has no active menu.
  if (auto* mgr = TFlatMenuManager::Instance())
    if (TFlatMenu* m = mgr->ActiveMenu()) return m;
  if (menu)
    for (QAction* a : menu->actions())
      if (TFlatMenu* m = drawer(a, false)) return m;
  return nullptr;
}

QSize FlatMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& size,
                                      const QWidget* w) const {
  if ((type == CT_MenuItem || type == CT_MenuBarItem) && MenuHandlerRegistry::Instance().OwnerDraw(w)) {
    if (auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt)) {
      QAction* a = actionByText(mi, w);
      if (TFlatMenu* m = drawer(a, true)) {
        // Both branches end with an empty start size, so the result comes from the item alone and
        // not from the size Qt proposed.
        QSize start = size;
        start.setHeight(0);
        if (mi->menuItemType == QStyleOptionMenuItem::Separator) start = QSize(0, 0);
        else start.setWidth(0);
        // MeasureItem only grows the start size, so here it returns the item's own width and
        // height.
        QSize out = m->MeasureItem(a, type == CT_MenuBarItem, start);
        // The bar adds its own room around an item: the leading blank and the shadow band.
        // A popup keeps room for the caption's leading blank and the gap before the frame.
        if (type == CT_MenuBarItem) out.rwidth() += 12;
        else if (mi->menuItemType != QStyleOptionMenuItem::Separator) out.rwidth() += 16;
        // A popup item measured at 80 pixels asks for 96, a bar item measured at 80 asks for 92,
        // and a popup separator keeps its measured width.
        return out;
      }
    }
  }
  return QProxyStyle::sizeFromContents(type, opt, size, w);
}

void FlatMenuStyle::drawControl(ControlElement el, const QStyleOption* opt, QPainter* p,
                                const QWidget* w) const {
  if ((el == CE_MenuItem || el == CE_MenuBarItem) && MenuHandlerRegistry::Instance().OwnerDraw(w)) {
    auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    // The option must be a menu-item option before the action is looked up; otherwise a stays
    // null, drawer returns null, and the base style paints.
    QAction* a = mi ? actionFor(opt, w) : nullptr;
    if (TFlatMenu* m = drawer(a, false)) {
      MenuItemPaint item;
      item.topLevel = el == CE_MenuBarItem;
      item.separator = a->isSeparator();
      item.caption = item.separator ? QStringLiteral("-") : a->text();
      item.shortcut = a->shortcut().toString(QKeySequence::NativeText);
      item.selected = opt->state & State_Selected;
      // Qt marks a merely hovered menu-bar item as selected too; open (or pressed) it is sunken.
      if (item.topLevel) item.selected = item.selected && (opt->state & State_Sunken);
      item.enabled = opt->state & State_Enabled;
      item.checked = a->isChecked();
      // A checkable action in an exclusive group gets a round mark; in a non-exclusive group or no
      // group it gets a tick.
      item.radio = a->isCheckable() && a->actionGroup() && a->actionGroup()->isExclusive();
      auto* menu = qobject_cast<const QMenu*>(w);
      item.isDefault = menu && menu->defaultAction() == a;
      item.hasSubItems = a->menu() != nullptr;
      item.rightToLeft = opt->direction == Qt::RightToLeft;
      // After the sunken test above, selected holds only for an open or pressed bar item, so a bar
      // item that Qt reports as hovered or selected but not sunken is painted as hot instead.
      // Popup items are never hot.
      item.hot = item.topLevel && !item.selected && (opt->state & (State_MouseOver | State_Selected));
      item.glyph = glyphOf(a);
      m->PaintMenuItem(item, p, opt->rect);
      // PaintMenuItem does not draw the submenu arrow, so the base style draws it over the
      // rendered item. The arrow sits in a 6-pixel strip starting 10 pixels left of the item's
      // right edge, is coloured with the painter's current pen colour, and points left in
      // right-to-left layouts.
      if (!item.topLevel && a->menu()) {
        QStyleOption arrow = *opt;
        const int aw = 6;
        arrow.rect = QRect(opt->rect.right() - aw - 4, opt->rect.top(), aw, opt->rect.height());
        arrow.palette.setColor(QPalette::ButtonText, p->pen().color());
        QProxyStyle::drawPrimitive(item.rightToLeft ? PE_IndicatorArrowLeft : PE_IndicatorArrowRight,
                                   &arrow, p, w);
      }
      // Returning here keeps the subclass and the base style from painting over the handled item.
      return;
    }
  }
  if (el == CE_MenuEmptyArea && qobject_cast<const QMenu*>(w) &&
      MenuHandlerRegistry::Instance().OwnerDraw(w)) {
    // The popup's empty area, like the frame primitive below, is painted by the component only
    // when its FlatMenu switch is on; otherwise the base style draws it.
    TFlatMenu* m = FrameMenuFor(w);
    if (m && m->FlatMenu) {
      m->PaintMenuFrame(p, w->rect(), opt->direction == Qt::RightToLeft);
      return;
    }
  }
  if (el == CE_MenuBarEmptyArea && MenuHandlerRegistry::Instance().OwnerDraw(w)) {
    if (TFlatMenu* m = FrameMenuFor(w)) {
      // The empty part of the bar takes the scheme's BarColor. RenderMenuItem writes that colour
      // back when DrawMenuBar is set, so the bar items and the space after them share one colour.
      p->fillRect(opt->rect, ToQColor(m->Scheme().BarColor));
      return;
    }
  }
  if (el == CE_ToolBar) {
    if (TFlatMenu* m = BandHandlerOf(w)) {
      // The band handler paints the tool bar's face, using the tool bar's own background-role
      // colour as the base.
      PaintControlBand(*p, m, opt->rect, FromQColor(w->palette().color(w->backgroundRole())));
      return;
    }
  }
  // A subclassed control may claim any element not handled above; PaintControl returning false
  // leaves the element to the base style.
  if (TControlSubClass* s = TControlSubClass::Of(w))
    if (s->PaintControl(el, opt, p)) return;
  QProxyStyle::drawControl(el, opt, p, w);
}

void FlatMenuStyle::drawPrimitive(PrimitiveElement el, const QStyleOption* opt, QPainter* p,
                                  const QWidget* w) const {
  if ((el == PE_PanelMenu || el == PE_FrameMenu) && qobject_cast<const QMenu*>(w) &&
      MenuHandlerRegistry::Instance().OwnerDraw(w)) {
    TFlatMenu* m = FrameMenuFor(w);
    if (m && m->FlatMenu) {
      m->PaintMenuFrame(p, w->rect(), opt->direction == Qt::RightToLeft);
      return;
    }
  }
  if (el == PE_IndicatorToolBarSeparator && ToolBarHandlerOf(w)) {
    // A separator paints with its tool bar as the widget; the painter's device is the separator.
    TFlatMenu* m = ToolBarHandlerOf(w);
    // The cast holds because ToolBarHandlerOf returns non-null only after confirming that w is a
    // QToolBar.
    auto* bar = static_cast<const QToolBar*>(w);
    int tag = 0;
    // The separator is found by comparing each separator action's widget with the painter's
    // device. Its tag goes to the painter: 0 when nothing matches, otherwise that of the last
    // match.
    for (QAction* a : bar->actions())
      if (a->isSeparator() && static_cast<QPaintDevice*>(bar->widgetForAction(a)) == p->device()) tag = TagOf(a);
    const TColor barColor = FromQColor(bar->palette().color(bar->backgroundRole()));
    // State_Horizontal is passed through as the separator's orientation.
    PaintToolBarSeparator(*p, m, opt->rect, barColor, tag, opt->state & State_Horizontal);
    return;
  }
  if (el == PE_IndicatorToolBarHandle && BandHandlerOf(w)) {
    // The grip painter is told the bar is vertical whenever the option lacks State_Horizontal.
    PaintBandGrip(*p, opt->rect, FromQColor(w->palette().color(w->backgroundRole())),
                  !(opt->state & State_Horizontal));
    return;
  }
  if (TControlSubClass* s = TControlSubClass::Of(w))
    if (s->PaintPrimitive(el, opt, p)) return;
  QProxyStyle::drawPrimitive(el, opt, p, w);
}

int FlatMenuStyle::pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const {
  // Only menus the registry marks as owner-drawn get the one-pixel panel and two-pixel margins;
  // other menus keep the base style's metrics.
  if (qobject_cast<const QMenu*>(w) && MenuHandlerRegistry::Instance().OwnerDraw(w)) {
    switch (m) {
      case PM_MenuPanelWidth: return 1;
      case PM_MenuHMargin: return 2;
      case PM_MenuVMargin: return 2;
      default: break;
    }
  }
  // Owner-drawn bars get no spacing, margins or panel, so the rendered item images meet edge to
  // edge and the empty area starts right after the last item.
  if (qobject_cast<const QMenuBar*>(w) && MenuHandlerRegistry::Instance().OwnerDraw(w)) {
    switch (m) {
      case PM_MenuBarItemSpacing: return 0;
      case PM_MenuBarHMargin: return 0;
      case PM_MenuBarVMargin: return 0;
      case PM_MenuBarPanelWidth: return 0;
      default: break;
    }
  }
  return QProxyStyle::pixelMetric(m, opt, w);
}

int FlatMenuStyle::styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w,
                             QStyleHintReturn* ret) const {
  // This holds for every QMenu, owner-drawn or not. Returning 0 asks Qt for no mask, so the
  // popup's whole rectangle, including the shadow band PaintMenuFrame paints, stays visible.
  if (hint == SH_Menu_Mask && qobject_cast<const QMenu*>(w)) return 0;
  return QProxyStyle::styleHint(hint, opt, w, ret);
}

TFlatMenu* BandHandlerOf(const QWidget* toolBar) {
  if (!qobject_cast<const QToolBar*>(toolBar)) return nullptr;
  // The handler is stored on the tool bar as a QObject* dynamic property. A missing property, an
  // object of another type, or an inactive component all give null.
  auto* m = qobject_cast<TFlatMenu*>(toolBar->property(kBandHandlerProperty).value<QObject*>());
  return m && m->Active() ? m : nullptr;
}

TFlatMenu* ToolBarHandlerOf(const QWidget* toolBar) {
  if (!qobject_cast<const QToolBar*>(toolBar)) return nullptr;
  auto* m = qobject_cast<TFlatMenu*>(toolBar->property(kToolBarHandlerProperty).value<QObject*>());
  return m && m->Active() ? m : nullptr;
}

namespace {
// A button of a tool bar with the button handler, painted in one block.
bool paintToolBarButton(const QStyleOptionComplex* opt, QPainter* p, const QWidget* w) {
  // Only tool buttons whose parent is a tool bar with an active button handler are taken; for
  // anything else this returns false so the caller continues down its chain.
  auto* button = qobject_cast<const QToolButton*>(w);
  auto* to = qstyleoption_cast<const QStyleOptionToolButton*>(opt);
  if (!button || !to) return false;
  TFlatMenu* m = ToolBarHandlerOf(button->parentWidget());
  if (!m) return false;
  const QRect r = opt->rect;
  // A zero-sized button returns true, so nothing is painted and the base style is skipped as well.
  if (r.width() <= 0 || r.height() <= 0) return true;
  kvmenu::ToolBarButtonLook b;
  // The look uses button-local coordinates because the button is rendered into its own buffer,
  // which is then copied to the top-left of opt->rect.
  b.bounds = QRect(QPoint(0, 0), r.size());
  const QWidget* bar = button->parentWidget();
  b.barColor = FromQColor(bar->palette().color(bar->backgroundRole()));
  b.enabled = opt->state & QStyle::State_Enabled;
  // Hot requires both enabled and mouse-over; checked comes from State_On and pressed from
  // State_Sunken.
  b.hot = b.enabled && (opt->state & QStyle::State_MouseOver);
  b.checked = opt->state & QStyle::State_On;
  b.selected = opt->state & QStyle::State_Sunken;
  // A menu counts whether it is attached to the button directly or through its default action.
  // dropDown is set only in MenuButtonPopup mode, the split button with a separate arrow.
  b.hasMenu = button->menu() || (button->defaultAction() && button->defaultAction()->menu());
  b.dropDown = b.hasMenu && button->popupMode() == QToolButton::MenuButtonPopup;
  // list means text beside the icon; the caption is shown in every button style except icon-only.
  b.list = button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
  b.showCaption = button->toolButtonStyle() != Qt::ToolButtonIconOnly;
  b.rightToLeft = opt->direction == Qt::RightToLeft;
  // Text-only buttons get no glyph even when the option carries an icon.
  if (!to->icon.isNull() && button->toolButtonStyle() != Qt::ToolButtonTextOnly)
    b.glyph = to->icon.pixmap(to->iconSize).toImage();
  b.caption = to->text;
  // The buffer starts opaque white and is copied without alpha, so it covers whatever lay under
  // the button's rectangle.
  QImage buf(r.size(), QImage::Format_RGB32);
  buf.fill(Qt::white);
  kvmenu::PaintToolBarButton(buf, m, b);
  p->drawImage(r.topLeft(), buf);
  return true;
}
}  // namespace

void FlatMenuStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                                       const QWidget* w) const {
  // Tool buttons on a tool bar with a button handler are painted whole here, before any subclass
  // or the base style sees them.
  if (cc == CC_ToolButton && paintToolBarButton(opt, p, w)) return;
  if (TControlSubClass* s = TControlSubClass::Of(w))
    if (s->PaintComplex(cc, opt, p)) return;
  QProxyStyle::drawComplexControl(cc, opt, p, w);
}

QRect FlatMenuStyle::subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                                    const QWidget* w) const {
  // A flat combo's button is as wide as a scroll bar's thumb box, with five pixels before it.
  if (cc == CC_ComboBox && (sc == SC_ComboBoxArrow || sc == SC_ComboBoxEditField)) {
    const TControlSubClass* s = TControlSubClass::Of(w);
    if (s && s->ControlKind == TControlSubClass::kCombo) {
      const QRect r = opt->rect;
      const int M = kvmenu::ThumbSize() + 2;
      const bool rtl = opt->direction == Qt::RightToLeft;
      // Take a 100 by 22 rectangle at the origin with a ThumbSize() of 16, so M is 18. The arrow
      // spans x 80 to 97 and y 2 to 19, and the edit field runs from (3, 3) to (74, 18).
      QRect arrow = rtl ? QRect(r.left() + 2, r.top() + 2, M, r.height() - 4)
                        : QRect(r.right() - 1 - M, r.top() + 2, M, r.height() - 4);
      if (sc == SC_ComboBoxArrow) return arrow;
      // Right-to-left mirrors this: the arrow sits 2 pixels from the left, and the edit field
      // starts 6 pixels past the arrow's right edge and ends 3 pixels before the rectangle's right
      // edge.
      return rtl ? QRect(QPoint(arrow.right() + 6, r.top() + 3), QPoint(r.right() - 3, r.bottom() - 3))
                 : QRect(QPoint(r.left() + 3, r.top() + 3), QPoint(arrow.left() - 6, r.bottom() - 3));
    }
  }
  return QProxyStyle::subControlRect(cc, opt, sc, w);
}
