// The frames dialog end to end, offscreen: unpacking the built collection, choosing,
// turning and composing a frame, and a damaged collection.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

#include "ScriptedPrompter.h"
#include "TestSupport.h"
#include "fRahmen.h"

namespace {

// Each test gets a temporary folder as the program folder, named through KALVORA_APPDIR, holding a
// copy of the built Rahmen.zip in rahmen/ and an 800 x 600 rahmen.jpg; TearDown clears the
// variable so later tests do not inherit it.
class RahmenFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = tmp.path() + "/";
    qputenv("KALVORA_APPDIR", app.toUtf8());
    QDir().mkpath(app + "rahmen");
    const QString built = QString(KALVORA_TEST_BIN_DIR) + "/rahmen/Rahmen.zip";
    ASSERT_TRUE(QFile::exists(built)) << built.toStdString();
    ASSERT_TRUE(QFile::copy(built, app + "rahmen/Rahmen.zip"));
    QImage picture(800, 600, QImage::Format_RGB888);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    ASSERT_TRUE(picture.save(app + "rahmen.jpg", "JPG", 95));
  }
  void TearDown() override { qunsetenv("KALVORA_APPDIR"); }
  testsupport::TempFolder tmp;
  QString app;
};

}  // namespace

// FormActivate unpacks the collection, deletes the zip and reports nothing; the save button stays
// hidden until a frame is chosen.
TEST_F(RahmenFormTest, UnpacksChoosesTurnsAndComposes) {
  kalvora::ScriptedPrompter prompter;
  kalvora::PrompterScope scope(prompter);
  TRahmenForm form;
  form.FPicturePath = app + "rahmen.jpg";
  form.FormActivate();
  EXPECT_FALSE(QFile::exists(app + "rahmen/Rahmen.zip"));
  for (const char* f : {"Gold.bmp", "Holz.bmp", "Silber.bmp", "Passepartout.bmp", "Oval.bmp"})
    EXPECT_TRUE(QFile::exists(app + "rahmen/" + f)) << f;
  EXPECT_TRUE(prompter.messageTexts().isEmpty());
  EXPECT_TRUE(form.SaveBitBtn->isHidden());

  // The scripted prompter answers the next file question with Gold.bmp, so the click on BitBtn1
  // chooses it without a real dialog.
  prompter.answerFile(app + "rahmen/Gold.bmp");
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  EXPECT_FALSE(form.BearbeitenPanel->isHidden());
  EXPECT_FALSE(form.SaveBitBtn->isHidden());
  ASSERT_FALSE(form.ErgebnisBitmap.isNull());
  EXPECT_EQ(form.ErgebnisBitmap.size(), QSize(480, 360));
  EXPECT_TRUE(form.SaveBitBtn->isEnabled());
  EXPECT_EQ(form.ZoomTrackBar->value(), 480);  // the smallest zoom at which the frame fits
  // The border is the frame's, the middle is the picture's.
  QImage frame(app + "rahmen/Gold.bmp");
  EXPECT_EQ(form.ErgebnisBitmap.pixel(5, 5), frame.pixel(5, 5));
  // The centre must not be the key colour: that would mean the frame's transparent middle was left
  // uncovered by the picture.
  EXPECT_NE(form.ErgebnisBitmap.pixel(240, 180), qRgb(255, 0, 255));

  const QImage first = form.MaskeBitmap;
  QTest::mouseClick(form.RotateBitBtn, Qt::LeftButton);
  // One quarter turn swaps the sides: 480 x 360 becomes 360 x 480.
  EXPECT_EQ(form.MaskeBitmap.size(), QSize(360, 480));
  EXPECT_EQ(form.ErgebnisBitmap.size(), QSize(360, 480));
  for (int i = 0; i < 3; ++i) QTest::mouseClick(form.RotateBitBtn, Qt::LeftButton);
  EXPECT_EQ(form.MaskeBitmap, first);  // four quarter turns are none

  form.ZoomTrackBar->setValue(1000);
  form.WidthTrackBar->setValue(100);
  form.HeightTrackBar->setValue(50);
  EXPECT_EQ(form.ErgebnisBitmap.size(), QSize(480, 360));
  EXPECT_EQ(form.VRLabel->text(), QString::fromUtf8("von rechts: 100 Pixel"));
  EXPECT_EQ(form.VOLabel->text(), QString::fromUtf8("von oben: 50 Pixel"));
  EXPECT_EQ(form.ZoomLabel->text(), QString::fromUtf8("Zoom: 1000"));

  // A second showing finds the unpacked frames and no collection.
  form.FormActivate();
  EXPECT_TRUE(prompter.messageTexts().isEmpty());
  EXPECT_TRUE(QFile::exists(app + "rahmen/Gold.bmp"));
}

TEST_F(RahmenFormTest, AnEmptyPreviewCannotBeTakenOver) {
  kalvora::ScriptedPrompter prompter;
  kalvora::PrompterScope scope(prompter);
  TRahmenForm form;
  form.FormActivate();
  // The picture path is set after activation to a file that does not exist, so composing has no
  // picture, the result stays null and OK stays disabled.
  form.FPicturePath = app + "fehlt.jpg";
  prompter.answerFile(app + "rahmen/Oval.bmp");
  QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
  EXPECT_TRUE(form.ErgebnisBitmap.isNull());
  EXPECT_FALSE(form.SaveBitBtn->isEnabled());
}

TEST_F(RahmenFormTest, ATruncatedCollectionIsKeptAndReported) {
  QFile zip(app + "rahmen/Rahmen.zip");
  ASSERT_TRUE(zip.open(QIODevice::ReadWrite));
  // Two thirds of the bytes are kept; the damaged zip must then stay on disk at that size, with
  // exactly one message naming it.
  const qint64 cut = zip.size() * 2 / 3;
  zip.resize(cut);
  zip.close();
  kalvora::ScriptedPrompter prompter;
  kalvora::PrompterScope scope(prompter);
  TRahmenForm form;
  form.FormActivate();
  EXPECT_TRUE(QFile::exists(app + "rahmen/Rahmen.zip"));
  EXPECT_EQ(QFileInfo(app + "rahmen/Rahmen.zip").size(), cut);
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts()[0].contains("Rahmen.zip"));
}

// Source pixels in the key colour leave the target as it is. With 255 as the last argument a pixel
// is copied; with 5, the one at (3, 3) is the midpoint of 100 and (200, 0, 50): (150, 50, 75).
TEST(RahmenBlend, MaskedBlendTable) {
  QImage target(4, 4, QImage::Format_RGB888);
  target.fill(qRgb(100, 100, 100));
  QImage source(2, 2, QImage::Format_RGB888);
  source.fill(qRgb(200, 0, 50));
  source.setPixel(0, 0, qRgb(255, 0, 255));
  QImage t = target;
  EXPECT_TRUE(TRahmenForm::BlendMasked(t, source, qRgb(255, 0, 255), 1, 1, 255));
  EXPECT_EQ(t.pixel(1, 1), qRgb(100, 100, 100));  // transparent
  EXPECT_EQ(t.pixel(2, 1), qRgb(200, 0, 50));
  t = target;
  EXPECT_TRUE(TRahmenForm::BlendMasked(t, source, qRgb(255, 0, 255), 2, 2, 5));
  EXPECT_EQ(t.pixel(3, 3), qRgb(150, 50, 75));
  t = target;
  // A 2-pixel-wide source placed at x = 3 runs past the right edge of the 4-pixel target, so the
  // call returns false.
  EXPECT_FALSE(TRahmenForm::BlendMasked(t, source, qRgb(255, 0, 255), 3, 0, 10));
  QImage wide = target.convertToFormat(QImage::Format_RGB32);
  // A target in RGB32 rather than RGB888 is also refused, even at offset (0, 0).
  EXPECT_FALSE(TRahmenForm::BlendMasked(wide, source, qRgb(255, 0, 255), 0, 0, 10));
}
