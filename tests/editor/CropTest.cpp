// Crop for print formats drawn with the mouse in the fitted view, free crop and the tip windows.
#include "EditorFixture.h"

using namespace edtest;

namespace {
// The picture pixel under a control point of the fitted view.
// A radio button clicked on its circle, where a click counts whatever its caption's length.
void pick(QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2)); }

QPoint pictureAt(PicImageControl* v, QPoint p) {
  const double sx = double(v->BitmapWidth()) / v->DstWidth(), sy = double(v->BitmapHeight()) / v->DstHeight();
  return QPoint(int(std::lround((p.x() - v->DstLeft()) * sx)), int(std::lround((p.y() - v->DstTop()) * sy)));
}
}  // namespace

TEST_F(EditorTest, PrintCropCutsExactlyTheDrawnAreaInPicturePixels) {
  const QImage original = makeImage(2600, 1800);
  open("gross.png", original, px::kFormatPng);
  PicImageControl* v = view();
  ASSERT_LT(v->DstWidth(), 2600);  // the view shows the picture reduced
  ASSERT_GT(v->DstWidth(), 100);
  click(editor->Image11);
  EXPECT_TRUE(editor->ZuschneidenPanel->isVisible());
  EXPECT_FALSE(editor->EffectsPanel->isVisible());
  EXPECT_TRUE(editor->RadioButton9_13->isChecked());
  EXPECT_EQ(v->RgnFrameType(), 2);

  const QPoint from(v->DstLeft() + v->DstWidth() / 8, v->DstTop() + v->DstHeight() / 6);
  const QPoint to = from + QPoint(v->DstWidth() * 2 / 3, v->DstHeight() / 2);
  drag(v, from, to);
  const QPoint start = pictureAt(v, from), end = pictureAt(v, to);
  const int width = end.x() - start.x(), height = width * 9 / 13;
  EXPECT_NEAR(v->RgnLeft(), start.x(), 1);
  EXPECT_NEAR(v->RgnTop(), start.y(), 1);
  EXPECT_NEAR(v->RgnWidth(), width, 2);
  EXPECT_EQ(v->RgnHeight(), v->RgnWidth() * 9 / 13);  // the ratio holds in picture pixels
  const QRect kept(v->RgnLeft(), v->RgnTop(), v->RgnWidth(), v->RgnHeight());
  ASSERT_GE(kept.width(), 640);
  // The label names the crop made by the last move, not by the one before.
  EXPECT_EQ(editor->XLabel->text(), QString("Zuschnitt: %1x%2 Pixel").arg(kept.width()).arg(kept.height()));

  click(editor->AusfuehrenBitBtn);
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("|").toStdString();
  EXPECT_EQ(editor->FUndoIndex(), 1);
  EXPECT_EQ(viewImage(v), original.copy(kept));
  EXPECT_FALSE(editor->ZuschneidenPanel->isVisible());
  EXPECT_TRUE(editor->EffectsPanel->isVisible());
  EXPECT_TRUE(editor->ZoomPanel->isVisible());
  EXPECT_EQ(refreshes.size(), 1);
  EXPECT_EQ(readPicture(appDir + "Temp.jpg").size(), kept.size());
  (void)height;
}

TEST_F(EditorTest, PrintCropRefusesTooSmallASide) {
  open("gross.png", makeImage(2600, 1800), px::kFormatPng);
  PicImageControl* v = view();
  struct Case {
    QRadioButton* format;
    bool landscape;
    const char* message;
  };
  const QString text = QString::fromUtf8("Um gute %1 Fotoabzüge zu erhalten sollte das zugeschnittene Bild eine %2 von %3 Pixel haben! ");
  const std::vector<std::pair<Case, QString>> cases = {
      {{editor->RadioButton9_13, true, ""}, text.arg("9x13", QString::fromUtf8("Mindestbreite")).arg(640)},
      {{editor->RadioButton10_15, false, ""}, text.arg("10x15", QString::fromUtf8("Mindesthöhe")).arg(768)},
      {{editor->RadioButton20_30, true, ""}, text.arg("20x30", QString::fromUtf8("Mindestbreite")).arg(1520)},
  };
  for (const auto& [c, message] : cases) {
    click(editor->Image11);
    c.format->setChecked(true);
    (c.landscape ? editor->RadioButtonHor : editor->RadioButton2)->setChecked(true);
    // A short drag: a few hundred picture pixels at most.
    const QPoint from(v->DstLeft() + 20, v->DstTop() + 20);
    drag(v, from, from + QPoint(v->DstWidth() / 12, v->DstHeight() / 12));
    ASSERT_TRUE(v->HasRgn());
    const int before = int(prompter.messageTexts().size());
    click(editor->AusfuehrenBitBtn);
    ASSERT_EQ(prompter.messageTexts().size(), before + 1);
    // Why, and that nothing was cut.
    const int side = c.landscape ? v->RgnWidth() : v->RgnHeight();
    EXPECT_EQ(prompter.messageTexts().last(),
              message + QString::fromUtf8("\n\nDer markierte Bereich ist nur %1 Pixel %2. Es wurde nichts zugeschnitten.")
                            .arg(side)
                            .arg(QString::fromUtf8(c.landscape ? "breit" : "hoch")));
    // The crop mode stays for another try, and nothing was changed.
    EXPECT_TRUE(editor->ZuschneidenPanel->isVisible());
    EXPECT_EQ(editor->FUndoIndex(), 0);
    EXPECT_EQ(v->BitmapWidth(), 2600);
    click(editor->BitBtn4);
    EXPECT_TRUE(editor->EffectsPanel->isVisible());
    EXPECT_FALSE(v->HasRgn());
  }
}

// A picture smaller than a format's minimum: the whole picture marked is still refused, with
// the largest crop of that format the picture holds and the word that nothing was cut.
TEST_F(EditorTest, PrintCropOnASmallPictureSaysNothingWasCutAndWhy) {
  const QImage original = makeImage(600, 400);
  open("klein.png", original, px::kFormatPng);
  PicImageControl* v = view();
  struct Case {
    QRadioButton* format;
    bool landscape;
    QString expected;
  };
  const QString head = QString::fromUtf8("Um gute %1 Fotoabzüge zu erhalten sollte das zugeschnittene Bild eine %2 von %3 Pixel haben! \n\n"
                                         "Dieses Bild ist dafür zu klein: ein Zuschnitt im Format %1 wird darin höchstens %4 Pixel %5. "
                                         "Es wurde nichts zugeschnitten.");
  // By hand: landscape 9x13 in 600 x 400 is at most min(600, 400 * 13 / 9 = 577) wide; portrait
  // 10x15 at most min(400, 600 * 15 / 10 = 900) high.
  const Case cases[] = {
      {editor->RadioButton9_13, true, head.arg("9x13", QString::fromUtf8("Mindestbreite")).arg(640).arg(577).arg("breit")},
      {editor->RadioButton10_15, false, head.arg("10x15", QString::fromUtf8("Mindesthöhe")).arg(768).arg(400).arg("hoch")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format->objectName().toStdString());
    click(editor->Image11);
    pick(c.format);
    pick(c.landscape ? editor->RadioButtonHor : editor->RadioButton2);
    // From the top-left corner nearly as far as the format goes in the picture.
    const QPoint from(v->DstLeft() + v->DstWidth() / 60, v->DstTop() + v->DstHeight() / 40);
    drag(v, from, from + QPoint(v->DstWidth() * (c.landscape ? 9 : 4) / 10, 2));
    ASSERT_TRUE(v->HasRgn());
    const qsizetype before = prompter.messageTexts().size();
    click(editor->AusfuehrenBitBtn);
    ASSERT_EQ(prompter.messageTexts().size(), before + 1);
    EXPECT_EQ(prompter.messageTexts().last(), c.expected);
    EXPECT_TRUE(editor->ZuschneidenPanel->isVisible());
    EXPECT_EQ(editor->FUndoIndex(), 0);
    EXPECT_EQ(viewImage(v), original);
    click(editor->BitBtn4);
  }
}

// Another format or orientation clicked after drawing takes a rectangle of its own ratio from
// the same corner and width, and the label names it; one that would leave the picture goes,
// label and all, and the crop then asks for a new one.
TEST_F(EditorTest, AnotherPrintFormatAfterDrawingTakesItsOwnRectangle) {
  const QImage original = makeImage(2600, 1800);
  open("gross.png", original, px::kFormatPng);
  PicImageControl* v = view();
  click(editor->Image11);
  ASSERT_TRUE(editor->RadioButton9_13->isChecked());
  const QPoint from(v->DstLeft() + v->DstWidth() / 10, v->DstTop() + v->DstHeight() / 10);
  drag(v, from, from + QPoint(v->DstWidth() / 2, v->DstHeight() / 4));
  ASSERT_TRUE(v->HasRgn());
  const int left = v->RgnLeft(), top = v->RgnTop(), width = v->RgnWidth();
  ASSERT_EQ(v->RgnHeight(), width * 9 / 13);
  const auto label = [](int w, int h) { return QString("Zuschnitt: %1x%2 Pixel").arg(w).arg(h); };
  struct Step {
    QRadioButton* button;
    int height;  // by hand from the width
  };
  const Step steps[] = {{editor->RadioButton10_15, width * 10 / 15}, {editor->RadioButton20_30, width * 20 / 30},
                        {editor->RadioButton13_18, width * 13 / 18}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.button->objectName().toStdString());
    pick(s.button);
    ASSERT_TRUE(v->HasRgn());
    EXPECT_EQ(QRect(v->RgnLeft(), v->RgnTop(), v->RgnWidth(), v->RgnHeight()), QRect(left, top, width, s.height));
    EXPECT_EQ(editor->XLabel->text(), label(width, s.height));
  }
  // Cut with the format shown.
  click(editor->AusfuehrenBitBtn);
  EXPECT_EQ(viewImage(v), original.copy(left, top, width, width * 13 / 18));
  click(editor->UndoImage);

  // Portrait of the same width runs out of the picture: no rectangle, no label.
  click(editor->Image11);
  pick(editor->RadioButton9_13);
  pick(editor->RadioButtonHor);
  drag(v, from, from + QPoint(v->DstWidth() / 2, v->DstHeight() / 4));
  ASSERT_TRUE(v->HasRgn());
  pick(editor->RadioButton2);
  EXPECT_FALSE(v->HasRgn());
  EXPECT_TRUE(editor->XLabel->text().isEmpty());
  click(editor->AusfuehrenBitBtn);
  EXPECT_EQ(prompter.messageTexts().last(),
            QString::fromUtf8("Sie müssen zuerst einem Bereich markieren! Ziehen Sie hierzu mit gedrückter Maustaste über das Bild!"));
  // Back to landscape, the rectangle is there again.
  pick(editor->RadioButtonHor);
  ASSERT_TRUE(v->HasRgn());
  EXPECT_EQ(v->RgnHeight(), v->RgnWidth() * 9 / 13);
  EXPECT_EQ(editor->XLabel->text(), label(v->RgnWidth(), v->RgnHeight()));

  // Drawn up and to the right, the new format's rectangle grows upwards from the same corner.
  const QPoint low(v->DstLeft() + v->DstWidth() / 4, v->DstTop() + v->DstHeight() * 3 / 4);
  drag(v, low, low + QPoint(v->DstWidth() / 4, -v->DstHeight() / 8));
  ASSERT_TRUE(v->HasRgn());
  const int bottom = v->RgnTop() + v->RgnHeight(), upWidth = v->RgnWidth();
  pick(editor->RadioButton10_15);
  ASSERT_TRUE(v->HasRgn());
  EXPECT_EQ(v->RgnTop() + v->RgnHeight(), bottom);
  EXPECT_EQ(v->RgnHeight(), upWidth * 10 / 15);
}

TEST_F(EditorTest, RatioBoundSelectionFollowsTheMouseIntoEveryQuadrant) {
  open("gross.png", makeImage(2600, 1800), px::kFormatPng);
  PicImageControl* v = view();
  click(editor->Image11);
  editor->RadioButton10_15->setChecked(true);
  editor->RadioButton2->setChecked(true);  // portrait: height = width * 15 / 10
  const QPoint centre(v->DstLeft() + v->DstWidth() / 2, v->DstTop() + v->DstHeight() / 2);
  drag(v, centre, centre + QPoint(-40, -10));
  EXPECT_LT(editor->FSelWidth, 0);
  EXPECT_EQ(editor->FSelHeight, editor->FSelWidth * 15 / 10);
  EXPECT_EQ(v->RgnHeight(), std::abs(editor->FSelHeight));
  EXPECT_EQ(v->RgnTop() + v->RgnHeight(), editor->FSelStartY);
  drag(v, centre, centre + QPoint(40, -10));
  EXPECT_GT(editor->FSelWidth, 0);
  EXPECT_EQ(editor->FSelHeight, -(editor->FSelWidth * 15 / 10));
  // Without a selection the crop asks for one (free crop tests no size).
  click(editor->BitBtn4);
  click(editor->Image9);
  EXPECT_FALSE(editor->FormatAnpassungGroupBox1->isVisible());
  EXPECT_FALSE(v->HasRgn());
  click(editor->AusfuehrenBitBtn);
  EXPECT_EQ(prompter.messageTexts().last(),
            QString::fromUtf8("Sie müssen zuerst einem Bereich markieren! Ziehen Sie hierzu mit gedrückter Maustaste über das Bild!"));
}

// While the mouse is held, a print format shows one rectangle, its own, bound to the format's
// ratio; the free crop shows the view's rectangle as drawn.
TEST_F(EditorTest, WhileDraggingOneRectangleShows) {
  open("gross.png", makeImage(2600, 1800), px::kFormatPng);
  PicImageControl* v = view();
  const auto send = [v](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), v->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(v, &e);
  };
  const auto freeShapeShown = [v] {
    const auto* shape = v->findChild<QWidget*>("RubberShape");
    return v->RgnDrawing() || (shape && shape->isVisible());
  };
  const QPoint from(v->DstLeft() + v->DstWidth() / 8, v->DstTop() + v->DstHeight() / 8);
  const QPoint to = from + QPoint(v->DstWidth() / 2, v->DstHeight() / 8);  // far from 13:9
  struct Case {
    QWidget* button;
    bool freeShape;
  };
  for (const Case& c : {Case{editor->Image11, false}, Case{editor->Image9, true}, Case{editor->Image11, false}}) {
    SCOPED_TRACE(c.freeShape ? "free" : "9x13");
    click(c.button);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i) send(QEvent::MouseMove, from + (to - from) * i / 4, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(freeShapeShown(), c.freeShape);
    if (!c.freeShape) {
      ASSERT_TRUE(v->HasRgn());
      EXPECT_EQ(v->RgnHeight(), v->RgnWidth() * 9 / 13);
    }
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(freeShapeShown());
    ASSERT_TRUE(v->HasRgn());
    if (!c.freeShape) {
      EXPECT_EQ(v->RgnHeight(), v->RgnWidth() * 9 / 13);
    } else {
      EXPECT_NEAR(v->RgnHeight(), pictureAt(v, to).y() - pictureAt(v, from).y(), 2);
    }
    click(editor->BitBtn4);
  }
}

TEST_F(EditorTest, FreeCropKeepsTheDrawnRectangle) {
  const QImage original = makeImage(1200, 900);
  open("frei.png", original, px::kFormatPng);
  PicImageControl* v = view();
  click(editor->Image9);
  const QPoint from(v->DstLeft() + v->DstWidth() / 4, v->DstTop() + v->DstHeight() / 3);
  const QPoint to = from + QPoint(v->DstWidth() / 3, v->DstHeight() / 4);
  drag(v, from, to);
  EXPECT_TRUE(editor->XLabel->text().isEmpty());
  const QPoint a = pictureAt(v, from), b = pictureAt(v, to);
  EXPECT_NEAR(v->RgnLeft(), a.x(), 1);
  EXPECT_NEAR(v->RgnTop(), a.y(), 1);
  EXPECT_NEAR(v->RgnWidth(), b.x() - a.x(), 2);
  EXPECT_NEAR(v->RgnHeight(), b.y() - a.y(), 2);
  const QRect kept(v->RgnLeft(), v->RgnTop(), v->RgnWidth(), v->RgnHeight());
  click(editor->AusfuehrenBitBtn);
  EXPECT_EQ(viewImage(v), original.copy(kept));
}

TEST_F(EditorTest, TheCropTipCanBeSwitchedOff) {
  QFile::remove(appDir + "NoZuschneidenTip.ini");
  open("bild.png", makeImage(300, 200), px::kFormatPng);
  bool shown = false;
  QTimer::singleShot(0, [&] {
    shown = ZuschneidenTipForm->isVisible();
    EXPECT_EQ(ZuschneidenTipForm->windowTitle(), "Tipps");
    ZuschneidenTipForm->CheckBox1->setChecked(true);
    ZuschneidenTipForm->OkBitBtn->click();
  });
  click(editor->Image11);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(QFileInfo::exists(appDir + "NoZuschneidenTip.ini"));
  EXPECT_TRUE(editor->ZuschneidenPanel->isVisible());
  // Switched off: the next print crop starts at once.
  click(editor->BitBtn4);
  click(editor->Image11);
  EXPECT_TRUE(editor->ZuschneidenPanel->isVisible());
}
