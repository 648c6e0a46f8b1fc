// The player's window on a real X server (no window manager), whose screen size is the oracle:
// full screen covers the whole screen, a window takes three quarters of it in its middle.
#include "PlayerTestUtil.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <signal.h>

#include <LimitedChild.h>
#include <TestSupport.h>
#include <XServer.h>
#include <gtest/gtest.h>

namespace {

const QString kPlayer = QStringLiteral(KALVORA_TEST_BIN_DIR "/diashow/Slidoplay");
// Far above what the player needs for a show of one picture.
constexpr int64_t kAddressSpaceMb = 2048;
// The show's background, $00BBGGRR as Settings.ini keeps it: no pixel of the bare X screen has it.
const QColor kBackground(0x00, 0x80, 0xFF);
constexpr int kBackgroundTColor = 0xFF8000;

// The box of the screen's pixels in the show's background colour, as "WxH+X+Y".
QString BackgroundBox() {
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  QRect box;
  for (int y = 0; y < shot.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = 0; x < shot.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (kBackground.rgb() & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
  }
  return QString("%1x%2+%3+%4").arg(box.width()).arg(box.height()).arg(box.x()).arg(box.y());
}

}  // namespace

TEST(PlayerPlaceTest, FullScreenCoversTheScreenAndAWindowTakesThreeQuartersInTheMiddle) {
  const QSize screen = testsupport::XScreenSize();
  // Three quarters of each side, centred; worked out by hand for the screens this test runs on.
  const QString window = screen == QSize(1024, 768)   ? "768x576+128+96"
                         : screen == QSize(1280, 900) ? "960x675+160+112"
                                                      : QString();
  ASSERT_FALSE(window.isEmpty()) << "no expected window for this screen size";
  const struct Case {
    const char* fullscreenKey;  // stored inverted by the main program: TRUE plays in a window
    QString box;
  } cases[] = {
      {"FALSE", QString("%1x%2+0+0").arg(screen.width()).arg(screen.height())},
      {"TRUE", window},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fullscreenKey);
    testsupport::FakeHome home;
    const QString root = QDir::homePath() + "/Kalvora/";
    QDir().mkpath(root);
    ASSERT_TRUE(QFile::copy(kPlayer, root + "Slidoplay"));
    QFile::setPermissions(root + "Slidoplay", QFile::permissions(kPlayer));
    // A narrow picture leaves the background at the window's edges.
    QDir().mkpath(root + "Archive_0001");
    ASSERT_TRUE(playertest::WritePicture(root + "Archive_0001/a.jpg", Qt::red, 20, 400));
    testsupport::writeBytes(root + "Archive_0001/Diashow.ini", "[DIASHOW]\r\nTitel=Platz\r\nTime=60\r\n");
    testsupport::writeBytes(root + "Archive_0001/Pictures.ini", "a.jpg\r\n");
    testsupport::writeBytes(root + "Settings.ini", QString("[SETTINGS]\r\nFullscreen=%1\r\nBKGColor=%2\r\n")
                                                       .arg(c.fullscreenKey)
                                                       .arg(kBackgroundTColor)
                                                       .toUtf8());
    // DISPLAY stays: this test's server. The player runs on while the test looks at the screen.
    testsupport::LimitedChild p(
        root + "Slidoplay", {"TEST"},
        {"QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0", "KALVORA_PLAYER_EXIT_AFTER_MS=120000"}, kAddressSpaceMb,
        180, QDir::homePath());
    ASSERT_GT(p.pid(), 0);
    QString box;
    KV_WAIT_FOR((box = BackgroundBox(), box == c.box || !p.running()), 30000)
        << "; the show's background covers " << box.toStdString() << ", not " << c.box.toStdString() << "\n"
        << p.log().constData();
    EXPECT_EQ(box.toStdString(), c.box.toStdString());
    p.signal(SIGKILL);
    p.wait();
  }
}
