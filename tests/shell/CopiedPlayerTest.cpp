// The player copied onto a slideshow CD or into the screensaver folder, started from there as
// the user starts it: it plays every slideshow the user ticked, one after the other.
#include <QCheckBox>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRadioButton>

#include <csignal>
#include <memory>

#include "AsUser.h"
#include "IniFile.h"
#include "LimitedChild.h"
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
    // With the player's own intro settings: each slideshow opens with its title card.
    QFile::remove(root + "intro.ply");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KALVORA_TEST_BIN_DIR "/diashow/intro.ply"), root + "intro.ply"));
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
  std::unique_ptr<testsupport::LimitedChild> start(const QString& folder) {
    QDir(grabs()).removeRecursively();
    QDir().mkpath(grabs());
    QFile::remove(logFile());
    return std::make_unique<testsupport::LimitedChild>(
        folder + "Slidoplay", QStringList{},
        testsupport::ChildSetup()
            .withEnv({"QT_QPA_PLATFORM=offscreen", "KALVORA_PLAYER_LOG=" + logFile(),
                      "KALVORA_PLAYER_REPORT=" + fakeHome.path() + "/report.txt", "KALVORA_PLAYER_GRAB=" + grabs(),
                      "ASAN_OPTIONS=detect_leaks=0"})
            .withAddressSpaceMb(2048));
  }
  QString logFile() const { return fakeHome.path() + "/shown.log"; }
  // The player's window as it was when a title card came on screen: "<slideshow folder>.png".
  QString grabs() const { return fakeHome.path() + "/grabs/"; }
  QStringList shown() const {
    return QString::fromUtf8(testsupport::readBytes(logFile())).split('\n', Qt::SkipEmptyParts);
  }
};

const QStringList kBoth{"Archive_0003/a.jpg", "Archive_0003/b.jpg", "Archive_0004/c.jpg"};

// A colour as the settings store it, $00BBGGRR.
QColor FromTColor(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

// The pixels of a colour (within 60 over the three channels) below the top eighth, where the
// hint that Escape ends the show may still stand: their box and number.
struct Ink {
  QRect box;
  QImage mask;
  int pixels = 0;
};
Ink InkOf(const QImage& img, QColor colour) {
  Ink ink;
  ink.mask = QImage(img.size(), QImage::Format_Mono);
  ink.mask.fill(0);
  for (int y = img.height() / 8; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) > 60)
        continue;
      ink.box |= QRect(x, y, 1, 1);
      ink.mask.setPixel(x, y, 1);
      ++ink.pixels;
    }
  return ink;
}

// A title card on screen: the slideshow's title in bold Arial a sixteenth of the window high,
// centred, in the text colour on the background colour. Its ink is compared with the title
// drawn so here: the same box and mostly the same pixels.
void ExpectTitleCard(const QImage& shot, const QString& title, QColor text, QColor back) {
  ASSERT_FALSE(shot.isNull());
  QImage want(shot.size(), QImage::Format_RGB32);
  want.fill(back);
  {
    QPainter p(&want);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(shot.height() / 16);
    font.setBold(true);
    p.setFont(font);
    p.setPen(text);
    p.drawText(want.rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, title);
  }
  const Ink got = InkOf(shot.convertToFormat(QImage::Format_RGB32), text), drawn = InkOf(want, text);
  ASSERT_GT(drawn.pixels, 50);
  ASSERT_GT(got.pixels, 50);
  EXPECT_NEAR(got.box.left(), drawn.box.left(), 3);
  EXPECT_NEAR(got.box.right(), drawn.box.right(), 3);
  EXPECT_NEAR(got.box.top(), drawn.box.top(), 3);
  EXPECT_NEAR(got.box.bottom(), drawn.box.bottom(), 3);
  int both = 0, either = 0;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) {
      const bool a = got.mask.pixelIndex(x, y), b = drawn.mask.pixelIndex(x, y);
      both += a && b, either += a || b;
    }
  EXPECT_GT(double(both) / either, 0.6);
  // Everything away from the title is the background.
  const Ink background = InkOf(shot.convertToFormat(QImage::Format_RGB32), back);
  const QRect around = got.box.adjusted(-4, -4, 4, 4);
  EXPECT_GE(background.pixels, shot.width() * (shot.height() - shot.height() / 8) - around.width() * around.height());
}
}  // namespace

TEST_F(CopiedPlayerTest, ACdOfTwoSlideshowsPlaysBothAndEnds) {
  produce("CDROMRadioButton", {"Archive_0003", "Archive_0004"});
  EXPECT_EQ(named(mf->FExportFolder), (QStringList{"Archive_0003", "Archive_0003", "Archive_0004"}));
  const auto player = start(mf->FExportFolder);
  // The deadline is a safety net: the show takes seconds.
  KV_WAIT_FOR(!player->running(), 120000);
  const testsupport::ChildRun played = player->wait();
  EXPECT_TRUE(played.succeeded()) << played.why();
  EXPECT_EQ(shown(), kBoth);
  EXPECT_TRUE(testsupport::readBytes(fakeHome.path() + "/report.txt").contains("PlayedToTheEnd=TRUE"));
  // Each slideshow opens with its title card on screen.
  const kalvora::IniFile settings(mf->FExportFolder + "Settings.ini");
  const QColor text = FromTColor(settings.readInteger("SETTINGS", "TextColor", -1)),
               back = FromTColor(settings.readInteger("SETTINGS", "BKGColor", -1));
  ASSERT_NE(text, back);
  for (const char* folder : {"Archive_0003", "Archive_0004"}) {
    SCOPED_TRACE(folder);
    ExpectTitleCard(QImage(grabs() + folder + ".png"), "Show " + QString(folder).right(1), text, back);
  }

  // A later CD of another slideshow names only that one.
  modal.shown.clear();
  produce("CDROMRadioButton", {"Archive_0005"});
  EXPECT_EQ(named(mf->FExportFolder), (QStringList{"Archive_0005", "Archive_0005"}));
  EXPECT_FALSE(QFileInfo::exists(mf->FExportFolder + "Archive_0003"));
}

TEST_F(CopiedPlayerTest, TheScreensaverPlaysBothAgainAndAgain) {
  produce("ScreenSaverRadioButton", {"Archive_0003", "Archive_0004"});
  EXPECT_EQ(named(mf->FScreensaverFolder), (QStringList{"Archive_0003", "Archive_0003", "Archive_0004"}));
  const auto player = start(mf->FScreensaverFolder);
  // After the last picture of the second slideshow the first starts again.
  const QStringList twice = kBoth + QStringList{"Archive_0003/a.jpg"};
  KV_WAIT_FOR(shown().size() >= 4 || !player->running(), 120000);
  EXPECT_TRUE(player->running()) << player->log().toStdString();
  player->stop(SIGKILL, 1);
  EXPECT_EQ(shown().mid(0, 4), twice);
}

// The English program hands its player every text the player says: a slideshow list the player may
// not read is told in English, with the reason in English too.
TEST_F(CopiedPlayerTest, TheEnglishPlayerTellsAListItMayNotReadInEnglish) {
  restartIn("ENGLISH");
  ASSERT_TRUE(root.endsWith("/Pelmora/")) << root.toStdString();
  QFile::remove(root + "Rondivo");
  ASSERT_TRUE(QFile::copy(kPlayer, root + "Rondivo"));
  QFile::setPermissions(root + "Rondivo", QFile::permissions(kPlayer));
  makeSlideshow("Archive_0003", "Locked", {"a.jpg"});
  ASSERT_TRUE(QFile::setPermissions(root + "Archive_0003/Pictures.ini", {}));
  const QString out = fakeHome.path() + "/out/";
  QDir().mkpath(out);
  ASSERT_TRUE(testsupport::OpenWayTo(fakeHome.path(), root + "Archive_0003"));
  ASSERT_TRUE(testsupport::GiveToOrdinaryUser(out));
  testsupport::ChildRun run;
  {
    testsupport::AsOrdinaryUser user;
    run = testsupport::RunChild(root + "Rondivo", {root + "Archive_0003"},
                                testsupport::ChildSetup()
                                    .withEnv({"QT_QPA_PLATFORM=offscreen", "ASAN_OPTIONS=detect_leaks=0",
                                              "KALVORA_PLAYER_REPORT=" + out + "report.txt",
                                              "KALVORA_PLAYER_EXIT_AFTER_MS=300"})
                                    .withAddressSpaceMb(2048));
  }
  ASSERT_TRUE(run.exited) << run.log.constData();
  const kalvora::IniFile report = kalvora::IniFile::fromBytes("[R]\r\n" + testsupport::readBytes(out + "report.txt"));
  // Nothing else to play: the window says it as its message.
  EXPECT_EQ(report.readString("R", "Message").toStdString(),
            "The slideshow's file \"Archive_0003/Pictures.ini\" cannot be read: no permission to read it.");
}
