// The main road through the program, headless: first start on a fresh home folder, a new
// slideshow made from a folder of pictures in four formats, captions, reordering, rotation,
// saving and starting the player, closing, and a second start that finds it all again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QTest>
#include <QtWidgets>

#include "FileOps.h"
#include "IniFile.h"
#include "LimitedChild.h"
#include "Language.h"
#include "ListItems.h"
#include "Process.h"
#include "ScriptedPrompter.h"
#include "PxBitmap.h"
#include "PxFile.h"
#include "PxPaint.h"
#include "StringHelpers.h"
#include "StringList.h"
#include "SystemInfo.h"
#include "TestSupport.h"
#include "TreeCopy.h"
#include "Windows.h"
#include "fMain.h"

namespace {
// The player with its window and picture; far less than a runaway show.
constexpr int64_t kPlayerAddressSpaceMb = 2048;

// One call the program made through the start hook: the program path and its arguments, in the
// order the hook saw them.
struct Started {
  QString program;
  QStringList args;
};
// Shared by every test in this file and never emptied on its own, so the test clears it before it
// sets the hook.
std::vector<Started> started;
// Stands in for really starting a program: it only records the call and reports success. The third
// argument is ignored.
bool recordStart(const QString& program, const QStringList& args, const QString&) {
  started.push_back({program, args});
  return true;
}

// Writes a test picture through the program's own picture library. The fill's red part depends on
// the width, so 1600 gives 40 and 300 gives 140. A GIF instead becomes an 8-bit bitmap whose rows
// run from 0 down to below 255, each row being (y*255)/h. GIFs are saved with depth 8 and every
// other format with depth 24. The result is false when creating, converting or saving fails.
bool writePicture(const QString& path, int w, int h, int format) {
  QImage img(w, h, QImage::Format_RGB888);
  img.fill(QColor(40 + (w % 200), 90, 160));
  px::Bitmap bmp;
  if (format == px::kFormatGif) {
    if (px::CreateBitmap(bmp, w, h, 8) != 1) return false;
    for (int y = 0; y < h; ++y) memset(bmp.scanLine(y), (y * 255) / h, size_t(w));
  } else if (px::FromQImage(img, bmp) != 1) {
    return false;
  }
  return px::SaveBitmap(path.toStdString(), bmp, format, format == px::kFormatGif ? 8 : 24, 2) == 1;
}

// As Qt's own reader sees it, not the picture library the program writes with.
QSize sizeOf(const QString& path) { return QImageReader(path).size(); }

// The file names of the list's items, in list order. They are compared as whole lists, so both the
// set of names and their order are checked.
QStringList names(MarkupListBoxControl* list) {
  QStringList out;
  for (int i = 0; i < list->Count(); ++i) out << ItemFileName(list->Item(i));
  return out;
}

// Gives -1 when no item has that name, as QStringList::indexOf does.
int indexOf(MarkupListBoxControl* list, const QString& name) { return int(names(list).indexOf(name)); }

// An ASSERT here returns only from this helper, not from the test. The first tab is made visible
// and current, and the window is set to a normal state at a fixed size. It then waits until the
// window is exposed, so calls that use item geometry see a laid-out list.
void startProgram() {
  ResetWindowsInfo();
  LoadLanguage();
  CreateWindows();
  ASSERT_NE(MainForm, nullptr);
  MainForm->PageControl1->setTabVisible(MainForm->PageControl1->indexOf(MainForm->TabSheet1), true);
  MainForm->PageControl1->setCurrentWidget(MainForm->TabSheet1);
  MainForm->setWindowState(Qt::WindowNoState);
  MainForm->resize(1100, 1400);
  MainForm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
}

// Closing first and then destroying the windows lets startProgram build a fresh MainForm for the
// second start.
void closeProgram() {
  MainForm->close();
  DestroyWindows();
}
}  // namespace

// FakeHome and TempFolder give the program a home folder and a program folder of its own. Both
// live for the whole test, across both starts.
TEST(EndToEnd, NewSlideshowIsSavedPlayedAndReopened) {
  testsupport::FakeHome home;
  testsupport::TempFolder app;
  // QFile::copy fails if the target already exists. The ASSERT names the file that failed.
  const QString bin = QString(KALVORA_TEST_BIN_DIR);
  for (const char* f : {"Generator.ini", "Language.ini", "Effects.ini", "Bumble Bee - Tessaro.mp3"})
    ASSERT_TRUE(QFile::copy(bin + "/" + f, app.path() + "/" + f)) << f;
  copyTree(bin + "/diashow", app.path() + "/diashow");
  copyTree(bin + "/help", app.path() + "/help");
  // No tip window at start and no products page at the end: they wait for a click.
  ASSERT_TRUE(testsupport::writeBytes(app.path() + "/NoTip.ini", "[TIP]\r\n"));
  ASSERT_TRUE(testsupport::writeBytes(app.path() + "/NoWer.ini", "[WER]\r\n"));
  // Points the program at the temporary program folder instead of its installed one.
  qputenv("KALVORA_APPDIR", app.path().toUtf8());
  kalvora::ScriptedPrompter prompter;
  kalvora::PrompterScope prompterScope(prompter);
  started.clear();
  // From here on, starting the player only records the call, until the hook is reset at the end.
  kalvora::SetStartProgramHook(&recordStart);

  // First start: the archive root with the samples and the player.
  startProgram();
  const QString root = home.path() + "/Kalvora/";
  // The first start creates the archive root in the fake home folder, with both sample slideshows
  // and the copied player and settings files.
  EXPECT_EQ(MainForm->FArchiveRoot, root);
  for (const char* f : {"Archive_0001/Diashow.ini", "Archive_0001/Pictures.ini", "Archive_0002/Pictures.ini",
                        "Slidoplay", "Settings.ini", "play.ply", "Effects.ini", "Language.ini", "del"})
    EXPECT_TRUE(QFileInfo::exists(root + f)) << f;
  EXPECT_EQ(kalvora::IniFile(root + "Language.ini").readString("PLAYER", "100004"), "Esc beendet die Diashow");
  // And what the player says in its window when something cannot play.
  EXPECT_EQ(kalvora::IniFile(root + "Language.ini").readString("PLAYER", "14151"), "Die Diashow „%1“ der Liste fehlt.");
  EXPECT_EQ(kalvora::IniFile(root + "Language.ini").readString("PLAYER", "14044"), "fehlt");
  EXPECT_EQ(kalvora::IniFile(root + "Language.ini").readString("PLAYER", "10461"), "und %1 weitere");

  // The user's pictures.
  const QString pictures = home.path() + "/Bilder/";
  QDir().mkpath(pictures);
  ASSERT_TRUE(writePicture(pictures + "quer.jpg", 1600, 1200, px::kFormatJpeg422));
  ASSERT_TRUE(writePicture(pictures + "hoch.jpg", 1200, 1600, px::kFormatJpeg422));
  ASSERT_TRUE(writePicture(pictures + "bild.bmp", 400, 300, px::kFormatBmp));
  ASSERT_TRUE(writePicture(pictures + "anim.gif", 300, 200, px::kFormatGif));
  ASSERT_TRUE(writePicture(pictures + "scan.tif", 300, 400, px::kFormatTiff));
  // A snapshot of the user's folder. Checking it after reading the folder and again at the very
  // end shows the program never adds, renames or removes anything there.
  const QStringList userFiles = QDir(pictures).entryList(QDir::Files, QDir::Name);

  // A new slideshow.
  MainForm->FArchiveFolder.clear();
  MainForm->DiashowListBox->Clear();
  MainForm->TitleEdit->setText("Urlaub am Meer");
  MainForm->SecEdit->setText("4");
  MainForm->FullscreenCheckBox->setChecked(true);

  // Read the folder: the dialog answers with one of its pictures.
  prompter.answerFile(pictures + "quer.jpg");
  // The dialog returns one file, yet the whole folder is listed. Non-JPEG pictures appear under
  // converted names, with the old extension kept in the name, such as scan.tif becoming
  // scan_tiff.jpg.
  MainForm->OpenBitBtnClick();
  EXPECT_EQ(names(MainForm->FileListBox),
            (QStringList{"anim_gif.jpg", "bild_bmp.jpg", "hoch.jpg", "quer.jpg", "scan_tiff.jpg"}));
  EXPECT_EQ(QDir(pictures).entryList(QDir::Files, QDir::Name), userFiles);

  // Add them all.
  MainForm->SpeedButton2Click();
  // Used as a prefix for file names below, so it ends in a separator.
  const QString folder = MainForm->SlideshowFolder();
  EXPECT_EQ(MainForm->FArchiveFolder, "Archive_0003");
  ASSERT_EQ(MainForm->DiashowListBox->Count(), 5);

  // Captions.
  auto caption = [](int index, const QString& text) {
    // Clicking loads the item into TextEdit, and selecting all makes the typed text replace the
    // old caption instead of adding to it.
    MainForm->DiashowListBox->SetItemIndex(index);
    MainForm->DiashowListBoxClick();
    MainForm->TextEdit->selectAll();
    QTest::keyClicks(MainForm->TextEdit, text);
  };
  // Holds each character that Pictures.ini escapes. The caption line checked below shows the |
  // written as &#124;, so it cannot be mistaken for the bar between file name and caption.
  const QString special = "Sonne & <Meer> | \"Wind\"";
  caption(indexOf(MainForm->DiashowListBox, "quer.jpg"), special);
  caption(indexOf(MainForm->DiashowListBox, "hoch.jpg"), "Hochformat");

  // Reorder by drag and drop: "quer.jpg" (item 3) onto item 0.
  const int from = indexOf(MainForm->DiashowListBox, "quer.jpg");
  const QPoint press = MainForm->DiashowListBox->ItemRect(from).center();
  MainForm->DiashowListBox->SetItemIndex(from);
  // The drag runs in order: press on the item, drag over the target (which must be accepted),
  // drop, and end the drag.
  MainForm->DiashowListBoxMouseDown(press.x(), press.y());
  const QPoint drop = MainForm->DiashowListBox->ItemRect(0).center();
  bool accept = false;
  MainForm->DiashowListBoxDragOver(MainForm->DiashowListBox, drop.x(), drop.y(), accept);
  ASSERT_TRUE(accept);
  MainForm->DiashowListBoxDragDrop(MainForm->DiashowListBox, drop.x(), drop.y());
  MainForm->DiashowListBoxEndDrag(drop.x(), drop.y());
  EXPECT_EQ(indexOf(MainForm->DiashowListBox, "quer.jpg"), 0);

  // Rotate the BMP's copy to the right.
  MainForm->DiashowListBox->SetItemIndex(indexOf(MainForm->DiashowListBox, "bild_bmp.jpg"));
  // Rotates the copy in the slideshow folder: 400x300 becomes 300x400.
  MainForm->RotateFlipPicture("90");
  EXPECT_EQ(sizeOf(folder + "bild_bmp.jpg"), QSize(300, 400));
  // The order after the drag and the rotation, compared with the order after the restart.
  const QStringList order = names(MainForm->DiashowListBox);

  // Save and start the player.
  MainForm->SaveAndStartPlayer(true);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program, root + "Slidoplay");
  EXPECT_EQ(started[0].args, QStringList{"TEST"});
  const kalvora::IniFile diashow(folder + "Diashow.ini");
  EXPECT_EQ(diashow.readString("DIASHOW", "Titel"), "Urlaub am Meer");
  EXPECT_EQ(diashow.readString("DIASHOW", "Time"), "4");
  kalvora::StringList lines;
  ASSERT_TRUE(lines.loadFromFile(folder + "Pictures.ini"));
  ASSERT_EQ(lines.count(), 5);
  EXPECT_EQ(lines[0], "quer.jpg | Sonne &amp; &lt;Meer&gt; &#124; &quot;Wind&quot;");
  EXPECT_EQ(kalvora::IniFile(root + "Settings.ini").readString("SETTINGS", "Fullscreen"), "FALSE");
  // Any message the program showed during the save would be listed here.
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("\n").toStdString();

  // The real player plays what was saved.
  {
    // Runs the real player with no screen, with a limit on its address space. The environment
    // makes it quit after 300 ms and write a key=value report to played.txt.
    const testsupport::ChildRun player = testsupport::RunChild(
        root + "Slidoplay", {"TEST"},
        testsupport::ChildSetup()
            .withEnv({"QT_QPA_PLATFORM=offscreen", "KALVORA_PLAYER_EXIT_AFTER_MS=300",
                      "KALVORA_PLAYER_REPORT=" + app.path() + "/played.txt"})
            .withAddressSpaceMb(kPlayerAddressSpaceMb));
    EXPECT_TRUE(player.succeeded()) << player.why();
    const QString report = QString::fromUtf8(testsupport::readBytes(app.path() + "/played.txt"));
    EXPECT_TRUE(report.contains("Title=Urlaub am Meer")) << report.toStdString();
    EXPECT_TRUE(report.contains("Pictures=5")) << report.toStdString();
  }
  closeProgram();

  // Second start: the slideshow opens as it was saved.
  startProgram();
  // Opens the saved slideshow by its folder name on the fresh MainForm.
  MainForm->OpenArchive("Archive_0003");
  EXPECT_EQ(names(MainForm->DiashowListBox), order);
  EXPECT_EQ(ItemCaption(MainForm->DiashowListBox->Item(0)), special);
  EXPECT_EQ(ItemCaption(MainForm->DiashowListBox->Item(indexOf(MainForm->DiashowListBox, "hoch.jpg"))), "Hochformat");
  EXPECT_EQ(MainForm->TitleEdit->text(), "Urlaub am Meer");
  for (int i = 0; i < MainForm->DiashowListBox->Count(); ++i)
    EXPECT_TRUE(QFileInfo(ItemThumbnailPath(MainForm->DiashowListBox->Item(i))).isFile()) << i;
  // These sizes fit thumbnails scaled to a height of 70. For example, 1600x1200 gives 93.3 wide,
  // kept as 93, and both 1200x1600 and the rotated 300x400 give 52.5, kept as 52.
  EXPECT_EQ(sizeOf(folder + "_THUMB_quer.jpg"), QSize(93, 70));
  EXPECT_EQ(sizeOf(folder + "_THUMB_hoch.jpg"), QSize(52, 70));
  EXPECT_EQ(sizeOf(folder + "_THUMB_bild_bmp.jpg"), QSize(52, 70));
  closeProgram();
  // The user's folder is still exactly as it was before the first read.
  EXPECT_EQ(QDir(pictures).entryList(QDir::Files, QDir::Name), userFiles);
  kalvora::SetStartProgramHook(nullptr);
  qunsetenv("KALVORA_APPDIR");
}
