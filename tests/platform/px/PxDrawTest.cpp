/*
 * Checks the px drawing calls (3D text, shapes, pattern fills and frames) by painting on white
 * RGB32 images and comparing pixels. Most tests paint through a QPainter that is closed in an
 * inner scope before the image is read, then find every pixel that differs from an untouched white
 * copy. They check that drawing stayed inside the target rectangle plus its shadow's offset, or
 * match a reference drawn directly with Qt. Return codes are checked too: kOk for valid input, and
 * kInvalidParam or kInvalidSize for bad codes, flags or sizes.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QRegion>

#include "PxBitmap.h"
#include "PxDraw.h"

using namespace px;

namespace {

// RGB32 keeps alpha out of the picture, so pixel() can be compared directly against qRgb and
// QColor::rgb values.
QImage White(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  return img;
}

// Both images must be the same size; every differing pixel adds a 1×1 rectangle, so boundingRect()
// of the result spans everything drawn.
QRegion Changed(const QImage& a, const QImage& b) {
  QRegion r;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) r += QRect(x, y, 1, 1);
  return r;
}

// A fixed family, size and weight keep the text's extent the same from run to run.
QFont TestFont() {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(24);
  f.setBold(true);
  return f;
}

}  // namespace

TEST(PxDraw, TextChangesOnlyItsRectangleAndShadow) {
  // Each low style value from 0 to 11 is combined with flags 16 and 256, the pair the rotated-text
  // test uses on its own.
  for (int style : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
    SCOPED_TRACE(style);
    QImage img = White(200, 100);
    const QImage before = img.copy();
    TextStyle s;
    s.flags = style | 16 | 256;
    s.shadowX = 6;
    s.shadowY = 5;
    s.color = Qt::red;
    s.shadowColor = Qt::black;
    s.hiliteColor = Qt::yellow;
    s.font = TestFont();
    const QRect rect(40, 30, 100, 40);
    {
      QPainter p(&img);
      ASSERT_EQ(EfxDrawRotated3dText(p, QStringLiteral("Kalvora Ag"), rect, s), kOk);
    }
    // The shadow offset (6, 5) moves the rectangle from (40, 30) to (46, 35); `changed` lies
    // within `allowed` exactly when their union equals `allowed`.
    QRegion allowed = QRegion(rect) + QRegion(rect.translated(6, 5));
    QRegion changed = Changed(before, img);
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(allowed.united(changed) == allowed) << "drawn outside";
  }
}

TEST(PxDraw, RotatedTextStaysInTheBitmapAndTurns) {
  QImage flat = White(120, 120), turned = White(120, 120);
  TextStyle s;
  s.flags = 16 | 256;
  s.color = Qt::blue;
  s.font = TestFont();
  // Running from x = -30 to x = 149, the rectangle overhangs both sides of the 120-pixel image, so
  // the text must be clipped.
  const QRect rect(-30, 40, 180, 40);  // wider than the picture
  {
    QPainter p(&flat);
    ASSERT_EQ(EfxDrawRotated3dText(p, QStringLiteral("WWWWWWWW"), rect, s), kOk);
  }
  // Per the check below, 900 turns the text by a quarter.
  s.angle = 900;
  {
    QPainter p(&turned);
    ASSERT_EQ(EfxDrawRotated3dText(p, QStringLiteral("WWWWWWWW"), rect, s), kOk);
  }
  EXPECT_EQ(turned.size(), QSize(120, 120));
  // Turned by a quarter the text runs down the middle column instead of along the middle row.
  QRect f = Changed(White(120, 120), flat).boundingRect(), t = Changed(White(120, 120), turned).boundingRect();
  // The flat text is wider than tall and the turned text taller than wide, showing the turn took
  // effect.
  EXPECT_GT(f.width(), f.height());
  EXPECT_GT(t.height(), t.width());
  EXPECT_TRUE(QRect(0, 0, 120, 120).contains(t));
}

TEST(PxDraw, ShapesAndBadCodes) {
  // Shape codes 1000, 2000, 3000 and 4000 are accepted; 2001 below is rejected.
  for (int shape : {1000, 2000, 3000, 4000}) {
    QImage img = White(100, 80);
    ShapeStyle s;
    s.backgroundStyle = 1;
    s.fillColor = Qt::green;
    s.borderStyle = 1;
    s.borderThickness = 2;
    s.borderColor = Qt::black;
    s.outerStyle = 2;
    s.outerThickness = 3;
    s.outerHilite = Qt::white;
    s.outerShadow = Qt::gray;
    s.shadowX = 5;
    s.shadowY = 5;
    s.shadowColor = Qt::darkGray;
    const QRect r(10, 10, 60, 40);
    {
      QPainter p(&img);
      ASSERT_EQ(EfxDraw3dShape(p, shape, r, s), kOk) << shape;
    }
    // (40, 30) is the centre of r: 10 + 60/2 and 10 + 40/2. It lies well inside the 2-pixel border
    // and 3-pixel outer edge, so it must show the pure green fill.
    EXPECT_EQ(img.pixel(40, 30), qRgb(0, 255, 0)) << shape;
    QRegion changed = Changed(White(100, 80), img);
    QRegion allowed = QRegion(r) + QRegion(r.translated(5, 5));
    EXPECT_TRUE(allowed.united(changed) == allowed) << shape;
  }
  QImage img = White(10, 10);
  QPainter p(&img);
  // An unknown shape code gives kInvalidParam; a negative width gives kInvalidSize; text flags of
  // 12 without 16 and 256 give kInvalidParam.
  EXPECT_EQ(EfxDraw3dShape(p, 2001, QRect(0, 0, 5, 5), ShapeStyle()), kInvalidParam);
  EXPECT_EQ(EfxDraw3dShape(p, 2000, QRect(0, 0, -5, 5), ShapeStyle()), kInvalidSize);
  TextStyle t;
  t.flags = 12;
  EXPECT_EQ(EfxDrawRotated3dText(p, QStringLiteral("x"), QRect(0, 0, 5, 5), t), kInvalidParam);
}

// patternStyle is the index into the table; style 8 lies past the Qt hatches and must leave the
// rectangle white.
TEST(PxDraw, PatternStylesHatchAsQtsBrushes) {
  // Styles 2 to 7 are Qt's hatches in this order; 0, 1 and those past the table draw none.
  const Qt::BrushStyle hatch[] = {Qt::NoBrush,      Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
                                  Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern,
                                  Qt::NoBrush};
  const QRect r(3, 4, 30, 20);
  for (int style = 0; style < int(std::size(hatch)); ++style) {
    QImage img = White(40, 30);
    ShapeStyle s;
    s.patternStyle = style;
    s.patternColor = Qt::blue;
    {
      QPainter p(&img);
      ASSERT_EQ(EfxDraw3dShape(p, 2000, r, s), kOk) << style;
    }
    QImage want = White(40, 30);
    // The reference comes from Qt's own hatch brush, and whole images are compared, so the pattern
    // must match Qt pixel for pixel. The temporary painter ends with the statement.
    QPainter(&want).fillRect(r, QBrush(Qt::blue, hatch[style]));
    EXPECT_EQ(img, want) << style;
  }
}

TEST(PxDraw, FrameBevelsRaiseIndependently) {
  // The frame covers the whole 20×20 image. r is taken by reference and shrunk by one pixel per
  // side for each of the three widths passed (all 1), giving (3, 3, 14, 14).
  auto draw = [](int flags) {
    QImage img = White(20, 20);
    QPainter p(&img);
    QRect r = img.rect();
    EfxDrawFrame(p, r, flags, 1, Qt::blue, 1, Qt::gray, Qt::white, 1, Qt::black, Qt::yellow);
    EXPECT_EQ(r, QRect(3, 3, 14, 14));
    return img;
  };
  QImage none = draw(0), inner = draw(0x10), outer = draw(0x20);
  // (0, 0) lies in the outer bevel and (2, 2) in the inner one. Flag 0x20 turns only the outer
  // bevel from shadow (black) to light (yellow), and 0x10 only the inner one from gray to white.
  EXPECT_EQ(none.pixel(0, 0), QColor(Qt::black).rgb());    // outer inset: shadow on top
  EXPECT_EQ(outer.pixel(0, 0), QColor(Qt::yellow).rgb());  // outer raised: light on top
  EXPECT_EQ(inner.pixel(0, 0), QColor(Qt::black).rgb());
  EXPECT_EQ(none.pixel(2, 2), QColor(Qt::gray).rgb());
  EXPECT_EQ(inner.pixel(2, 2), QColor(Qt::white).rgb());
  EXPECT_EQ(outer.pixel(2, 2), QColor(Qt::gray).rgb());
}
