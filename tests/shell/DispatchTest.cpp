// The production step: the wizard's choices, the preselecting shortcuts and the page changes.
#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTabWidget>

#include "ProductionFixture.h"
#include "SmallDisk.h"
#include "fExport.h"
#include "fOnlineFoto.h"
#include "fQRListA5.h"
#include "fQRThumbnail.h"
#include "fWizardMake.h"

using prodtest::ModalDriver;
using prodtest::ProductionTest;
using shelltest::shippedText;
using shelltest::writeText;

namespace {
class DispatchTest : public ProductionTest {
 protected:
  // Each test starts from the German program with the slideshow "Drei" of two pictures opened from
  // Archive_0003; the list of shown windows is cleared after opening, so windows opened while
  // loading never reach a test's expected lists.
  void SetUp() override {
    ProductionTest::SetUp();
    makeSlideshow("Archive_0003", "Drei", {"a.jpg", "b.jpg"});
    selectArchive("Archive_0003");
    mf->Open1BitBtnClick();
    modal.shown.clear();
  }
  // The wizard closes with OK on the choice ticked.
  void choose(QRadioButton* TMakeWizzard::*radio) {
    // The handler keeps the member pointer by value and ticks the radio through the MakeWizzard
    // instance, not through the widget w, then closes the wizard with mrOk.
    modal.handlers["MakeWizzard"] = [radio](QWidget* w) {
      (MakeWizzard->*radio)->setChecked(true);
      ModalDriver::finish(w, kalvora::mrOk);
    };
  }
  void exportOk() {
    // Whatever the export window listed is thrown away and replaced by one ticked entry,
    // "Archive_0003 Drei", so each export that uses this handler copies exactly that slideshow.
    modal.handlers["ExportForm"] = [](QWidget* w) {
      QListWidget* list = ExportForm->CheckListBox;
      // Clearing first keeps entries the form filled in itself from being exported alongside the
      // ticked one.
      list->clear();
      (new QListWidgetItem("Archive_0003 Drei", list))->setCheckState(Qt::Checked);
      ModalDriver::finish(w, kalvora::mrOk);
    };
  }
};
}  // namespace

// With no pictures in the list, switching to the production page is refused: the control goes back
// to page 1, one message is shown and no window opens, not even through the shortcut.
TEST_F(DispatchTest, AnEmptySlideshowShowsNoWizard) {
  mf->DiashowListBox->Clear();
  mf->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(mf->PageControl1->currentIndex(), 1);
  EXPECT_TRUE(modal.shown.isEmpty());
  EXPECT_EQ(prompter.messageTexts(), QStringList{GetLanguageText(10010)});
  mf->PreselectProduction(Production::PhotoLab);
  EXPECT_TRUE(modal.shown.isEmpty());
}

// The PC choice needs no export: the wizard leads to the settings page with tab 0 hidden, and only
// the button starts the player.
TEST_F(DispatchTest, PcOnlyGoesToTheSettingsPageAndTheButtonStartsThePlayer) {
  choose(&TMakeWizzard::PCRadioButton);
  mf->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(modal.shown, QStringList{"MakeWizzard"});
  EXPECT_EQ(mf->PageControl1->currentIndex(), 3);
  EXPECT_FALSE(mf->PageControl1->isTabVisible(0));
  EXPECT_TRUE(mf->FAudioPageShown);
  // g_started still empty shows that choosing alone starts nothing.
  EXPECT_TRUE(prodtest::g_started.isEmpty());
  // The switch has already written the slideshow's settings file before the settings page is
  // shown.
  EXPECT_TRUE(QFileInfo(root + "Archive_0003/Diashow.ini").isFile());

  QString headline;
  // The handler fills headline by reference while the button's click runs, so headline is set
  // before it is compared below.
  modal.handlers["AnweisungForm"] = [&](QWidget* w) {
    headline = w->findChild<QLabel*>("MakeLabel")->text();
    EXPECT_FALSE(w->findChild<QWidget*>("IconImage")->isHidden());
  };
  mf->MakeDiashowBitBtnClick();
  // The player is started once, by its path, with the single argument "TEST".
  EXPECT_EQ(prodtest::g_started, (QStringList{mf->PlayerPath(), "TEST"}));
  EXPECT_EQ(headline, GetLanguageText(4602));
  // After the start the pages are put back: page 1 current, tab 0 visible again, tab 3 hidden and
  // the audio flag reset.
  EXPECT_EQ(mf->PageControl1->currentIndex(), 1);
  EXPECT_TRUE(mf->PageControl1->isTabVisible(0));
  EXPECT_FALSE(mf->PageControl1->isTabVisible(3));
  EXPECT_FALSE(mf->FAudioPageShown);
}

// The wizard gets no handler here; it is the only window shown and page 2 stays current, so no
// export or page change follows it.
TEST_F(DispatchTest, CancellingTheWizardRunsNothing) {
  mf->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(modal.shown, QStringList{"MakeWizzard"});
  EXPECT_EQ(mf->PageControl1->currentIndex(), 2);
}

// The photo-lab button skips the wizard: the cropping tip, the export and the closing notice
// follow in that order.
TEST_F(DispatchTest, PhotoLabCdReplacesTheWholeExportFolder) {
  writeText(mf->FExportFolder + "Archive_0009/old.jpg", "old");
  // Without this file the tip window ZuschneidenTipForm2 opens first, as the expected list
  // requires.
  QFile::remove(appDir + "NoZuschneidenTip2.ini");
  exportOk();
  QString sub;
  modal.handlers["AnweisungForm"] = [&](QWidget* w) { sub = w->findChild<QLabel*>("MakeSubLabel")->text(); };
  mf->FotolaborBitBtn->click();
  EXPECT_EQ(modal.shown, (QStringList{"ZuschneidenTipForm2", "ExportForm", "AnweisungForm"}));
  // A leftover slideshow folder is gone and only pictures are copied, with no Pictures.ini: the
  // whole folder was replaced.
  EXPECT_FALSE(QFileInfo::exists(mf->FExportFolder + "Archive_0009"));
  EXPECT_TRUE(QFileInfo(mf->FExportFolder + "Archive_0003/a.jpg").isFile());
  EXPECT_FALSE(QFileInfo::exists(mf->FExportFolder + "Archive_0003/Pictures.ini"));
  // The notice's second line is text 4620, the export folder and text 4621, joined by single
  // spaces.
  EXPECT_EQ(sub, GetLanguageText(4620) + " " + mf->FExportFolder + " " + GetLanguageText(4621));
  EXPECT_EQ(mf->PageControl1->currentIndex(), 1);
}

TEST_F(DispatchTest, OnlineOrderAndSlideshowCd) {
  choose(&TMakeWizzard::FotoEntwickungRadioButton);
  exportOk();
  mf->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(modal.shown, (QStringList{"MakeWizzard", "ExportForm", "OnlineFotoForm"}));
  EXPECT_TRUE(QFileInfo(mf->FExportFolder + "Archive_0003/b.jpg").isFile());

  modal.shown.clear();
  choose(&TMakeWizzard::CDROMRadioButton);
  // Switching to page 1 first makes the next switch to page 2 a change again, so the production
  // step runs anew; the later tests repeat this pair.
  mf->PageControl1->setCurrentIndex(1);
  mf->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(modal.shown, (QStringList{"MakeWizzard", "ExportForm", "AnweisungForm"}));
  // The slideshow CD carries the player and the picture list, unlike the online order before it.
  EXPECT_TRUE(QFileInfo(mf->FExportFolder + "Slidoplay").isFile());
  EXPECT_TRUE(QFileInfo(mf->FExportFolder + "Archive_0003/Pictures.ini").isFile());
}

TEST_F(DispatchTest, GalleryViewerAndScreensaverChoices) {
  choose(&TMakeWizzard::HTMLRadioButton);
  // Removed before the switch and present again after it: the switch rewrites the list even when
  // the gallery window closes without making anything.
  QFile::remove(root + "Archive_0003/Pictures.ini");
  // Closed without making a gallery: no hint that one was made.
  mf->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(modal.shown, (QStringList{"MakeWizzard", "HTMLForm"}));
  EXPECT_TRUE(QFileInfo(root + "Archive_0003/Pictures.ini").isFile());
  EXPECT_FALSE(QFileInfo::exists(appDir + "gallery/gallery.html"));

  // Made, then closed: the hint names the gallery.
  modal.shown.clear();
  // Clicking BitBtn1 makes the gallery; the file checked below comes from this click.
  modal.handlers["HTMLForm"] = [](QWidget* w) {
    QTest::mouseClick(w->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
  };
  QString headline, sub;
  modal.handlers["AnweisungForm"] = [&](QWidget* w) {
    headline = w->findChild<QLabel*>("MakeLabel")->text();
    sub = w->findChild<QLabel*>("MakeSubLabel")->text();
  };
  mf->PageControl1->setCurrentIndex(1);
  mf->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(modal.shown, (QStringList{"MakeWizzard", "HTMLForm", "AnweisungForm"}));
  EXPECT_EQ(headline, GetLanguageText(4604));
  // The gallery's folder by its full path.
  EXPECT_EQ(sub, QString::fromUtf8("Die Galerie liegt im Ordner %1 und kann von dort auf Ihre Internetseite geladen "
                                   "werden.")
                     .arg(appDir + "gallery"));
  EXPECT_TRUE(QFileInfo(appDir + "gallery/gallery.html").isFile());
  // Erasing both handlers keeps the gallery steps from acting on the windows of the next choices.
  modal.handlers.erase("HTMLForm");
  modal.handlers.erase("AnweisungForm");

  modal.shown.clear();
  choose(&TMakeWizzard::BetrachterRadioButton);
  mf->PageControl1->setCurrentIndex(1);
  mf->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(modal.shown, (QStringList{"MakeWizzard", "BetrachterForm"}));

  modal.shown.clear();
  // No export handler is set in this test, so the screensaver road stops at the export window.
  choose(&TMakeWizzard::ScreenSaverRadioButton);
  mf->PageControl1->setCurrentIndex(1);
  mf->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(modal.shown, (QStringList{"MakeWizzard", "ExportForm"}));  // cancelled there
}

TEST_F(DispatchTest, PrintingGoesThroughTheSizeWizardAndThePaper) {
  // With no paper format the size wizard is the only window: nothing is printed, yet
  // FPrintAllPictures is already set.
  mf->FPaperFormat.clear();
  modal.handlers["PrintSizeWizard"] = [](QWidget* w) { ModalDriver::finish(w, kalvora::mrOk); };
  mf->PreselectProduction(Production::PrintAll);
  EXPECT_EQ(modal.shown, QStringList{"PrintSizeWizard"});  // no paper: nothing printed
  EXPECT_TRUE(mf->FPrintAllPictures);

  modal.shown.clear();
  mf->FPaperFormat = "A5";
  mf->FPrintWidth = 7;
  mf->PreselectProduction(Production::PrintAll);
  ASSERT_GE(modal.shown.size(), 1);
  // The print width of 7 set on the main form reaches the A5 list form.
  EXPECT_EQ(QRListA5Form->FPrintWidth, 7);

  modal.shown.clear();
  // Choosing selected pictures clears FPrintAllPictures even though the selection window is
  // cancelled.
  mf->PreselectProduction(Production::PrintSelected);
  EXPECT_EQ(modal.shown, QStringList{"PrintSelectForm"});  // cancelled: no print
  EXPECT_FALSE(mf->FPrintAllPictures);

  modal.shown.clear();
  mf->PreselectProduction(Production::Thumbnails);
  EXPECT_EQ(QRThumbnailForm->FPrintWidth, 7);
  // The thumbnail form gets the width 7 but the paper format "A4", although the main form holds
  // "A5".
  EXPECT_EQ(QRThumbnailForm->FPaperFormat, "A4");
  EXPECT_EQ(mf->PageControl1->currentIndex(), 1);
}

// The DVD choice leads to the settings page like the PC choice, but its button opens the video
// wizard instead of starting a program.
TEST_F(DispatchTest, DvdChoiceRunsTheVideoWizardFromTheSettingsPage) {
  choose(&TMakeWizzard::DVDRadioButton);
  mf->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(mf->PageControl1->currentIndex(), 3);
  mf->MakeDiashowBitBtnClick();
  EXPECT_EQ(modal.shown, (QStringList{"MakeWizzard", "DVDWizardForm"}));
  EXPECT_EQ(mf->PageControl1->currentIndex(), 1);
  EXPECT_TRUE(prodtest::g_started.isEmpty());
}

namespace {
// Runs: an executable script; Missing: the file removed; NotRunnable: the file present without its
// execute bit.
enum class Player { Runs, Missing, NotRunnable };
struct StartCase {
  const char* name;
  const char* language;
  Player player;
  const char* message;  // the whole message, after the player's path in its second line
};

// Lets gtest print a case by its name instead of by its raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// The fixture's SetUp has already opened the German program; other languages restart below.
class PlayerStartTest : public DispatchTest, public ::testing::WithParamInterface<StartCase> {};
}  // namespace

// "Diashow erzeugen" with the player started for real: a start that fails says why in the
// user's language, and the notice that the slideshow starts now is not shown then.
TEST_P(PlayerStartTest, AFailedStartIsToldWithItsReasonAndNotFollowedByTheStartNotice) {
  const StartCase c = GetParam();
  if (QString(c.language) != "GERMAN") {
    // restartIn replaces the running program, so the slideshow has to be made, selected and opened
    // again.
    restartIn(c.language);
    makeSlideshow("Archive_0003", "Drei", {"a.jpg", "b.jpg"});
    selectArchive("Archive_0003");
    mf->Open1BitBtnClick();
    modal.shown.clear();
  }
  // Without the hook the program starts the file for real instead of recording the call in
  // g_started.
  kalvora::SetStartProgramHook(nullptr);
  const QString player = mf->PlayerPath();
  const QString marker = appDir + "played.txt";
  // The script writes its first argument into the marker file, so a real start shows up as the
  // line "TEST".
  writeText(player, "#!/bin/sh\necho \"$1\" > '" + marker.toUtf8() + "'\n");
  if (c.player == Player::Missing) QFile::remove(player);
  // Only NotRunnable leaves out ExeOwner; for Missing the file is already gone.
  QFile::setPermissions(player, c.player == Player::NotRunnable ? QFile::ReadOwner | QFile::WriteOwner
                                                                : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  choose(&TMakeWizzard::PCRadioButton);
  mf->PageControl1->setCurrentIndex(2);
  // A real mouse click, so the start goes through the button's signal rather than a direct call.
  QTest::mouseClick(mf->MakeDiashowBitBtn, Qt::LeftButton);
  if (c.player == Player::Runs) {
    EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("\n").toStdString();
    EXPECT_EQ(modal.shown, (QStringList{"MakeWizzard", "AnweisungForm"}));
    // The shell makes the file before it writes the line: wait for the line itself.
    KV_WAIT_FOR(testsupport::readBytes(marker) == "TEST\n", 30000) << testsupport::readBytes(marker).toStdString();
    return;
  }
  // The message is split at '|': for MissingEnglish the expected text is "The program could not be
  // started:", newline, player path, an empty line, then "The program file is missing.".
  const QStringList lines = QString::fromUtf8(c.message).split('|');
  EXPECT_EQ(prompter.messageTexts(), QStringList{lines[0] + "\n" + player + "\n\n" + lines[1]});
  EXPECT_FALSE(modal.shown.contains("AnweisungForm")) << modal.shown.join(", ").toStdString();
  EXPECT_EQ(mf->PageControl1->currentIndex(), 1);
}

// The lambda names each instance after its case, such as "MissingGerman".
INSTANTIATE_TEST_SUITE_P(
    Players, PlayerStartTest,
    ::testing::Values(
        StartCase{"Runs", "GERMAN", Player::Runs, ""},
        StartCase{"MissingGerman", "GERMAN", Player::Missing,
                  "Das Programm konnte nicht gestartet werden:|Die Programmdatei fehlt."},
        StartCase{"NotRunnableGerman", "GERMAN", Player::NotRunnable,
                  "Das Programm konnte nicht gestartet werden:|Die Programmdatei kann nicht ausgeführt werden."},
        StartCase{"MissingEnglish", "ENGLISH", Player::Missing,
                  "The program could not be started:|The program file is missing."}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// Every export asks before it moves its folder to the trash when the folder holds anything,
// also when all it holds is a hidden note; on "Nein" the folder stays and nothing is exported,
// on "Ja" the note goes to the trash and the export runs.
TEST_F(DispatchTest, EveryExportAsksBeforeEmptyingAFolderHoldingOnlyAHiddenNote) {
  // The photo-lab roads ask with this text; the slideshow roads ask with the next, which differs
  // only in the last noun; %1 is the folder.
  const QString pictures = QString::fromUtf8(
      "Der Ordner \"%1\" ist nicht leer. Sein Inhalt wird in den Papierkorb verschoben und durch die Bilder "
      "ersetzt. Möchten Sie fortfahren?");
  const QString shows = QString::fromUtf8(
      "Der Ordner \"%1\" ist nicht leer. Sein Inhalt wird in den Papierkorb verschoben und durch die Diashows "
      "ersetzt. Möchten Sie fortfahren?");
  const struct {
    const char* name;
    QRadioButton* TMakeWizzard::*radio;
    bool screensaver;
    QString question;
    const char* last;  // the window shown after the export
  } roads[] = {{"CD für Fotolabor", &TMakeWizzard::FotoLaborRadioButton, false, pictures, "AnweisungForm"},
               {"Online Fotoentwicklung", &TMakeWizzard::FotoEntwickungRadioButton, false, pictures, "OnlineFotoForm"},
               {"Diashow-CD", &TMakeWizzard::CDROMRadioButton, false, shows, "AnweisungForm"},
               {"Bildschirmschoner", &TMakeWizzard::ScreenSaverRadioButton, true, shows, "AnweisungForm"}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    // Only the screensaver road exports into the screensaver folder; the others use the export
    // folder.
    const QString folder = road.screensaver ? mf->FScreensaverFolder : mf->FExportFolder;
    QDir(folder).removeRecursively();
    // The folder holds nothing but a hidden file, and still counts as not empty.
    writeText(folder + ".notiz", "meine Notiz");
    // Emptying the trash for each road lets the check below find this road's note and not an
    // earlier one.
    QDir(fakeHome.path() + "/.local/share/Trash").removeRecursively();
    // run sets the handlers again and switches page 1 then page 2, as one production step.
    const auto run = [&] {
      choose(road.radio);
      exportOk();
      modal.shown.clear();
      mf->PageControl1->setCurrentIndex(1);
      mf->PageControl1->setCurrentIndex(2);
    };

    // Each run must add exactly one question; counting from here keeps the earlier roads out of
    // the check.
    const size_t asked = prompter.questions().size();
    prompter.answerMessage(kalvora::mrNo);
    run();
    ASSERT_EQ(prompter.questions().size(), asked + 1);
    EXPECT_EQ(prompter.questions().back().text, road.question.arg(folder));
    EXPECT_EQ(prompter.questions().back().buttons, kalvora::mbYes | kalvora::mbNo);
    // On "Nein" the note stays as the folder's only entry.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{".notiz"});
    EXPECT_FALSE(modal.shown.contains(road.last));

    prompter.answerMessage(kalvora::mrYes);
    run();
    ASSERT_EQ(prompter.questions().size(), asked + 2);
    // The folder goes to the trash under its own name with the note inside it.
    EXPECT_EQ(testsupport::readBytes(trashFiles() + QDir(folder).dirName() + "/.notiz"), "meine Notiz");
    EXPECT_FALSE(QFileInfo::exists(folder + ".notiz"));
    EXPECT_TRUE(QFileInfo(folder + "Archive_0003/a.jpg").isFile());
    EXPECT_TRUE(modal.shown.contains(road.last));
  }
}

// An export folder that is a disk of its own, or on a read-only disk, cannot go to the trash:
// the message names the reason, the folder keeps what it held, and no trash folder is left in it.
TEST_F(DispatchTest, AnExportFolderThatCannotBeEmptiedNamesTheReason) {
  const struct {
    const char* what;
    const char* below;  // the export folder under the mount point
    bool readOnly;
    const char* reason;
  } cases[] = {
      {"a disk of its own", "", false,
       "der Ordner ist ein eigener Datenträger und kann nicht in den Papierkorb verschoben werden"},
      {"on a read-only disk", "CDROM-Export/", true, "der Datenträger ist schreibgeschützt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh place with its own small disk mounted at "cd".
    testsupport::TempFolder place;
    testsupport::SmallDisk disk(place.path() + "/cd");
    // A disk that cannot be mounted skips the rest of the test, both cases included.
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    // With an empty below the export folder is the mount point itself.
    mf->FExportFolder = place.path() + "/cd/" + c.below;
    writeText(mf->FExportFolder + "alt.jpg", "alt");
    if (c.readOnly) {
      ASSERT_TRUE(disk.makeReadOnly());
    }
    // The mount point's listing, hidden entries included, is compared afterwards to show that no
    // trash folder was left on the disk.
    const QStringList before =
        QDir(place.path() + "/cd").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    exportOk();
    modal.shown.clear();
    const qsizetype told = prompter.messageTexts().size();
    // "Ja" makes the program try to empty the folder, which must fail for both cases.
    prompter.answerMessage(kalvora::mrYes);
    mf->FotolaborBitBtn->click();
    ASSERT_EQ(prompter.messageTexts().size(), told + 2);  // the question, then why it cannot
    EXPECT_EQ(prompter.messageTexts().last().toStdString(),
              "Der Ordner konnte nicht geleert werden, es wurde nichts kopiert: " + mf->FExportFolder.toStdString() +
                  "\nGrund: " + c.reason);
    EXPECT_EQ(testsupport::readBytes(mf->FExportFolder + "alt.jpg"), "alt");
    EXPECT_EQ(QDir(place.path() + "/cd").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    EXPECT_FALSE(modal.shown.contains("AnweisungForm"));
  }
}

namespace {
// The bytes of every file below folder, hidden ones too.
qint64 bytesBelow(const QString& folder) {
  // Sums the sizes of all files below the folder, hidden and system ones included, to show that no
  // large file was written under any name.
  qint64 sum = 0;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) sum += QFileInfo(it.next()).size();
  return sum;
}
}  // namespace

// A listed picture the picture reader refuses (a sparse file of 3 GiB) is left out of every
// export and named with its reason, as the other roads name it; nothing large lands on disk. An
// export that left a file out never says it is ready: no closing notice after the CDs and the
// screensaver, and the photo lab's window says the export is incomplete.
TEST_F(DispatchTest, APictureTheReaderRefusesIsLeftOutOfEveryExportWhichIsThenNotCalledReady) {
  // The slideshow is made again with a third picture, which is resized below.
  makeSlideshow("Archive_0003", "Drei", {"a.jpg", "b.jpg", "gross.jpg"});
  {
    QFile big(root + "Archive_0003/gross.jpg");
    // 3 << 30 is 3221225472 bytes; the inner block closes the file before the program reads it.
    ASSERT_TRUE(big.resize(qint64(3) << 30));
  }
  // Opened again: the window saves only over the list it read.
  selectArchive("Archive_0003");
  mf->Open1BitBtnClick();
  const struct {
    const char* name;
    QRadioButton* TMakeWizzard::*radio;
    bool screensaver;
  } roads[] = {{"CD für Fotolabor", &TMakeWizzard::FotoLaborRadioButton, false},
               {"Online Fotoentwicklung", &TMakeWizzard::FotoEntwickungRadioButton, false},
               {"Diashow-CD", &TMakeWizzard::CDROMRadioButton, false},
               {"Bildschirmschoner", &TMakeWizzard::ScreenSaverRadioButton, true}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    const QString folder = road.screensaver ? mf->FScreensaverFolder : mf->FExportFolder;
    QDir(folder).removeRecursively();
    QString info;
    // The handler only takes effect on the online road, which opens this window.
    modal.handlers["OnlineFotoForm"] = [&info](QWidget* w) { info = w->findChild<QLabel*>("InfoLabel")->text(); };
    choose(road.radio);
    exportOk();
    modal.shown.clear();
    const qsizetype told = prompter.messageTexts().size();
    mf->PageControl1->setCurrentIndex(1);
    mf->PageControl1->setCurrentIndex(2);
    // One message: text 10201, the refused file's full path with its reason from text 14041 in
    // brackets, an empty line, text 14201 and the export folder.
    EXPECT_EQ(prompter.messageTexts().mid(told),
              QStringList{shippedText(10201) + "\n" + root + "Archive_0003/gross.jpg (" +
                          shippedText(14041).arg(256) + ")\n\n" + shippedText(14201) + "\n" + folder});
    EXPECT_TRUE(QFileInfo(folder + "Archive_0003/a.jpg").isFile());
    EXPECT_FALSE(QFileInfo::exists(folder + "Archive_0003/gross.jpg"));
    // 1 << 20 is 1048576 bytes, far below the refused file's size.
    EXPECT_LT(bytesBelow(folder), qint64(1) << 20);
    EXPECT_FALSE(modal.shown.contains("AnweisungForm")) << modal.shown.join(", ").toStdString();
    // Only the online road opens this window, whose label begins with text 14210 and the folder.
    if (road.radio == &TMakeWizzard::FotoEntwickungRadioButton) {
      EXPECT_TRUE(modal.shown.contains("OnlineFotoForm"));
      EXPECT_TRUE(info.startsWith(shippedText(14210) + "\n" + folder + "\n\n")) << info.toStdString();
    }
  }
}

// An export onto a disk that fills up: the CDs show no notice that they are ready; the photo
// lab's window says the export is incomplete and lists only what is there, not the folder of a
// slideshow nothing could be copied into.
TEST_F(DispatchTest, AnExportOntoADiskThatFillsUpIsNotCalledReadyAndShowsOnlyWhatIsThere) {
  // fill writes numbered 40 KiB pictures (arg pads 1 to "bild01.jpg"), each of a different letter,
  // plus a settings file and a list naming them.
  const auto fill = [this](const QString& folder, int pictures) {
    QByteArray list;
    for (int i = 1; i <= pictures; ++i) {
      const QString name = QString("bild%1.jpg").arg(i, 2, 10, QChar('0'));
      writeText(root + folder + "/" + name, QByteArray(40 * 1024, char('a' + i)));
      list += name.toUtf8() + "\r\n";
    }
    writeText(root + folder + "/Diashow.ini", "[DIASHOW]\r\nTitel=" + folder.toUtf8() + "\r\n");
    writeText(root + folder + "/Pictures.ini", list);
  };
  // 11 pictures of 40 KiB are 440 KiB for Archive_0003 alone, and Archive_0004 adds 80 KiB more.
  fill("Archive_0003", 11);
  fill("Archive_0004", 2);
  selectArchive("Archive_0003");
  mf->Open1BitBtnClick();
  // Unlike exportOk, the form's own list is kept and both slideshows are ticked by their folder
  // name.
  modal.handlers["ExportForm"] = [](QWidget* w) {
    auto* list = w->findChild<QListWidget*>("CheckListBox");
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().startsWith("Archive_0003") || list->item(i)->text().startsWith("Archive_0004"))
        list->item(i)->setCheckState(Qt::Checked);
    ModalDriver::finish(w, kalvora::mrOk);
  };
  QString info;
  QStringList listed;
  modal.handlers["OnlineFotoForm"] = [&](QWidget* w) {
    auto* lab = static_cast<TOnlineFotoForm*>(w);
    info = lab->InfoLabel->text();
    // The folder model fills in later, so the handler waits up to 60 seconds for the first row
    // before listing the names at its root.
    KV_WAIT_FOR(lab->FolderModel->rowCount(lab->FolderView->rootIndex()) > 0, 60000);
    for (int i = 0; i < lab->FolderModel->rowCount(lab->FolderView->rootIndex()); ++i)
      listed << lab->FolderModel->fileName(lab->FolderModel->index(i, 0, lab->FolderView->rootIndex()));
  };
  const struct {
    const char* name;
    QRadioButton* TMakeWizzard::*radio;
  } roads[] = {{"CD für Fotolabor", &TMakeWizzard::FotoLaborRadioButton},
               {"Online Fotoentwicklung", &TMakeWizzard::FotoEntwickungRadioButton},
               {"Diashow-CD", &TMakeWizzard::CDROMRadioButton}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    testsupport::TempFolder place;
    // 300 KiB: the two small pictures of the slideshow and seven of the 40 KiB ones.
    testsupport::SmallDisk disk(place.path() + "/disk");
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    // The export folder lies on the small disk, so every road below writes there.
    mf->FExportFolder = place.path() + "/disk/CDROM-Export/";
    info.clear();
    listed.clear();
    choose(road.radio);
    modal.shown.clear();
    const qsizetype told = prompter.messageTexts().size();
    mf->PageControl1->setCurrentIndex(1);
    mf->PageControl1->setCurrentIndex(2);
    ASSERT_GT(prompter.messageTexts().size(), told);
    // The first new message starts with text 10201 and names the full disk as the reason.
    EXPECT_TRUE(prompter.messageTexts()[told].startsWith(shippedText(10201) + "\n"));
    EXPECT_TRUE(prompter.messageTexts()[told].contains(QString::fromUtf8("(kein Platz mehr auf dem Datenträger)")));
    EXPECT_TRUE(QFileInfo(mf->FExportFolder + "Archive_0003/bild01.jpg").isFile());
    EXPECT_FALSE(modal.shown.contains("AnweisungForm")) << modal.shown.join(", ").toStdString();
    // The remaining checks apply only to the online road.
    if (road.radio != &TMakeWizzard::FotoEntwickungRadioButton) continue;
    EXPECT_EQ(QDir(mf->FExportFolder + "Archive_0003").entryList(QDir::Files | QDir::Hidden),
              (QStringList{"a.jpg", "b.jpg", "bild01.jpg", "bild02.jpg", "bild03.jpg", "bild04.jpg", "bild05.jpg",
                           "bild06.jpg", "bild07.jpg"}));
    // Archive_0004, into which nothing could be copied, leaves no folder behind.
    EXPECT_EQ(QDir(mf->FExportFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Archive_0003"});
    EXPECT_EQ(listed, QStringList{"Archive_0003"});
    EXPECT_TRUE(info.startsWith(shippedText(14210) + "\n" + mf->FExportFolder + "\n\n")) << info.toStdString();
  }
}
