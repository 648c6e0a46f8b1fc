// Pictures to frames: where a picture lands on each frame size, the caption band, bad
// pictures, and the high-quality frame names and repeat list.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <QPainter>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>

#include "FrameConversion.h"
#include "fDVD.h"
#include "ListItems.h"
#include "PicErrCode.h"
#include "TestSupport.h"
#include "Language.h"
#include "VideoTestUtil.h"

namespace {

// Zero-pads n to at least d digits; a wider number keeps all its digits, so pad(1000, 3) is 1000.
QString pad(int n, int d) { return QString("%1").arg(n, d, 10, QChar('0')); }

// Loose thresholds, so JPEG-softened red still counts.
bool isRed(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

// The smallest rectangle holding every pixel of the frame file that `is` picks.
QRect Box(const QString& file, const std::function<bool(QColor)>& is) {
  // Returns an empty QRect when no pixel matches; each matching pixel is united in as a 1 × 1
  // rectangle.
  const QImage frame(file);
  QRect box;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (is(frame.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

class FrameConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sets up the archive root with Archive_0001, the encoder folder and the program folder. The
    // run starts with a black background, no captions and 5 s per picture, and frames are PAL VCD,
    // 352 × 288.
    root = tmp.path() + "/Kalvora/";
    enc = tmp.path() + "/DVD-Diashow/encoder/";
    app = tmp.path() + "/app/";
    for (const QString& d : {root + "Archive_0001", enc, app}) QDir().mkpath(d);
    run = videotest::slideshowRun(app, enc, QString(), root, "Rom");
    run.backgroundColor = Qt::black;
    run.captions = false;
    run.secondsPerPicture = "5";
    conv.SetFrameSize(true, "VCD");
    // The closing pictures: magenta in German, cyan in English.
    for (const bool german : {true, false}) {
      QImage closing(100, 80, QImage::Format_RGB888);
      closing.fill(german ? Qt::magenta : Qt::cyan);
      ASSERT_TRUE(videotest::closingPicture(app, german, closing));
    }
  }
  QString picture(const QString& name, int w, int h, QColor c = Qt::red, const char* format = "JPG") {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(c);
    const QString path = root + "Archive_0001/" + name;
    EXPECT_TRUE(img.save(path, format, 95)) << name.toStdString();
    return path;
  }
  // Writes n pictures and matching 'name | caption' lines into Pictures.ini.
  void pictureList(int n, int w = 400, int h = 300) {
    QByteArray text;
    for (int i = 1; i <= n; ++i) {
      picture(QString("p%1.jpg").arg(i), w, h);
      text += QString("p%1.jpg | Bild %1\r\n").arg(i).toUtf8();
      if (i == 2) text += "\r\n";  // a blank line is no picture
    }
    ASSERT_TRUE(videotest::writeFile(root + "Archive_0001/Pictures.ini", text));
  }
  // A capture stand-in: grabs[i] frames for transition i, frame g of transition i is
  // (i * 100 + g) pixels wide so the order can be read back.
  void stubCapture(std::vector<int> grabs) {
    // The transition number comes from the last four characters of the frame base name (inp0003
    // gives 3) and indexes grabs, so grabs needs one entry per transition. Jobs are recorded with
    // paths relative to the encoder folder. Frame g of transition i is saved as base + pad(g, 3) +
    // .jpg, i * 100 + g pixels wide and one pixel tall.
    conv.RunCapture = [this, grabs](const TCaptureJob& job) {
      const int i = job.FrameBaseName.right(4).toInt();
      jobs << job.FirstPicture.mid(enc.size()) + ">" + job.SecondPicture.mid(enc.size());
      const int n = grabs[size_t(i - 1)];
      for (int g = 1; g <= n; ++g) {
        QImage img(i * 100 + g, 1, QImage::Format_RGB888);
        img.fill(Qt::gray);
        img.save(job.FrameBaseName + pad(g, 3) + ".jpg", "JPG");
      }
      return n;
    };
  }
  QStringList encFiles(const QString& mask) { return QDir(enc).entryList({mask}, QDir::Files, QDir::Name); }
  // The repeat list: each line names a frame and how many video frames it stands for.
  QByteArray nno() { return testsupport::readBytes(enc + "Test_quantity.nno"); }

  testsupport::TempFolder tmp;
  QString root, enc, app;
  TPictureConverter conv;
  SlideshowRun run;
  QStringList jobs;
};

TEST_F(FrameConversionTest, FrameSizesOfTheVideoKinds) {
  // true is PAL. SVCD frames are drawn at one size and handed to the encoder at another: PAL 576 ×
  // 480 becomes 480 × 576.
  EXPECT_EQ(VideoFrameSize(true, "VCD"), QSize(352, 288));
  EXPECT_EQ(VideoFrameSize(false, "VCD"), QSize(352, 240));
  EXPECT_EQ(VideoFrameSize(true, "SVCD"), QSize(576, 480));
  EXPECT_EQ(VideoFrameSize(false, "SVCD"), QSize(480, 480));
  EXPECT_EQ(SvcdEncoderSize(true), QSize(480, 576));
  EXPECT_EQ(SvcdEncoderSize(false), QSize(480, 480));
}

TEST_F(FrameConversionTest, WhereEachPictureLandsOnPalVcdAndPalSvcd) {
  struct Case {
    int w, h;
    const char* mode;
    QRect expected;
  };
  // Pictures are scaled to fit with their aspect kept and centred, but never enlarged. For 3000 ×
  // 2000 on 352 × 288, the width is 352 and the height is 352 × 2000 / 3000 = 234.7, rounded to
  // 235, so the top is (288 − 235) / 2 = 26. For 2000 × 3000, the height is 288, the width 192 and
  // the left edge 80. A 200 × 100 picture keeps its size, centred at 76, 94.
  const Case cases[] = {
      {3000, 2000, "VCD", QRect(0, 26, 352, 235)},   {2000, 3000, "VCD", QRect(80, 0, 192, 288)},
      {200, 100, "VCD", QRect(76, 94, 200, 100)},    {1100, 1000, "VCD", QRect(17, 0, 317, 288)},
      {1000, 1000, "VCD", QRect(32, 0, 288, 288)},   {3000, 2000, "SVCD", QRect(0, 48, 576, 384)},
      {2000, 3000, "SVCD", QRect(128, 0, 320, 480)}, {200, 100, "SVCD", QRect(188, 190, 200, 100)},
      {1100, 1000, "SVCD", QRect(24, 0, 528, 480)},  {1000, 1000, "SVCD", QRect(48, 0, 480, 480)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1x%2 %3").arg(c.w).arg(c.h).arg(c.mode).toStdString());
    conv.SetFrameSize(true, c.mode);
    // The computed rectangle must match where ConvertPicture actually paints red in inp0001.bmp.
    EXPECT_EQ(FitPictureToFrame(c.w, c.h, conv.FFrameWidth, conv.FFrameHeight), c.expected);
    const QString src = picture(QString("g%1x%2.jpg").arg(c.w).arg(c.h), c.w, c.h);
    conv.ConvertPicture(run, src, enc + "inp0001", QString());
    EXPECT_EQ(Box(enc + "inp0001.bmp", isRed), c.expected);
    const QImage frame(enc + "inp0001.bmp");
    ASSERT_EQ(frame.size(), VideoFrameSize(true, c.mode));
    const QRect r = c.expected;
    for (QPoint p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
      EXPECT_TRUE(isRed(frame.pixelColor(p))) << p.x() << "," << p.y();
    // One pixel beyond two corners must still be the black background, wherever that pixel lies
    // inside the frame.
    for (QPoint p : {r.topLeft() - QPoint(1, 1), r.bottomRight() + QPoint(1, 1)})
      if (frame.rect().contains(p)) {
        EXPECT_EQ(frame.pixelColor(p), QColor(Qt::black)) << p.x() << "," << p.y();
      }
  }
}

TEST_F(FrameConversionTest, TheCaptionBandSitsAboveTheOffset) {
  const QString src = picture("full.png", 352, 288, Qt::green, "PNG");
  run.captions = true;
  run.textOffset = 10;
  run.textColor = Qt::red;
  run.backgroundColor = Qt::blue;
  conv.ConvertPicture(run, src, enc + "inp0001", "Rom");
  // The band is one font line high and ends textOffset pixels above the bottom, running from 288 −
  // th − 10 down to row 277.
  const int th = QFontMetrics(conv.CaptionFont()).height();
  const QRect band(0, 288 - th - 10, 352, th);
  // Everything the caption changed lies in exactly that band.
  EXPECT_EQ(Box(enc + "inp0001.bmp", [](QColor c) { return c != QColor(Qt::green); }), band);
  const QImage frame(enc + "inp0001.bmp");
  int letters = 0;
  for (int y = 0; y < 288; ++y) {
    for (int x = 0; x < 352; ++x) {
      const QColor c = frame.pixelColor(x, y);
      if (!band.contains(x, y)) {
        ASSERT_EQ(c, QColor(Qt::green)) << x << "," << y;
      } else {
        // Inside the band only the blue background and red letters are drawn, so green is 0
        // everywhere there.
        ASSERT_EQ(c.green(), 0) << x << "," << y;
        if (c.red() > 128) {
          ++letters;
          EXPECT_GT(x, 150);  // centred
          EXPECT_LT(x, 202);
        }
      }
    }
  }
  EXPECT_GT(letters, 20);

  run.captions = false;  // TextCheckBox unticked: no band, no caption
  conv.ConvertPicture(run, src, enc + "inp0002", "Rom");
  const QImage plain(enc + "inp0002.bmp");
  for (int y = 0; y < 288; ++y)
    for (int x = 0; x < 352; ++x) ASSERT_EQ(plain.pixelColor(x, y), QColor(Qt::green));
}

TEST_F(FrameConversionTest, BadPicturesGiveTheImagingErrorOrAFrame) {
  ASSERT_TRUE(videotest::writeFile(root + "Archive_0001/broken.jpg", "\xFF\xD8 not a picture"));
  try {
    // A JPEG start marker followed by text: the imaging error's message must carry an error code,
    // and no frame may be left behind.
    conv.ConvertPicture(run, root + "Archive_0001/broken.jpg", enc + "inp0001", QString());
    ADD_FAILURE() << "no error";
  } catch (const EPicImageError& e) {
    EXPECT_TRUE(e.message().contains("Error code")) << e.message().toStdString();
  }
  EXPECT_FALSE(QFile::exists(enc + "inp0001.bmp"));
  // A file that does not exist raises the same error.
  EXPECT_THROW(conv.ConvertPicture(run, root + "Archive_0001/none.jpg", enc + "inp0001", QString()), EPicImageError);

  const QString thin = picture("thin.png", 1, 20000, Qt::red, "PNG");
  conv.ConvertPicture(run, thin, enc + "inp0002", QString());
  // A 1 × 20000 picture scales to 288 rows high. Its width of 288 / 20000 still keeps one column,
  // centred at (352 − 1) / 2 = 175.
  EXPECT_EQ(Box(enc + "inp0002.bmp", isRed), QRect(175, 0, 1, 288));
  EXPECT_EQ(QImage(enc + "inp0002.bmp").size(), QSize(352, 288));

  run.captions = true;
  // A caption far wider than the frame still yields a full-size frame.
  conv.ConvertPicture(run, picture("p.jpg", 400, 300), enc + "inp0003", QString(2000, QChar(0x00E4)));  // 2000 x "ä"
  EXPECT_EQ(QImage(enc + "inp0003.bmp").size(), QSize(352, 288));
}

TEST_F(FrameConversionTest, FivePicturesAtTwoSecondsGiveNamesInDisplayOrderAndTheRepeatList) {
  pictureList(5);
  conv.HighQuality = true;
  run.secondsPerPicture = "2";
  run.captions = true;
  QStringList log;
  conv.WriteLog = [&](const QString& s) { log << s; };
  stubCapture({18, 18, 18, 18, 18});
  conv.ConvertPictures(run);

  // The transitions run 1 to 2 through 5 to 6, where inp0006 is the closing slide.
  EXPECT_EQ(jobs, QStringList({"inp0001_Key.jpg>inp0002_Key.jpg", "inp0002_Key.jpg>inp0003_Key.jpg",
                               "inp0003_Key.jpg>inp0004_Key.jpg", "inp0004_Key.jpg>inp0005_Key.jpg",
                               "inp0005_Key.jpg>inp0006_Key.jpg"}));
  QStringList expected;
  // 6 key frames and 5 × 18 grabs make 96 files, Test_0000 to Test_0095. The key frames fall on
  // every 19th name: 0, 19, ..., 95.
  for (int k = 0; k < 96; ++k) expected << "Test_" + pad(k, 4) + ".jpg";
  EXPECT_EQ(encFiles("*.jpg"), expected);  // nothing else is left
  // Each picture stands for 2 s × 25 = 50 frames and the closing slide for 100. Transition frames
  // do not appear in the list.
  EXPECT_EQ(nno(), "Test_0000.jpg*50\r\nTest_0019.jpg*50\r\nTest_0038.jpg*50\r\nTest_0057.jpg*50\r\n"
                   "Test_0076.jpg*50\r\nTest_0095.jpg*100\r\n");
  for (int k = 0; k < 96; ++k) {
    const QSize s = QImageReader(enc + expected[k]).size();
    if (k % 19 == 0) {
      EXPECT_EQ(s, QSize(352, 288)) << k;
    } else {
      // For k = 21, 21 / 19 + 1 gives transition 2 and 21 % 19 gives grab 2, so the width is 202.
      EXPECT_EQ(s.width(), (k / 19 + 1) * 100 + k % 19) << k;  // transition frames in grab order
    }
  }
  // The closing slide is the German closing picture.
  EXPECT_GT(QImage(enc + "Test_0095.jpg").pixelColor(176, 144).blue(), 200);
  EXPECT_GT(QImage(enc + "Test_0095.jpg").pixelColor(176, 144).red(), 200);
  EXPECT_EQ(log.first(), "START: Convert pictures for video");
  EXPECT_EQ(log.last(), "FERTIG: Bilder für Video konvertieren");
  EXPECT_TRUE(log.contains("Calculate slides: Picture 5 of 5"));
}

TEST_F(FrameConversionTest, TransitionsOffGiveKeyFramesOnly) {
  pictureList(5);
  conv.HighQuality = true;
  run.transitionsOff = true;
  run.secondsPerPicture = "2,5";
  stubCapture({18, 18, 18, 18, 18});
  conv.ConvertPictures(run);
  EXPECT_TRUE(jobs.isEmpty());
  // Five pictures and the closing slide, with no grabs.
  EXPECT_EQ(encFiles("*.jpg").size(), 6);
  EXPECT_EQ(nno(), "Test_0000.jpg*62\r\nTest_0001.jpg*62\r\nTest_0002.jpg*62\r\nTest_0003.jpg*62\r\n"
                   "Test_0004.jpg*62\r\nTest_0005.jpg*100\r\n");  // 2.5 s x 25 = 62.5, halves to even
}

TEST_F(FrameConversionTest, TheOrderHoldsPastNineHundredNinetyNineGrabs) {
  pictureList(2);
  conv.HighQuality = true;
  stubCapture({1000, 2});
  conv.ConvertPictures(run);
  // At grab 1000 the stub's names go past three digits (inp00011000.jpg), and that name sorts
  // between grabs 100 and 101. Reading the width 100 + k back proves the frames still come out in
  // grab order.
  ASSERT_EQ(encFiles("Test_*.jpg").size(), 1 + 1000 + 1 + 2 + 1);
  for (int k : {1, 9, 10, 99, 100, 999, 1000})
    EXPECT_EQ(QImageReader(enc + "Test_" + pad(k, 4) + ".jpg").size().width(), 100 + k) << k;
  EXPECT_EQ(QImageReader(enc + "Test_1001.jpg").size(), QSize(352, 288));
  EXPECT_EQ(QImageReader(enc + "Test_1002.jpg").size().width(), 201);
  // At 5 s per picture each key frame gets 125 frames. The key frames sit at 0, 1001 (after 1000
  // grabs) and 1004 (after 2 more).
  EXPECT_EQ(nno(), "Test_0000.jpg*125\r\nTest_1001.jpg*125\r\nTest_1004.jpg*100\r\n");
}

// The program in the language its settings name (Generator.ini of the program folder app), German
// again at the end.
class ProgramLanguage {
 public:
  // Remembers KALVORA_APPDIR, copies the source tree's Language.ini into the program folder and
  // switches to the given language.
  ProgramLanguage(const QString& app, const char* language) : app_(app), oldAppDir_(qgetenv("KALVORA_APPDIR")) {
    QFile::copy(QString(KALVORA_SOURCE_DIR) + "/data/Language.ini", app + "Language.ini");
    set(language);
  }
  // Switches back to German and restores the remembered variable, so later tests see the default
  // language.
  ~ProgramLanguage() {
    set("GERMAN");
    qputenv("KALVORA_APPDIR", oldAppDir_);
  }

 private:
  // Writes Generator.ini and points KALVORA_APPDIR at the folder, and only then calls
  // LoadLanguage.
  void set(const char* language) {
    videotest::writeFile(app_ + "Generator.ini", QByteArray("[SETTINGS]\r\nLanguage=") + language + "\r\n");
    qputenv("KALVORA_APPDIR", app_.toUtf8());
    LoadLanguage();
  }
  QString app_;
  QByteArray oldAppDir_;
};

TEST_F(FrameConversionTest, PlainModeWritesBitmapsAndTheEnglishProgramGetsTheEnglishClosingSlide) {
  pictureList(3);
  ProgramLanguage english(app, "ENGLISH");
  conv.ConvertPictures(run);
  // Plain mode writes one bitmap per picture, plus the closing slide as inp0004.
  EXPECT_EQ(encFiles("*.bmp"), QStringList({"inp0001.bmp", "inp0002.bmp", "inp0003.bmp", "inp0004.bmp"}));
  // Temp.jpg may be the only JPEG left.
  EXPECT_TRUE(encFiles("*.jpg").isEmpty() || encFiles("*.jpg") == QStringList{"Temp.jpg"});
  // Cyan is the English closing picture.
  EXPECT_EQ(QImage(enc + "inp0004.bmp").pixelColor(176, 144), QColor(Qt::cyan));
  EXPECT_FALSE(QFile::exists(enc + "Test_quantity.nno"));
}

TEST_F(FrameConversionTest, HighQualitySvcdFramesAreResampledForTheEncoder) {
  for (bool pal : {true, false}) {
    SCOPED_TRACE(pal ? "PAL" : "NTSC");
    // Empty the encoder folder so the NTSC pass counts only its own files.
    for (const QString& f : QDir(enc).entryList(QDir::Files)) QFile::remove(enc + f);
    pictureList(2);
    conv.HighQuality = true;
    run.transitionsOff = true;
    conv.SetFrameSize(pal, "SVCD");
    conv.ConvertPictures(run);
    const QStringList files = encFiles("Test_*.jpg");
    ASSERT_EQ(files.size(), 3);
    // Two pictures and the closing slide, each at the encoder size rather than the drawing size.
    for (const QString& f : files) EXPECT_EQ(QImageReader(enc + f).size(), SvcdEncoderSize(pal)) << f.toStdString();
  }
}

TEST_F(FrameConversionTest, AnAbortStopsBeforeTheNextPictureOrTransition) {
  pictureList(4);
  conv.HighQuality = true;
  stubCapture({18, 18, 18, 18});
  int steps = 0;
  conv.Step = [&](const QString&, int done, int) { steps += done > 0; };  // the counted ones, not a step's start
  // After two counted steps the next check aborts, leaving only the first two key frames.
  conv.Aborted = [&] { return steps == 2; };
  conv.ConvertPictures(run);
  EXPECT_EQ(encFiles("*_Key.jpg"), QStringList({"inp0001_Key.jpg", "inp0002_Key.jpg"}));
  // Aborting once the first capture job has run stops before the second job and before the repeat
  // list is written.
  conv.Aborted = [&] { return jobs.size() == 1; };
  steps = 0;
  conv.ConvertPictures(run);
  EXPECT_EQ(jobs.size(), 1);
  EXPECT_FALSE(QFile::exists(enc + "Test_quantity.nno"));
}

TEST_F(FrameConversionTest, TheMainWindowsStoredListGivesCaptionsAsTypedAndOnlyItsOwnPictures) {
  // Captions with markup characters, a pipe, a 58-character line and a line break: the characters
  // the stored list escapes.
  const QString typed[] = {QString::fromUtf8("<b>Bar</b> & \"Tom's\""), "Bild 2 | mit Pipe",
                           QString::fromUtf8("Sonnenuntergang am Strand von Sylt mit Möwen und Wolken 58"),
                           "Zeile eins\nZeile zwei"};
  ASSERT_EQ(typed[2].size(), 58);
  // The lines as the main window writes them from its list items.
  QByteArray text;
  for (int i = 0; i < 4; ++i) {
    const QString name = QString("p%1.jpg").arg(i + 1);
    picture(name, 352, 288, Qt::darkGreen);
    // ItemPictureListLine writes the stored line from a list item, escaping these characters, as
    // the assertion below confirms.
    text += (ItemPictureListLine(MakeListItem("/x/_THUMB_" + name, name, typed[i])) + "\r\n").toUtf8();
  }
  picture("../outside.jpg", 352, 288);
  // A relative path out of the archive folder and an absolute path. Each is logged once and
  // skipped, so four pictures remain.
  text += "../outside.jpg | alt\r\n/etc/hostname | fremd\r\n";
  ASSERT_TRUE(text.contains("&lt;b&gt;") && text.contains("&#124;") && text.contains("&#10;"));
  ASSERT_TRUE(videotest::writeFile(root + "Archive_0001/Pictures.ini", text));
  QStringList log;
  conv.WriteLog = [&](const QString& l) { log << l; };
  run.captions = true;
  run.textOffset = 10;
  run.textColor = Qt::white;
  run.backgroundColor = Qt::black;
  conv.ConvertPictures(run);
  EXPECT_EQ(conv.PictureCount(), 4);
  EXPECT_EQ(encFiles("inp*.bmp").size(), 5);  // four pictures and the closing slide
  EXPECT_TRUE(log.filter("../outside.jpg").size() == 1) << log.join("\n").toStdString();
  EXPECT_TRUE(log.filter("/etc/hostname").size() == 1);
  for (int i = 0; i < 4; ++i) {
    const QImage frame = QImage(enc + QString("inp%1.bmp").arg(i + 1, 4, 10, QChar('0'))).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(frame.size(), QSize(352, 288));
    // The same routine draws the typed text; the frame's band is exactly that.
    QImage expected(352, 288, QImage::Format_RGB888);
    expected.fill(Qt::darkGreen);
    QRect band;
    {
      QPainter p(&expected);
      // DrawFrameCaption returns the band it drew. Drawn from the typed text, it gives the exact
      // pixels the frame must carry.
      band = DrawFrameCaption(p, expected.size(), 10, typed[i], conv.CaptionFont(), Qt::white, Qt::black);
    }
    ASSERT_TRUE(QRect(0, 0, 352, 288).contains(band)) << i;
    // A caption that fits keeps its one centred line in a band of the font's height.
    if (i == 0) {
      EXPECT_EQ(band.height(), QFontMetrics(conv.CaptionFont()).height());
    }
    // The band ends at least the 10-pixel offset above the bottom.
    EXPECT_LE(band.bottom(), 288 - 10) << i;
    int differ = 0, letters = 0, edge = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
      for (int x = 0; x < 352; ++x) {
        const QColor c = frame.pixelColor(x, y);
        differ += c != expected.pixelColor(x, y);
        if (c.red() > 128) {
          ++letters;
          // Letters within two pixels of either side would mean the line runs off the frame.
          if (x < 2 || x > 349) ++edge;
        }
      }
    EXPECT_EQ(differ, 0) << i;
    EXPECT_GT(letters, 40) << i;
    EXPECT_EQ(edge, 0) << i << " runs off the frame";
    // Not the stored form: drawn escaped, the band would differ.
    QImage stored(352, 288, QImage::Format_RGB888);
    stored.fill(Qt::darkGreen);
    {
      QPainter p(&stored);
      DrawFrameCaption(p, stored.size(), 10, EncodeStoredCaption(typed[i]), conv.CaptionFont(), Qt::white, Qt::black);
    }
    // The escaped drawing must differ only where escaping changed the text.
    if (EncodeStoredCaption(typed[i]) != typed[i]) {
      EXPECT_NE(stored, expected) << i;
    }
  }
}

TEST_F(FrameConversionTest, PictureListLines) {
  QString name, caption;
  // Name and caption are split at the pipe, with the spaces around it trimmed.
  SplitPictureLine("a.jpg | Erstes Bild", name, caption);
  EXPECT_EQ(name, "a.jpg");
  EXPECT_EQ(caption, "Erstes Bild");
  SplitPictureLine("b c.jpg|", name, caption);
  EXPECT_EQ(name, "b c.jpg");
  EXPECT_EQ(caption, "");
  // Escapes are decoded once, so &amp;#10; becomes the literal &#10; and not a line break.
  SplitPictureLine("e.jpg | A &amp; B &#124; C&#10;D &amp;#10;", name, caption);
  EXPECT_EQ(caption, "A & B | C\nD &#10;");
  SplitPictureLine("d.jpg", name, caption);
  EXPECT_EQ(name, "d.jpg");
  EXPECT_EQ(caption, "");
  // Seconds accept a decimal point or a comma; text that is not a number gives 0.
  EXPECT_DOUBLE_EQ(SecondsFromText("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(SecondsFromText("2,5"), 2.5);
  EXPECT_DOUBLE_EQ(SecondsFromText("x"), 0.0);
}

}  // namespace

// The run handed over sets the look and the time and reaches every transition: an effect
// chosen at random or the numbered one, and the frames a transition takes (its own 12 when the
// run gives none).
TEST_F(FrameConversionTest, TheHandedOverRunReachesEachTransition) {
  struct Case {
    bool random;
    int frames, effect;
    int wantFrames;
  };
  // A run with zero frames falls back to the transition's own 12, while 1 and 30 pass through. The
  // stub grabs nothing, so only key frames are written.
  for (const Case& c : {Case{false, 0, 3, 12}, Case{true, 1, 1, 1}, Case{false, 30, 2, 30}}) {
    SCOPED_TRACE(c.frames);
    pictureList(2);
    run.archiveRoot = root;
    run.archiveFolder = "Archive_0001";
    run.encoderFolder = enc;
    run.programFolder = app;
    run.backgroundColor = Qt::blue;
    run.textColor = Qt::yellow;
    run.textOffset = 9;
    run.secondsPerPicture = "3";
    run.captions = false;
    run.randomEffect = c.random;
    run.effectNumber = c.effect;
    run.transitionFrames = c.frames;
    TPictureConverter fresh;
    fresh.HighQuality = true;
    fresh.SetFrameSize(true, "VCD");
    std::vector<TCaptureJob> seen;
    fresh.RunCapture = [&seen](const TCaptureJob& job) {
      seen.push_back(job);
      return 0;
    };
    fresh.ConvertPictures(run);
    // Two pictures give two transitions: 1 to 2, and 2 to the closing slide.
    ASSERT_EQ(seen.size(), 2u);  // two pictures, then the closing slide
    // The closing slide (100 x 80) stands on the run's background.
    const QColor top = QImage(enc + "Test_0002.jpg").pixelColor(2, 2);
    // Pixel (2, 2) lies outside the centred 100 × 80 closing picture, so it shows the blue
    // background.
    EXPECT_TRUE(top.blue() > 200 && top.red() < 60 && top.green() < 60) << top.name().toStdString();
    // 3 s × 25 gives 75 frames per picture, and the closing slide gets 100.
    EXPECT_EQ(nno(), "Test_0000.jpg*75\r\nTest_0001.jpg*75\r\nTest_0002.jpg*100\r\n");
    for (const TCaptureJob& job : seen) {
      EXPECT_EQ(job.RandomEffect, c.random);
      EXPECT_EQ(job.EffectNumber, c.effect);
      EXPECT_EQ(job.TransitionFrames, c.wantFrames);
      // The effects file is read from the program folder.
      EXPECT_EQ(job.EffectsFile, app + "Effects.ini");
    }
  }
}
