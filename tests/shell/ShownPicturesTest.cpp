// What the main window shows of a slideshow's pictures, through its buttons and lists: which
// listed pictures opening refuses and says so, the thumbnail each item shows and its size on
// screen, the preview and status line against the item selected, the pictures the viewer and the
// folder read leave out, long names in the lists and the status line, and an edit of a picture
// listed twice.
#include <sys/stat.h>
#include <unistd.h>

#include <QHelpEvent>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

#include "ListItems.h"
#include "Markup.h"
#include "PictureFiles.h"
#include "ProductionFixture.h"
#include "fBetrachter.h"
#include "fBildbearbeitung.h"
#include "fNew.h"

using prodtest::ModalDriver;
using prodtest::ProductionTest;
using prodtest::writeJpeg;
using shelltest::shippedText;
using shelltest::writeText;

namespace {

// Near enough for a JPEG of one flat colour.
bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

class ShownPicturesTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    mf->resize(1000, 800);
    mf->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mf));
  }
  void writeList(const QString& folder, const QStringList& lines) {
    writeText(root + folder + "/Diashow.ini", "[DIASHOW]\r\nTitel=" + folder.toUtf8() + "\r\nTime=4\r\n");
    writeText(root + folder + "/Pictures.ini", lines.join("\r\n").toUtf8() + "\r\n");
  }
  void openWithButton(const QString& folder) {
    mf->PageControl1->setCurrentIndex(0);
    selectArchive(folder);
    mf->Open1BitBtn->click();
    ASSERT_EQ(mf->FArchiveFolder, folder);
    mf->PageControl1->setCurrentWidget(mf->TabSheet1);
  }
  // Reads a folder into the source list with "Bilder einlesen".
  void readFolder(const QString& picture) {
    mf->PageControl1->setCurrentWidget(mf->TabSheet1);
    prompter.answerFile(picture);
    QTest::mouseClick(mf->OpenBitBtn, Qt::LeftButton);
  }
  static QStringList names(MarkupListBoxControl* list) {
    QStringList out;
    for (int i = 0; i < list->Count(); ++i) out << ItemFileName(list->Item(i));
    return out;
  }
  // The colour the preview shows near its top, where a picture wider than high is drawn.
  QColor previewColour() const {
    const QImage shot = mf->ViewPicImage->grab().toImage();
    return shot.pixelColor(shot.width() / 2, 10);
  }
  // The list's item as the screen shows it.
  static QImage itemShot(MarkupListBoxControl* list, int index) {
    list->scrollToItem(list->item(index));
    return list->viewport()->grab(list->ItemRect(index)).toImage();
  }
  // The rightmost column of item's picture that holds dark text pixels (-1 none).
  static int lastTextColumn(const QImage& item) {
    for (int x = item.width() - 1; x >= 0; --x)
      for (int y = 0; y < item.height(); ++y)
        if (qGray(item.pixel(x, y)) < 100) return x;
    return -1;
  }
  // The hint of item index as the list shows it under the mouse.
  static QString hintOf(MarkupListBoxControl* list, int index) {
    const QPoint at = list->ItemRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return text;
  }
};

// Files under picture names that no reader takes: each is named at opening with the reason every
// other road gives, its line kept, and the count says what is shown. A file of exactly the cap
// is listed.
TEST_F(ShownPicturesTest, OpeningNamesEveryListedPictureTheReaderRefuses) {
  const QString folder = root + "Archive_0003/";
  writeJpeg(folder + "gut.jpg");
  const auto sparse = [&](const char* name, off_t size) {
    ASSERT_TRUE(testsupport::writeBytes(folder + name, "\xFF\xD8\xFF"));
    ASSERT_EQ(::truncate(QFile::encodeName(folder + name).constData(), size), 0);
  };
  sparse("sparse.jpg", off_t(3) << 30);
  sparse("genau.jpg", off_t(256) << 20);
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "x.jpg").constData(), 0644), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", folder + "z.jpg"));
  const QStringList lines{"gut.jpg | Gut",       "sparse.jpg | Groß", "weg.jpg | Weg",
                          "x.jpg | Rohr",        "z.jpg | Null",      "genau.jpg | Genau"};
  writeList("Archive_0003", lines);

  openWithButton("Archive_0003");
  EXPECT_EQ(prompter.messageTexts(),
            QStringList{shippedText(10351) + QString::fromUtf8("\nsparse.jpg (größer als 256 MB)\nweg.jpg\n"
                                                               "x.jpg (keine gewöhnliche Datei)\n"
                                                               "z.jpg (keine gewöhnliche Datei)")});
  EXPECT_EQ(names(mf->DiashowListBox), (QStringList{"gut.jpg", "genau.jpg"}));
  EXPECT_EQ(mf->DiashowLabel->text(), shippedText(594) + " 2 " + shippedText(595));
  // Nothing changed: the refused lines stay for when their pictures can be read.
  EXPECT_FALSE(mf->HasUnsavedChanges());
  mf->SavePictureList();
  EXPECT_EQ(QString::fromUtf8(testsupport::readBytes(folder + "Pictures.ini")), lines.join("\r\n") + "\r\n");
}

// "Meer.jpg" and a real picture "_THUMB_Meer.jpg" are listed: Meer.jpg's item shows a thumbnail
// of its own, made under a free name, and the other picture is never written over.
TEST_F(ShownPicturesTest, AListedPictureIsNeverAnotherPicturesThumbnail) {
  const QString folder = root + "Archive_0007/";
  writeJpeg(folder + "Meer.jpg", 40, 30, Qt::red);
  writeJpeg(folder + "_THUMB_Meer.jpg", 1600, 1200, Qt::blue);
  writeList("Archive_0007", {"Meer.jpg | Rot", "_THUMB_Meer.jpg | Blau"});
  const QByteArray other = testsupport::readBytes(folder + "_THUMB_Meer.jpg");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    openWithButton("Archive_0007");
    auto* list = mf->DiashowListBox;
    ASSERT_EQ(names(list), (QStringList{"Meer.jpg", "_THUMB_Meer.jpg"}));
    const QString own = ItemThumbnailPath(list->Item(0));
    EXPECT_NE(own, folder + "_THUMB_Meer.jpg");
    EXPECT_EQ(shelltest::pictureSize(own), QSize(93, 70));
    // On screen: a thumbnail high, red in the middle of its picture.
    EXPECT_EQ(list->ItemRect(0).height(), 74);
    EXPECT_TRUE(near(itemShot(list, 0).pixelColor(2 + 46, 2 + 35), Qt::red));
    EXPECT_EQ(testsupport::readBytes(folder + "_THUMB_Meer.jpg"), other);
    EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join('|').toStdString();
  }
  // Another slideshow opened: the numbered thumbnail goes, both pictures stay.
  openWithButton("Archive_0001");
  QStringList files = QDir(folder).entryList(QDir::Files);
  files.sort();
  EXPECT_EQ(files, (QStringList{"Diashow.ini", "Meer.jpg", "Pictures.ini", "_THUMB_Meer.jpg", "_THUMB__THUMB_Meer.jpg"}));
  EXPECT_EQ(testsupport::readBytes(folder + "_THUMB_Meer.jpg"), other);
}

// A new slideshow and another slideshow opened leave nothing of the picture shown before; after a
// folder read, whose last copy passes through the preview, the preview shows the item selected.
TEST_F(ShownPicturesTest, StatusLineAndPreviewBelongToThePictureSelected) {
  const QString oel = QString::fromUtf8("Ölbild.jpg");
  writeJpeg(root + "Archive_0003/" + oel, 1600, 1200, Qt::darkGreen);
  writeJpeg(root + "Archive_0003/b.jpg", 40, 30, Qt::red);
  writeJpeg(root + "Archive_0003/sparse.jpg");
  writeList("Archive_0003", {oel + " | Öl", "b.jpg | Rot", "sparse.jpg | Groß"});
  // A slideshow opened once, so that its thumbnail is there when it is opened again.
  makeSlideshow("Archive_0004", "Vier", {"c.jpg"});
  openWithButton("Archive_0004");
  auto* status = mf->StatusBar1;
  const auto showItem = [&](int index) {
    clickItem(index);
    KV_WAIT_FOR(mf->FLastPreviewItem == ItemFileName(mf->DiashowListBox->Item(index)), 60000);
  };

  // A new, empty slideshow.
  openWithButton("Archive_0003");
  showItem(0);
  ASSERT_TRUE(status->currentMessage().startsWith(oel + " ") && status->currentMessage().contains("1600x1200"))
      << status->currentMessage().toStdString();
  ASSERT_TRUE(mf->ViewPicImage->isVisible());
  modal.handlers["NewForm"] = [](QWidget* w) {
    static_cast<TNewForm*>(w)->Edit1->setText("Leer");
    static_cast<TNewForm*>(w)->BitBtn1->click();
  };
  mf->PageControl1->setCurrentIndex(0);
  QTest::mouseClick(mf->NewBitBtn, Qt::LeftButton);
  ASSERT_EQ(mf->DiashowListBox->Count(), 0);
  EXPECT_EQ(status->currentMessage(), "");
  EXPECT_FALSE(mf->ViewPicImage->isVisible());

  // A picture that cannot be loaded (past the cap since the opening), then another slideshow.
  openWithButton("Archive_0003");
  ASSERT_EQ(::truncate(QFile::encodeName(root + "Archive_0003/sparse.jpg").constData(), off_t(3) << 30), 0);
  showItem(2);
  ASSERT_EQ(status->currentMessage(),
            QString::fromUtf8("Das Bild „sparse.jpg“ kann nicht geladen werden: größer als 256 MB."));
  openWithButton("Archive_0004");
  EXPECT_EQ(status->currentMessage(), "");
  EXPECT_FALSE(mf->ViewPicImage->isVisible());

  // A folder of BMP pictures read while b.jpg is selected.
  openWithButton("Archive_0003");
  showItem(1);
  ASSERT_TRUE(near(previewColour(), Qt::red));
  const QString source = home() + "Bilder/";
  QDir().mkpath(source);
  for (const char* name : {"p1.bmp", "p2.bmp", "p3.bmp"}) {
    QImage blue(64, 48, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(source + name, "BMP"));
  }
  readFolder(source + "p1.bmp");
  ASSERT_EQ(mf->FileListBox->Count(), 3);
  EXPECT_EQ(mf->DiashowListBox->ItemIndex(), 1);
  EXPECT_EQ(mf->TextEdit->text(), "Rot");
  EXPECT_TRUE(mf->ViewPicImage->isVisible());
  EXPECT_TRUE(near(previewColour(), Qt::red));
  EXPECT_TRUE(status->currentMessage().startsWith("b.jpg ")) << status->currentMessage().toStdString();
}

// The viewer names the pictures of the slideshow's list it cannot show before it shows the
// others; a listed picture is shown whatever its name ends in.
TEST_F(ShownPicturesTest, TheViewerNamesThePicturesItLeavesOut) {
  const QString folder = root + "Archive_0003/";
  writeJpeg(folder + "a.jpg");
  writeJpeg(folder + "b.jpg");
  ASSERT_TRUE(QImage(20, 20, QImage::Format_RGB32).save(folder + "bild.png", "PNG"));
  QDir().mkpath(folder + "ordner.jpg");
  writeList("Archive_0003", {"a.jpg | A", "weg.jpg | Weg", "b.jpg | B", "bild.png | Png", "ordner.jpg | Ordner"});
  QString status;
  int shown = -1;
  modal.handlers["BetrachterForm"] = [&](QWidget* w) {
    auto* viewer = static_cast<TBetrachterForm*>(w);
    shown = viewer->PicturesListBox->count();
    status = viewer->StatusBar1->currentMessage();
    viewer->SpeedButton5->click();
  };
  mf->PageControl1->setCurrentIndex(0);
  selectArchive("Archive_0003");
  QTest::mouseClick(mf->BetrachterBitBtn, Qt::LeftButton);
  EXPECT_EQ(prompter.messageTexts(),
            QStringList{shippedText(10390) + QString::fromUtf8("\nweg.jpg (fehlt)\nordner.jpg (keine gewöhnliche Datei)")});
  EXPECT_EQ(modal.shown, QStringList{"BetrachterForm"});
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(status, "1 / 3    A");
}

// A folder read names every picture it leaves out: where the folder's pictures are copied (a BMP
// among them, shown or hidden), hidden ones stay where they are and are named; read where they
// are, they are listed.
TEST_F(ShownPicturesTest, AFolderReadNamesEveryPictureItLeavesOut) {
  const auto hidden = [](const QStringList& names) {
    QString out;
    for (const QString& n : names) out += "\n" + n + " (" + shippedText(10391) + ")";
    return out;
  };
  const struct {
    const char* folder;
    const char* other;  // a picture to copy, or none
    QStringList listed;
    QString told;
  } cases[] = {{"Nur/", nullptr, {"..jpg", ".versteckt.jpg", "a.jpg"}, QString()},
               {"Gemischt/", "c.bmp", {"a.jpg", "c_bmp.jpg"}, hidden({"..jpg", ".versteckt.jpg"})},
               {"Versteckt/", ".c.bmp", {"a.jpg"}, hidden({"..jpg", ".c.bmp", ".versteckt.jpg"})}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const QString source = home() + c.folder;
    writeJpeg(source + "a.jpg");
    writeJpeg(source + "..jpg");
    writeJpeg(source + ".versteckt.jpg");
    if (c.other) {
      ASSERT_TRUE(QImage(20, 20, QImage::Format_RGB32).save(source + c.other, "BMP"));
    }
    const qsizetype before = prompter.messageTexts().size();
    readFolder(source + "a.jpg");
    EXPECT_EQ(names(mf->FileListBox), c.listed);
    EXPECT_EQ(prompter.messageTexts().mid(before),
              c.told.isEmpty() ? QStringList() : QStringList{shippedText(14002) + c.told});
  }
}

// A name too long for a list shows shortened in the middle, beside its thumbnail, and whole in
// the item's hint; the status line shortens it too. A name with a line break shows its thumbnail.
TEST_F(ShownPicturesTest, LongNamesAreShortenedWhereTheyAreShown) {
  const QString source = home() + "Fotos/";
  const QString longName = "Anfang_" + QString(244 - 7 - 9, 'x') + "_Ende.jpg";
  ASSERT_EQ(longName.toUtf8().size(), 244);
  const QString twoLines = "zwei\nZeilen.jpg";
  writeJpeg(source + longName, 40, 30, Qt::red);
  writeJpeg(source + twoLines, 40, 30, Qt::red);
  readFolder(source + longName);
  ASSERT_EQ(names(mf->FileListBox), (QStringList{longName, twoLines}));
  mf->SpeedButton2->click();  // ">>"
  ASSERT_EQ(names(mf->DiashowListBox), (QStringList{longName, "zwei_Zeilen.jpg"}));
  for (MarkupListBoxControl* list : {mf->FileListBox, mf->DiashowListBox}) {
    SCOPED_TRACE(list->objectName().toStdString());
    for (int i = 0; i < 2; ++i) {
      const QImage item = itemShot(list, i);
      // Its thumbnail, 70 high, at the item's start.
      EXPECT_EQ(list->ItemRect(i).height(), 74);
      EXPECT_TRUE(near(item.pixelColor(2 + 46, 2 + 35), Qt::red)) << i;
      EXPECT_LT(lastTextColumn(item), item.width() - 3) << i;  // not cut at the edge
      EXPECT_EQ(hintOf(list, i), ItemFileName(list->Item(i)));
    }
  }
  clickItem(0);
  KV_WAIT_FOR(mf->StatusBar1->currentMessage().contains("40x30"), 60000);
  const QString status = mf->StatusBar1->currentMessage();
  EXPECT_TRUE(status.startsWith(longName.left(23) + QChar(0x2026) + longName.right(23) + " ")) << status.toStdString();
}

// One picture listed twice: an edit saved from the first item shows in both.
TEST_F(ShownPicturesTest, AnEditShowsInEveryItemOfThePicture) {
  const QString folder = root + "Archive_0003/";
  writeJpeg(folder + "a.jpg", 40, 30, Qt::red);
  writeJpeg(folder + "b.jpg", 40, 30, Qt::green);
  writeList("Archive_0003", {"a.jpg | Erstes", "b.jpg | B", "a.jpg | Zweites"});
  openWithButton("Archive_0003");
  auto* list = mf->DiashowListBox;
  modal.handlers["BildbeaerbeitungForm"] = [this](QWidget* w) {
    auto* e = static_cast<TBildbeaerbeitungForm*>(w);
    QTest::mouseClick(e->Image4, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));  // turn right
    prompter.answerMessage(kalvora::mrYes);
    QTest::mouseClick(e->CloseImage, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  };
  clickItem(0);
  QTest::mouseClick(mf->BildbearbeitungBitBtn, Qt::LeftButton);
  ASSERT_TRUE(modal.shown.contains("BildbeaerbeitungForm"));
  ASSERT_EQ(shelltest::pictureSize(folder + "a.jpg"), QSize(30, 40));
  for (int i : {0, 2}) {
    const QString thumbnail = ItemThumbnailPath(list->Item(i));
    EXPECT_EQ(shelltest::pictureSize(thumbnail), QSize(52, 70)) << i;
    // What the list has loaded and draws for the item.
    const kalvora::THTMLPicture* shown = list->PictureCache().FindPicture(kalvora::ThumbnailItemPictureURL(thumbnail));
    ASSERT_NE(shown, nullptr) << i;
    EXPECT_EQ(shown->Image().size(), QSize(52, 70)) << i;
  }
  EXPECT_EQ(ItemCaption(list->Item(2)), "Zweites");
  EXPECT_EQ(shelltest::pictureSize(ItemThumbnailPath(list->Item(1))), QSize(93, 70));
}

}  // namespace
