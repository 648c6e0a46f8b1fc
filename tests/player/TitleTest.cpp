// The player's window title as the X server holds it, read by xdotool: a slideshow's title from
// the CD's Diashow.ini is shown escaped, as the notices show names.
#include "PlayerTestUtil.h"

#include <QDir>
#include <QFile>

#include <signal.h>

#include <LimitedChild.h>
#include <OutsideTool.h>
#include <TestSupport.h>
#include <gtest/gtest.h>

namespace {

const QString kPlayer = QStringLiteral(KALVORA_TEST_BIN_DIR "/diashow/Slidoplay");
constexpr int64_t kAddressSpaceMb = 2048;

// The names of the visible windows of process pid, one a line.
QString WindowNames(qint64 pid) {
  const QString script = QString("for w in $(xdotool search --onlyvisible --pid %1); do xdotool getwindowname $w; done 1>&2")
                             .arg(pid);
  return QString::fromUtf8(testsupport::RunChild("/bin/sh", {"-c", script}, {}, 0, 60).log).trimmed();
}

}  // namespace

TEST(PlayerTitleTest, TheShowsTitleIsEscapedInTheWindowTitle) {
  KV_NEED_TOOL("xdotool");
  testsupport::FakeHome home;
  const QString root = QDir::homePath() + "/Kalvora/";
  QDir().mkpath(root + "Archive_0001");
  ASSERT_TRUE(QFile::copy(kPlayer, root + "Slidoplay"));
  QFile::setPermissions(root + "Slidoplay", QFile::permissions(kPlayer));
  ASSERT_TRUE(playertest::WritePicture(root + "Archive_0001/a.jpg", Qt::red));
  testsupport::writeBytes(root + "Archive_0001/Diashow.ini",
                          "[DIASHOW]\r\nTitel=Urlaub\u202egpj.exe\x1b[2J\x07\r\nTime=60\r\n");
  testsupport::writeBytes(root + "Archive_0001/Pictures.ini", "a.jpg\r\n");
  testsupport::writeBytes(root + "Settings.ini", "[SETTINGS]\r\nFullscreen=TRUE\r\n");
  testsupport::LimitedChild p(root + "Slidoplay", {"TEST"},
                              {"QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0",
                               "KALVORA_PLAYER_EXIT_AFTER_MS=120000"},
                              kAddressSpaceMb, 180, QDir::homePath());
  ASSERT_GT(p.pid(), 0);
  QString names;
  KV_WAIT_FOR((names = WindowNames(p.pid()), names.startsWith("Diashow") || !p.running()), 30000)
      << p.log().constData();
  EXPECT_EQ(names.toStdString(), "Diashow - Urlaub\\u202egpj.exe\\x1b[2J\\x07");
  p.signal(SIGKILL);
  p.wait();
}
