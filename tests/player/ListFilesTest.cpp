// The player started on slideshows whose list files are hostile or huge, as a child process of
// its own under an address-space limit: a list that is no regular file or far too large is
// logged and said in the player's window, and nothing plays; a picture that is no regular file or
// far too large is logged and left out; a list of 100,000 pictures in a full folder plays.
#include "PlayerTestUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdio>

#include <IniFile.h>
#include <LimitedChild.h>
#include <TestSupport.h>
#include <gtest/gtest.h>

namespace {

const QString kPlayer = QStringLiteral(KALVORA_TEST_BIN_DIR "/diashow/Slidoplay");
// Far above what the player needs for a show, far below what reading /dev/zero whole takes.
constexpr int64_t kAddressSpaceMb = 2048;

class ListFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = QDir::homePath() + "/Kalvora/";
    show = root + "Archive_0001/";
    QDir().mkpath(root);
    ASSERT_TRUE(QFile::copy(kPlayer, root + "Slidoplay"));
    QFile::setPermissions(root + "Slidoplay", QFile::permissions(kPlayer));
    testsupport::writeBytes(root + "Settings.ini", "[SETTINGS]\r\nStopDiashowAtEnd=TRUE\r\nFullscreen=TRUE\r\n");
  }
  testsupport::ChildRun play(const char* what) {
    const testsupport::ChildRun r = testsupport::RunChild(
        root + "Slidoplay", {"TEST"},
        {"QT_QPA_PLATFORM=offscreen", "KALVORA_PLAYER_EXIT_AFTER_MS=300", "KALVORA_PLAYER_REPORT=" + root + "report.txt",
         "ASAN_OPTIONS=detect_leaks=0"},
        kAddressSpaceMb, 180, QDir::homePath());
    std::printf("[ child ] %s: %lld MB at the peak, %.2f s\n", what, static_cast<long long>(r.peakMb), r.seconds);
    return r;
  }
  QString report(const char* key) const {
    return kalvora::IniFile::fromBytes("[R]\r\n" + testsupport::readBytes(root + "report.txt")).readString("R", key);
  }
  testsupport::FakeHome home;
  QString root, show;
};

}  // namespace

TEST_F(ListFilesTest, APictureListThatIsNoFileOrFarTooLargeIsLoggedAndSaidInTheWindow) {
  struct Case {
    const char* name;
    std::function<bool(const QString&)> make;
    const char* reason;
    const char* said;  // the German texts of the program, as the window has them without a Language.ini
  };
  const Case cases[] = {
      {"FIFO", [](const QString& p) { return mkfifo(QFile::encodeName(p).constData(), 0644) == 0; },
       "not a regular file", "keine gewöhnliche Datei"},
      {"link to /dev/zero", [](const QString& p) { return QFile::link("/dev/zero", p); }, "not a regular file",
       "keine gewöhnliche Datei"},
      {"512 MB", [](const QString& p) { return truncate(QFile::encodeName(p).constData(), 512 << 20) == 0; },
       "larger than 16 MB", "größer als 16 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(show).removeRecursively();
    playertest::WriteShow(show, "Feindlich", "1", {"a.jpg"}, {"a.jpg"});
    ASSERT_TRUE(QFile::remove(show + "Pictures.ini"));
    if (std::string(c.name) == "512 MB") testsupport::writeBytes(show + "Pictures.ini", "a.jpg\r\n");
    ASSERT_TRUE(c.make(show + "Pictures.ini"));
    const testsupport::ChildRun r = play(c.name);
    ASSERT_TRUE(r.exited) << "signal " << r.signal << (r.killedAtDeadline ? ", still running at the deadline" : "");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.log.contains(("Not read: " + show + "Pictures.ini: " + c.reason).toUtf8())) << r.log.constData();
    EXPECT_EQ(report("Message").toStdString(),
              QString("Die Datei „Archive_0001/Pictures.ini“ der Diashow kann nicht gelesen werden: %1.")
                  .arg(QString::fromUtf8(c.said))
                  .toStdString());
    EXPECT_EQ(report("Pictures"), "0");
    EXPECT_LT(r.peakMb, 400);
  }
}

// Pictures the list names that are a pipe, a link to a device or a sparse 3 GB file: each is left
// out before the show starts, with its reason in the log; the real picture plays.
TEST_F(ListFilesTest, APictureThatIsNoFileOrFarTooLargeIsLeftOutWithItsReason) {
  playertest::WriteShow(show, "Feindlich", "1", {"a.jpg", "gross.jpg", "rohr.jpg", "null.jpg"}, {"a.jpg"});
  ASSERT_TRUE(testsupport::writeBytes(show + "gross.jpg", ""));
  ASSERT_EQ(truncate(QFile::encodeName(show + "gross.jpg").constData(), off_t(3) << 30), 0);
  ASSERT_EQ(mkfifo(QFile::encodeName(show + "rohr.jpg").constData(), 0644), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", show + "null.jpg"));
  const testsupport::ChildRun r = play("pictures: 3 GB, FIFO, /dev/zero");
  ASSERT_TRUE(r.exited) << "signal " << r.signal << (r.killedAtDeadline ? ", still running at the deadline" : "");
  EXPECT_EQ(r.exitCode, 0) << r.log.constData();
  EXPECT_EQ(report("Pictures"), "1");
  EXPECT_EQ(report("Skipped"), "3");
  for (const char* line : {"Pictures.ini line 2: refused gross.jpg (larger than 256 MB)",
                           "Pictures.ini line 3: refused rohr.jpg (not a regular file)",
                           "Pictures.ini line 4: refused null.jpg (not a regular file)"})
    EXPECT_TRUE(r.log.contains(line)) << line << "\n" << r.log.constData();
}

// 100,000 lines as the main program writes them (camera names, captions), in a folder of 3,000
// other files; the pictures that are there are named in another case than the list has them.
TEST_F(ListFilesTest, AListOf100000PicturesInAFullFolderPlays) {
  playertest::WriteShow(show, "Gross", "1", {}, {});
  QByteArray list;
  for (int i = 1; i <= 100000; ++i)
    list += QStringLiteral("IMG_%1.JPG | Urlaub an der Nordsee, Tag %2 am Strand bei Sonnenschein\r\n")
                .arg(i, 5, 10, QChar('0'))
                .arg(i % 30 + 1)
                .toUtf8();
  ASSERT_TRUE(testsupport::writeBytes(show + "Pictures.ini", list));
  ASSERT_GT(list.size(), 7 << 20);  // a realistic list of this length: some 7.4 MB
  for (int i = 1; i <= 3000; ++i) ASSERT_TRUE(testsupport::writeBytes(show + QString("Notiz%1.txt").arg(i), "x"));
  const QStringList present{"img_00001.jpg", "Img_50000.jpg", "IMG_99999.JPG"};
  for (const QString& p : present) ASSERT_TRUE(playertest::WritePicture(show + p, Qt::red));
  const testsupport::ChildRun r = play("100,000 lines, 3,000 files");
  ASSERT_TRUE(r.exited) << "signal " << r.signal << (r.killedAtDeadline ? ", still running at the deadline" : "");
  EXPECT_EQ(r.exitCode, 0) << r.log.left(2000).constData();
  EXPECT_EQ(report("Pictures"), "3");
  EXPECT_EQ(report("Skipped"), "99997");
  EXPECT_LT(r.peakMb, 1000);
}
