// Start-up of the main window on a temporary program folder and home folder.
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <sys/stat.h>
#include <unistd.h>

#include "AsUser.h"
#include "Drives.h"
#include "LimitedChild.h"
#include "ShellFixture.h"
#include "SmallDisk.h"

using shelltest::ShellTest;
using shelltest::writeText;

// On a first start, start() works out every folder from the home folder and the program folder and
// creates each one. It copies the two sample slideshows into the German archive root. It also puts
// the player's files and its desktop launcher in place, all without asking the user anything.
TEST_F(ShellTest, FirstStartCreatesTheArchiveRootWithSamplesAndThePlayerFiles) {
  TMainForm& f = start();
  const QString root = home() + "Kalvora/";
  EXPECT_EQ(f.FAppDir, appDir);
  EXPECT_EQ(f.FTempPicFolder, appDir + "temppic/");
  EXPECT_EQ(f.FArchiveRoot, root);
  EXPECT_EQ(f.FVideoFolder, home() + "DVD-Diashow/");
  EXPECT_EQ(f.FEncoderFolder, home() + "DVD-Diashow/encoder/");
  EXPECT_EQ(f.FExportFolder, home() + "CDROM-Export/");
  EXPECT_EQ(f.FScreensaverFolder, home() + "Documents/Diashow_Screensaver/");
  EXPECT_EQ(f.FPersonalFolder, home() + "Documents/");
  EXPECT_EQ(f.FFramesPerSecond, 25);
  EXPECT_EQ(f.FTransitionFrames, 12);
  // Each folder start-up must have made is checked in turn, and the streamed path names the one
  // that fails.
  for (const QString& folder : {appDir + "thumbs", appDir + "temppic", appDir + "gallery", f.FVideoFolder,
                                f.FEncoderFolder, root + "del", root + "Archive_0001", root + "Archive_0002"})
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
  for (const char* s : {"Archive_0001", "Archive_0002"}) {
    EXPECT_TRUE(QFileInfo::exists(root + s + "/Pictures.ini"));
    EXPECT_TRUE(QFileInfo::exists(root + s + "/a.jpg"));
    EXPECT_TRUE(QFileInfo::exists(root + s + "/Bumble Bee - Tessaro.mp3"));
  }
  EXPECT_TRUE(QFileInfo::exists(root + "del/Diashow.ini"));
  // The player's own files sit directly in the archive root, beside the slideshow folders.
  for (const char* file : {"Autorun.inf", "play.ply", "intro.ply", "Settings.ini", "Effects.ini", "Language.ini"})
    EXPECT_TRUE(QFileInfo::exists(root + file)) << file;
  // The player must be present after the copy and must also keep its execute permission.
  EXPECT_TRUE(QFileInfo(root + "Slidoplay").isExecutable());
  kalvora::IniFile playerTexts(root + "Language.ini");
  // Language.ini in the root holds the player's texts in the current language, so its PLAYER
  // section reads back in German here.
  EXPECT_EQ(playerTexts.readString("PLAYER", "100003"), "Ende der Diashow");
  // The desktop launcher of the player.
  const QByteArray link = testsupport::readBytes(home() + "Desktop/Slidoplay.desktop");
  // The launcher's Exec line puts the player path in double quotes.
  EXPECT_TRUE(link.contains("Exec=\"" + root.toUtf8() + "Slidoplay\"")) << link.toStdString();
  EXPECT_TRUE(prompter.questions().empty()) << prompter.messageTexts().join("|").toStdString();
}

// With no slideshow open, only the archive page shows and the menus that act on an open slideshow
// are disabled. The archive list holds the two sample folders, and its first row is selected.
TEST_F(ShellTest, AfterStartUpOnlyTheArchiveTabShowsAndTheFirstSlideshowIsSelected) {
  TMainForm& f = start();
  EXPECT_EQ(f.PageControl1->currentIndex(), 0);
  EXPECT_EQ(f.PageControl1->tabText(0), "Archive");
  // The other pages stay in the tab widget but are hidden, so indexOf gives each page's real index
  // for the visibility check.
  for (QWidget* page : {f.TabSheet1, f.TabSheet4, f.TabSheet3, f.TabSheet2})
    EXPECT_FALSE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(page))) << page->objectName().toStdString();
  EXPECT_TRUE(f.PageControl1->isTabVisible(0));
  EXPECT_FALSE(f.Diashow1->menuAction()->isEnabled());
  EXPECT_FALSE(f.Drucken1->menuAction()->isEnabled());
  EXPECT_TRUE(f.Import1->isEnabled());  // the import needs no open slideshow
  EXPECT_FALSE(f.CDfrFotolaborerstellen1->isEnabled());
  EXPECT_FALSE(f.EinstellungenDiashow1->isEnabled());
  ASSERT_EQ(f.OpenListBox->count(), 2);
  // Each entry joins the folder name and the slideshow title with a space.
  EXPECT_EQ(f.OpenListBox->item(0)->text(), "Archive_0001 Beispiel Archive_0001");
  EXPECT_EQ(f.OpenListBox->currentRow(), 0);
  EXPECT_EQ(f.windowTitle(), "Kalvora Plus");
  EXPECT_EQ(f.NewBitBtn->text(), "Neue Diashow anlegen");
  EXPECT_EQ(f.SpeedButton4->toolTip(), "Alle Bilder aus der Diashow entfernen");
  EXPECT_EQ(f.FullscreenCheckBox->text(), "Vollbild Modus");
  // The slideshow list must sit in its panel and be reachable through findChild by its object
  // name.
  ASSERT_NE(f.DiashowListBox, nullptr);
  EXPECT_EQ(f.DiashowListBox->parentWidget(), f.ListBoxPanel);
  EXPECT_EQ(f.findChild<QWidget*>("DiashowListBox"), f.DiashowListBox);
}

// Sample folders are copied only into a root that start-up creates, while the player files of the
// root are written again on every start. A change of language moves the program to a root of its
// own.
TEST_F(ShellTest, SecondStartKeepsTheSlideshowsButRenewsThePlayerFiles) {
  start();
  const QString root = home() + "Kalvora/";
  // Stands for user edits to a sample folder and for outdated player files, made between two
  // starts.
  shelltest::writeText(root + "Archive_0001/Pictures.ini", "changed by the user\r\n");
  QFile::remove(root + "Archive_0002/a.jpg");
  shelltest::writeText(root + "play.ply", "old");
  shelltest::writeText(root + "Effects.ini", "1000;0;1;1;0\r\n");
  // Destroying the form ends the first run, so the next start() builds a new window that reads the
  // changed setting.
  form.reset();
  setSetting("Language", "ENGLISH");
  start();
  // The sample folders of the German root are not copied again...
  EXPECT_EQ(testsupport::readBytes(root + "Archive_0001/Pictures.ini"), "changed by the user\r\n");
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_0002/a.jpg"));
  // ...and English uses a root of its own, created now with the player under its English name.
  const QString english = home() + "Pelmora/";
  EXPECT_EQ(form->FArchiveRoot, english);
  EXPECT_EQ(form->FVideoFolder, home() + "DVD-Slideshow/");
  EXPECT_EQ(form->FScreensaverFolder, home() + "Documents/Slideshow_Screensaver/");
  EXPECT_TRUE(QFileInfo(english + "Rondivo").isExecutable());
  EXPECT_EQ(testsupport::readBytes(english + "Autorun.inf"), "[autorun]\r\nlabel=Slideshow\r\n");
  EXPECT_TRUE(QFileInfo::exists(home() + "Desktop/Rondivo.desktop"));
  EXPECT_EQ(kalvora::IniFile(english + "Language.ini").readString("PLAYER", "100003"), "End of the slideshow");
  EXPECT_EQ(form->windowTitle(), "Slidora");
  // Back in German: the player files of the German root are copied again over older ones.
  form.reset();
  setSetting("Language", "GERMAN");
  start();
  // play.ply was overwritten with "old" above, and after this start it again holds the program's
  // copy; Effects.ini again matches the one in the program folder.
  EXPECT_EQ(testsupport::readBytes(root + "play.ply"), "play");
  EXPECT_EQ(testsupport::readBytes(root + "Effects.ini"), testsupport::readBytes(appDir + "Effects.ini"));
}

// Each player file in the root is replaced here by a link to a private file elsewhere. Start-up
// must remove the link and write a plain file in its place, leaving the target's contents and mode
// untouched.
TEST_F(ShellTest, StartUpReplacesLinksInTheArchiveRootNotTheFilesTheyName) {
  start();
  const QString root = home() + "Kalvora/";
  form.reset();
  // Each file the start puts into the root is a link to a private file elsewhere.
  testsupport::TempFolder elsewhere;
  const QStringList names{"Slidoplay", "Settings.ini", "play.ply", "intro.ply", "Effects.ini", "Autorun.inf",
                          "Language.ini"};
  for (const QString& name : names) {
    const QString outside = elsewhere.path() + "/" + name;
    shelltest::writeText(outside, "private " + name.toUtf8());
    // The target's mode is read back after start-up, so a chmod that followed the link would show
    // up as a mode other than 0600.
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0600), 0);
    QFile::remove(root + name);
    ASSERT_TRUE(QFile::link(outside, root + name)) << name.toStdString();
  }
  start();
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QString outside = elsewhere.path() + "/" + name;
    EXPECT_EQ(testsupport::readBytes(outside), "private " + name.toUtf8());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(outside).constData(), &st), 0);
    // The mask keeps the permission bits together with the setuid, setgid and sticky bits, and
    // drops the file type.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_FALSE(QFileInfo(root + name).isSymLink());
    EXPECT_TRUE(QFileInfo(root + name).isFile());
  }
  // The root must also hold fresh copies of these files, such as play.ply and the Settings.ini
  // from the program folder's diashow subfolder.
  EXPECT_EQ(testsupport::readBytes(root + "play.ply"), "play");
  EXPECT_EQ(testsupport::readBytes(root + "Settings.ini"), testsupport::readBytes(appDir + "diashow/Settings.ini"));
  EXPECT_TRUE(QFileInfo(root + "Slidoplay").isExecutable());
  EXPECT_EQ(kalvora::IniFile(root + "Language.ini").readString("PLAYER", "100003"), "Ende der Diashow");
}

// The folders and launchers the start fills are the program's own: a link put in the place of
// one is replaced, and what it names stays as it was.
TEST_F(ShellTest, StartUpWritesNothingThroughALinkInThePlaceOfItsFoldersOrLaunchers) {
  // A file in the program's encoder folder is expected later in the encoder subfolder of the video
  // folder, so the copy can be checked after the links are planted.
  writeText(appDir + "encoder/codec.cfg", "encoder");
  start();
  form.reset();
  const QString root = home() + "Kalvora/";
  // The menu launcher's folder comes from QStandardPaths.
  const QString menu = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
  testsupport::TempFolder elsewhere;
  const QString outside = elsewhere.path() + "/";
  // Each entry names a place the start fills, the outside target a link there will point to, and
  // whether the place is a folder or a file.
  struct Linked {
    QString place, target;
    bool folder;
  } const linked[] = {{root + "del", outside + "ordner", true},
                      {home() + "DVD-Diashow/encoder", outside + "encoder", true},
                      {home() + "Desktop/Slidoplay.desktop", outside + "desk.txt", false},
                      {menu + "/kalvora-slidoplay.desktop", outside + "menu.txt", false}};
  // The existing folder or file is removed first, because QFile::link cannot create the link while
  // something still stands at that place.
  for (const Linked& l : linked) {
    if (l.folder) {
      ASSERT_TRUE(QDir().mkpath(l.target));
      ASSERT_TRUE(QDir(l.place).removeRecursively());
    } else {
      writeText(l.target, "private");
      ASSERT_TRUE(QFile::remove(l.place));
    }
    ASSERT_TRUE(QFile::link(l.target, l.place)) << l.place.toStdString();
  }
  start();
  for (const Linked& l : linked) {
    SCOPED_TRACE(l.place.toStdString());
    // The link itself must be gone, with a real folder or file in its place.
    EXPECT_FALSE(QFileInfo(l.place).isSymLink());
    if (l.folder) {
      EXPECT_TRUE(QFileInfo(l.place).isDir());
      // The outside folder must still be empty, so nothing meant for the del folder or the encoder
      // folder went through the link.
      EXPECT_EQ(QDir(l.target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    } else {
      EXPECT_TRUE(QFileInfo(l.place).isFile());
      EXPECT_EQ(testsupport::readBytes(l.target), "private");
    }
  }
  EXPECT_TRUE(QFileInfo(root + "del/Diashow.ini").isFile());
  EXPECT_EQ(testsupport::readBytes(home() + "DVD-Diashow/encoder/codec.cfg"), "encoder");
  EXPECT_TRUE(testsupport::readBytes(home() + "Desktop/Slidoplay.desktop").startsWith("[Desktop Entry]"));
  EXPECT_TRUE(QFileInfo(menu + "/kalvora-slidoplay.desktop").isExecutable());
  const QString told = prompter.messageTexts().join("|");
  // None of these shipped texts may appear among the messages, so replacing the links is not
  // reported to the user.
  for (int id : {10100, 10103, 10201}) EXPECT_FALSE(told.contains(shelltest::shippedText(id))) << told.toStdString();
}

// A player program missing from the program folder is told at start when there is none in the
// archive root either; one copied there before still plays.
TEST_F(ShellTest, AMissingPlayerProgramIsToldAtStart) {
  // Three starts run in a row, each removing more. First both copies of the player exist, then
  // only the copy in the root, which still counts, and finally neither, which must bring the
  // message.
  const QString root = home() + "Kalvora/";
  // The expected message is shipped text 14102 followed by the player's path in the program
  // folder.
  const QString told = shelltest::shippedText(14102) + " " + appDir + "diashow/Slidoplay";
  struct Step {
    bool inProgramFolder, inRoot, toldNow;
  } const steps[] = {{true, true, false}, {false, true, false}, {false, false, true}};
  for (const Step& step : steps) {
    // The trace label joins the two flags as digits: the first step reads 11, the second 01 and
    // the third 00.
    SCOPED_TRACE(std::to_string(step.inProgramFolder) + std::to_string(step.inRoot));
    // Removals carry over to later steps, because nothing in the loop puts a removed file back.
    if (!step.inProgramFolder) QFile::remove(appDir + "diashow/Slidoplay");
    if (!step.inRoot) QFile::remove(root + "Slidoplay");
    // Messages are counted before each start, so only those of this start are compared.
    const qsizetype before = prompter.messageTexts().size();
    start();
    form.reset();
    const QString messages = prompter.messageTexts().mid(before).join("|");
    EXPECT_EQ(messages.contains(told), step.toldNow) << messages.toStdString();
    // The root copy exists exactly as long as the steps leave it there: start-up neither brings it
    // back without a source nor removes it.
    EXPECT_EQ(QFileInfo(root + "Slidoplay").isFile(), step.inRoot);
  }
}

// A file "Slidoplay" on the desktop goes (to the trash) only when it is a copy of the player an
// older version left there; the user's own file of that name stays, also one as long.
TEST_F(ShellTest, TheDesktopFileSlidoplayGoesOnlyWhenItIsACopyOfThePlayer) {
  const QString onDesktop = home() + "Desktop/Slidoplay";
  const QByteArray player = testsupport::readBytes(appDir + "diashow/Slidoplay");
  // The player is a short shell script, and the second case below has the same length with one
  // byte changed, so its size alone cannot tell the two files apart.
  ASSERT_EQ(player, "#!/bin/sh\nexit 0\n");
  // Three contents are tried for the desktop file: unrelated text, text of equal length with
  // different bytes, and an exact copy of the player.
  struct Case {
    const char* what;
    QByteArray bytes;
    bool goes;
  } const cases[] = {{"the user's notes", "Meine Notizen zur Diashow", false},
                     {"as long as the player", "#!/bin/sh\nexit 1\n", false},
                     {"a copy of the player", player, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeText(onDesktop, c.bytes);
    start();
    form.reset();
    EXPECT_EQ(QFileInfo::exists(onDesktop), !c.goes);
    if (!c.goes) {
      EXPECT_EQ(testsupport::readBytes(onDesktop), c.bytes);
    }
    // The removed copy must show up in the freedesktop trash under the home folder rather than
    // vanish.
    EXPECT_EQ(QFileInfo::exists(home() + ".local/share/Trash/files/Slidoplay"), c.goes);
  }
}

// Without a player there is nothing for a launcher to start: none is written.
TEST_F(ShellTest, NoLauncherIsWrittenForAPlayerThatIsNotThere) {
  const QString menu = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
  // Without the program's player nothing is copied into the root and no desktop or menu launcher
  // is written; only the message about the missing player is shown.
  QFile::remove(appDir + "diashow/Slidoplay");
  start();
  EXPECT_FALSE(QFileInfo::exists(home() + "Kalvora/Slidoplay"));
  EXPECT_FALSE(QFileInfo::exists(home() + "Desktop/Slidoplay.desktop"));
  EXPECT_FALSE(QFileInfo::exists(menu + "/kalvora-slidoplay.desktop"));
  EXPECT_TRUE(prompter.messageTexts().join("|").contains(shelltest::shippedText(14102)));
}

// A start-up copy into a full archive disk names each file with its reason.
TEST_F(ShellTest, AFullDiskNamesTheReasonOfEachStartUpCopy) {
  start();
  form.reset();
  const QString root = home() + "Kalvora/";
  // SmallDisk puts a small file system at the root, and the test is skipped when the environment
  // cannot mount one.
  testsupport::SmallDisk disk(root);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  // Filling the disk makes each start-up copy into the root fail.
  ASSERT_TRUE(disk.fill());
  start();
  // All the failures arrive together in a single message.
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  const QString report = prompter.messageTexts().first();
  // Each failed path is followed by the shipped reason in parentheses, for example root +
  // "play.ply (" + text + ")".
  const QString full = " (" + shelltest::shippedText(10231) + ")";
  for (const char* file : {"play.ply", "Slidoplay", "Effects.ini"})
    EXPECT_TRUE(report.contains(root + file + full)) << file << "\n" << report.toStdString();
}

TEST_F(ShellTest, AnUnknownLanguageFallsBackToGerman) {
  setSetting("Language", "KLINGON");
  start();
  // "KLINGON" is not a known language, so German is used, together with the German root and the
  // German texts.
  EXPECT_EQ(CurrentLanguage(), "GERMAN");
  EXPECT_EQ(form->FArchiveRoot, home() + "Kalvora/");
  EXPECT_EQ(GetLanguageText(515), "Abbrechen");
  // Language names are matched without regard to case, so "english" loads English.
  setSetting("Language", "english");
  LoadLanguage();
  EXPECT_EQ(CurrentLanguage(), "ENGLISH");
}

TEST_F(ShellTest, MissingSettingsAndTextFilesAreReportedAndStartUpGoesOn) {
  QFile::remove(appDir + "Generator.ini");
  QFile::remove(appDir + "Language.ini");
  QFile::remove(appDir + "Effects.ini");
  start();
  const QStringList messages = prompter.messageTexts();
  ASSERT_EQ(messages.size(), 3);
  // Language.ini is gone, so these two messages come in fixed German wording rather than from the
  // texts file.
  EXPECT_EQ(messages[0], appDir + "Generator.ini nicht gefunden!");
  EXPECT_EQ(messages[1], appDir + "Language.ini nicht gefunden!");
  // Without texts the start-up report still says what is wrong, as the language file would.
  EXPECT_EQ(messages[2], shelltest::shippedText(10101) + " " + appDir + "Effects.ini");
  EXPECT_EQ(CurrentLanguage(), "GERMAN");
  // With no texts loaded, every lookup gives an empty string, and the button shows no caption.
  EXPECT_EQ(GetLanguageText(515), "");
  EXPECT_EQ(form->NewBitBtn->text(), "");
  EXPECT_TRUE(QFileInfo(home() + "Kalvora/Archive_0001").isDir());
}

TEST_F(ShellTest, AMissingEffectListIsReportedAndStartUpGoesOn) {
  QFile::remove(appDir + "Effects.ini");
  TMainForm& f = start();
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts()[0].contains(appDir + "Effects.ini"));
  // The effect list is empty, yet the archive is still built and listed.
  EXPECT_EQ(f.FEffectsList.count(), 0);
  EXPECT_TRUE(QFileInfo(home() + "Kalvora/Archive_0001").isDir());
  EXPECT_EQ(f.OpenListBox->count(), 2);
  // Nothing to apply: nothing is raised and the preview keeps its effect.
  const int effect = f.PicImage1->PaintEffect();
  const unsigned grain = f.PicImage1->EffectGrain();
  EXPECT_NO_THROW(f.ApplyEffect(1));
  EXPECT_EQ(f.PicImage1->PaintEffect(), effect);
  EXPECT_EQ(f.PicImage1->EffectGrain(), grain);
}

TEST_F(ShellTest, AFolderThatCannotBeCreatedIsReportedAndStartUpGoesOn) {
  // A file where the video folder should be: neither it nor its encoder folder can be made.
  shelltest::writeText(home() + "DVD-Diashow", "a file, not a folder");
  TMainForm& f = start();
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  const QString report = prompter.messageTexts()[0];
  // Each with the reason that stopped it.
  for (const QString& folder : {home() + "DVD-Diashow/", home() + "DVD-Diashow/encoder/"})
    EXPECT_TRUE(report.contains(shelltest::shippedText(10100) + " " + folder + "\n" + shelltest::shippedText(10205) + " " +
                                shelltest::shippedText(10238)))
        << report.toStdString();
  // The archive root and its samples are still made, so the start-up steps after the failed
  // folders still run.
  EXPECT_TRUE(QFileInfo(f.FArchiveRoot + "Archive_0002").isDir());
  EXPECT_EQ(f.OpenListBox->count(), 2);
}

// Each Drive setting is tried in turn. An empty value, a drive letter or a path that does not
// exist falls back to the home folder, while an existing folder becomes the root with one trailing
// slash; only the path that does not exist is reported.
TEST_F(ShellTest, DriveValuesChooseTheStorageRoot) {
  testsupport::TempFolder volume;
  struct Case {
    QString drive;
    QString root;
    bool reported;
  };
  const QList<Case> cases = {
      {"", home(), false},
      {"C", home(), false},
      {"d:\\", home(), false},
      {volume.path(), volume.path() + "/", false},
      {volume.path() + "/", volume.path() + "/", false},
      {volume.path() + "/gone", home(), true},
  };
  for (const Case& c : cases) {
    setSetting("Drive", c.drive);
    // A new prompter for each case keeps the messages of earlier starts from counting.
    prompter = kalvora::ScriptedPrompter();
    start();
    EXPECT_EQ(form->FArchiveRoot, c.root + "Kalvora/") << c.drive.toStdString();
    EXPECT_EQ(!prompter.messageTexts().isEmpty(), c.reported) << c.drive.toStdString();
    // The combo box's selected item carries the same value as FDrive.
    EXPECT_EQ(form->DriveComboBox1->currentData().toString(), form->FDrive);
    form->SaveGeneratorSettings();
    const QString saved = kalvora::IniFile(appDir + "Generator.ini").readString("SETTINGS", "Drive");
    // The home fallback is saved as an empty Drive value, and a volume is saved without its
    // trailing slash: volume.path() + "/" is stored as volume.path().
    EXPECT_EQ(saved, c.root == home() ? QString() : volume.path()) << c.drive.toStdString();
    form.reset();
  }
}

// An empty value and drive letters map to the home folder plus a slash. Any other path ends in
// exactly one slash, so "/" stays "/".
TEST(Drives, ARootPathEndsInExactlyOneSlash) {
  const QString home = QDir::homePath();
  const struct {
    QString drive, root;
  } cases[] = {{"", home + "/"}, {"C:", home + "/"}, {"/mnt/platte", "/mnt/platte/"}, {"/mnt/platte/", "/mnt/platte/"},
               {"/", "/"}};
  for (const auto& c : cases) EXPECT_EQ(DriveRootPath(c.drive), c.root) << c.drive.toStdString();
}

TEST_F(ShellTest, EffectNumberIsLimitedToTheEffectLines) {
  kalvora::StringList lines;
  // Forty identical effect lines are written, and the setting of 50 is then clamped to 40 in the
  // spin box, in the field and in the saved settings.
  for (int i = 0; i < 40; ++i) lines.add("2001;10;4;2;5");
  lines.saveToFile(appDir + "Effects.ini");
  setSetting("Effect", "50");
  TMainForm& f = start();
  EXPECT_EQ(f.SpinEdit1->maximum(), 40);
  EXPECT_EQ(f.SpinEdit1->value(), 40);
  EXPECT_EQ(f.FEffectNumber, 40);
  f.SaveGeneratorSettings();
  EXPECT_EQ(kalvora::IniFile(appDir + "Generator.ini").readString("SETTINGS", "Effect"), "40");
}

TEST_F(ShellTest, ShellLinksQuoteTheirTarget) {
  TMainForm& f = start();
  const QString link = home() + "Desktop/odd.desktop";
  ASSERT_TRUE(f.CreateShellLink("/media/my disk/$x\"y\\z/Slidoplay", link, "Slidoplay"));
  const QString text = QString::fromUtf8(testsupport::readBytes(link));
  // Inside the quotes, each $, " and backslash gets a backslash, and every backslash is then
  // doubled once more. So $ is written as \\$ and a single backslash as four.
  EXPECT_TRUE(text.contains("Exec=\"/media/my disk/\\\\$x\\\\\"y\\\\\\\\z/Slidoplay\"\n")) << text.toStdString();
  // The Path line is not quoted, so only its backslashes are doubled: \z is written as \\z.
  EXPECT_TRUE(text.contains("Path=/media/my disk/$x\"y\\\\z\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("Name=Slidoplay\n"));
  EXPECT_TRUE(QFileInfo(link).isExecutable());
  // A target folder that does not exist makes CreateShellLink return false rather than create the
  // folder.
  EXPECT_FALSE(f.CreateShellLink("/x/Slidoplay", home() + "no such folder/x.desktop", "x"));
}

// A disk that does not take permissions leaves the player's launcher not runnable: the start
// says so (in a child, where every chmod by name is refused).
TEST_F(ShellTest, ALauncherThatCannotBeMadeRunnableIsTold) {
  const QString menu = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
  const QString told = "Die Verknüpfung zum Abspielprogramm konnte nicht angelegt werden: " + menu + "/kalvora-slidoplay.desktop";
  // start() runs in a child process in which changes of permission are refused. The child's exit
  // code tells the outcome: 3 when the refusal could not be set up, 2 when the message is absent
  // and 0 when it is shown.
  const testsupport::ChildRun run = testsupport::RunInChild(
      [&] {
        if (!testsupport::RefusePermissionChanges(false)) return 3;
        start();
        return prompter.messageTexts().join("\n").contains(told) ? 0 : 2;
      },
      0, 60);
  // A child ended by a signal fails here, so its status is never read as an exit code.
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitCode, 0) << (run.exitCode == 2 ? "not told" : "no filter");
  // Without the filter the launcher is made runnable and nothing is told.
  start();
  EXPECT_TRUE(QFileInfo(menu + "/kalvora-slidoplay.desktop").isExecutable());
  EXPECT_FALSE(prompter.messageTexts().join("\n").contains(told));
}

// Every control of the main window on its page, group or panel, once, with the state it starts in: the
// ranges, lengths and texts the handlers rely on, and each control's signal reaching its handler.
TEST_F(ShellTest, TheMainWindowHoldsEachControlInItsPlaceAndWiresItsHandlers) {
  TMainForm& f = start();
  QStringList pages;
  for (int i = 0; i < f.PageControl1->count(); ++i) pages << f.PageControl1->widget(i)->objectName();
  // The archive page comes first, followed by the four pages that start hidden.
  EXPECT_EQ(pages, (QStringList{"TabSheet5", "TabSheet1", "TabSheet4", "TabSheet3", "TabSheet2"}));
  struct Place {
    const char* name;
    const char* container;
  };
  const Place places[] = {
      {"OpenListBox", "TabSheet5"}, {"NewBitBtn", "TabSheet5"}, {"Open1BitBtn", "TabSheet5"},
      {"Delete1BitBtn", "TabSheet5"}, {"BetrachterBitBtn", "TabSheet5"}, {"Image2", "TabSheet5"},
      {"OpenBitBtn", "TabSheet1"}, {"Label1", "TabSheet1"}, {"FileListBox", "TabSheet1"},
      {"SpeedButton1", "TabSheet1"}, {"SpeedButton2", "TabSheet1"}, {"SpeedButton3", "TabSheet1"},
      {"SpeedButton4", "TabSheet1"}, {"DiashowListBox", "ListBoxPanel"}, {"ListBoxPanel", "TabSheet1"},
      {"DiashowLabel", "TabSheet1"}, {"Label5", "PreviewColumn"}, {"ViewPicImage", "PreviewColumn"},
      {"TextLabel", "TextPanel"}, {"TextEdit", "TextPanel"}, {"TextPanel", "PreviewColumn"},
      {"BildbearbeitungBitBtn", "PreviewColumn"}, {"Betrachter2BitBtn", "PreviewColumn"},
      {"SpeedButton5", "PreviewColumn"}, {"SpeedButton6", "PreviewColumn"}, {"SpeedButton7", "PreviewColumn"},
      {"SpeedButton9", "PreviewColumn"}, {"SpeedButton10", "PreviewColumn"}, {"PreviewColumn", "TabSheet1"},
      {"PicImage3", "TabSheet1"}, {"DruckenBitBtn", "TabSheet4"}, {"FotolaborBitBtn", "TabSheet4"},
      {"AudioListBox", "GroupBox2"}, {"OpenAudioBitBtn", "GroupBox2"}, {"StartRipperBitBtn", "GroupBox2"},
      {"InfoBitBtn", "GroupBox2"}, {"DeleteAudioBitBtn", "GroupBox2"}, {"PlayBitBtn", "GroupBox2"},
      {"PauseBitBtn", "GroupBox2"}, {"StopBitBtn", "GroupBox2"}, {"GroupBox2", "TabSheet3"},
      {"Label8", "GroupBox3"}, {"SecEdit", "GroupBox3"}, {"Label7", "GroupBox3"}, {"GroupBox3", "TabSheet3"},
      {"EndlessPlayCheckBox", "GroupBox4"}, {"FullscreenCheckBox", "GroupBox4"}, {"ManuellCheckBox", "GroupBox4"},
      {"TextCheckBox", "GroupBox4"}, {"PictureNameCheckBox", "GroupBox4"}, {"GroupBox4", "TabSheet3"},
      {"TextcolorButton", "GroupBox7"}, {"BKGColorButton", "GroupBox7"}, {"TextColorPanel", "GroupBox7"},
      {"BKGColorPanel", "GroupBox7"}, {"TextOffsetLabel", "GroupBox7"}, {"SpinEdit2", "GroupBox7"},
      {"GroupBox7", "TabSheet3"}, {"OFFRadioButton", "GroupBox5"}, {"ONRadioButton", "GroupBox5"},
      {"RNDRadioButton", "GroupBox5"}, {"Label27", "EffectPanel"}, {"SpinEdit1", "EffectPanel"},
      {"ShowAgainButton", "EffectPanel"}, {"EffectPanel", "GroupBox5"}, {"PicImage1", "GroupBox5"},
      {"GroupBox5", "TabSheet3"}, {"MakeDiashowBitBtn", "GroupBox8"}, {"AbbrechenBitBtn", "GroupBox8"},
      {"GroupBox8", "TabSheet3"}, {"DriveComboBox1", "GroupBox1"}, {"PathButton", "GroupBox1"},
      {"GroupBox1", "TabSheet2"}, {"TitleLabel", "TabSheet2"}, {"TitleEdit", "TabSheet2"},
      {"TipsCheckBox", "TabSheet2"}, {"PrintPreviewCheckBox", "TabSheet2"}, {"Uebernehmen2BitBtn", "TabSheet2"},
      {"PicProgressBar", "StatusBar1"},
  };
  // Each name must occur exactly once and have its container as its direct parent, not just as
  // some ancestor.
  for (const Place& p : places) {
    SCOPED_TRACE(p.name);
    const QList<QWidget*> found = f.findChildren<QWidget*>(QString::fromLatin1(p.name));
    ASSERT_EQ(found.size(), 1);
    QWidget* container = f.findChild<QWidget*>(QString::fromLatin1(p.container));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(found[0]->parentWidget(), container);
  }
  // The state the window starts in.
  EXPECT_EQ(f.statusBar(), f.StatusBar1);
  EXPECT_EQ(f.centralWidget(), f.PageControl1);
  EXPECT_EQ(f.PicProgressBar->minimum(), 0);
  EXPECT_EQ(f.PicProgressBar->maximum(), 100);
  EXPECT_TRUE(f.PicProgressBar->isHidden());
  // Both timers belong to the window, are single-shot with a 200 ms interval, and are idle when
  // the window starts.
  for (QTimer* t : {f.Timer1, f.Timer2}) {
    EXPECT_EQ(t->parent(), &f);
    EXPECT_EQ(t->interval(), 200);
    EXPECT_TRUE(t->isSingleShot());
    EXPECT_FALSE(t->isActive());
  }
  EXPECT_EQ(f.FileListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(f.SpeedButton1->text(), ">");
  EXPECT_EQ(f.SpeedButton2->text(), ">>");
  EXPECT_EQ(f.SpeedButton3->text(), "<");
  EXPECT_EQ(f.SpeedButton4->text(), "<<");
  EXPECT_EQ(f.SpeedButton5->text(), QString::fromUtf8("\u21bb"));
  EXPECT_EQ(f.SpeedButton6->text(), QString::fromUtf8("\u21ba"));
  EXPECT_EQ(f.SpeedButton7->text(), "180");
  EXPECT_EQ(f.SpeedButton9->text(), QString::fromUtf8("\u2194"));
  EXPECT_EQ(f.SpeedButton10->text(), QString::fromUtf8("\u2195"));
  for (QWidget* w : {static_cast<QWidget*>(f.SpeedButton5), static_cast<QWidget*>(f.SpeedButton6),
                     static_cast<QWidget*>(f.SpeedButton7), static_cast<QWidget*>(f.SpeedButton9),
                     static_cast<QWidget*>(f.SpeedButton10), static_cast<QWidget*>(f.BildbearbeitungBitBtn)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  EXPECT_TRUE(f.PicImage3->isHidden());
  // The picture keeps its place in the layout while it is hidden.
  EXPECT_TRUE(f.ViewPicImage->sizePolicy().retainSizeWhenHidden());
  EXPECT_EQ(f.ViewPicImage->minimumSize(), QSize(240, 180));
  EXPECT_EQ(f.PicImage1->minimumSize(), QSize(160, 120));
  EXPECT_EQ(f.TabSheet1->findChild<QWidget*>("PreviewColumn")->minimumWidth(), 280);
  EXPECT_EQ(f.TabSheet1->findChild<QWidget*>("PreviewColumn")->maximumWidth(), 280);
  EXPECT_EQ(f.TextEdit->maxLength(), 58);
  EXPECT_EQ(f.SpinEdit2->minimum(), 0);
  EXPECT_EQ(f.SpinEdit2->maximum(), 750);
  EXPECT_EQ(f.SpinEdit1->minimum(), 1);
  for (QFrame* panel : {f.TextColorPanel, f.BKGColorPanel}) {
    EXPECT_EQ(panel->frameShape(), QFrame::Box);
    EXPECT_EQ(panel->minimumSize(), QSize(40, 20));
    EXPECT_TRUE(panel->autoFillBackground());
  }
  EXPECT_EQ(f.TitleLabel->buddy(), f.TitleEdit);
  QStringList drives;
  for (int i = 0; i < f.DriveComboBox1->count(); ++i) drives << f.DriveComboBox1->itemData(i).toString();
  EXPECT_EQ(drives, AvailableDrives());
  // Seconds take digits and one decimal separator with up to three digits after it.
  const QValidator* seconds = f.SecEdit->validator();
  ASSERT_NE(seconds, nullptr);
  for (const char* ok : {"", "7", "1234", "2,5", "2.125"}) {
    QString s = QString::fromLatin1(ok);
    int pos = 0;
    EXPECT_EQ(seconds->validate(s, pos), QValidator::Acceptable) << ok;
  }
  for (const char* bad : {"12345", "a", "2,5,1", "2,1234", "-1"}) {
    QString s = QString::fromLatin1(bad);
    int pos = 0;
    EXPECT_EQ(seconds->validate(s, pos), QValidator::Invalid) << bad;
  }

  // Each control reaches its handler.
  f.FullscreenCheckBox->setChecked(false);
  f.FullscreenCheckBox->click();
  EXPECT_FALSE(f.ManuellCheckBox->isHidden());
  f.FullscreenCheckBox->click();
  EXPECT_TRUE(f.ManuellCheckBox->isHidden());
  // ON shows the effect panel, while OFF and RND hide it; ON comes a second time to show that the
  // panel reappears after being hidden.
  for (QRadioButton* r : {f.ONRadioButton, f.OFFRadioButton, f.ONRadioButton, f.RNDRadioButton}) {
    r->click();
    EXPECT_EQ(f.EffectPanel->isHidden(), r != f.ONRadioButton) << r->objectName().toStdString();
  }
  ASSERT_GE(f.SpinEdit1->maximum(), 2);
  // A value different from the current one is chosen so that the change reaches the handler.
  f.SpinEdit1->setValue(f.SpinEdit1->value() == 2 ? 1 : 2);
  EXPECT_EQ(f.FEffectNumber, f.SpinEdit1->value());
  const bool toggle = f.FPreviewToggle;
  f.ShowAgainButton->click();
  EXPECT_NE(f.FPreviewToggle, toggle);
  // The same approach applies to the text offset, switching between 321 and 322 so the value
  // always changes.
  f.SpinEdit2->setValue(f.SpinEdit2->value() == 321 ? 322 : 321);
  EXPECT_EQ(f.FTextOffset, f.SpinEdit2->value());
  f.TitleEdit->setText("Neuer Titel");
  EXPECT_EQ(f.FDiashowTitle, "Neuer Titel");
  f.SecEdit->setText("9");
  EXPECT_EQ(f.FSecondsPerPicture, "9");
  f.DriveComboBox1->addItem("anderswo", QStringLiteral("/anderswo"));
  f.DriveComboBox1->setCurrentIndex(f.DriveComboBox1->count() - 1);
  EXPECT_EQ(f.FDrive, "/anderswo");
  // Clearing the flag first means only the activated signal emitted next can set it again.
  f.FDriveChanged = false;
  emit f.DriveComboBox1->activated(f.DriveComboBox1->currentIndex());
  EXPECT_TRUE(f.FDriveChanged);
}
