// The two roads through the frames: plain mode into an AVI that ffprobe reads, and high quality
// with the real capture window over a stub paint effect.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>

#include "AviWriter.h"
#include "EveryPercent.h"
#include "FrameConversion.h"
#include "TestSupport.h"
#include "VideoTestUtil.h"
#include "fCapture.h"

namespace {

// Each test gets its own temporary tree with a program folder, an encoder work folder and an
// archive of five JPEG pictures with captions, and one slideshow run that points at them.
class VideoRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = tmp.path() + "/Kalvora/";
    enc = tmp.path() + "/DVD Diashow/encoder/";
    app = tmp.path() + "/app/";
    // The encoder and program folders must exist before the run writes its frames and reads
    // Effects.ini.
    for (const QString& d : {root + "Archive_0001", enc, app}) QDir().mkpath(d);
    run = videotest::slideshowRun(app, enc, QString(), root, "Urlaub");
    conv.SetFrameSize(true, "VCD");
    QByteArray list;
    // A landscape, a portrait, a small, a near-square and a square picture, so the conversion
    // meets each shape once.
    const QSize sizes[] = {{3000, 2000}, {2000, 3000}, {200, 100}, {1100, 1000}, {1000, 1000}};
    for (int i = 0; i < 5; ++i) {
      QImage img(sizes[i], QImage::Format_RGB888);
      img.fill(QColor(40 * i, 200, 90));
      ASSERT_TRUE(img.save(root + QString("Archive_0001/Bild %1.jpg").arg(i + 1), "JPG"));
      // One CRLF line per picture, "file | caption", in UTF-8 because the captions hold an umlaut.
      list += QString("Bild %1.jpg | Überschrift %1\r\n").arg(i + 1).toUtf8();
    }
    ASSERT_TRUE(videotest::writeFile(root + "Archive_0001/Pictures.ini", list));
    ASSERT_TRUE(videotest::writeFile(app + "Effects.ini", "2000;0;8;4;0\r\n"));
  }
  // The capture factory is static, so it is reset here and a stub set by one test does not reach
  // the next.
  void TearDown() override { TCaptureForm::PictureFactory = nullptr; }

  testsupport::TempFolder tmp;
  QString root, enc, app;
  TPictureConverter conv;
  SlideshowRun run;
};

TEST_F(VideoRoadTest, PlainFramesBecomeAPlayableAvi) {
  conv.ConvertPictures(run);
  TAviWriter writer;
  writer.SetTempFileName(enc + "AWTemp.avi");
  QList<TBitmap*> frames;
  // Sorted by name, so the AVI gets the frames in the order the converter numbered them.
  for (const QString& f : QDir(enc).entryList({"*.bmp"}, QDir::Files, QDir::Name)) {
    auto* b = new TBitmap;
    b->LoadFromFile(enc + f);
    frames << b;
    writer.Bitmaps << b;
  }
  // One frame more than the five pictures.
  ASSERT_EQ(frames.size(), 6);
  ASSERT_TRUE(videotest::writeFile(enc + "Input.wav", videotest::waveBytes(14.0)));
  writer.SetWavFileName(enc + "Input.wav");
  writer.FileName = tmp.path() + "/DVD Diashow/urlaub_koeln_2004__VCD.avi";
  writer.Width = 352;
  writer.Height = 288;
  // 2000 ms a frame is one frame every two seconds, which ffprobe reports as the rate 1/2.
  writer.FrameTime = 2000;
  writer.Stretch = false;
  writer.Write();
  // The writer only holds the bitmap pointers, so they are freed after Write.
  qDeleteAll(frames);
  const QJsonObject p = videotest::probe(writer.FileName);
  const QJsonObject v = videotest::stream(p, "video");
  EXPECT_EQ(v["nb_read_frames"].toString(), "6");
  EXPECT_EQ(v["r_frame_rate"].toString(), "1/2");
  EXPECT_EQ(v["pix_fmt"].toString(), "bgr24");
  EXPECT_EQ(videotest::stream(p, "audio")["sample_rate"].toString(), "44100");
  const QByteArray avi = testsupport::readBytes(writer.FileName);
  // The first "00db" chunk after "movi" is the first video frame; 8 more bytes skip its id and
  // size.
  const qint64 c = avi.indexOf("00db", avi.indexOf("movi"));
  // 352 × 288 × 3 = 304128 bytes of BGR pixels, equal to the first bitmap's file minus its 54-byte
  // header.
  EXPECT_EQ(avi.mid(c + 8, 304128), testsupport::readBytes(enc + "inp0001.bmp").mid(54));
}

TEST_F(VideoRoadTest, HighQualityWithTheCaptureWindowGivesNinetySixFrames) {
  TCaptureForm::PictureFactory = [](QWidget* parent) { return new videotest::EveryPercent(parent); };
  conv.HighQuality = true;
  int steps = 0;
  // A bool adds 0 or 1, so only the calls with done > 0 count.
  conv.Step = [&](const QString&, int done, int) { steps += done > 0; };  // the counted ones, not a step's start
  conv.ConvertPictures(run);
  const QStringList files = QDir(enc).entryList({"*.jpg"}, QDir::Files, QDir::Name);
  ASSERT_EQ(files.size(), 96);
  EXPECT_EQ(files.last(), "Test_0095.jpg");
  // The listed frames are 19 apart, from Test_0000 to the last one, Test_0095.
  EXPECT_EQ(testsupport::readBytes(enc + "Test_quantity.nno"),
            "Test_0000.jpg*50\r\nTest_0019.jpg*50\r\nTest_0038.jpg*50\r\nTest_0057.jpg*50\r\n"
            "Test_0076.jpg*50\r\nTest_0095.jpg*100\r\n");
  EXPECT_EQ(steps, 10);  // five pictures and five transitions
  // A grabbed frame shows what the component drew.
  const QColor g = QImage(enc + "Test_0001.jpg").pixelColor(100, 100);
  EXPECT_LT(g.red(), 30);
  EXPECT_GT(g.green(), 80);
  EXPECT_EQ(QImageReader(enc + "Test_0001.jpg").size(), QSize(352, 288));
}

}  // namespace
