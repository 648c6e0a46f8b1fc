// Slideshow folders: naming, opening, writing back, removing, saving and starting the player,
// the archive list and the clean-up of thumbnails.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>

#include "ListItems.h"
#include "Process.h"
#include "ShellFixture.h"

using shelltest::ShellTest;
using shelltest::writeText;

namespace {
// Program and arguments of the last start request seen through the hook, program first; SetUp
// clears it so each test begins with nothing recorded.
QStringList g_started;
// What recordStart reports back to its caller; a test sets it false to act as a start that fails,
// and SetUp resets it to true.
bool g_startResult = true;
// Stands in for starting a program: it records the call instead of running anything and returns
// g_startResult, ignoring the third argument.
bool recordStart(const QString& program, const QStringList& args, const QString&) {
  g_started = QStringList{program} + args;
  return g_startResult;
}

// Collects the text of every row in row order, so a whole list can be compared in one expectation.
QStringList itemTexts(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Fixture for the tests below: a started shell form, its archive root, and a start hook that
// records rather than runs programs.
class ArchiveTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // start() has to run before FArchiveRoot is read, since root is copied from the form it sets
    // up.
    start();
    root = form->FArchiveRoot;
    g_started.clear();
    g_startResult = true;
    // Installed after the globals are reset, so no record from an earlier test leaks in; TearDown
    // removes it again.
    kalvora::SetStartProgramHook(recordStart);
  }
  void TearDown() override {
    // The hook is removed before the base TearDown, so later tests do not route program starts
    // into this file's globals.
    kalvora::SetStartProgramHook(nullptr);
    ShellTest::TearDown();
  }
  // Archive root as it was after start; tests that change FArchiveRoot later do not update it.
  QString root;
};
}  // namespace

TEST_F(ArchiveTest, NewFolderNumberIsOneAboveTheHighest) {
  testsupport::TempFolder empty;
  struct Case {
    QStringList folders;
    QString expected;
  };
  // Worked cases: with no folders the expected name is Archive_0002; with 0003 and 0001 it is
  // 0004; with five digits, 12345 gives 12346, so the number widens rather than wrapping at four
  // digits.
  const QList<Case> cases = {
      {{}, "Archive_0002"},
      {{"Archive_0003", "del", "Archive_0001"}, "Archive_0004"},
      {{"Archive_0001", "Archive_x"}, "Archive_0002"},
      {{"Archive_0001", "Archive_0009.bak"}, "Archive_0002"},
      {{"Archive_12345"}, "Archive_12346"},
  };
  for (const Case& c : cases) {
    testsupport::TempFolder folder;
    for (const QString& name : c.folders) QDir().mkpath(folder.path() + "/" + name);
    // A plain file named Archive_0050 sits in every case; if files counted, every case would
    // expect Archive_0051.
    writeText(folder.path() + "/Archive_0050", "a file does not count");
    // Given with a trailing slash, the same form as the fixture's root, which is joined directly
    // to folder names.
    form->FArchiveRoot = folder.path() + "/";
    // The folder list is streamed on failure so the failing case can be told apart.
    EXPECT_EQ(form->NewArchiveFolder(), c.expected) << c.folders.join(",").toStdString();
  }
}

TEST_F(ArchiveTest, OpeningReadsTitleTimeAndThePicturesThatExist) {
  const QString folder = root + "Archive_0007/";
  // The title has spaces around it in the ini; the expectations below want it trimmed to "Urlaub
  // am See".
  writeText(folder + "Diashow.ini", "[DIASHOW]\r\nTitel=  Urlaub am See \r\nTime=6\r\n");
  // Lines: two present pictures, one missing, one reaching into another folder, one upper-case
  // with spacing around the bar, one with a backslash subfolder, and a trailing empty line that
  // must add nothing.
  writeText(folder + "Pictures.ini",
            "a.jpg | Eins\r\nb.jpg\r\nmissing.jpg | weg\r\n../Archive_0001/a.jpg | fremd\r\n"
            "C.JPG|Gross  \r\nsub\\x.jpg | x\r\n\r\n");
  // Only lower-case c.jpg is written, so C.JPG in the list has to be matched without regard to
  // case.
  for (const char* p : {"a.jpg", "b.jpg", "c.jpg"}) writeText(folder + p, "picture");
  form->OpenArchive("Archive_0007");
  EXPECT_EQ(form->FArchiveFolder, "Archive_0007");
  EXPECT_EQ(form->FDiashowTitle, "Urlaub am See");
  EXPECT_EQ(form->TitleEdit->text(), "Urlaub am See");
  EXPECT_EQ(form->windowTitle(), "Archiv: Urlaub am See");
  EXPECT_EQ(form->FSecondsPerPicture, "6");
  EXPECT_EQ(form->DiashowLabel->text(), "Die Diashow enthält 3 Bilder");
  const QStringList items = itemTexts(form->DiashowListBox);
  // Three rows remain: a.jpg, b.jpg and the case-matched c.jpg; the missing, foreign-folder and
  // subfolder lines are left out of the list box.
  ASSERT_EQ(items.size(), 3);
  // Row text is an HTML image tag pointing at the picture's _THUMB_ file in the slideshow folder,
  // followed by "name | caption".
  EXPECT_EQ(items[0], "<IMG src=\"file://" + folder + "_THUMB_a.jpg\" align=\"top\">a.jpg | Eins");
  EXPECT_EQ(ItemFileName(items[1]), "b.jpg");
  EXPECT_EQ(ItemCaption(items[1]), "");
  EXPECT_EQ(ItemFileName(items[2]), "c.jpg");  // found without case
  EXPECT_EQ(ItemCaption(items[2]), "Gross");
  // The missing picture is named.
  EXPECT_EQ(prompter.messageTexts(), QStringList{GetLanguageText(10351) + "\nmissing.jpg"});

  // Writing the list back keeps the missing picture's line and the refused ones, each in its place.
  EXPECT_TRUE(form->SavePictureList());
  kalvora::StringList saved;
  ASSERT_TRUE(saved.loadFromFile(folder + "Pictures.ini"));
  // Order is kept as read; c.jpg is written under its found name with the caption trimmed, and
  // b.jpg gains an empty caption after " | ".
  EXPECT_EQ(saved.lines(), QStringList({"a.jpg | Eins", "b.jpg | ", "missing.jpg | weg", "../Archive_0001/a.jpg | fremd",
                                        "c.jpg | Gross", "sub\\x.jpg | x"}));
}

// A slideshow whose folder cannot be made again (a file stands in its place) is not saved, and
// the message says why.
TEST_F(ArchiveTest, ASlideshowWhoseFolderCannotBeMadeSaysWhy) {
  const QString folder = root + "Archive_0007/";
  writeText(folder + "Diashow.ini", "[DIASHOW]\r\nTitel=Weg\r\nTime=5\r\n");
  writeText(folder + "Pictures.ini", "a.jpg | Eins\r\n");
  writeText(folder + "a.jpg", "picture");
  form->OpenArchive("Archive_0007");
  // The folder is removed after opening and a plain file put in its place, so saving has to make
  // the folder again and cannot.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  writeText(root + "Archive_0007", "kein Ordner");
  EXPECT_FALSE(form->SavePictureList());
  ASSERT_FALSE(prompter.messageTexts().isEmpty());
  // The expected text is built from language texts and paths; converting to std::string makes a
  // mismatch readable in the output.
  EXPECT_EQ(prompter.messageTexts().last().toStdString(),
            (GetLanguageText(10352) + "\n" + folder + "Pictures.ini\n" + GetLanguageText(10100) + " " + folder + "\n" +
             GetLanguageText(10205) + " " + GetLanguageText(10238))
                .toStdString());
  // The file standing where the folder was must be left as it was.
  EXPECT_EQ(testsupport::readBytes(root + "Archive_0007"), "kein Ordner");
}

// Of many missing pictures the message names the first 20 and counts the rest.
TEST_F(ArchiveTest, ManyMissingPicturesAreNamedUpToTwentyAndCounted) {
  const QString folder = root + "Archive_0009/";
  writeText(folder + "Diashow.ini", "[DIASHOW]\r\nTitel=Viele\r\nTime=5\r\n");
  QByteArray list = "da.jpg | Da\r\n";
  QStringList expected{GetLanguageText(10351)};
  // Names weg01 to weg27, zero-padded to two digits; only the first 20 go into the expected
  // message.
  for (int i = 1; i <= 27; ++i) {
    const QString name = QString("weg%1.jpg").arg(i, 2, 10, QChar('0'));
    list += name.toUtf8() + " | \r\n";
    if (i <= 20) expected << name;
  }
  // 27 missing minus the 20 named leaves 7 for the counting line.
  expected << QString::fromUtf8("und 7 weitere");
  writeText(folder + "Pictures.ini", list);
  writeText(folder + "da.jpg", "picture");
  form->OpenArchive("Archive_0009");
  // All names and the count form one message, so exactly one message is expected.
  EXPECT_EQ(prompter.messageTexts(), QStringList{expected.join("\n")});
}

TEST_F(ArchiveTest, APictureGoneWhileTheSlideshowOpensIsMissingLikeTheOthers) {
  const QString folder = root + "Archive_0008/";
  writeText(folder + "Diashow.ini", "[DIASHOW]\r\nTitel=Garten\r\nTime=5\r\n");
  writeText(folder + "Pictures.ini", "a.jpg | Eins\r\nb.jpg | Zwei\r\nc.jpg | Drei\r\n");
  for (const char* p : {"a.jpg", "b.jpg", "c.jpg"}) writeText(folder + p, "picture");
  // b.jpg goes as soon as the first thumbnail is being made, after the list was read.
  const auto gone = QObject::connect(form->StatusBar1, &QStatusBar::messageChanged, form.get(), [&](const QString& m) {
    if (m.startsWith(GetLanguageText(14000))) QFile::remove(folder + "b.jpg");
  });
  form->OpenArchive("Archive_0008");
  // Disconnected right after opening so later status messages delete nothing.
  QObject::disconnect(gone);
  const QStringList items = itemTexts(form->DiashowListBox);
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(ItemFileName(items[0]), "a.jpg");
  EXPECT_EQ(ItemFileName(items[1]), "c.jpg");
  EXPECT_EQ(prompter.messageTexts(), QStringList{GetLanguageText(10351) + "\nb.jpg"});
  EXPECT_TRUE(form->SavePictureList());
  kalvora::StringList saved;
  ASSERT_TRUE(saved.loadFromFile(folder + "Pictures.ini"));
  // The picture that vanished during opening is still written back with its caption, in its place.
  EXPECT_EQ(saved.lines(), QStringList({"a.jpg | Eins", "b.jpg | Zwei", "c.jpg | Drei"}));
}

TEST_F(ArchiveTest, RefusedNamesAreNeverDeletedOrRead) {
  const QString folder = root + "Archive_0008/";
  writeText(folder + "Diashow.ini", "[DIASHOW]\r\nTitel=T\r\n");
  writeText(root + "outside.jpg", "the user's picture");
  // A backslash parent path, an absolute path and a bare parent reference; none of them may reach
  // the list.
  writeText(folder + "Pictures.ini", "..\\outside.jpg\r\n/etc/passwd | x\r\n..|y\r\n");
  form->OpenArchive("Archive_0008");
  EXPECT_EQ(form->DiashowListBox->count(), 0);
  EXPECT_EQ(form->FSecondsPerPicture, "");  // no Time key
  // An item naming a parent-relative picture is added by hand, past the checks made on opening, to
  // see that removal still does not delete outside the folder.
  form->DiashowListBox->addItem(MakeListItem(folder + "_THUMB_x", "../outside.jpg"));
  form->RemovePictureFromDiashow(0);
  // The picture beside the slideshow folder must survive the removal.
  EXPECT_TRUE(QFileInfo::exists(root + "outside.jpg"));
}

TEST_F(ArchiveTest, ThePlaceholderTitleOpensEmptyAndSavesIntoANewFolder) {
  // Opening "del" is expected to give an empty title and a new folder name, Archive_0003, to save
  // into.
  form->OpenArchive("del");  // shipped placeholder
  EXPECT_EQ(form->FDiashowTitle, "");
  EXPECT_EQ(form->FArchiveFolder, "Archive_0003");
  // A specialDummy title with spaces around it is treated like the placeholder: the title field
  // stays empty and Archive_0006 is chosen.
  writeText(root + "Archive_0005/Diashow.ini", "[DIASHOW]\r\nTitel=  specialDummy  \r\n");
  form->OpenArchive("Archive_0005");
  EXPECT_EQ(form->TitleEdit->text(), "");
  EXPECT_EQ(form->FArchiveFolder, "Archive_0006");
}

TEST_F(ArchiveTest, AFolderWithoutDiashowIniOpensNothing) {
  // Opened first so the expectations can show the folder stays Archive_0001 after the failed open.
  form->OpenArchive("Archive_0001");
  QDir().mkpath(root + "Archive_0004");
  form->OpenArchive("Archive_0004");
  EXPECT_EQ(form->FDiashowTitle, "");
  EXPECT_EQ(form->windowTitle(), "Kalvora Plus");
  EXPECT_EQ(form->FSecondsPerPicture, "5");
  EXPECT_EQ(form->SecEdit->text(), "5");
  EXPECT_EQ(form->DiashowListBox->count(), 0);
  EXPECT_EQ(form->FArchiveFolder, "Archive_0001");
}

TEST_F(ArchiveTest, APictureListOfGarbageOpensWithoutPictures) {
  QByteArray garbage;
  // Bytes computed from the index and masked to 0..255, so the same content is written on every
  // run.
  for (int i = 0; i < 4096; ++i) garbage.append(char((i * 7919) & 0xFF));
  writeText(root + "Archive_0009/Diashow.ini", "[DIASHOW]\r\nTitel=Kaputt\r\n");
  writeText(root + "Archive_0009/Pictures.ini", garbage);
  form->OpenArchive("Archive_0009");
  EXPECT_EQ(form->FDiashowTitle, "Kaputt");
  EXPECT_EQ(form->DiashowListBox->count(), 0);
  // A folder whose picture list is missing opens empty as well.
  writeText(root + "Archive_0010/Diashow.ini", "[DIASHOW]\r\nTitel=Leer\r\nTime=3\r\n");
  form->OpenArchive("Archive_0010");
  EXPECT_EQ(form->FDiashowTitle, "Leer");
  EXPECT_EQ(form->DiashowListBox->count(), 0);
  EXPECT_EQ(form->FArchiveFolder, "Archive_0010");
}

TEST_F(ArchiveTest, RemovingAPictureDeletesItsFileAndRewritesTheList) {
  const QString folder = root + "Archive_0001/";
  writeText(folder + "b.jpg", "second");
  // Pictures.ini is replaced with two entries so the removal of the first can be traced.
  writeText(folder + "Pictures.ini", "a.jpg | Eins\r\nb.jpg | Zwei\r\n");
  form->OpenArchive("Archive_0001");
  ASSERT_EQ(form->DiashowListBox->count(), 2);
  EXPECT_EQ(form->DiashowLabel->text(), "Die Diashow enthält 2 Bilder");
  // Text typed here must be cleared by the removal.
  form->TextEdit->setText("typed");
  form->RemovePictureFromDiashow(0);
  EXPECT_FALSE(QFileInfo::exists(folder + "a.jpg"));
  EXPECT_TRUE(QFileInfo::exists(folder + "b.jpg"));
  EXPECT_EQ(form->TextEdit->text(), "");
  // Rewritten with CRLF endings, holding only the remaining entry.
  EXPECT_EQ(testsupport::readBytes(folder + "Pictures.ini"), "b.jpg | Zwei\r\n");
  // At one picture the count text switches to the singular.
  EXPECT_EQ(form->DiashowLabel->text(), "Die Diashow enthält 1 Bild");
  // An index past the end leaves the list unchanged.
  form->RemovePictureFromDiashow(5);  // no such item: nothing happens
  EXPECT_EQ(form->DiashowListBox->count(), 1);
}

TEST_F(ArchiveTest, SavingNeedsATitleAndPictures) {
  form->OpenArchive("Archive_0001");
  // Snapshot taken to prove that neither refused save writes Diashow.ini.
  const QByteArray before = testsupport::readBytes(root + "Archive_0001/Diashow.ini");
  // A title of spaces only counts as no title.
  form->TitleEdit->setText("   ");
  form->SaveAndStartPlayer(true);
  form->TitleEdit->setText("Titel");
  // Clearing the list box gives a titled slideshow without pictures, the second refusal.
  form->DiashowListBox->clear();
  form->SaveAndStartPlayer(true);
  EXPECT_EQ(prompter.messageTexts(),
            QStringList({"Bitte geben Sie der Diashow einen Titel.", "Die Diashow enthält noch keine Bilder."}));
  // Neither refusal starts the player.
  EXPECT_TRUE(g_started.isEmpty());
  EXPECT_EQ(testsupport::readBytes(root + "Archive_0001/Diashow.ini"), before);
}

TEST_F(ArchiveTest, SavingWritesTheFilesAndStartsThePlayerWithTest) {
  form->OpenArchive("Archive_0001");
  form->TitleEdit->setText("Mein Titel");
  form->SecEdit->setText("8");
  // Although the box is checked, Settings.ini is expected to hold FALSE after this start.
  form->FullscreenCheckBox->setChecked(true);
  form->SaveAndStartPlayer(true);
  const kalvora::IniFile diashow(root + "Archive_0001/Diashow.ini");
  EXPECT_EQ(diashow.readString("DIASHOW", "Titel"), "Mein Titel");
  EXPECT_EQ(diashow.readString("DIASHOW", "Time"), "8");
  EXPECT_EQ(testsupport::readBytes(root + "Archive_0001/Pictures.ini"), "a.jpg | Erstes Bild\r\n");
  EXPECT_EQ(kalvora::IniFile(root + "Settings.ini").readString("SETTINGS", "Fullscreen"), "FALSE");
  // The player is Slidoplay under the root, started with the single argument TEST.
  EXPECT_EQ(g_started, QStringList({root + "Slidoplay", "TEST"}));
  EXPECT_EQ(form->windowTitle(), "Archiv: Mein Titel");

  g_started.clear();
  // With false no program is started.
  form->SaveAndStartPlayer(false);
  EXPECT_TRUE(g_started.isEmpty());

  // The hook now reports failure; the message names the program path and says its file is missing.
  g_startResult = false;
  form->SaveAndStartPlayer(true);
  EXPECT_EQ(prompter.messageTexts(), QStringList({"Das Programm konnte nicht gestartet werden:\n" + root +
                                                 "Slidoplay\n\nDie Programmdatei fehlt."}));
}

TEST_F(ArchiveTest, ArchiveListShowsSlideshowFoldersOnly) {
  testsupport::TempFolder folder;
  const QString r = folder.path() + "/";
  writeText(r + "Archive_0001/Diashow.ini", "[DIASHOW]\r\nTitel=Eins\r\n");
  writeText(r + "Archive_0002/Diashow.ini", "[DIASHOW]\r\nTime=3\r\n");
  writeText(r + "Archive_0003/Diashow.ini", "[DIASHOW]\r\nTitel=Eins\r\n");
  writeText(r + "Archive_0007.bak/Diashow.ini", "[DIASHOW]\r\nTitel=Kopie\r\n");
  writeText(r + "Model/Diashow.ini", "[DIASHOW]\r\nTitel=Modell\r\n");
  // The del folder with the SPECIALDUMMY title is left out, as are Model, the .bak folder, a
  // folder without Diashow.ini and a plain file.
  writeText(r + "del/Diashow.ini", "[DIASHOW]\r\nTitel=SPECIALDUMMY\r\n");
  QDir().mkpath(r + "Archive_0004");
  writeText(r + "Archive_0005", "a file");
  form->FArchiveRoot = r;
  form->FDiashowTitle = "Eins";
  form->FillArchiveList();
  // Each row is the folder name, a space and the title; with no title the row ends in two spaces.
  EXPECT_EQ(itemTexts(form->OpenListBox), QStringList({"Archive_0001 Eins", "Archive_0002  ", "Archive_0003 Eins"}));
  // Row 2, Archive_0003, is expected current, although row 0 also carries the title Eins.
  EXPECT_EQ(form->OpenListBox->currentRow(), 2);
}

TEST_F(ArchiveTest, DeleteFilesTakesAWildcardMask) {
  testsupport::TempFolder folder;
  const QString f = folder.path() + "/";
  for (const char* n : {"UNDO_1.jpg", "undo_2.JPG", "UNDO.txt", "Temp.jpg"}) writeText(f + n, "x");
  // The mask also takes undo_2.JPG, so case is ignored in name and extension; UNDO.txt and
  // Temp.jpg stay.
  form->DeleteFiles(f + "UNDO*.jpg");
  EXPECT_EQ(kalvora::FindFiles(folder.path(), "*.*"), QStringList({"Temp.jpg", "UNDO.txt"}));
}

TEST_F(ArchiveTest, OrphanThumbnailsGoWhenTheirPictureIsGone) {
  const QString folder = root + "Archive_0001/";
  // _THUMB_gone.jpg and _THUMB_1a.jpg have no picture; _THUMB_my_trip.jpg shows an underscore
  // inside the picture name does no harm.
  for (const char* n : {"_THUMB_a.jpg", "_THUMB_gone.jpg", "_THUMB_1a.jpg", "_THUMB_my_trip.jpg", "my_trip.jpg"})
    writeText(folder + n, "x");
  form->FArchiveFolder = "Archive_0001";
  form->DeleteOrphanThumbs();
  // Kept because a.jpg exists, as the last expectation asserts.
  EXPECT_TRUE(QFileInfo::exists(folder + "_THUMB_a.jpg"));
  EXPECT_TRUE(QFileInfo::exists(folder + "_THUMB_my_trip.jpg"));
  EXPECT_FALSE(QFileInfo::exists(folder + "_THUMB_gone.jpg"));
  EXPECT_FALSE(QFileInfo::exists(folder + "_THUMB_1a.jpg"));
  EXPECT_TRUE(QFileInfo::exists(folder + "a.jpg"));
}

TEST_F(ArchiveTest, AnExistingThumbnailIsNotMadeAgain) {
  const QString folder = root + "Archive_0001/";
  writeText(folder + "_THUMB_a.jpg", "thumb");
  form->StatusBar1->showMessage("before");
  // The two calls differ only in the last argument: with false the status bar keeps its message,
  // with true it ends on Fertig.
  form->MakeThumb(folder + "a.jpg", 70, false, false);
  EXPECT_EQ(form->StatusBar1->currentMessage(), "before");
  form->MakeThumb(folder + "a.jpg", 70, false, true);
  EXPECT_EQ(form->StatusBar1->currentMessage(), "Fertig");
}
