// CD export (pictures only or the whole slideshow) and the screensaver folder.
#include <QLabel>

#include "AsUser.h"
#include "ProductionFixture.h"
#include "fExport.h"

using prodtest::ProductionTest;
using shelltest::shippedText;
using shelltest::writeText;

namespace {
// Every test starts with two slideshows. Archive_0003 has a lower- and an upper-case picture
// extension, a thumbnail and music; Archive_0004 has one picture. Only Archive_0003 is ticked.
class ExportTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    makeSlideshow("Archive_0003", "Drei", {"a.jpg", "b.JPG"});
    writeText(root + "Archive_0003/_THUMB_a.jpg", "thumb");
    writeText(root + "Archive_0003/song.mp3", "music");
    makeSlideshow("Archive_0004", "Vier", {"c.jpg"});
    tick({"Archive_0003"});
  }
  // Fills the export window's list as its own window would, ticking the folders named.
  void tick(const QStringList& folders) {
    QListWidget* list = ExportForm->CheckListBox;
    list->clear();
    for (const QString& f : {QString("Archive_0003 Drei"), QString("Archive_0004 Vier")}) {
      auto* item = new QListWidgetItem(f, list);
      // The text before the first space is the folder name that is matched against the folders to
      // tick.
      item->setCheckState(folders.contains(f.section(' ', 0, 0)) ? Qt::Checked : Qt::Unchecked);
    }
  }
  // Only plain files, sorted by name.
  QStringList names(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }
  // The program folder and the home folder become the ordinary user's, as on a user's
  // machine; a test run as root then drops to that user where file modes must bind.
  void giveFoldersToTheUser() {
    // Both folders must belong to the ordinary user before AsOrdinaryUser drops to it, or the
    // permission checks below would not bind.
    ASSERT_TRUE(testsupport::GiveToOrdinaryUser(app.path()));
    ASSERT_TRUE(testsupport::GiveToOrdinaryUser(fakeHome.path()));
  }
  std::string lastMessage() const {
    // An empty string when no message was shown, so the comparison reports a plain mismatch.
    return prompter.messageTexts().isEmpty() ? std::string() : prompter.messageTexts().last().toStdString();
  }
};
}  // namespace

TEST_F(ExportTest, PicturesOnlyCopiesNoThumbnailsAndNoLists) {
  // The export folder is recreated before every ExportToCd call in these tests.
  ASSERT_TRUE(mf->RecreateExportFolder(mf->FExportFolder));
  EXPECT_TRUE(mf->ExportToCd(true));
  // With true, only pictures are copied: the upper-case .JPG is included, while the thumbnail, the
  // music and both .ini lists are left out.
  EXPECT_EQ(names(mf->FExportFolder + "Archive_0003"), (QStringList{"a.jpg", "b.JPG"}));
  EXPECT_FALSE(QFileInfo::exists(mf->FExportFolder + "Archive_0004"));
  EXPECT_TRUE(names(mf->FExportFolder).isEmpty());  // no player files
}

TEST_F(ExportTest, WholeCdCopiesThePlayerAndEverythingOfTheSlideshow) {
  ASSERT_TRUE(mf->RecreateExportFolder(mf->FExportFolder));
  // With false, the whole slideshow and the player files at the top are exported.
  EXPECT_TRUE(mf->ExportToCd(false));
  const QStringList files = names(mf->FExportFolder + "Archive_0003");
  for (const char* f : {"Diashow.ini", "Pictures.ini", "_THUMB_a.jpg", "a.jpg", "song.mp3"})
    EXPECT_TRUE(files.contains(f)) << f;
  EXPECT_TRUE(QFileInfo(mf->FExportFolder + "Slidoplay").isFile());
  EXPECT_TRUE(QFileInfo(mf->FExportFolder + "Settings.ini").isFile());
}

TEST_F(ExportTest, RecreatingMovesTheOldExportToTheTrash) {
  writeText(mf->FExportFolder + "old.jpg", "old");
  ASSERT_TRUE(mf->RecreateExportFolder(mf->FExportFolder));
  EXPECT_TRUE(names(mf->FExportFolder).isEmpty());
  // The old export lands in the trash under the folder's own name, CDROM-Export.
  EXPECT_EQ(testsupport::readBytes(trashFiles() + "CDROM-Export/old.jpg"), "old");
}

TEST_F(ExportTest, AnExportFolderThatCannotBeEmptiedIsReportedAndKept) {
  const QString locked = app.path() + "/locked/";
  writeText(locked + "CDROM-Export/old.jpg", "old");
  giveFoldersToTheUser();
  // The parent is made read-and-search only, so CDROM-Export cannot be removed or replaced inside
  // it.
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
  mf->FExportFolder = locked + "CDROM-Export/";
  {
    testsupport::AsOrdinaryUser user;
    EXPECT_FALSE(mf->RecreateExportFolder(mf->FExportFolder));
  }
  // Write access is restored so that the second attempt below can empty the folder.
  QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Text 10202, the folder path and the reason in the user's words.
  EXPECT_EQ(lastMessage(), (shippedText(10202) + " " + locked + "CDROM-Export/\n" +
                            QString::fromUtf8("Grund: keine Berechtigung zum Schreiben"))
                               .toStdString());
  EXPECT_EQ(testsupport::readBytes(locked + "CDROM-Export/old.jpg"), "old");
  // Unlocked, the same user empties it.
  {
    testsupport::AsOrdinaryUser user;
    EXPECT_TRUE(mf->RecreateExportFolder(mf->FExportFolder));
  }
  EXPECT_TRUE(names(mf->FExportFolder).isEmpty());
}

TEST_F(ExportTest, CopyFailuresAreReportedNotHidden) {
  giveFoldersToTheUser();
  // No permissions at all on b.JPG, so reading it fails for the ordinary user.
  QFile::setPermissions(root + "Archive_0003/b.JPG", QFileDevice::Permissions());
  {
    testsupport::AsOrdinaryUser user;
    ASSERT_TRUE(mf->RecreateExportFolder(mf->FExportFolder));
    // The export reports failure but still copies a.jpg, as the last check shows.
    EXPECT_FALSE(mf->ExportToCd(true));
  }
  QFile::setPermissions(root + "Archive_0003/b.JPG", QFile::ReadOwner | QFile::WriteOwner);
  // Named with its reason (the one a picture or music file gets for the same cause), and where
  // the rest of the export is.
  EXPECT_EQ(lastMessage(), (shippedText(10201) + "\n" + root + "Archive_0003/b.JPG (keine Berechtigung zum Lesen)\n\n" +
                            "Alle anderen Dateien stehen im Ordner:\n" + mf->FExportFolder)
                               .toStdString());
  EXPECT_EQ(names(mf->FExportFolder + "Archive_0003"), QStringList{"a.jpg"});
}

TEST_F(ExportTest, ReadOnlyExportFolderStopsWithAMessage) {
  giveFoldersToTheUser();
  {
    testsupport::AsOrdinaryUser user;
    ASSERT_TRUE(mf->RecreateExportFolder(mf->FExportFolder));
  }
  // The export folder is made read-only after being recreated, so its Archive_0003 subfolder
  // cannot be made.
  QFile::setPermissions(mf->FExportFolder, QFile::ReadOwner | QFile::ExeOwner);
  {
    testsupport::AsOrdinaryUser user;
    EXPECT_FALSE(mf->ExportToCd(true));
  }
  QFile::setPermissions(mf->FExportFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Text 10100 names the subfolder that could not be made, followed by texts 10205 and 10233.
  EXPECT_EQ(lastMessage(), (shippedText(10100) + " " + mf->FExportFolder + "Archive_0003/\n" + shippedText(10205) + " " +
                            shippedText(10233))
                               .toStdString());
  // Nothing is left behind, not even hidden entries.
  EXPECT_EQ(QDir(mf->FExportFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
  EXPECT_TRUE(QFileInfo(root + "Archive_0003/a.jpg").isFile());
  // Writable again, the same user's export goes through.
  {
    testsupport::AsOrdinaryUser user;
    EXPECT_TRUE(mf->ExportToCd(true));
  }
  EXPECT_EQ(names(mf->FExportFolder + "Archive_0003"), (QStringList{"a.jpg", "b.JPG"}));
}

TEST_F(ExportTest, AFileInPlaceOfTheExportFolderIsKept) {
  // A regular file holding user data takes the export folder's place.
  QDir(mf->FExportFolder).removeRecursively();
  writeText(app.path() + "/blocked", "user data");
  mf->FExportFolder = app.path() + "/blocked/";
  // Recreation refuses, reports 10202 and leaves the file's contents intact.
  EXPECT_FALSE(mf->RecreateExportFolder(mf->FExportFolder));
  EXPECT_TRUE(messageContains(GetLanguageText(10202)));
  EXPECT_EQ(testsupport::readBytes(app.path() + "/blocked"), "user data");
}

TEST_F(ExportTest, APictureThatCannotBeCopiedIsReported) {
  ASSERT_TRUE(mf->RecreateExportFolder(mf->FExportFolder));
  // A directory at the picture's target path makes that single copy fail.
  QDir().mkpath(mf->FExportFolder + "Archive_0003/a.jpg/inside");  // a folder where a.jpg goes
  EXPECT_FALSE(mf->ExportToCd(true));
  EXPECT_TRUE(messageContains(GetLanguageText(10201)));
  EXPECT_TRUE(messageContains("a.jpg"));
  // The blocking directory is kept, and b.JPG is copied despite the earlier failure.
  EXPECT_TRUE(QFileInfo(mf->FExportFolder + "Archive_0003/a.jpg/inside").isDir());
  EXPECT_TRUE(QFileInfo(mf->FExportFolder + "Archive_0003/b.JPG").isFile());
}

TEST_F(ExportTest, AnExportSubfolderThatCannotBeMadeStopsTheExport) {
  ASSERT_TRUE(mf->RecreateExportFolder(mf->FExportFolder));
  // A file at the subfolder's path stops the export with 10100 and is kept unchanged.
  writeText(mf->FExportFolder + "Archive_0003", "a file where the folder goes");
  EXPECT_FALSE(mf->ExportToCd(true));
  EXPECT_TRUE(messageContains(GetLanguageText(10100)));
  EXPECT_EQ(testsupport::readBytes(mf->FExportFolder + "Archive_0003"), "a file where the folder goes");
}

TEST_F(ExportTest, ScreensaverCancelCancels) {
  writeText(mf->FScreensaverFolder + "keep.txt", "keep");
  EXPECT_FALSE(mf->InstallScreensaver());  // the driver cancels the export window
  // Cancelling leaves the existing screensaver folder contents as they were.
  EXPECT_EQ(testsupport::readBytes(mf->FScreensaverFolder + "keep.txt"), "keep");
  EXPECT_EQ(modal.shown, QStringList{"ExportForm"});
}

TEST_F(ExportTest, ScreensaverFolderHoldsPlayerSlideshowsAndSettings) {
  QString label;
  modal.handlers["ExportForm"] = [&](QWidget* w) {
    label = w->findChild<QLabel*>("DoLabel")->text();
    // The window lists the slideshows afresh when it shows: tick as the user would.
    auto* list = w->findChild<QListWidget*>("CheckListBox");
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().startsWith("Archive_0003 ")) list->item(i)->setCheckState(Qt::Checked);
    // Closes the export window with OK after ticking Archive_0003.
    prodtest::ModalDriver::finish(w, kalvora::mrOk);
  };
  QString sub;
  modal.handlers["AnweisungForm"] = [&](QWidget* w) {
    sub = w->findChild<QLabel*>("MakeSubLabel")->text();
    // The hint window's NeroBitBtn stays hidden for the screensaver.
    EXPECT_TRUE(w->findChild<QWidget*>("NeroBitBtn")->isHidden());
  };
  EXPECT_TRUE(mf->InstallScreensaver());
  EXPECT_EQ(label, GetLanguageText(2603));
  EXPECT_EQ(modal.shown, (QStringList{"ExportForm", "AnweisungForm"}));
  // The hint's sub label includes text 10203.
  EXPECT_TRUE(sub.contains(GetLanguageText(10203)));
  EXPECT_TRUE(QFileInfo(mf->FScreensaverFolder + "Slidoplay").isFile());
  // Unlike the pictures-only export, thumbnails are copied; the unticked Archive_0004 is not.
  EXPECT_TRUE(QFileInfo(mf->FScreensaverFolder + "Archive_0003/_THUMB_a.jpg").isFile());
  EXPECT_FALSE(QFileInfo::exists(mf->FScreensaverFolder + "Archive_0004"));
  const kalvora::IniFile settings(mf->FScreensaverFolder + "Settings.ini");
  // EffectMode and Fullscreen are written over the shipped settings, while Speed keeps its shipped
  // value.
  EXPECT_EQ(settings.readString("SETTINGS", "EffectMode"), "RANDOM");
  EXPECT_EQ(settings.readString("SETTINGS", "Fullscreen"), "FALSE");  // the player's full screen
  EXPECT_EQ(settings.readString("SETTINGS", "Speed"), "3");            // other keys stay
}
