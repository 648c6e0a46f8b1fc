#include "Engine.h"
#include "PlayerTestUtil.h"

#include <QDir>
#include <QFontMetrics>

#include <LimitedChild.h>
#include <TestSupport.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kalvora::player;

namespace {

// An archive root with one show of a red and a blue picture.
struct Root {
  testsupport::TempFolder tmp;
  QString root() const { return tmp.path() + "/"; }
  explicit Root(const QByteArray& settings, const QByteArray& effects = "2000;0;5;1;0\r\n6000;0;5;1;0\r\n8000;0;5;1;0\r\n") {
    QDir().mkpath(root() + "Archive_0001");
    playertest::WritePicture(root() + "Archive_0001/red.jpg", Qt::red, 80, 60);
    playertest::WritePicture(root() + "Archive_0001/blue.jpg", Qt::blue, 80, 60);
    testsupport::writeBytes(root() + "Archive_0001/Diashow.ini", "[DIASHOW]\r\nTitel=Test\r\nTime=2\r\n");
    testsupport::writeBytes(root() + "Archive_0001/Pictures.ini", "red.jpg | Rot\r\nblue.jpg | Blau\r\n");
    testsupport::writeBytes(root() + "Settings.ini", "[SETTINGS]\r\n" + settings);
    testsupport::writeBytes(root() + "Effects.ini", effects);
  }
};

QColor Centre(const QImage& img) { return img.pixelColor(img.width() / 2, img.height() / 2); }

bool Near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

}  // namespace

TEST(EngineTest, PlaysTheSavedShowWithItsTimesAndEffect) {
  Root r("EffectMode=ON\r\nEffect=1\r\nBKGColor=65280\r\n");
  testsupport::writeBytes(r.root() + "play.ply", "[PLAY]\r\nTransitionMs=400\r\n");
  PlayerSetup setup;
  ASSERT_TRUE(LoadSetup(r.root(), QString(), setup, nullptr));
  ASSERT_EQ(setup.show.slides.size(), 2);
  TestClock clock;
  Engine engine(std::move(setup), clock);
  EXPECT_EQ(engine.transitionFor(1).family, Family::WipeFromLeft);
  EXPECT_EQ(engine.transitionMsFor(1), 320);

  const QSize size(160, 90);
  clock.set(3500);
  EXPECT_TRUE(Near(Centre(engine.render(size)), Qt::blue));
  clock.set(4000);  // played once: the end card follows the last picture
  EXPECT_EQ(engine.frame().kind, Frame::End);
  clock.set(2000 + 160);  // half way through the wipe from red to blue
  const QImage mid = engine.render(size);
  EXPECT_TRUE(Near(mid.pixelColor(30, 45), Qt::blue));
  EXPECT_TRUE(Near(mid.pixelColor(130, 45), Qt::red));
  // The picture is fitted into the screen; the bars beside it show the background colour.
  clock.set(3000);
  const QImage full = engine.render(size);
  EXPECT_EQ(full.pixelColor(2, 45), QColor(0, 255, 0));
  clock.set(7000);
  EXPECT_TRUE(engine.finished());
}

// Where the text colour lies on the picture: its box and how many pixels.
struct Ink {
  QRect box;
  int pixels = 0;
};
Ink InkOf(const QImage& img, QColor colour) {
  Ink ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) > 60)
        continue;
      ink.box = ink.box.united(QRect(x, y, 1, 1));
      ++ink.pixels;
    }
  return ink;
}

// The ink of text as Qt's font metrics measure it, in the bold font of the given pixel size.
QRect TextInk(const QString& text, int pixelSize) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(pixelSize);
  font.setBold(true);
  return QFontMetrics(font).tightBoundingRect(text);
}

// Caption and file name are found by their colour where they belong and as wide and tall as
// Qt measures them: the caption centred above the bottom edge (lifted by TextOffset), the name
// in the top left corner.
TEST(EngineTest, CaptionAndNameAreDrawnOnlyWhenAsked) {
  const QColor yellow(255, 255, 0);  // $00BBGGRR 65535: far from the red picture and the outline
  auto slide = [](const QByteArray& settings) {
    Root r("TextColor=65535\r\n" + settings);
    PlayerSetup setup;
    EXPECT_TRUE(LoadSetup(r.root(), r.root() + "Archive_0001", setup, nullptr));
    TestClock clock;
    Engine engine(std::move(setup), clock);
    return engine.slideImage(0, QSize(320, 240));  // red.jpg, caption "Rot", fills the screen
  };
  // Text size by the screen height: 240 / 28 is below the least of 12; the name is 3/4 of it.
  const int captionPx = 12, namePx = 9;
  EXPECT_EQ(InkOf(slide(""), yellow).pixels, 0);

  struct Case {
    const char* settings;
    QString text;
    int pixelSize;
    int centreX;  // -1: left aligned at leftX
    int leftX;
    int bottom;   // the line's bottom edge (text without descenders sits on it less the descent)
  } cases[] = {
      {"PictureTextVisible=TRUE\r\n", "Rot", captionPx, 160, -1, 240 - captionPx / 2},
      {"PictureTextVisible=TRUE\r\nTextOffset=100\r\n", "Rot", captionPx, 160, -1, 240 - 100 - captionPx / 2},
      {"FileNameVisible=TRUE\r\n", "red.jpg", namePx, -1, 12, -1},
  };
  for (const Case& c : cases) {
    const Ink ink = InkOf(slide(c.settings), yellow);
    const QRect want = TextInk(c.text, c.pixelSize);
    ASSERT_GT(ink.pixels, 10) << c.settings;
    EXPECT_NEAR(ink.box.width(), want.width(), 3) << c.settings;
    EXPECT_NEAR(ink.box.height(), want.height(), 3) << c.settings;
    if (c.centreX >= 0) EXPECT_NEAR(ink.box.center().x(), c.centreX, 2) << c.settings;
    else EXPECT_NEAR(ink.box.left(), c.leftX + want.left(), 2) << c.settings;
    if (c.bottom >= 0) {
      QFont font(QStringLiteral("Arial"));
      font.setPixelSize(c.pixelSize);
      font.setBold(true);
      EXPECT_NEAR(ink.box.bottom() + 1, c.bottom - QFontMetrics(font).descent(), 2) << c.settings;
    } else {
      EXPECT_LT(ink.box.top(), 8 + c.pixelSize) << c.settings;  // the top band of the name
    }
  }
}

TEST(EngineTest, EffectModes) {
  {
    Root r("EffectMode=OFF\r\n");
    PlayerSetup setup;
    ASSERT_TRUE(LoadSetup(r.root(), QString(), setup, nullptr));
    TestClock clock;
    Engine engine(std::move(setup), clock);
    EXPECT_EQ(engine.transitionFor(1).family, Family::Cut);
    EXPECT_EQ(engine.transitionMsFor(1), 0);
  }
  {
    Root r("EffectMode=ON\r\nEffect=40\r\n");  // beyond the list: the last line
    PlayerSetup setup;
    ASSERT_TRUE(LoadSetup(r.root(), QString(), setup, nullptr));
    TestClock clock;
    Engine engine(std::move(setup), clock);
    EXPECT_EQ(engine.transitionFor(1).family, Family::Crossfade);
  }
  {
    Root r("EffectMode=RANDOM\r\n");
    PlayerSetup setup;
    ASSERT_TRUE(LoadSetup(r.root(), QString(), setup, nullptr));
    TestClock clock;
    Engine engine(std::move(setup), clock, 7);
    QSet<int> seen;
    for (int c = 0; c < 60; ++c) {
      seen.insert(int(engine.transitionFor(c).family));
      EXPECT_EQ(engine.transitionFor(c).family, engine.transitionFor(c).family);  // stable per change
    }
    EXPECT_EQ(seen.size(), 3);
  }
  {
    Root r("EffectMode=ON\r\n", "");  // effects asked for but no list: a cross-fade
    PlayerSetup setup;
    ASSERT_TRUE(LoadSetup(r.root(), QString(), setup, nullptr));
    TestClock clock;
    Engine engine(std::move(setup), clock);
    EXPECT_EQ(engine.transitionFor(1).family, Family::Crossfade);
  }
}

TEST(EngineTest, UnreadablePictureStillShowsItsSlot) {
  Root r("FileNameVisible=FALSE\r\n");
  testsupport::writeBytes(r.root() + "Archive_0001/red.jpg", "not a picture");
  testsupport::writeBytes(r.root() + "Archive_0001/blue.jpg", "");
  PlayerSetup setup;
  ASSERT_TRUE(LoadSetup(r.root(), QString(), setup, nullptr));
  TestClock clock;
  Engine engine(std::move(setup), clock);
  clock.set(100);
  const QImage img = engine.render(QSize(200, 100));
  EXPECT_EQ(img.size(), QSize(200, 100));
  EXPECT_EQ(engine.frame().slide, 0);
}

// A picture swapped for a pipe after the show was read: drawing its slide does not wait on the
// pipe (in a process of its own, ended at a deadline if it does), and the slot still shows.
TEST(EngineTest, APictureSwappedForAPipeDoesNotStopTheShow) {
  Root r("");
  PlayerSetup setup;
  ASSERT_TRUE(LoadSetup(r.root(), QString(), setup, nullptr));
  ASSERT_EQ(setup.show.slides.size(), 2);
  const QString red = setup.show.slides[0].path;
  ASSERT_TRUE(QFile::remove(red));
  ASSERT_EQ(mkfifo(QFile::encodeName(red).constData(), 0644), 0);
  const testsupport::ChildRun run = testsupport::RunInChild(
      [&] {
        TestClock clock;
        Engine engine(std::move(setup), clock);
        return engine.slideImage(0, QSize(80, 60)).size() == QSize(80, 60) ? 0 : 1;
      },
      0, 30);
  EXPECT_FALSE(run.killedAtDeadline) << "still reading the pipe after 30 s";
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.log.contains("Picture not read: " + QFile::encodeName(red) + " (not a regular file)"))
      << run.log.constData();
}

TEST(EngineTest, NothingToPlay) {
  testsupport::TempFolder tmp;
  PlayerSetup setup;
  QString error;
  EXPECT_FALSE(LoadSetup(tmp.path(), QString(), setup, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(setup.texts.noShow.isEmpty());
}

// Settings.ini names what to play; a list counts only where it begins with Diashow, so a
// Diashow written later by a main program that writes no list wins over an old list.
TEST(EngineTest, SettingsNameTheSlideshowsToPlay) {
  struct Case {
    QByteArray settings;
    QStringList folders;
  } cases[] = {
      {"Diashow=Archive_0002\r\n[DIASHOWS]\r\nCount=2\r\n1=Archive_0002\r\n2=Archive_0001\r\n",
       {"Archive_0002", "Archive_0001"}},
      {"Diashow=Archive_0002\r\n[DIASHOWS]\r\nCount=2\r\n1=Archive_0001\r\n2=Archive_0003\r\n", {"Archive_0002"}},
      {"Diashow=Archive_0001\r\n[DIASHOWS]\r\nCount=3\r\n1=Archive_0001\r\n2=Archive_0009\r\n3=Archive_0003\r\n",
       {"Archive_0001", "Archive_0003"}},
      {"Diashow=Archive_0003\r\n", {"Archive_0003"}},
  };
  for (const Case& c : cases) {
    Root r(c.settings);
    for (const char* f : {"Archive_0002", "Archive_0003"})
      playertest::WriteShow(r.root() + f, "T", "1", {"a.jpg"}, {"a.jpg"});
    PlayerSetup setup;
    ASSERT_TRUE(LoadSetup(r.root(), QString(), setup, nullptr));
    QStringList names;
    for (const QString& f : setup.folders) names << QDir(f).dirName();
    EXPECT_EQ(names.join(",").toStdString(), c.folders.join(",").toStdString()) << c.settings.constData();
    EXPECT_EQ(setup.show.folder.toStdString(), (r.root() + c.folders.first() + "/").toStdString());
  }
}
