#include "PlayerTestUtil.h"
#include "PlayerWindow.h"
#include "Sequence.h"

#include <QDir>
#include <QTest>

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
