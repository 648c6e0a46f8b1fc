// What a new user meets on the main road, driven through the real widgets: the new-slideshow
// dialog, the Datei menu, deleting the open slideshow, the caption and turn buttons of an empty
// slideshow, the viewer from the picture page, the status bar in English and the settings page.
#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <sys/stat.h>

#include "TestSupport.h"
#include "AudioTitles.h"
#include "ListItems.h"
#include "PicImageVCL.h"
#include "ProductionFixture.h"
#include "RealMessageBoxes.h"
#include "fBetrachter.h"
#include "fAbout.h"
#include "fAnweisung.h"
#include "fNew.h"
#include "fOpen.h"
#include "fTip.h"
#include "fWerbung.h"
#include "fWizardMake.h"

using prodtest::ModalDriver;
using prodtest::ProductionTest;
using prodtest::writeJpeg;
using shelltest::writeText;

namespace {
// Each test starts from the production fixture with two slideshows on disk and uses a few helpers
// that drive the main window as a user would; the helpers keep the main window's state between
// calls, so their order in a test matters.
class MainRoadShellTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    // The pictures are listed as c, a, b rather than in name order, so a test can tell slideshow
    // order from alphabetical order.
    makeSlideshow("Archive_0003", "Drei", {"c.jpg", "a.jpg", "b.jpg"});
    makeSlideshow("Archive_0004", "Vier", {"x.jpg"});
  }
  // The page is looked up by widget, not by a fixed index, so the check still works when hidden
  // tabs shift the other indices.
  bool tabVisible(QWidget* page) { return mf->PageControl1->isTabVisible(mf->PageControl1->indexOf(page)); }
  // Marks the archive and clicks the archive page's open button. The ASSERT only ends this helper,
  // not the calling test, which is why a caller can wrap it in ASSERT_NO_FATAL_FAILURE.
  void openSlideshow(const QString& folder) {
    selectArchive(folder);
    mf->Open1BitBtn->click();
    ASSERT_EQ(mf->FArchiveFolder, folder);
  }
  // Sets the row and then calls the click handler directly, so the caption and buttons update as
  // after a click, with no mouse event.
  void selectPicture(int index) {
    mf->DiashowListBox->SetItemIndex(index);
    mf->DiashowListBoxClick();
  }
  // True when any of the five turn buttons or the edit button is enabled; false only when all six
  // are disabled.
  bool turnButtonsEnabled() {
    for (QToolButton* b : {mf->SpeedButton5, mf->SpeedButton6, mf->SpeedButton7, mf->SpeedButton9, mf->SpeedButton10})
      if (b->isEnabled()) return true;
    return mf->BildbearbeitungBitBtn->isEnabled();
  }
};
}  // namespace

TEST_F(MainRoadShellTest, NewSlideshowNeedsATitleAndShowsItsButtonsSideBySide) {
  QString refusedWhileOpen;
  // The handler runs while the modal dialog is open; the dialog's own buttons close it.
  modal.handlers["NewForm"] = [&](QWidget* w) {
    auto* form = static_cast<TNewForm*>(w);
    // A title of spaces only must be refused: the dialog stays open and shows one message.
    form->Edit1->setText("   ");
    form->BitBtn1->click();
    // Visibility is read right after the refused click, before the valid title closes the dialog.
    refusedWhileOpen = form->isVisible() ? "open" : "closed";
    EXPECT_EQ(form->BitBtn1->y(), form->BitBtn2->y());
    EXPECT_LT(form->BitBtn1->x(), form->BitBtn2->x());
    EXPECT_GE(form->width(), 300);
    form->Edit1->setText("Herbst");
    form->BitBtn1->click();
  };
  mf->NewBitBtn->click();
  EXPECT_EQ(refusedWhileOpen, "open");
  // Exactly one message: the refusal of the blank title, and nothing for the accepted one.
  EXPECT_EQ(prompter.messageTexts(), QStringList{GetLanguageText(10001)});
  EXPECT_EQ(mf->FDiashowTitle, "Herbst");
  EXPECT_EQ(mf->PageControl1->currentWidget(), mf->TabSheet1);
}

TEST_F(MainRoadShellTest, AnEmptySlideshowShowsNoCaptionAndNothingToTurn) {
  openSlideshow("Archive_0003");
  selectPicture(1);
  // Row 1 is a.jpg because the slideshow order is c, a, b.
  EXPECT_EQ(mf->TextEdit->text(), "Text a.jpg");
  EXPECT_TRUE(turnButtonsEnabled());

  modal.handlers["NewForm"] = [](QWidget* w) {
    static_cast<TNewForm*>(w)->Edit1->setText("Leer");
    static_cast<TNewForm*>(w)->BitBtn1->click();
  };
  // A new slideshow has no pictures, so the caption of the picture selected before must be cleared
  // and nothing is left to turn.
  mf->NewBitBtn->click();
  EXPECT_EQ(mf->DiashowListBox->Count(), 0);
  EXPECT_EQ(mf->TextEdit->text(), "");
  EXPECT_FALSE(turnButtonsEnabled());

  openSlideshow("Archive_0003");
  selectPicture(0);
  EXPECT_TRUE(turnButtonsEnabled());
  // Archive_0004 has a picture, but none is selected after opening, so a selection from the
  // slideshow before must not carry over.
  openSlideshow("Archive_0004");
  EXPECT_EQ(mf->TextEdit->text(), "");
  EXPECT_FALSE(turnButtonsEnabled());
}

TEST_F(MainRoadShellTest, DateiMenuOpensAndDeletesTheMarkedSlideshow) {
  mf->FillArchiveList();
  // With no row current and none selected, the menu command must refuse with message 10026 and
  // stay on the archive page.
  mf->OpenListBox->setCurrentRow(-1);
  mf->OpenListBox->clearSelection();
  mf->OpenDiashow1->trigger();
  EXPECT_EQ(mf->PageControl1->currentIndex(), 0);
  EXPECT_EQ(prompter.messageTexts(), QStringList{GetLanguageText(10026)});

  selectArchive("Archive_0003");
  mf->OpenDiashow1->trigger();
  EXPECT_EQ(mf->FArchiveFolder, "Archive_0003");
  EXPECT_EQ(mf->PageControl1->currentWidget(), mf->TabSheet1);

  // From the picture page the menu first shows the archive page and its mark.
  mf->DeleteDiashow1->trigger();
  // The first delete from the picture page only switches to the archive page; Archive_0003 still
  // exists.
  EXPECT_EQ(mf->PageControl1->currentIndex(), 0);
  EXPECT_TRUE(QFileInfo::exists(root + "Archive_0003"));
  selectArchive("Archive_0004");
  // The confirmation is answered Yes ahead of time, so the second trigger deletes the marked
  // Archive_0004.
  prompter.answerMessage(kalvora::mrYes);
  mf->DeleteDiashow1->trigger();
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_0004"));
  EXPECT_TRUE(QFileInfo::exists(root + "Archive_0003"));
  // Besides the folder, its line in the archive list is gone as well.
  EXPECT_FALSE(archiveLines().join(",").contains("Archive_0004"));
}

TEST_F(MainRoadShellTest, DeletingTheOpenSlideshowLeavesNoPageToAddPicturesTo) {
  openSlideshow("Archive_0003");
  selectPicture(0);
  ASSERT_TRUE(tabVisible(mf->TabSheet1));
  selectArchive("Archive_0003");
  prompter.answerMessage(kalvora::mrYes);
  // Deletes the slideshow that is open, not just one that is marked.
  mf->Delete1BitBtn->click();
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_0003"));
  // With the open slideshow gone, the picture pages and the slideshow menu are disabled, and the
  // caption and turn buttons are cleared.
  EXPECT_FALSE(tabVisible(mf->TabSheet1));
  EXPECT_FALSE(tabVisible(mf->TabSheet4));
  EXPECT_EQ(mf->PageControl1->currentIndex(), 0);
  EXPECT_FALSE(mf->Diashow1->menuAction()->isEnabled());
  EXPECT_FALSE(turnButtonsEnabled());
  EXPECT_EQ(mf->TextEdit->text(), "");
}

TEST_F(MainRoadShellTest, ViewerFromThePicturePageShowsTheOpenSlideshowFromTheSelectedPicture) {
  openSlideshow("Archive_0003");
  selectArchive("Archive_0004");  // the archive page marks another slideshow
  selectPicture(2);               // b.jpg, third in the slideshow
  QStringList seen;
  QString status;
  QSize size;
  bool centred = false;
  // The viewer is modal, so everything is read inside the handler before Escape closes it.
  modal.handlers["BetrachterForm"] = [&](QWidget* w) {
    auto* viewer = static_cast<TBetrachterForm*>(w);
    for (int i = 0; i < viewer->PicturesListBox->count(); ++i)
      seen << QFileInfo(viewer->PicturesListBox->item(i)->text()).fileName();
    status = viewer->StatusBar1->currentMessage();
    size = viewer->size();
    centred = viewer->PicImage1->CenterImage();
    QTest::keyClick(viewer->PicImage1, Qt::Key_Escape);
  };
  // The button on the picture page must show the open Archive_0003, not the Archive_0004 marked on
  // the archive page.
  mf->Betrachter2BitBtn->click();
  EXPECT_EQ(modal.shown, QStringList{"BetrachterForm"});
  EXPECT_EQ(seen, (QStringList{"c.jpg", "a.jpg", "b.jpg"}));  // slideshow order
  EXPECT_EQ(BetrachterForm->FPictureIndex, 2);
  // "3 / 3" is the 1-based position of FPictureIndex 2 out of three pictures, followed by the
  // caption of b.jpg.
  EXPECT_EQ(status, "3 / 3    Text b.jpg");
  // The viewer fills the available area of the primary screen.
  EXPECT_EQ(size, QGuiApplication::primaryScreen()->availableGeometry().size());
  EXPECT_TRUE(centred);
  EXPECT_FALSE(BetrachterForm->isVisible());
  EXPECT_TRUE(prompter.messageTexts().isEmpty());
}

TEST_F(MainRoadShellTest, ViewerClosesWithEscapeAndKeepsItsButtonsCentred) {
  selectArchive("Archive_0003");
  int closeLeft = -1, panelWidth = -1;
  modal.handlers["BetrachterForm"] = [&](QWidget* w) {
    auto* viewer = static_cast<TBetrachterForm*>(w);
    // The events are processed after the resize so the layout has settled before the panel and
    // button are measured.
    viewer->resize(700, 500);
    QApplication::processEvents();
    panelWidth = viewer->Panel1->width();
    closeLeft = viewer->SpeedButton2->x();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(viewer, &esc);
  };
  mf->BetrachterBitBtn->click();
  // The close button's left edge sits 60 pixels left of the panel's middle; with a panel 700 wide
  // that is 290.
  EXPECT_EQ(closeLeft, panelWidth / 2 - 60);
  EXPECT_FALSE(BetrachterForm->isVisible());
  // Escape closed it, not the driver cancelling what was left open.
  EXPECT_TRUE(modal.leftOpen.isEmpty()) << modal.leftOpen.join(",").toStdString();
}

TEST_F(MainRoadShellTest, NochmalZeigenShowsTheTwoPreviewPictures) {
  openSlideshow("Archive_0003");
  // Two differently sized preview pictures, so which one is shown can be told from the bitmap size
  // alone.
  writeJpeg(appDir + "Preview1.jpg", 64, 48, Qt::blue);
  writeJpeg(appDir + "Preview2.jpg", 32, 48, Qt::green);
  mf->ShowAgainButton->click();
  const QSize first(mf->PicImage1->BitmapWidth(), mf->PicImage1->BitmapHeight());
  mf->ShowAgainButton->click();
  const QSize second(mf->PicImage1->BitmapWidth(), mf->PicImage1->BitmapHeight());
  // Two clicks in a row show different pictures, and the first is one of the two.
  EXPECT_NE(first, second);
  EXPECT_TRUE(first == QSize(64, 48) || first == QSize(32, 48));
  // The program ships both pictures.
  for (const char* f : {"Preview1.jpg", "Preview2.jpg"})
    EXPECT_TRUE(QFileInfo(QString(KALVORA_SOURCE_DIR) + "/data/" + f).isFile()) << f;
}

// Whole seconds from 1 up: a fraction is cut off; zero and a text that is no whole number give
// way to 3 with one message that says why.
TEST_F(MainRoadShellTest, SecondsTakeNoLettersAndNoZero) {
  openSlideshow("Archive_0003");
  mf->SecEdit->clear();
  // Letters are refused while typing, so the field stays empty.
  QTest::keyClicks(mf->SecEdit, "abc");
  EXPECT_EQ(mf->SecEdit->text(), "");
  const QString told = GetLanguageText(10033);
  // Guards that the language text is the expected one, so the message comparison below tests the
  // right string.
  ASSERT_TRUE(told.startsWith(QString::fromUtf8("Die Sekunden pro Bild müssen eine ganze Zahl"))) << told.toStdString();
  struct Case {
    const char* typed;
    const char* kept;
    bool message;
  } cases[] = {{"2,5", "2", false}, {"7", "7", false}, {"0", "3", true}, {"0,5", "3", true}, {",", "3", true}};
  for (const Case& c : cases) {
    // A fresh prompter for each case, so each case's messages are counted on their own.
    prompter = kalvora::ScriptedPrompter();
    mf->SecEdit->selectAll();
    QTest::keyClicks(mf->SecEdit, c.typed);
    // The typed text is taken as it is; it is checked only when the field is left.
    EXPECT_EQ(mf->SecEdit->text(), c.typed);
    QTest::keyClick(mf->SecEdit, Qt::Key_Return);  // leaving the field as Return does
    EXPECT_EQ(mf->SecEdit->text(), c.kept) << c.typed;
    EXPECT_EQ(mf->FSecondsPerPicture, c.kept) << c.typed;
    EXPECT_EQ(prompter.messageTexts(), c.message ? QStringList{told} : QStringList{}) << c.typed;
  }
}

TEST_F(MainRoadShellTest, PictureColumnsKeepTheirWidthWhenAPictureIsSelected) {
  // A fixed window size, so the geometries taken before and after the selection can be compared.
  mf->setWindowState(Qt::WindowNoState);
  mf->resize(1200, 800);
  mf->show();
  openSlideshow("Archive_0003");
  QApplication::processEvents();
  auto* preview = mf->TabSheet1->findChild<QWidget*>("PreviewColumn");
  ASSERT_NE(preview, nullptr);
  // The geometries are taken before any picture is selected; the preview must not push the columns
  // once it appears.
  const QRect lists[] = {mf->FileListBox->geometry(), mf->ListBoxPanel->geometry(), preview->geometry()};
  const QPoint editAt = mf->TextEdit->mapTo(mf, QPoint());
  const QPoint labelAt = mf->TextLabel->mapTo(mf, QPoint());
  selectPicture(0);
  // The preview follows a selection on a timer.
  KV_WAIT_FOR(!mf->Timer1->isActive() && !mf->Timer2->isActive(), 60000);
  KV_WAIT_FOR(mf->ViewPicImage->isVisible(), 60000);
  EXPECT_EQ(mf->FileListBox->geometry(), lists[0]);
  EXPECT_EQ(mf->ListBoxPanel->geometry(), lists[1]);
  EXPECT_EQ(preview->geometry(), lists[2]);
  EXPECT_EQ(mf->TextEdit->mapTo(mf, QPoint()), editAt);
  // The caption's label sits right above its field.
  EXPECT_LT(editAt.y() - labelAt.y(), 40);
  mf->hide();
}

TEST_F(MainRoadShellTest, EnglishStatusBarSaysReady) {
  // The status text is checked in the English interface.
  restartIn("ENGLISH");
  writeJpeg(home() + "pics/p.jpg", 80, 60);
  prompter.answerFile(home() + "pics/p.jpg");
  mf->OpenBitBtnClick();
  ASSERT_EQ(mf->FileListBox->Count(), 1);
  // After a thumbnail is made, the status bar must say "Ready" in English.
  mf->MakeThumb(home() + "pics/p.jpg", 70, false, true);
  EXPECT_EQ(mf->StatusBar1->currentMessage(), "Ready");
}

// In English the windows take the English texts Language.ini has: the wizard's choices, the
// window title, the picture filter, and the program's English name on message boxes.
TEST_F(MainRoadShellTest, TheEnglishInterfaceTakesItsEnglishTexts) {
  restartIn("ENGLISH");
  makeSlideshow("Archive_0003", "Drei", {"a.jpg"});
  openSlideshow("Archive_0003");
  EXPECT_EQ(mf->windowTitle(), "Archive: Drei");

  QStringList choices;
  // Switching to the third page opens the wizard modally; the handler only reads its two choices.
  modal.handlers["MakeWizzard"] = [&](QWidget*) {
    choices << MakeWizzard->ThumbnailRadioButton->text() << MakeWizzard->FotoEntwickungRadioButton->text();
  };
  mf->PageControl1->setCurrentIndex(2);
  EXPECT_EQ(choices, (QStringList{"Print thumbnail overview", "Online photo development"}));

  mf->PageControl1->setCurrentIndex(1);
  // No file answer is queued, so the dialog is cancelled; only the filter of the question is
  // checked.
  const size_t asked = prompter.questions().size();
  mf->OpenBitBtn->click();  // cancelled
  ASSERT_EQ(prompter.questions().size(), asked + 1);
  EXPECT_EQ(prompter.questions().back().filter, "All picture files (*.jpg *.jpeg *.bmp *.tif *.tiff *.gif)");

  // A fake .mp3 of 5000 bytes makes the program show a real message box, whose title must be the
  // program's English name.
  writeText(home() + "notes.mp3", QByteArray(5000, 'x'));
  testsupport::RealMessageBoxes boxes;
  boxes.answerFile(home() + "notes.mp3");
  kalvora::PrompterScope scope(boxes);
  mf->OpenAudioBitBtn->click();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].title, "Slidora");
}

TEST_F(MainRoadShellTest, MusicKeepsItsTitleThroughRenumberingAndTheListShowsNames) {
  openSlideshow("Archive_0003");
  const QString folder = mf->SlideshowFolder();
  writeText(folder + "Bumble Bee.wav", prodtest::waveBytes(44100, 2));
  writeText(folder + "Am Meer.wav", prodtest::waveBytes(44100, 2));
  mf->RefreshAudioList();
  ASSERT_EQ(mf->AudioListBox->count(), 2);
  // Played in the order: Bumble Bee, then Am Meer.
  mf->AudioListBoxMouseDown(1);
  mf->AudioListBoxDragDrop(0);
  mf->RenumberAudioFiles();
  mf->RefreshAudioList();
  // What the list draws for a line: its delegate's text.
  auto shown = [this](int row) {
    const QModelIndex index = mf->AudioListBox->model()->index(row, 0);
    EXPECT_NE(dynamic_cast<AudioTitleDelegate*>(mf->AudioListBox->itemDelegateForIndex(index)), nullptr);
    return AudioTitleDelegate::LineText(index);
  };
  // Each item's text keeps the full renamed path; only the drawn line adds the title.
  EXPECT_EQ(mf->AudioListBox->item(0)->text(), folder + "Audio001.wav");  // the list keeps full paths
  EXPECT_EQ(shown(0), QString::fromUtf8("Audio001.wav  –  Bumble Bee.wav"));
  EXPECT_EQ(shown(1), QString::fromUtf8("Audio002.wav  –  Am Meer.wav"));
  // A second renumbering in the other order keeps the titles with their music.
  mf->AudioListBoxMouseDown(1);
  mf->AudioListBoxDragDrop(0);
  mf->RenumberAudioFiles();
  EXPECT_EQ(shown(0), QString::fromUtf8("Audio001.wav  –  Am Meer.wav"));
  EXPECT_EQ(shown(1), QString::fromUtf8("Audio002.wav  –  Bumble Bee.wav"));
  // The tooltip also names the music's title.
  EXPECT_TRUE(mf->AudioListBox->item(1)->toolTip().startsWith("Bumble Bee.wav"));
}

TEST_F(MainRoadShellTest, PngPicturesOfAFolderAreListedLikeTheOthers) {
  const QString pics = home() + "png/";
  writeJpeg(pics + "foto.jpg", 60, 40);
  QImage png(50, 30, QImage::Format_RGB32);
  png.fill(Qt::darkCyan);
  ASSERT_TRUE(png.save(pics + "grafik.png", "PNG"));
  prompter.answerFile(pics + "foto.jpg");
  mf->OpenBitBtnClick();
  QStringList names;
  for (int i = 0; i < mf->FileListBox->Count(); ++i) names << ItemFileName(mf->FileListBox->Item(i));
  // The PNG is listed under a JPEG name that keeps "png" in it, beside the JPEG.
  EXPECT_EQ(names, (QStringList{"foto.jpg", "grafik_png.jpg"}));
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("\n").toStdString();
  // The user's folder is never written.
  EXPECT_EQ(QDir(pics).entryList(QDir::Files, QDir::Name), (QStringList{"foto.jpg", "grafik.png"}));
}

TEST_F(MainRoadShellTest, EveryShellWindowClosesWithEscape) {
  selectArchive("Archive_0003");
  QFile::remove(appDir + "NoWer.ini");
  const std::pair<const char*, TForm*> windows[] = {
      {"AboutBox", AboutBox},       {"OpenForm", OpenForm},           {"NewForm", NewForm},
      {"TipForm", TipForm},         {"WerbungForm", WerbungForm},     {"AnweisungForm", AnweisungForm},
      {"BetrachterForm", BetrachterForm}};
  for (const auto& [name, form] : windows) {
    SCOPED_TRACE(name);
    ASSERT_NE(form, nullptr);
    bool closed = false;
    modal.handlers[name] = [&](QWidget* w) {
      // Escape goes to the focused child when there is one, as a real key press would.
      QWidget* target = w->focusWidget() ? w->focusWidget() : w;
      QTest::keyClick(target, Qt::Key_Escape);
      closed = !w->isVisible();
    };
    // ShowModal runs the handler above while the window is open.
    form->ShowModal();
    EXPECT_TRUE(closed);
  }
}

TEST_F(MainRoadShellTest, ThePictureDialogStartsInTheUsersPicturesFirst) {
  // With no remembered source folder, the dialog must pick its start folder itself.
  mf->FSourceFolder.clear();
  // The desktop's pictures folder, named as a German desktop names it.
  writeText(home() + ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  const QString pictures = fakeHome.path() + "/Bilder";
  const struct {
    const char* name;
    bool made;
    QString start;
  } cases[] = {{"the pictures folder", true, pictures}, {"no pictures folder: home", false, fakeHome.path()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case creates the folder; the second removes it, and the dialog must fall back to
    // home.
    if (c.made) QDir().mkpath(pictures);
    else QDir(pictures).removeRecursively();
    const size_t asked = prompter.questions().size();
    mf->OpenBitBtnClick();  // cancelled
    ASSERT_EQ(prompter.questions().size(), asked + 1);
    // The question's text holds the folder the file dialog starts in.
    EXPECT_EQ(prompter.questions().back().text, c.start);
    EXPECT_EQ(prompter.questions().back().filter, "Alle Bilddateien (*.jpg *.jpeg *.bmp *.tif *.tiff *.gif)");
  }
}

// A picture of the slideshow that cannot be read, clicked after one that can: the preview shows
// nothing (not the picture before it), the status line says why, and turning or editing it says
// why it cannot, leaving the file as it is.
TEST_F(MainRoadShellTest, APictureThatCannotBeReadShowsNoPreviewAndSaysWhy) {
  const QString folder = root + "Archive_0003/";
  struct Case {
    const char* name;
    const char* reason;
  };
  const Case cases[] = {{"gross.jpg", "größer als 256 MB"},
                        {"rohr.jpg", "keine gewöhnliche Datei"},
                        {"text.jpg", "kein lesbares Bild"}};
  // Pictures.ini lists the readable a.jpg first, then the three problem files, each as "name |
  // caption" with CRLF line ends.
  QByteArray list = "a.jpg | Text a.jpg\r\n";
  for (const Case& c : cases) list += QByteArray(c.name) + " | Text\r\n";
  writeText(folder + "Pictures.ini", list);
  writeText(folder + "gross.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4));
  writeJpeg(folder + "rohr.jpg");
  writeText(folder + "text.jpg", "kein Bild");
  mf->show();
  ASSERT_NO_FATAL_FAILURE(openSlideshow("Archive_0003"));
  ASSERT_EQ(mf->DiashowListBox->Count(), 4);
  // A file past the cap and a pipe in the pictures' places since the slideshow was opened
  // (either there at the opening is named and not listed).
  ASSERT_TRUE(QFile::resize(folder + "gross.jpg", (qint64(256) << 20) + 1));  // sparse: one byte past the cap
  // The regular file is replaced by a named pipe after the slideshow was opened.
  ASSERT_TRUE(QFile::remove(folder + "rohr.jpg"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "rohr.jpg").constData(), 0644), 0);
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // a.jpg is loaded first, so a preview left over from the picture before would show.
    clickItem(0);
    KV_WAIT_FOR(mf->ViewPicImage->isVisible() && mf->StatusBar1->currentMessage().startsWith("a.jpg"), 60000);
    clickItem(i + 1);
    const QString why = QString::fromUtf8("Das Bild „%1“ kann nicht geladen werden: %2.").arg(c.name, QString::fromUtf8(c.reason));
    KV_WAIT_FOR(mf->StatusBar1->currentMessage() == why, 60000);
    EXPECT_FALSE(mf->ViewPicImage->isVisible());
    // The first 64 bytes are kept only for regular files; for the pipe, isFile is false and the
    // check is skipped.
    const QByteArray before = QFileInfo(folder + c.name).isFile() ? testsupport::readBytes(folder + c.name).left(64) : "";
    const int told = int(prompter.messageTexts().size());
    QTest::mouseClick(mf->SpeedButton5, Qt::LeftButton);
    QTest::mouseClick(mf->BildbearbeitungBitBtn, Qt::LeftButton);
    // The turn and the edit click each report one message: the failed change, then the reason
    // alone.
    ASSERT_EQ(prompter.messageTexts().size(), told + 2);
    EXPECT_EQ(prompter.messageTexts()[told],
              QString::fromUtf8("Das Bild konnte nicht geändert werden und bleibt, wie es war:\n") + why);
    EXPECT_EQ(prompter.messageTexts()[told + 1], why);
    // The picture editor must never open for a picture that cannot be read.
    EXPECT_FALSE(modal.shown.contains("BildbeaerbeitungForm")) << modal.shown.join(',').toStdString();
    if (!before.isEmpty()) {
      EXPECT_EQ(testsupport::readBytes(folder + c.name).left(64), before);
    }
  }
  // Afterwards the pipe is still a pipe and the oversized file keeps its size: nothing was
  // written.
  EXPECT_TRUE(QFileInfo(folder + "rohr.jpg").exists() && !QFileInfo(folder + "rohr.jpg").isFile());
  EXPECT_EQ(QFileInfo(folder + "gross.jpg").size(), (qint64(256) << 20) + 1);
}
