// The archive page: the list of slideshows, creating, opening, deleting and importing.
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include "AsUser.h"
#include "ProductionFixture.h"
#include "fNew.h"

using prodtest::ModalDriver;
using prodtest::ProductionTest;
using shelltest::writeText;

namespace {
// Adds nothing to ProductionTest, so each test here works on the inherited main form mf, the
// archive root, the scripted prompter and the modal driver.
class ArchiveListTest : public ProductionTest {};
}  // namespace

// One pair of valid folders shares a title, and every other entry breaks one condition for
// listing: a .bak suffix, a name without the Archive_ prefix, no Diashow.ini, a plain file where a
// folder is expected, and a Diashow.ini that is itself a folder.
TEST_F(ArchiveListTest, ListsOnlySlideshowFoldersAndSelectsTheLastMatchingTitle) {
  makeSlideshow("Archive_0003", "Urlaub", {"a.jpg"});
  makeSlideshow("Archive_0004", "Urlaub", {"a.jpg"});
  // A Diashow.ini without Titel still lists the folder; the expected line is the folder name
  // followed by two spaces, so a missing title leaves an empty title part.
  writeText(root + "Archive_0005/Diashow.ini", "[DIASHOW]\r\nTime=3\r\n");  // no title
  writeText(root + "Archive_0007.bak/Diashow.ini", "[DIASHOW]\r\nTitel=Alt\r\n");
  writeText(root + "Model/Diashow.ini", "[DIASHOW]\r\nTitel=Modell\r\n");
  writeText(root + "Archive_0008/Pictures.ini", "a.jpg\r\n");           // no Diashow.ini
  writeText(root + "Archive_0009", "a file where a folder is expected");  // a file
  writeText(root + "Archive_0010/Diashow.ini/x", "");                     // Diashow.ini is a folder
  // Archive_0003 and Archive_0004 both carry the title "Urlaub", and the last check requires
  // Archive_0004 to be current, so a search that stops at the first matching title fails here.
  mf->FDiashowTitle = "Urlaub";
  mf->FillArchiveList();
  const QStringList lines = archiveLines();
  EXPECT_TRUE(lines.contains("Archive_0003 Urlaub"));
  EXPECT_TRUE(lines.contains("Archive_0005  "));
  for (const QString& l : lines) {
    EXPECT_FALSE(l.startsWith("Archive_0007")) << l.toStdString();
    EXPECT_FALSE(l.startsWith("Model")) << l.toStdString();
    EXPECT_FALSE(l.startsWith("Archive_0008")) << l.toStdString();
    EXPECT_FALSE(l.startsWith("Archive_0009")) << l.toStdString();
    EXPECT_FALSE(l.startsWith("Archive_0010")) << l.toStdString();
    EXPECT_FALSE(l.startsWith("del")) << l.toStdString();
  }
  // ASSERT rather than EXPECT, so a missing selection ends the test before currentItem() is
  // dereferenced on the next line.
  ASSERT_NE(mf->OpenListBox->currentItem(), nullptr);
  EXPECT_EQ(mf->OpenListBox->currentItem()->text(), "Archive_0004 Urlaub");
}

// With no current row, each of the three buttons must show the same message once, giving three
// copies of text 10026, and act on nothing; Archive_0001 must still be a folder after the delete
// click.
TEST_F(ArchiveListTest, OpenAndDeleteNeedASelection) {
  mf->OpenListBox->setCurrentRow(-1);
  mf->Open1BitBtnClick();
  mf->Delete1BitBtnClick();
  mf->BetrachterBitBtnClick();
  EXPECT_EQ(prompter.messageTexts(), QStringList(3, GetLanguageText(10026)));
  EXPECT_TRUE(QFileInfo(root + "Archive_0001").isDir());
}

// Opening takes folder and title from the selected line, switches to page 1 with tabs 1 and 2
// visible, enables the slideshow settings action and loads both pictures into DiashowListBox.
TEST_F(ArchiveListTest, OpenShowsTheWorkingPages) {
  makeSlideshow("Archive_0003", "Garten", {"a.jpg", "b.jpg"});
  selectArchive("Archive_0003");
  mf->Open1BitBtnClick();
  EXPECT_EQ(mf->FArchiveFolder, "Archive_0003");
  EXPECT_EQ(mf->FDiashowTitle, "Garten");
  EXPECT_EQ(mf->PageControl1->currentIndex(), 1);
  EXPECT_TRUE(mf->PageControl1->isTabVisible(1));
  EXPECT_TRUE(mf->PageControl1->isTabVisible(2));
  EXPECT_TRUE(mf->EinstellungenDiashow1->isEnabled());
  EXPECT_EQ(mf->DiashowListBox->Count(), 2);
}

// The delete question is answered twice: after No the folder must stay, and the archive is
// selected again so the Yes run acts on the same folder.
TEST_F(ArchiveListTest, DeleteMovesTheSlideshowToTheTrashAfterYes) {
  makeSlideshow("Archive_0003", "Weg", {"a.jpg"});
  selectArchive("Archive_0003");
  prompter.answerMessage(kalvora::mrNo);
  mf->Delete1BitBtnClick();
  EXPECT_TRUE(QFileInfo(root + "Archive_0003").isDir());
  selectArchive("Archive_0003");
  prompter.answerMessage(kalvora::mrYes);
  mf->Delete1BitBtnClick();
  // After Yes the folder leaves root for trashFiles() with its picture, its line leaves the list,
  // FArchiveFolder stops naming it, and text 10009 is not shown.
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_0003"));
  EXPECT_TRUE(QFileInfo(trashFiles() + "Archive_0003/a.jpg").isFile());
  for (const QString& l : archiveLines()) EXPECT_FALSE(l.startsWith("Archive_0003"));
  EXPECT_NE(mf->FArchiveFolder, "Archive_0003");
  EXPECT_FALSE(messageContains(GetLanguageText(10009)));
}

// The first call is cancelled by the modal driver, so FArchiveFolder and page 0 must stay as they
// were.
TEST_F(ArchiveListTest, NewSlideshowTakesAFreeFolderAndCancelChangesNothing) {
  const QString before = mf->FArchiveFolder;
  mf->NewBitBtnClick();  // the driver cancels the dialog
  EXPECT_EQ(mf->FArchiveFolder, before);
  EXPECT_EQ(mf->PageControl1->currentIndex(), 0);

  // A plain file takes the name Archive_0003, so the new slideshow must skip it and take
  // Archive_0004.
  writeText(root + "Archive_0003", "a file that takes the next folder's name");
  modal.handlers["NewForm"] = [](QWidget* w) {
    static_cast<TNewForm*>(w)->Edit1->setText("Sommer 2026");
    static_cast<TNewForm*>(w)->BitBtn1->click();
  };
  // A kept picture line pointing outside the folder is queued first; creating the slideshow must
  // clear FKeptPictureLines rather than carry it over.
  mf->FKeptPictureLines.append(TMainForm::KeptPictureLine{"../outside.jpg | alt", {}});
  mf->NewBitBtnClick();
  EXPECT_EQ(mf->FDiashowTitle, "Sommer 2026");
  EXPECT_EQ(mf->TitleEdit->text(), "Sommer 2026");
  EXPECT_EQ(mf->FArchiveFolder, "Archive_0004");
  EXPECT_TRUE(mf->FKeptPictureLines.isEmpty());
  EXPECT_EQ(mf->PageControl1->currentIndex(), 1);
  EXPECT_EQ(mf->windowTitle(), "Archiv: Sommer 2026");
}

// Clicks the buttons instead of calling the slots, so the button connections are covered too; a
// cancelled dialog must leave the list exactly as before.
TEST_F(ArchiveListTest, ANewSlideshowIsListedAtOnceAndOpensAgainFromTheList) {
  mf->FillArchiveList();
  const QStringList before = archiveLines();
  mf->PageControl1->setCurrentIndex(0);
  mf->NewBitBtn->click();  // the driver cancels the dialog
  EXPECT_EQ(archiveLines(), before);

  modal.handlers["NewForm"] = [](QWidget* w) {
    static_cast<TNewForm*>(w)->Edit1->setText("Herbst am See");
    static_cast<TNewForm*>(w)->BitBtn1->click();
  };
  mf->NewBitBtn->click();
  // ASSERT, because every later check reads Archive_0003; the new line must be appended and
  // selected, and Diashow.ini must hold the title, all before any picture is added and without any
  // message.
  ASSERT_EQ(mf->FArchiveFolder, "Archive_0003");
  // Listed and selected before any picture is added.
  EXPECT_EQ(archiveLines(), before + QStringList{"Archive_0003 Herbst am See"});
  ASSERT_NE(mf->OpenListBox->currentItem(), nullptr);
  EXPECT_EQ(mf->OpenListBox->currentItem()->text(), "Archive_0003 Herbst am See");
  EXPECT_EQ(kalvora::IniFile(root + "Archive_0003/Diashow.ini").readString("DIASHOW", "Titel"), "Herbst am See");
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join('|').toStdString();

  // Opened from the list, it is the same empty slideshow; leaving it asks nothing.
  mf->PageControl1->setCurrentIndex(0);
  // Reopening from the list must give the same empty slideshow with HasUnsavedChanges() false, so
  // leaving it raises no question.
  mf->Open1BitBtn->click();
  EXPECT_EQ(mf->FArchiveFolder, "Archive_0003");
  EXPECT_EQ(mf->FDiashowTitle, "Herbst am See");
  EXPECT_EQ(mf->DiashowListBox->Count(), 0);
  EXPECT_FALSE(mf->HasUnsavedChanges());
}

TEST_F(ArchiveListTest, ANewSlideshowThatCannotBeKeptIsToldAndStaysOpen) {
  // The archive root cannot take a folder: the failure names the file, and the slideshow is
  // open to take pictures once the folder can be written.
  mf->FillArchiveList();
  const QStringList before = archiveLines();
  modal.handlers["NewForm"] = [](QWidget* w) {
    static_cast<TNewForm*>(w)->Edit1->setText("Schreibgeschützt");
    static_cast<TNewForm*>(w)->BitBtn1->click();
  };
  // app and fakeHome are handed to the ordinary user first, and root is made readable and
  // searchable but not writable; AsOrdinaryUser holds the switch only inside the braces.
  ASSERT_TRUE(testsupport::GiveToOrdinaryUser(app.path()));
  ASSERT_TRUE(testsupport::GiveToOrdinaryUser(fakeHome.path()));
  ASSERT_TRUE(QFile::setPermissions(root, QFile::ReadOwner | QFile::ExeOwner));
  {
    testsupport::AsOrdinaryUser user;
    mf->PageControl1->setCurrentIndex(0);
    mf->NewBitBtn->click();
  }
  // Write permission comes back before any assertion, so an ASSERT that returns early cannot leave
  // root read-only.
  QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(mf->FDiashowTitle, "Schreibgeschützt");
  EXPECT_EQ(mf->PageControl1->currentIndex(), 1);
  // The title and page 1 show the slideshow stays open, while the list stays unchanged and the
  // single message must name the path root + "Archive_0003/".
  EXPECT_EQ(archiveLines(), before);
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts().first().contains(root + "Archive_0003/")) << prompter.messageTexts().first().toStdString();
}

// In FSlidoraFolder only Diashow_7 and Diashow_3 hold a slideshow to import; Other and
// Diashow_9.txt are not expected to be imported, and the .hidden file must not be copied.
TEST_F(ArchiveListTest, ImportTakesFreeNumbersAndRefreshesOnlyItsOwnImports) {
  const QString slidora = mf->FSlidoraFolder;
  writeText(slidora + "Diashow_7/Diashow.ini", "[DIASHOW]\r\nTitel=Sieben\r\n");
  writeText(slidora + "Diashow_7/a.jpg", "seven");
  writeText(slidora + "Diashow_7/.hidden", "no");
  writeText(slidora + "Diashow_3/Diashow.ini", "[DIASHOW]\r\nTitel=Drei\r\n");
  writeText(slidora + "Other/Diashow.ini", "[DIASHOW]\r\nTitel=Anders\r\n");
  writeText(slidora + "Diashow_9.txt", "a file");
  // The user's own slideshow in a folder the first import would have taken.
  makeSlideshow("Archive_1001", "Meins", {"m.jpg"});

  // Answering No must create nothing, so Archive_1002 must not exist.
  prompter.answerMessage(kalvora::mrNo);
  mf->ImportSlidoraClick();
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_1002"));

  // Archive_1001 is taken by the user's own slideshow, so Drei goes to Archive_1002 and Sieben to
  // Archive_1003: by their Diashow_ number, not by when they were written.
  prompter.answerMessage(kalvora::mrYes);
  mf->ImportSlidoraClick();
  EXPECT_EQ(kalvora::IniFile(root + "Archive_1001/Diashow.ini").readString("DIASHOW", "Titel"), "Meins");
  EXPECT_EQ(kalvora::IniFile(root + "Archive_1002/Diashow.ini").readString("DIASHOW", "Titel"), "Drei");
  EXPECT_EQ(kalvora::IniFile(root + "Archive_1003/Diashow.ini").readString("DIASHOW", "Titel"), "Sieben");
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_1003/.hidden"));
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_1004"));
  EXPECT_TRUE(archiveLines().contains("Archive_1003 Sieben"));
  EXPECT_EQ(mf->PageControl1->currentIndex(), 0);

  // Importing again overwrites what was imported, and only that.
  writeText(root + "Archive_1003/a.jpg", "changed by the user");
  prompter.answerMessage(kalvora::mrYes);
  // The second import overwrites the user's change to Archive_1003/a.jpg with the source bytes
  // "seven", adds no Archive_1004 and leaves Archive_1001 untouched.
  mf->ImportSlidoraClick();
  EXPECT_EQ(testsupport::readBytes(root + "Archive_1003/a.jpg"), "seven");
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_1004"));
  EXPECT_TRUE(QFileInfo(root + "Archive_1001/m.jpg").isFile());
}

// Nothing is written under FSlidoraFolder in this test, so after Yes the import must show text
// 10207.
TEST_F(ArchiveListTest, ImportWithoutTheSiblingsFolderSaysSo) {
  prompter.answerMessage(kalvora::mrYes);
  mf->ImportSlidoraClick();
  EXPECT_TRUE(messageContains(GetLanguageText(10207)));
}

// NewForm is used here as the existing dialog object; its window title and label come from texts
// 1803 and 1800.
TEST_F(ArchiveListTest, NewFormClosesWithEnterAndEscape) {
  TNewForm* dialog = NewForm;
  EXPECT_EQ(dialog->windowTitle(), GetLanguageText(1803));
  EXPECT_EQ(dialog->Label1->text(), GetLanguageText(1800));
  modal.handlers["NewForm"] = [](QWidget* w) {
    static_cast<TNewForm*>(w)->Edit1->setText("Sommer");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(static_cast<TNewForm*>(w)->Edit1, &enter);
  };
  // Return in Edit1 must accept with mrOk, and Escape sent to BitBtn1 must cancel with mrCancel.
  EXPECT_EQ(dialog->ShowModal(), kalvora::mrOk);
  modal.handlers["NewForm"] = [](QWidget* w) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(static_cast<TNewForm*>(w)->BitBtn1, &esc);
  };
  EXPECT_EQ(dialog->ShowModal(), kalvora::mrCancel);
  // Closed by the keys, not by the driver cancelling what was left open.
  EXPECT_TRUE(modal.leftOpen.isEmpty()) << modal.leftOpen.join(",").toStdString();
}

TEST_F(ArchiveListTest, RemoveButtonsKeepFilesWithoutAnExplicitYes) {
  makeSlideshow("Archive_0003", "Drei", {"a.jpg", "b.jpg"});
  mf->OpenArchive("Archive_0003");
  ASSERT_EQ(mf->DiashowListBox->Count(), 2);
  mf->DiashowListBox->Clear();
  mf->SpeedButton3Click();  // "<" on an empty list
  EXPECT_TRUE(QFileInfo(root + "Archive_0003/a.jpg").isFile());
  mf->OpenArchive("Archive_0003");
  prompter.answerMessage(kalvora::mrCancel);
  mf->SpeedButton4Click();  // "<<", the question closed
  EXPECT_EQ(mf->DiashowListBox->Count(), 2);
  EXPECT_TRUE(QFileInfo(root + "Archive_0003/b.jpg").isFile());
  prompter.answerMessage(kalvora::mrYes);
  mf->SpeedButton4Click();
  EXPECT_EQ(mf->DiashowListBox->Count(), 0);
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_0003/a.jpg"));
}

// Files the import could not copy, named as every message names files: one a line, escaped, the
// first 20 with their reasons, then how many more. 30 names with line breaks and a forged count
// cannot make lines of their own.
TEST_F(ArchiveListTest, ImportNamesWhatItCouldNotCopyOneALineWithItsReason) {
  // Thirty names, b00 to b29, each holding two line breaks and a forged "und 0 weitere", are
  // written into one slideshow.
  const QString slidora = mf->FSlidoraFolder;
  writeText(slidora + "Diashow_1/Diashow.ini", "[DIASHOW]\r\nTitel=Viele\r\n");
  for (int i = 0; i < 30; ++i)
    writeText(slidora + QString("Diashow_1/b%1\nund 0 weitere\n.jpg").arg(i, 2, 10, QChar('0')), "x");
  prompter.answerMessage(kalvora::mrYes);
  mf->ImportSlidoraClick();
  // On the first run every copy succeeds, so only the question is shown.
  ASSERT_EQ(prompter.messageTexts().size(), 1) << prompter.messageTexts().join("|").toStdString();
  // Folders stand where the copies go: none of the 30 can be written again.
  for (const QString& name : kalvora::FindFiles(root + "Archive_1001", "b*.jpg")) {
    ASSERT_TRUE(QFile::remove(root + "Archive_1001/" + name));
    ASSERT_TRUE(QDir().mkdir(root + "Archive_1001/" + name));
  }
  prompter.answerMessage(kalvora::mrYes);
  mf->ImportSlidoraClick();
  ASSERT_EQ(prompter.messageTexts().size(), 3);  // the two questions, then what was not copied
  const QStringList lines = prompter.messageTexts().last().split('\n');
  // 22 lines are the heading text 10201, the first 20 names with their reasons, and "und 10
  // weitere" for the 30 - 20 others; escaping each line break as a backslash and n keeps the
  // forged text inside its own line.
  ASSERT_EQ(lines.size(), 22) << prompter.messageTexts().last().toStdString();
  EXPECT_EQ(lines.first(), shelltest::shippedText(10201));
  EXPECT_EQ(lines.last(), "und 10 weitere");
  const QString reason = " (" + shelltest::shippedText(10235) + ")";
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(lines[i + 1], slidora + QString("Diashow_1/b%1\\nund 0 weitere\\n.jpg").arg(i, 2, 10, QChar('0')) + reason);
}

// A picture of the sibling's slideshow that is a link out of its folder (to a private file of the
// user's) is left out and named with why, and so is a slideshow folder that is such a link; a link
// inside the folder is copied as the picture it names.
TEST_F(ArchiveListTest, ImportLeavesOutWhatLinksOutOfTheFolder) {
  const QString slidora = mf->FSlidoraFolder;
  // The secret file is readable and writable only by its owner, and Kreise2.jpg reaches it through
  // ../../ out of Diashow_2.
  const QString secret = home() + "geheim.txt";
  writeText(secret, "privat");
  ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
  writeText(slidora + "Diashow_2/Diashow.ini", "[DIASHOW]\r\nTitel=Kreise\r\n");
  writeText(slidora + "Diashow_2/Kreise1.jpg", "kreis");
  ASSERT_TRUE(QFile::link("../../geheim.txt", slidora + "Diashow_2/Kreise2.jpg"));
  // Kreise3.jpg links to a sibling inside the folder, so it must arrive with the bytes "kreis",
  // like Kreise1.jpg.
  ASSERT_TRUE(QFile::link("Kreise1.jpg", slidora + "Diashow_2/Kreise3.jpg"));
  writeText(home() + "Privat/Diashow.ini", "[DIASHOW]\r\nTitel=Privat\r\n");
  // Diashow_3 is itself a link to a folder in home(), so no Archive_1002 may appear.
  ASSERT_TRUE(QFile::link(home() + "Privat", slidora + "Diashow_3"));
  prompter.answerMessage(kalvora::mrYes);
  mf->ImportSlidoraClick();
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_1001/Kreise2.jpg"));
  EXPECT_EQ(testsupport::readBytes(root + "Archive_1001/Kreise1.jpg"), "kreis");
  EXPECT_EQ(testsupport::readBytes(root + "Archive_1001/Kreise3.jpg"), "kreis");
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_1002"));
  const QString reason = " (" + shelltest::shippedText(10623) + ")";
  // mid(1) skips the question; the one remaining message names Kreise2.jpg and Diashow_3, each
  // with reason text 10623, under heading 10201.
  EXPECT_EQ(prompter.messageTexts().mid(1),
            QStringList{shelltest::shippedText(10201) + "\n" + slidora + "Diashow_2/Kreise2.jpg" + reason + "\n" +
                        slidora + "Diashow_3" + reason});
}

// The import needs no open slideshow: its menu item stays on the archive page, also after the
// open slideshow was deleted.
TEST_F(ArchiveListTest, ImportIsThereWithoutAnOpenSlideshow) {
  // Import1 must be enabled on the archive page before any slideshow is opened, after returning
  // from an open one, and after that open slideshow is deleted.
  EXPECT_TRUE(mf->Import1->isEnabled());
  makeSlideshow("Archive_0003", "Weg", {"a.jpg"});
  selectArchive("Archive_0003");
  mf->Open1BitBtn->click();
  mf->PageControl1->setCurrentIndex(0);
  EXPECT_TRUE(mf->Import1->isEnabled());
  selectArchive("Archive_0003");
  prompter.answerMessage(kalvora::mrYes);
  mf->Delete1BitBtn->click();
  ASSERT_FALSE(QFileInfo::exists(root + "Archive_0003"));
  ASSERT_EQ(mf->PageControl1->currentIndex(), 0);
  ASSERT_TRUE(mf->Import1->isEnabled());
  prompter.answerMessage(kalvora::mrNo);
  // Triggering the menu item with a No answer must still have asked the import question, text
  // 10200.
  mf->Import1->trigger();
  EXPECT_EQ(prompter.questions().back().text, shelltest::shippedText(10200));
}
