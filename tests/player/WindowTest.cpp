#include "PlayerTestUtil.h"
#include "PlayerWindow.h"
#include "Sequence.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <TestSupport.h>
#include <gtest/gtest.h>

using namespace kalvora::player;

TEST(WindowTest, KeysChangePicturesAndEscapeEnds) {
  testsupport::TempFolder tmp;
  const QString folder = tmp.file("Archive_0001");
  playertest::WriteShow(folder, "T", "60", {"a.jpg", "b.jpg", "c.jpg"}, {"a.jpg", "b.jpg", "c.jpg"});
  testsupport::writeBytes(tmp.file("Settings.ini"), "[SETTINGS]\r\nFullscreen=FALSE\r\nManuell=TRUE\r\n");
  PlayerSetup setup;
  ASSERT_TRUE(LoadSetup(tmp.path(), QString(), setup, nullptr));
  TestClock clock;
  Engine engine(std::move(setup), clock);
  PlayerWindow window(&engine, QString(), 25);
  window.resize(160, 120);
  window.show();
  clock.set(5000);
  EXPECT_EQ(engine.frame().slide, 0);
  QTest::keyClick(&window, Qt::Key_Right);
  EXPECT_EQ(engine.frame().slide, 1);
  QTest::keyClick(&window, Qt::Key_Space);
  EXPECT_EQ(engine.frame().slide, 2);
  QTest::keyClick(&window, Qt::Key_Left);
  EXPECT_EQ(engine.frame().slide, 1);
  QTest::mouseClick(&window, Qt::LeftButton);
  EXPECT_EQ(engine.frame().slide, 2);
  const QPixmap shot = window.grab();
  EXPECT_EQ(shot.size(), QSize(160, 120));
  EXPECT_GT(window.framesShown(), 0);
  EXPECT_TRUE(window.isVisible());
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.playedToTheEnd());
}

TEST(WindowTest, ClosesWhenTheShowIsOver) {
  testsupport::TempFolder tmp;
  playertest::WriteShow(tmp.file("Archive_0001"), "T", "1", {"a.jpg"}, {"a.jpg"});
  testsupport::writeBytes(tmp.file("play.ply"), "[PLAY]\r\nEndMs=0\r\n");
  PlayerSetup setup;
  ASSERT_TRUE(LoadSetup(tmp.path(), QString(), setup, nullptr));
  TestClock clock;
  Engine engine(std::move(setup), clock);
  PlayerWindow window(&engine, QString(), 50);
  window.show();
  clock.set(1000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 60000));
  EXPECT_TRUE(window.playedToTheEnd());
}

// A screensaver plays its slideshows in a round and ends at any key or move of the mouse.
TEST(WindowTest, AScreensaverGoesRoundUntilAKeyOrTheMouse) {
  testsupport::TempFolder tmp;
  playertest::WriteShow(tmp.file("Archive_0001"), "Eins", "1", {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"});
  playertest::WriteShow(tmp.file("Archive_0002"), "Zwei", "1", {"c.jpg"}, {"c.jpg"});
  testsupport::writeBytes(tmp.file("Settings.ini"),
                          "[SETTINGS]\r\nStopDiashowAtEnd=TRUE\r\nManuell=TRUE\r\nScreensaver=TRUE\r\n"
                          "Diashow=Archive_0001\r\n[DIASHOWS]\r\nCount=2\r\n1=Archive_0001\r\n2=Archive_0002\r\n");
  for (const bool byKey : {true, false}) {
    PlayerSetup setup;
    ASSERT_TRUE(LoadSetup(tmp.path(), QString(), setup, nullptr));
    EXPECT_TRUE(setup.settings.endless);
    EXPECT_FALSE(setup.settings.manual);
    TestClock clock;
    Sequence sequence(std::move(setup), clock);
    PlayerWindow window(sequence.engine(), QString(), 50);
    window.setFollowUp([&] { return sequence.next(); });
    window.setEndOnAnyInput(true);
    QStringList shown;
    QObject::connect(&window, &PlayerWindow::pictureShown,
                     [&](const QString& folder, const QString& name) { shown << QDir(folder).dirName() + "/" + name; });
    window.resize(160, 120);
    window.show();
    // Two rounds; the test clock moves on a little at each look, far less than a picture's
    // second, so no picture is passed over between two frames.
    const QStringList round{"Archive_0001/a.jpg", "Archive_0001/b.jpg", "Archive_0002/c.jpg"};
    KV_WAIT_FOR((clock.advance(40), shown.size() >= 6 || !window.isVisible()), 60000);
    EXPECT_EQ(shown.mid(0, 6), round + round);
    ASSERT_TRUE(window.isVisible());
    if (byKey) {
      QTest::keyClick(&window, Qt::Key_Right);
    } else {
      QTest::mouseMove(&window, QPoint(50, 50));
      EXPECT_TRUE(window.isVisible());  // where the pointer rests is no move
      QTest::mouseMove(&window, QPoint(80, 70));
    }
    EXPECT_FALSE(window.isVisible()) << (byKey ? "key" : "mouse");
  }
}

// Two slideshows of one picture each, with an end card of 3 s: the card comes once, after the
// last slideshow and not between them, and the window closes once it has been shown for its
// time. The test clock moves on only after a frame has been painted, so every frame is seen.
TEST(WindowTest, SeveralSlideshowsShowTheEndCardOnceAfterTheLast) {
  testsupport::TempFolder tmp;
  playertest::WriteShow(tmp.file("Archive_0001"), "", "1", {"a.jpg"}, {"a.jpg"});
  playertest::WriteShow(tmp.file("Archive_0002"), "", "1", {"b.jpg"}, {"b.jpg"});
  testsupport::writeBytes(tmp.file("Settings.ini"),
                          "[SETTINGS]\r\nStopDiashowAtEnd=TRUE\r\nFullscreen=FALSE\r\nDiashow=Archive_0001\r\n"
                          "[DIASHOWS]\r\nCount=2\r\n1=Archive_0001\r\n2=Archive_0002\r\n");
  testsupport::writeBytes(tmp.file("play.ply"), "[PLAY]\r\nEndMs=3000\r\n");
  PlayerSetup setup;
  ASSERT_TRUE(LoadSetup(tmp.path(), QString(), setup, nullptr));
  ASSERT_FALSE(setup.settings.endless);
  ASSERT_EQ(setup.settings.endMs, 3000);
  ASSERT_EQ(setup.folders.size(), 2);
  TestClock clock;
  Sequence sequence(std::move(setup), clock);
  PlayerWindow window(sequence.engine(), QString(), 50);
  window.setFollowUp([&] { return sequence.next(); });
  window.resize(160, 120);
  window.show();

  struct Seen {
    int position;
    Frame::Kind kind;
    qint64 at;
  };
  std::vector<Seen> seen;
  qint64 painted = -1;
  const qint64 step = 20;
  auto look = [&] {
    if (!window.isVisible()) return true;
    if (window.framesShown() != painted) {
      painted = window.framesShown();
      if (sequence.engine()) seen.push_back({sequence.position(), sequence.engine()->frame().kind, clock.nowMs()});
      clock.advance(step);
    }
    return false;
  };
  KV_WAIT_FOR(look(), 120000);
  ASSERT_FALSE(window.isVisible());
  EXPECT_TRUE(window.playedToTheEnd());
  const qint64 closed = clock.nowMs();

  qint64 endCard = -1;
  bool pictures[2] = {false, false};
  for (const Seen& s : seen) {
    ASSERT_TRUE(s.position == 0 || s.position == 1) << s.position;
    if (s.kind == Frame::Picture) pictures[s.position] = true;
    if (s.kind == Frame::End) {
      EXPECT_EQ(s.position, 1) << "an end card between the slideshows, at " << s.at << " ms";
      if (endCard < 0) endCard = s.at;
    }
  }
  EXPECT_TRUE(pictures[0]);
  EXPECT_TRUE(pictures[1]);
  ASSERT_GE(endCard, 0) << "no end card after the last slideshow";
  // The card came on within a step of the last picture's end and stayed its 3 s.
  EXPECT_NEAR(double(closed - endCard), 3000.0, 3.0 * step);
}

// What keeps a slideshow or its music from playing shows over the show as plain text along the
// lower edge, each text once, and goes after a while.
TEST(WindowTest, NoticesShowOverTheShowOnceEachAndGo) {
  testsupport::TempFolder tmp;
  playertest::WriteShow(tmp.file("Archive_0001"), "T", "60", {"a.jpg"}, {"a.jpg"});
  PlayerSetup setup;
  ASSERT_TRUE(LoadSetup(tmp.path(), QString(), setup, nullptr));
  TestClock clock;
  Engine engine(std::move(setup), clock);
  PlayerWindow window(&engine, QString(), 25);
  window.resize(400, 300);
  window.show();
  auto* notice = window.findChild<QLabel*>("Notice");
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->isVisible());
  window.addNotice("<b>Eins</b>");
  window.addNotice("Zwei");
  window.addNotice("<b>Eins</b>");
  // Laid out together once the event loop runs.
  KV_WAIT_FOR(notice->isVisible(), 10000);
  EXPECT_EQ(notice->text(), "<b>Eins</b>\nZwei");
  EXPECT_EQ(notice->textFormat(), Qt::PlainText);
  EXPECT_EQ(window.notices(), QStringList({"<b>Eins</b>", "Zwei"}));
  // Inside the window, along its lower edge.
  EXPECT_TRUE(window.rect().contains(notice->geometry())) << notice->geometry().y() << "+" << notice->height();
  EXPECT_EQ(notice->geometry().bottom(), 300 - 20 - 1);
  // Shortened: the notice goes as its time runs out, and a new one stands alone.
  auto* timer = window.findChild<QTimer*>("NoticeTime");
  ASSERT_NE(timer, nullptr);
  timer->setInterval(10);
  window.addNotice("Drei");
  KV_WAIT_FOR(!notice->isVisible(), 10000);
  window.addNotice("Vier");
  KV_WAIT_FOR(notice->isVisible(), 10000);
  EXPECT_EQ(notice->text(), "Vier");
}

// A notice holds the first twenty texts said and a line with how many more there are; the
// window's list of notices ends the same way.
TEST(WindowTest, ANoticeHoldsTheFirstTwentyAndHowManyMore) {
  testsupport::TempFolder tmp;
  playertest::WriteShow(tmp.file("Archive_0001"), "T", "60", {"a.jpg"}, {"a.jpg"});
  for (const int count : {20, 21, 500}) {
    SCOPED_TRACE(count);
    PlayerSetup setup;
    ASSERT_TRUE(LoadSetup(tmp.path(), QString(), setup, nullptr));
    TestClock clock;
    Engine engine(std::move(setup), clock);
    PlayerWindow window(&engine, QString(), 25);
    window.setMoreText("und %1 weitere");
    window.resize(400, 300);
    window.show();
    QStringList expected;
    for (int i = 1; i <= count; ++i) {
      window.addNotice(QString("Fehlt %1").arg(i));
      if (i <= 20) expected << QString("Fehlt %1").arg(i);
    }
    if (count == 21) expected << "und 1 weitere";
    if (count == 500) expected << "und 480 weitere";
    auto* notice = window.findChild<QLabel*>("Notice");
    ASSERT_NE(notice, nullptr);
    KV_WAIT_FOR(notice->isVisible(), 10000);
    EXPECT_EQ(notice->text().toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(window.notices(), expected);
    EXPECT_TRUE(window.rect().contains(notice->geometry()));
  }
}
