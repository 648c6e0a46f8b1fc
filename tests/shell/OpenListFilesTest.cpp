// The main window opening slideshow folders whose list files are hostile or huge, in a child
// process of its own (shell_memory_child open) under an address-space limit: a Pictures.ini or
// Diashow.ini that is no regular file or far too large is refused with a message and the
// slideshow is not opened; a list of 100,000 missing pictures in a full folder opens.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>

#include "LimitedChild.h"
#include "PictureFiles.h"
#include "ShellFixture.h"

namespace {
// Far above what opening a slideshow needs, far below what reading /dev/zero whole takes.
constexpr int64_t kAddressSpaceMb = 3072;

struct Opened {
  testsupport::ChildRun run;
  QStringList items, messages;
  QString folder;
};

class OpenListFilesTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    root = home() + "Kalvora/";
    show = root + "Archive_0007/";
    QDir().mkpath(show);
  }
  void writeShow(const QByteArray& pictures) {
    ASSERT_TRUE(testsupport::writeBytes(show + "Diashow.ini", "[DIASHOW]\r\nTitel=Feindlich\r\nTime=4\r\n"));
    ASSERT_TRUE(testsupport::writeBytes(show + "Pictures.ini", pictures));
  }
  Opened open(const char* what) {
    Opened o;
    const QString report = app.file("report.txt");
    QFile::remove(report);
    o.run = testsupport::RunChild(KALVORA_MEMORY_CHILD, {"open", root, "Archive_0007", report},
                                  {"QT_QPA_PLATFORM=offscreen", "ASAN_OPTIONS=detect_leaks=0"}, kAddressSpaceMb);
    std::printf("[ child ] %s: %lld MB at the peak, %.2f s\n", what, static_cast<long long>(o.run.peakMb),
                o.run.seconds);
    QFile f(report);
    if (f.open(QIODevice::ReadOnly))
      for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("item: ")) o.items << line.mid(6);
        else if (line.startsWith("message: ")) o.messages << line.mid(9);
        else if (line.startsWith("folder: ")) o.folder = line.mid(8);
      }
    return o;
  }
  QString root, show;
};
}  // namespace

TEST_F(OpenListFilesTest, AListFileThatIsNoFileOrFarTooLargeIsRefusedWithAMessage) {
  const auto fifo = [](const QString& p) { return mkfifo(QFile::encodeName(p).constData(), 0644) == 0; };
  const auto zero = [](const QString& p) { return QFile::link("/dev/zero", p); };
  const auto huge = [](const QString& p) {
    return testsupport::writeBytes(p, "a.jpg\r\n") && truncate(QFile::encodeName(p).constData(), 512 << 20) == 0;
  };
  struct Case {
    const char* name;
    const char* file;
    std::function<bool(const QString&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"Pictures.ini a FIFO", "Pictures.ini", fifo, "Sie ist keine gewöhnliche Datei."},
      {"Pictures.ini a link to /dev/zero", "Pictures.ini", zero, "Sie ist keine gewöhnliche Datei."},
      {"Pictures.ini of 512 MB", "Pictures.ini", huge, "Sie ist größer als 16 MB."},
      {"Diashow.ini of 512 MB", "Diashow.ini", huge, "Sie ist größer als 16 MB."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeShow("a.jpg | Eins\r\n");
    ASSERT_TRUE(shelltest::writePicture(show + "a.jpg", 40, 30, 23));
    ASSERT_TRUE(QFile::remove(show + c.file));
    ASSERT_TRUE(c.make(show + c.file));
    const Opened o = open(c.name);
    ASSERT_TRUE(o.run.exited) << "signal " << o.run.signal
                              << (o.run.killedAtDeadline ? ", still running at the deadline" : "");
    EXPECT_EQ(o.run.exitCode, 0);
    ASSERT_EQ(o.messages.size(), 1);
    EXPECT_EQ(o.messages[0], QString::fromUtf8("Die Diashow wird nicht geöffnet. Die Datei \"") + show + c.file +
                                 "\" wird nicht gelesen: " + QString::fromUtf8(c.reason));
    EXPECT_TRUE(o.items.isEmpty());
    EXPECT_EQ(o.folder, "");  // nothing was opened
    EXPECT_LT(o.run.peakMb, 600);
    QFile::remove(show + c.file);
  }
}

// 100,000 names of pictures that are not there (as a list whose pictures were removed by hand
// leaves them) in a folder of 3,000 other files; the three that are there are named in another
// case than the list has them.
TEST_F(OpenListFilesTest, AListOf100000MissingPicturesInAFullFolderOpens) {
  QByteArray list;
  for (int i = 1; i <= 100000; ++i)
    list += QStringLiteral("IMG_%1.JPG | Urlaub an der Nordsee, Tag %2\r\n").arg(i, 5, 10, QChar('0')).arg(i % 30 + 1)
                .toUtf8();
  writeShow(list);
  for (int i = 1; i <= 3000; ++i) ASSERT_TRUE(testsupport::writeBytes(show + QString("Notiz%1.txt").arg(i), "x"));
  for (const char* p : {"img_00001.jpg", "Img_50000.jpg", "IMG_99999.JPG"})
    ASSERT_TRUE(shelltest::writePicture(show + p, 40, 30, 23));
  const Opened o = open("100,000 missing names, 3,000 files");
  ASSERT_TRUE(o.run.exited) << "signal " << o.run.signal
                            << (o.run.killedAtDeadline ? ", still running at the deadline" : "");
  EXPECT_EQ(o.items, (QStringList{"img_00001.jpg", "Img_50000.jpg", "IMG_99999.JPG"}));
  EXPECT_EQ(o.folder, "Archive_0007");
  ASSERT_EQ(o.messages.size(), 1);
  // The first 20 missing names and how many more: 100,000 - 3 found - 20 named.
  EXPECT_TRUE(o.messages[0].contains(" / IMG_00002.JPG / ")) << o.messages[0].toStdString();
  EXPECT_TRUE(o.messages[0].endsWith(" / IMG_00021.JPG / und 99977 weitere")) << o.messages[0].toStdString();
  EXPECT_LT(o.run.peakMb, 1500);
}
