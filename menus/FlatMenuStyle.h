#pragma once
// The proxy style set on every owner-drawn menu bar and menu (and on subclassed controls): it
// asks the registry who measures and draws an item and leaves everything else to the base style.
#include <QProxyStyle>

class TFlatMenu;

class FlatMenuStyle : public QProxyStyle {
  Q_OBJECT
 public:
  FlatMenuStyle();
  QSize sizeFromContents(ContentsType type, const QStyleOption* opt, const QSize& size,
                         const QWidget* w) const override;
  void drawControl(ControlElement el, const QStyleOption* opt, QPainter* p, const QWidget* w) const override;
  void drawPrimitive(PrimitiveElement el, const QStyleOption* opt, QPainter* p, const QWidget* w) const override;
  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                          const QWidget* w) const override;
  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                       const QWidget* w) const override;
  int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override;
  int styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w,
                QStyleHintReturn* ret) const override;
};

// The one flat style of the program (owned by the application object).
FlatMenuStyle* FlatStyle();
// The component that paints the frame of a popup menu: the manager's active one, else the
// component that hooked the menu's items.
TFlatMenu* FrameMenuFor(const QWidget* menu);
// The marks a flat menu leaves on a tool bar it takes over. They are Qt dynamic properties: the
// tool bar may belong to any window, and its marks go with it, so no list can keep a tool bar
// that is gone. The names are written here only.
inline constexpr char kFlatToolBarProperty[] = "flat";             // taken over (buttons or not)
inline constexpr char kToolBarHandlerProperty[] = "kvToolBarHandler";  // who paints its buttons
inline constexpr char kToolBarStyledProperty[] = "kvToolBarStyled";    // on a button: style set by it
inline constexpr char kBandHandlerProperty[] = "kvBandHandler";        // who paints face and grip
inline constexpr char kBandStyledProperty[] = "kvBandStyled";          // style set by the band handler
// The component whose tool-bar button handler paints the buttons of this tool bar, if active.
TFlatMenu* ToolBarHandlerOf(const QWidget* toolBar);
// The component whose band handler paints this tool bar's face and grip, if active.
TFlatMenu* BandHandlerOf(const QWidget* toolBar);
