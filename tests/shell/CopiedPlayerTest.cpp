// The player copied onto a slideshow CD or into the screensaver folder, started from there as
// the user starts it: it plays every slideshow the user ticked, one after the other.
#include <QCheckBox>
#include <QProcess>
#include <QRadioButton>

#include "IniFile.h"
#include "ProductionFixture.h"

using prodtest::ModalDriver;
using prodtest::ProductionTest;

namespace {
const QString kPlayer = QStringLiteral(KALVORA_TEST_BIN_DIR "/diashow/Slidoplay");

class CopiedPlayerTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    for (const char* f : {"Archive_0003", "Archive_0004", "Archive_0005"}) {
      const QString folder = QString::fromLatin1(f);
      makeSlideshow(folder, "Show " + folder.right(1), folder == "Archive_0003" ? QStringList{"a.jpg", "b.jpg"}
                                                      : folder == "Archive_0004" ? QStringList{"c.jpg"}
                                                                                 : QStringList{"x.jpg"});
      // One second a picture keeps the rounds short.
      shelltest::writeText(root + folder + "/Diashow.ini",
                           "[DIASHOW]\r\nTitel=Show " + folder.right(1).toUtf8() + "\r\nTime=1\r\n");
    }
    // The real player in place of the stand-in start-up copied into the archive root.
    QFile::remove(root + "Slidoplay");
    ASSERT_TRUE(QFile::copy(kPlayer, root + "Slidoplay"));
    QFile::setPermissions(root + "Slidoplay", QFile::permissions(kPlayer));
    selectArchive("Archive_0003");
    mf->Open1BitBtnClick();
    // Played once where the user asks so: the CD ends by itself, the screensaver must not.
    mf->EndlessPlayCheckBox->setChecked(false);
    modal.shown.clear();
  }

  // The production step with the choice named and the slideshows ticked in the export window.
  void produce(const char* radio, const QStringList& ticked) {
    const QString name = QString::fromLatin1(radio);
    modal.handlers["MakeWizzard"] = [name](QWidget* w) {
      w->findChild<QRadioButton*>(name)->setChecked(true);
      ModalDriver::finish(w, kalvora::mrOk);
    };
    modal.handlers["ExportForm"] = [ticked](QWidget* w) {
      auto* list = w->findChild<QListWidget*>("CheckListBox");
      for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(ticked.contains(list->item(i)->text().section(' ', 0, 0)) ? Qt::Checked
                                                                                                : Qt::Unchecked);
      ModalDriver::finish(w, kalvora::mrOk);
    };
    mf->PageControl1->setCurrentIndex(1);
    mf->PageControl1->setCurrentIndex(2);
    ASSERT_TRUE(modal.shown.contains("ExportForm")) << modal.shown.join(",").toStdString();
  }

  // What the copied Settings.ini names: Diashow, then the list.
  static QStringList named(const QString& folder) {
    const kalvora::IniFile ini(folder + "Settings.ini");
    QStringList out{ini.readString("SETTINGS", "Diashow")};
    for (int i = 1; i <= ini.readInteger("DIASHOWS", "Count", 0); ++i)
      out << ini.readString("DIASHOWS", QString::number(i));
    return out;
  }

  // Starts the copied player in folder; its log lists the pictures as they come on screen.
  void start(QProcess& p, const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KALVORA_PLAYER_LOG", logFile());
    env.insert("KALVORA_PLAYER_REPORT", fakeHome.path() + "/report.txt");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    QFile::remove(logFile());
    p.setProcessEnvironment(env);
    p.start(folder + "Slidoplay", {});
    ASSERT_TRUE(p.waitForStarted());
  }
  QString logFile() const { return fakeHome.path() + "/shown.log"; }
  QStringList shown() const {
    return QString::fromUtf8(testsupport::readBytes(logFile())).split('\n', Qt::SkipEmptyParts);
  }
  // Our own child, ended by its handle.
  static void stop(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.kill();
    p.waitForFinished();
  }
};

const QStringList kBoth{"Archive_0003/a.jpg", "Archive_0003/b.jpg", "Archive_0004/c.jpg"};
}  // namespace

TEST_F(CopiedPlayerTest, ACdOfTwoSlideshowsPlaysBothAndEnds) {
  produce("CDROMRadioButton", {"Archive_0003", "Archive_0004"});
  EXPECT_EQ(named(mf->FExportFolder), (QStringList{"Archive_0003", "Archive_0003", "Archive_0004"}));
  QProcess player;
  start(player, mf->FExportFolder);
  // The deadline is a safety net: the show takes seconds.
  KV_WAIT_FOR(player.state() == QProcess::NotRunning, 120000);
  EXPECT_EQ(player.exitCode(), 0);
  EXPECT_EQ(shown(), kBoth);
  EXPECT_TRUE(testsupport::readBytes(fakeHome.path() + "/report.txt").contains("PlayedToTheEnd=TRUE"));

  // A later CD of another slideshow names only that one.
  modal.shown.clear();
  produce("CDROMRadioButton", {"Archive_0005"});
  EXPECT_EQ(named(mf->FExportFolder), (QStringList{"Archive_0005", "Archive_0005"}));
  EXPECT_FALSE(QFileInfo::exists(mf->FExportFolder + "Archive_0003"));
}

TEST_F(CopiedPlayerTest, TheScreensaverPlaysBothAgainAndAgain) {
  produce("ScreenSaverRadioButton", {"Archive_0003", "Archive_0004"});
  EXPECT_EQ(named(mf->FScreensaverFolder), (QStringList{"Archive_0003", "Archive_0003", "Archive_0004"}));
  QProcess player;
  start(player, mf->FScreensaverFolder);
  // After the last picture of the second slideshow the first starts again.
  const QStringList twice = kBoth + QStringList{"Archive_0003/a.jpg"};
  KV_WAIT_FOR(shown().size() >= 4 || player.state() == QProcess::NotRunning, 120000);
  EXPECT_EQ(player.state(), QProcess::Running);
  stop(player);
  EXPECT_EQ(shown().mid(0, 4), twice);
}
