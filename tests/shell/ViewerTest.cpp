// The picture viewer: its picture list, stepping with wrap-around, keys and zoom limits.
#include <QKeyEvent>

#include "PicImageVCL.h"
#include "ProductionFixture.h"
#include "fBetrachter.h"

using prodtest::ProductionTest;
using shelltest::writeText;

namespace {
// viewer points to the BetrachterForm the fixture's program set up; the fixture does not delete
// it.
class ViewerTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    makeSlideshow("Archive_0003", "Bilder", {"a.jpg", "b.jpg", "c.JPG"});
    // A thumbnail lies beside the three pictures so the first test can check that the viewer's
    // list leaves it out.
    writeText(root + "Archive_0003/_THUMB_a.jpg", "thumb");
    selectArchive("Archive_0003");
    viewer = BetrachterForm;
  }
  // The list items hold full paths, so fileName() strips the folder and tests compare bare names.
  // It reads currentItem() as it is, so call it only after FormActivate has filled the list.
  QString current() { return QFileInfo(viewer->PicturesListBox->currentItem()->text()).fileName(); }
  TBetrachterForm* viewer = nullptr;
};
}  // namespace

TEST_F(ViewerTest, ShowsThePicturesWithoutThumbnailsAndWrapsAround) {
  // FormActivate fills the picture list and shows the first picture.
  viewer->FormActivate();
  EXPECT_EQ(listTexts(viewer->PicturesListBox),
            (QStringList{root + "Archive_0003/a.jpg", root + "Archive_0003/b.jpg", root + "Archive_0003/c.JPG"}));
  EXPECT_EQ(current(), "a.jpg");
  // The title starts with the current file name followed by four spaces.
  EXPECT_TRUE(viewer->windowTitle().startsWith("a.jpg    "));
  // Stepping back from the first picture wraps to the last: index 0 becomes 2.
  viewer->ShowPrevious();
  EXPECT_EQ(current(), "c.JPG");
  viewer->ShowNext();
  EXPECT_EQ(current(), "a.jpg");
  // SpeedButton2 steps forward like ShowNext, and FPictureIndex counts from zero, so b.jpg is 1.
  viewer->SpeedButton2->click();
  EXPECT_EQ(current(), "b.jpg");
  EXPECT_EQ(viewer->FPictureIndex, 1);
}

// A picture that cannot be loaded is named as such in the status bar, not as shown.
TEST_F(ViewerTest, APictureThatCannotBeLoadedIsReportedInTheStatusBar) {
  // b.jpg is overwritten with text before activation, so it can no longer be read as a picture.
  writeText(root + "Archive_0003/b.jpg", "no picture");
  viewer->FormActivate();
  // The status bar starts with the one-based position and the count, then four spaces.
  EXPECT_EQ(viewer->StatusBar1->currentMessage(), "1 / 3    Text a.jpg");
  viewer->SpeedButton2->click();
  EXPECT_EQ(current(), "b.jpg");
  EXPECT_EQ(viewer->StatusBar1->currentMessage(), "2 / 3    Das Bild konnte nicht geladen werden: b.jpg (kein lesbares Bild)");
  viewer->SpeedButton2->click();
  EXPECT_EQ(viewer->StatusBar1->currentMessage(), "3 / 3    Text c.JPG");
}

TEST_F(ViewerTest, KeysStepForwardsAndBackwards) {
  viewer->FormActivate();
  // The table is traced from a.jpg: Up, Right and PageUp step forward (the third wraps to a.jpg);
  // Down, Left and PageDown step back (the first wraps to c.JPG).
  const struct {
    int key;
    const char* expected;
  } steps[] = {{Qt::Key_Up, "b.jpg"}, {Qt::Key_Right, "c.JPG"}, {Qt::Key_PageUp, "a.jpg"},
               {Qt::Key_Down, "c.JPG"}, {Qt::Key_Left, "b.jpg"}, {Qt::Key_PageDown, "a.jpg"}};
  for (const auto& s : steps) {
    QKeyEvent press(QEvent::KeyPress, s.key, Qt::NoModifier);
    // The keys go to the picture component, not to the form.
    QApplication::sendEvent(viewer->PicImage1, &press);
    EXPECT_EQ(current().toStdString(), s.expected);
  }
}

TEST_F(ViewerTest, ZoomStepsByTenAndStopsBelowTwelve) {
  viewer->FormActivate();
  // Zooming in adds 10; zooming out takes 10 only from a start of 12 or more. So 12 gives 2, while
  // 11 stays 11.
  const struct {
    int start;
    bool in;
    int expected;
  } cases[] = {{100, true, 110}, {15, false, 5}, {11, false, 11}, {12, false, 2}, {5, true, 15}};
  for (const auto& c : cases) {
    viewer->PicImage1->SetPaintZoomFactor(c.start);
    if (c.in) viewer->SpeedButton3->click();
    else viewer->SpeedButton4->click();
    EXPECT_EQ(viewer->PicImage1->PaintZoomFactor(), c.expected) << c.start;
    // Each click, even a refused step, leaves zoom mode set and repainting on.
    EXPECT_EQ(viewer->PicImage1->PaintSizeMode(), smZoom);
    EXPECT_TRUE(viewer->PicImage1->AutoRepaint());
  }
}

// A zoom the picture component refuses (here: a frame wider than the picture area makes the fitted
// scale negative, and no zoom factor below 0 is taken) is named in the status bar.
TEST_F(ViewerTest, AZoomThatFailsIsReportedInTheStatusBar) {
  viewer->PicImage1->SetFrameThickness(unsigned(viewer->PicImage1->width()));
  viewer->FormActivate();
  // Zooming in adds only 10, so a start below -10 still ends below 0. For example, -11 becomes -1,
  // which the component refuses.
  ASSERT_LT(viewer->PicImage1->PaintZoomFactor(), -10);
  viewer->SpeedButton3->click();
  EXPECT_EQ(viewer->StatusBar1->currentMessage(),
            QString::fromUtf8("1 / 3    Die Ansicht des Bildes kann nicht vergrößert oder verkleinert werden."));
  // Repainting stays on even after the refusal.
  EXPECT_TRUE(viewer->PicImage1->AutoRepaint());
}

TEST_F(ViewerTest, ASlideshowOfThumbnailsOnlyIsRefused) {
  writeText(root + "Archive_0004/_THUMB_x.jpg", "thumb");
  // Archive_0004 holds only a thumbnail and its ini file, with no picture to show.
  writeText(root + "Archive_0004/Diashow.ini", "[DIASHOW]\r\nTitel=Leer\r\n");
  selectArchive("Archive_0004");
  mf->BetrachterBitBtnClick();
  EXPECT_EQ(prompter.messageTexts(), QStringList{GetLanguageText(10031)});
  EXPECT_TRUE(modal.shown.isEmpty());
  // The refusal leaves nothing behind: a proper archive opens the viewer modally right after.
  selectArchive("Archive_0003");
  mf->BetrachterBitBtnClick();
  EXPECT_EQ(modal.shown, QStringList{"BetrachterForm"});
}
