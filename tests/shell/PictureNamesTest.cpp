// Picture names through the real windows: every name the folder read lists is added, saved,
// opened again and played under the name the file has.
#include <QImage>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <sys/stat.h>

#include "ListItems.h"
#include "Markup.h"
#include "ProductionFixture.h"
#include "Show.h"
#include "StringHelpers.h"
#include "Thumbnails.h"
#include "fBetrachter.h"

using prodtest::ProductionTest;
using prodtest::writeJpeg;

namespace {
class PictureNamesTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    makeSlideshow("Archive_0003", "Namen", {"a.jpg"});
    mf->resize(1000, 800);
    mf->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mf));
  }

  void openWithButton(const QString& folder) {
    mf->PageControl1->setCurrentIndex(0);
    selectArchive(folder);
    mf->Open1BitBtn->click();
    ASSERT_EQ(mf->FArchiveFolder, folder);
  }

  // Reads a folder of pictures of these names into the source list with the open button.
  void readSource(const QStringList& names) {
    const QString pics = home() + "quelle/";
    for (const QString& n : names) writeJpeg(pics + n, 60, 40, Qt::white);
    prompter.answerFile(pics + names.first());
    mf->OpenBitBtn->click();
  }

  int row(const QString& name) const {
    for (int i = 0; i < mf->DiashowListBox->Count(); ++i)
      if (ItemFileName(mf->DiashowListBox->Item(i)) == name) return i;
    return -1;
  }

  static QStringList sorted(QStringList list) {
    std::sort(list.begin(), list.end());
    return list;
  }
  static QStringList names(MarkupListBoxControl* list) {
    QStringList out;
    for (int i = 0; i < list->Count(); ++i) out << ItemFileName(list->Item(i));
    return sorted(out);
  }
};

struct NameCase {
  const char* file;       // as the file in the source folder is named (UTF-8)
  const char* slideshow;  // as its copy in the slideshow is named
};
const NameCase kNames[] = {
    {"Foto..jpg", "Foto..jpg"},
    {"Ende...jpg", "Ende...jpg"},
    {"a..b.jpg", "a..b.jpg"},
    // A backslash separates folders in paths written on Windows: the copy is named by the
    // part behind it.
    {"x\\y.jpg", "y.jpg"},
    // White space at the ends is part of the name, whatever kind it is.
    {" lead.jpg", " lead.jpg"},
    {"  zwei.jpg", "  zwei.jpg"},
    {"\ttab.jpg", "\ttab.jpg"},
    {"\u3000voll.jpg", "\u3000voll.jpg"},
    {"\u00a0fest.jpg", "\u00a0fest.jpg"},
    {"hinten.jpg ", "hinten.jpg "},
    {"\"zitat.jpg\"", "\"zitat.jpg\""},
    {"&amp; <b>.jpg", "&amp; <b>.jpg"},
};
}  // namespace

TEST_F(PictureNamesTest, EveryNameTheFolderReadListsIsSavedOpenedAndPlayed) {
  QStringList files, expected{"a.jpg"};
  for (const NameCase& c : kNames) {
    files << QString::fromUtf8(c.file);
    expected << QString::fromUtf8(c.slideshow);
  }
  expected = sorted(expected);
  openWithButton("Archive_0003");
  readSource(files);
  ASSERT_EQ(names(mf->FileListBox), sorted(files));

  mf->SpeedButton2->click();  // ">>": all pictures into the slideshow
  EXPECT_EQ(names(mf->DiashowListBox), expected);
  for (const QString& name : expected) EXPECT_TRUE(QFileInfo(root + "Archive_0003/" + name).isFile()) << name.toStdString();

  // Opened again, every picture is there and none is reported missing.
  openWithButton("Archive_0002");
  openWithButton("Archive_0003");
  EXPECT_EQ(names(mf->DiashowListBox), expected);
  EXPECT_FALSE(messageContains(GetLanguageText(10351)));

  // The player plays every one of them.
  kalvora::player::Show show;
  ASSERT_TRUE(kalvora::player::ReadShow(root + "Archive_0003", show));
  QStringList played;
  for (const kalvora::player::Slide& s : show.slides) played << s.name;
  EXPECT_EQ(sorted(played), expected);
  EXPECT_TRUE(show.skipped.isEmpty()) << show.skipped.join("; ").toStdString();

  // A caption typed for a name with a blank in front keeps the name; the picture can be removed.
  const QString lead = " lead.jpg";
  clickItem(row(lead));
  mf->TextEdit->selectAll();
  QTest::keyClicks(mf->TextEdit, "Vorne");
  QTest::keyClick(mf->TextEdit, Qt::Key_Return);
  prompter.answerMessage(kalvora::mrYes);  // save the change before the other slideshow opens
  openWithButton("Archive_0002");
  openWithButton("Archive_0003");
  // Stored in quotes, which keep the blank from being trimmed away.
  EXPECT_TRUE(QString::fromUtf8(testsupport::readBytes(root + "Archive_0003/Pictures.ini"))
                  .contains("\r\n\" lead.jpg\" | Vorne\r\n"));
  ASSERT_GE(row(lead), 0);
  EXPECT_EQ(ItemCaption(mf->DiashowListBox->Item(row(lead))), "Vorne");
  EXPECT_EQ(ViewerCaptions(root + "Archive_0003").value(lead), "Vorne");
  clickItem(row(lead));
  mf->SpeedButton3->click();  // "<": the selected picture out of the slideshow
  EXPECT_EQ(row(lead), -1);
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_0003/" + lead));
}

TEST_F(PictureNamesTest, APictureWithANameOf254BytesShowsItsThumbnailMadeOnce) {
  // 254 bytes of UTF-8 ("ä" takes two), the longest the slideshow's own thumbnail name cannot hold.
  QString name = "Ein sehr langer Name ";
  while (name.toUtf8().size() < 250 - 1) name += QString::fromUtf8("ä");
  while (name.toUtf8().size() < 250) name += "e";
  name += ".jpg";
  ASSERT_EQ(name.toUtf8().size(), 254);
  openWithButton("Archive_0003");
  readSource({name});
  mf->SpeedButton2->click();
  const QString folder = root + "Archive_0003/";
  ASSERT_EQ(names(mf->DiashowListBox), sorted({"a.jpg", name}));
  const auto thumbnailOf = [&](const QString& picture) {
    for (int i = 0; i < mf->DiashowListBox->Count(); ++i)
      if (ItemFileName(mf->DiashowListBox->Item(i)) == picture) return ItemThumbnailPath(mf->DiashowListBox->Item(i));
    return QString();
  };
  const QString thumbnail = thumbnailOf(name);
  ASSERT_TRUE(thumbnail.startsWith(folder + "_THUMB_")) << thumbnail.toStdString();
  EXPECT_LE(FileNamePart(thumbnail).toUtf8().size(), 255);
  // A JPEG 70 high of a 60 x 40 picture, and the list shows it.
  EXPECT_EQ(QImage(thumbnail).size(), QSize(105, 70));
  const kalvora::THTMLPicture* shown =
      mf->DiashowListBox->PictureCache().FindPicture(kalvora::ThumbnailItemPictureURL(thumbnail));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Image().height(), 70);
  EXPECT_FALSE(messageContains(GetLanguageText(10351)));

  // Opened again, the same thumbnail is shown and not made anew.
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(thumbnail).constData(), &before), 0);
  openWithButton("Archive_0002");
  openWithButton("Archive_0003");
  ASSERT_EQ(thumbnailOf(name), thumbnail);
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(thumbnail).constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_FALSE(messageContains(GetLanguageText(10351)));
}

// Only a name the program made is a thumbnail; a long name added a second time gets a copy
// name of at most 255 bytes, and a name that looks like a thumbnail in any letter case gets
// its "P" without passing 255 bytes. Every one of them shows in the viewer and goes into the
// picture-only CD.
TEST_F(PictureNamesTest, LongNamesAndNamesLikeThumbnailsAreCopiedShownAndExported) {
  // "ä" takes two bytes of UTF-8, so that a cut must keep whole characters.
  const QString longName = "x" + QString(125, QChar(0xE4)) + ".jpg";        // 1 + 250 + 4 bytes
  const QString thumbLike = "_thumb_" + QString(122, QChar(0xE4)) + ".jpg";  // 7 + 244 + 4 bytes
  ASSERT_EQ(longName.toUtf8().size(), 255);
  ASSERT_EQ(thumbLike.toUtf8().size(), 255);
  // Worked out by hand: the base gives way so that "_1" or "P" fits, the ".jpg" stays.
  const QStringList expected = sorted({"a.jpg", "Strand_THUMB.jpg", "Strand_THUMB_1.jpg", "P_thumb_a.jpg",
                                       "P_thumb_a_1.jpg", longName, "x" + QString(124, QChar(0xE4)) + "_1.jpg",
                                       "P_thumb_" + QString(121, QChar(0xE4)) + ".jpg",
                                       "P_thumb_" + QString(120, QChar(0xE4)) + "_1.jpg"});
  openWithButton("Archive_0003");
  readSource({"Strand_THUMB.jpg", "_thumb_a.jpg", longName, thumbLike});
  mf->SpeedButton2->click();  // ">>" twice: each picture once more, under a free name
  mf->SpeedButton2->click();
  EXPECT_EQ(prompter.messageTexts(), QStringList{});
  EXPECT_EQ(names(mf->DiashowListBox), expected);
  const QString folder = root + "Archive_0003/";
  for (const QString& name : expected) {
    EXPECT_TRUE(QFileInfo(folder + name).isFile()) << name.toStdString();
    EXPECT_LE(name.toUtf8().size(), 255);
  }

  // The viewer pages through every picture, and through no thumbnail.
  QStringList seen;
  modal.handlers["BetrachterForm"] = [&](QWidget* w) {
    auto* viewer = static_cast<TBetrachterForm*>(w);
    for (int i = 0; i < viewer->PicturesListBox->count(); ++i)
      seen << QFileInfo(viewer->PicturesListBox->item(i)->text()).fileName();
    QTest::keyClick(viewer->PicImage1, Qt::Key_Escape);
  };
  mf->PageControl1->setCurrentIndex(0);
  selectArchive("Archive_0003");
  mf->BetrachterBitBtn->click();
  EXPECT_EQ(sorted(seen), expected);

  // The CD for the photo lab holds every picture and no thumbnail.
  modal.handlers["ExportForm"] = [](QWidget* w) {
    auto* list = w->findChild<QListWidget*>("CheckListBox");
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().startsWith("Archive_0003 ")) list->item(i)->setCheckState(Qt::Checked);
    prodtest::ModalDriver::finish(w, kalvora::mrOk);
  };
  mf->FotolaborBitBtn->click();
  EXPECT_EQ(QDir(mf->FExportFolder + "Archive_0003").entryList(QDir::Files, QDir::Name), expected);
}

TEST(PictureNameRules, ThumbnailsAreTheNamesTheProgramMakes) {
  struct Case {
    const char* name;
    bool thumbnail;
  } cases[] = {{"_THUMB_a.jpg", true},      {"_THUMB_1a.jpg", true},    {"_THUMB12_a.jpg", true},
               {"Strand_THUMB.jpg", false}, {"_thumb_a.jpg", false},    {"_Thumb_a.jpg", false},
               {"a_THUMB_b.jpg", false},    {"_THUMBx.jpg", false},     {"a.jpg", false}};
  for (const Case& c : cases) EXPECT_EQ(IsThumbnailName(c.name), c.thumbnail) << c.name;
  // What the thumbnail names are made as counts as one.
  EXPECT_TRUE(IsThumbnailName(SlideshowThumbnailName("Strand_THUMB.jpg")));
  EXPECT_TRUE(IsThumbnailName(NumberedThumbnailName(3, "_thumb_a.jpg")));
}

// Copy names beside a file: the extension after the last point stays; empty words between
// points do not count.
TEST(PictureNameRules, CopyNamesKeepTheExtension) {
  QTemporaryDir dir;
  const QString d = dir.path() + "/";
  struct Case {
    const char* name;
    const char* copy;
  } cases[] = {{"a.jpg", "a_1.jpg"}, {"a.b.jpg", "a.b_1.jpg"}, {"..jpg", "_1.jpg"}, {"ohne", "ohne_1"}};
  for (const Case& c : cases)
    EXPECT_EQ(TMainForm::UniqueCopyName(d + c.name).toStdString(), (d + c.copy).toStdString()) << c.name;
  shelltest::writeText(d + "_1.jpg", "");
  EXPECT_EQ(TMainForm::UniqueCopyName(d + "..jpg").toStdString(), (d + "_2.jpg").toStdString());
}
