// A user's pictures through the real windows: a picture the slideshow's list names stays,
// whatever its name; copies keep their picture's mode; the picture dialog starts at the user's
// folder; a failed temporary folder is told; the photo-lab exports ask before emptying their
// folder; names stored in another Unicode normalisation are found.
#include <QCryptographicHash>
#include <QDirIterator>
#include <QRadioButton>
#include <QTest>
#include <sys/stat.h>

#include "AsUser.h"
#include "ListItems.h"
#include "PictureFiles.h"
#include "ProductionFixture.h"
#include "fBetrachter.h"

using prodtest::ModalDriver;
using prodtest::ProductionTest;
using prodtest::writeJpeg;
using shelltest::shippedText;
using shelltest::writeText;

namespace {
mode_t modeOf(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// Every file below folder (relative path) with a hash of its bytes.
QMap<QString, QByteArray> snapshot(const QString& folder) {
  QMap<QString, QByteArray> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    out.insert(QDir(folder).relativeFilePath(path),
               QCryptographicHash::hash(testsupport::readBytes(path), QCryptographicHash::Sha256));
  }
  return out;
}

class ListedPicturesTest : public ProductionTest {
 protected:
  void openSlideshow(const QString& folder) {
    selectArchive(folder);
    mf->Open1BitBtn->click();
    ASSERT_EQ(mf->FArchiveFolder, folder);
  }
  // Small pictures in folder, each in the format its extension names.
  static bool writePictures(const QString& folder, const QStringList& names) {
    QDir().mkpath(folder);
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::green);
    for (const QString& name : names)
      if (!img.save(folder + name, QFileInfo(name).suffix().toUpper().toLatin1().constData())) return false;
    return true;
  }
  QStringList listNames(MarkupListBoxControl* list) const {
    QStringList out;
    for (int i = 0; i < list->Count(); ++i) out << ItemFileName(list->Item(i));
    return out;
  }
  // The export window closes with OK, the slideshow named ticked.
  void exportOk(const QString& line) {
    modal.handlers["ExportForm"] = [line](QWidget* w) {
      auto* list = w->findChild<QListWidget*>("CheckListBox");
      list->clear();
      (new QListWidgetItem(line, list))->setCheckState(Qt::Checked);
      ModalDriver::finish(w, kalvora::mrOk);
    };
  }
  void choose(const char* radio) {
    const QString name = QString::fromLatin1(radio);
    modal.handlers["MakeWizzard"] = [name](QWidget* w) {
      w->findChild<QRadioButton*>(name)->setChecked(true);
      ModalDriver::finish(w, kalvora::mrOk);
    };
  }
};
}  // namespace

TEST_F(ListedPicturesTest, PicturesWithThumbnailNamesStayThroughOpenCloseViewerAndExport) {
  // Pictures copied by hand or made by older versions: names the program also gives thumbnails.
  const QStringList pictures{"_THUMB_Meer.jpg", "_THUMB7_Strand.jpg", "Wald.jpg", "_thumb_klein.jpg"};
  makeSlideshow("Archive_0003", "Namen", pictures);
  // Thumbnails the program made: one of a picture that is gone, one of a listed picture.
  writeJpeg(root + "Archive_0003/_THUMB_weg.jpg", 10, 10);
  writeJpeg(root + "Archive_0003/_THUMB3_weg.jpg", 10, 10);
  const QMap<QString, QByteArray> before = snapshot(root + "Archive_0003");
  const auto picturesKept = [&](const char* when) {
    SCOPED_TRACE(when);
    const QMap<QString, QByteArray> now = snapshot(root + "Archive_0003");
    for (const QString& p : pictures) EXPECT_EQ(now.value(p), before.value(p)) << p.toStdString();
  };

  openSlideshow("Archive_0003");
  EXPECT_EQ(listNames(mf->DiashowListBox), pictures);
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("|").toStdString();
  picturesKept("opened");
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_0003/_THUMB_weg.jpg"));
  EXPECT_FALSE(QFileInfo::exists(root + "Archive_0003/_THUMB3_weg.jpg"));
  EXPECT_TRUE(QFileInfo::exists(root + "Archive_0003/_THUMB__THUMB_Meer.jpg"));  // the picture's own

  // Another slideshow opened: the clean-up of the one left.
  makeSlideshow("Archive_0004", "Vier", {"x.jpg"});
  openSlideshow("Archive_0004");
  picturesKept("left");
  openSlideshow("Archive_0003");
  EXPECT_EQ(mf->DiashowListBox->Count(), 4);

  int viewed = -1;
  modal.handlers["BetrachterForm"] = [&](QWidget* w) {
    auto* viewer = static_cast<TBetrachterForm*>(w);
    viewed = viewer->PicturesListBox->count();
    QTest::keyClick(viewer->PicImage1, Qt::Key_Escape);
  };
  mf->Betrachter2BitBtn->click();
  EXPECT_EQ(viewed, 4);

  exportOk("Archive_0003 Namen");
  mf->FotolaborBitBtn->click();
  QStringList exported = QDir(mf->FExportFolder + "Archive_0003").entryList(QDir::Files);
  QStringList expected = pictures;
  exported.sort();
  expected.sort();
  EXPECT_EQ(exported, expected);
  for (const QString& p : pictures)
    EXPECT_EQ(testsupport::readBytes(mf->FExportFolder + "Archive_0003/" + p),
              testsupport::readBytes(root + "Archive_0003/" + p))
        << p.toStdString();

  mf->close();
  picturesKept("closed");
}

TEST_F(ListedPicturesTest, ANameStoredComposedFindsTheFileStoredDecomposed) {
  const QString composed = QString::fromUtf8("M\xC3\xA4" "dchen.jpg");       // NFC
  const QString decomposed = QString::fromUtf8("Ma\xCC\x88" "dchen.jpg");     // NFD
  ASSERT_NE(composed, decomposed);
  writeJpeg(root + "Archive_0005/" + decomposed);
  writeText(root + "Archive_0005/Diashow.ini", "[DIASHOW]\r\nTitel=Fuenf\r\nTime=4\r\n");
  writeText(root + "Archive_0005/Pictures.ini", composed.toUtf8() + " | Am See\r\n");
  openSlideshow("Archive_0005");
  EXPECT_EQ(listNames(mf->DiashowListBox), QStringList{decomposed});
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("|").toStdString();
  EXPECT_EQ(ItemCaption(mf->DiashowListBox->Item(0)), "Am See");
}

TEST_F(ListedPicturesTest, CopiesOfAMixedFolderKeepTheirPicturesModeAndTheDialogReturnsThere) {
  const QString source = home() + "Fotos/";
  // Modes written in the test: each copy in the slideshow has its own picture's.
  const struct {
    const char* name;
    const char* format;
    mode_t mode;
    const char* copy;
  } cases[] = {{"x.jpg", "JPG", 0644, "x.jpg"},
               {"y.png", "PNG", 0644, "y_png.jpg"},
               {"z.jpg", "JPG", 0600, "z.jpg"},
               {"w.png", "PNG", 0600, "w_png.jpg"},
               {"g.jpg", "JPG", 0640, "g.jpg"}};
  QDir().mkpath(source);
  for (const auto& c : cases) {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(source + c.name, c.format));
    ASSERT_EQ(::chmod(QFile::encodeName(source + c.name).constData(), c.mode), 0);
  }
  makeSlideshow("Archive_0006", "Sechs", {});
  openSlideshow("Archive_0006");
  prompter.answerFile(source + "x.jpg");
  QTest::mouseClick(mf->OpenBitBtn, Qt::LeftButton);
  ASSERT_EQ(mf->FileListBox->Count(), int(std::size(cases)));
  mf->SpeedButton2->click();  // ">>": every picture into the slideshow
  ASSERT_EQ(mf->DiashowListBox->Count(), int(std::size(cases)));
  for (const auto& c : cases)
    EXPECT_EQ(modeOf(mf->SlideshowFolder() + c.copy), c.mode) << c.copy;
  // The temporary copies stay the user's alone.
  EXPECT_EQ(modeOf(mf->FTempPicFolder + "y_png.jpg"), mode_t(0600));

  // "Bilder einlesen…" again opens at the folder read, not the temporary one.
  const size_t asked = prompter.questions().size();
  QTest::mouseClick(mf->OpenBitBtn, Qt::LeftButton);  // cancelled
  ASSERT_EQ(prompter.questions().size(), asked + 1);
  EXPECT_EQ(QDir::cleanPath(prompter.questions().back().text), QDir::cleanPath(source));
  // And the settings keep that folder.
  mf->SaveGeneratorSettings();
  EXPECT_EQ(QDir::cleanPath(kalvora::IniFile(appDir + "Generator.ini").readString("SETTINGS", "SourcePicturesPath")),
            QDir::cleanPath(source));
}

TEST_F(ListedPicturesTest, ATemporaryFolderThatCannotBeMadeOrKeptPrivateIsToldAndNothingIsRead) {
  const QString source = home() + "Fotos/";
  ASSERT_TRUE(writePictures(source, {"a.jpg", "b.bmp"}));
  const QString temp = mf->FTempPicFolder;
  const struct {
    const char* name;
    int text;
    bool asUser;  // the folder belongs to another user: its mode cannot be set
    int reason;   // 0: none told
  } cases[] = {{"a file in the folder's place", 10420, false, 10238}, {"another user's folder", 10421, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(temp).removeRecursively();
    QFile::remove(QDir::cleanPath(temp));
    if (c.asUser) {
      ASSERT_TRUE(QDir().mkpath(temp));
      ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 0777), 0);
      ASSERT_TRUE(testsupport::OpenWayTo(app.path(), temp));
      ASSERT_TRUE(testsupport::OpenWayTo(fakeHome.path(), source));
    } else {
      writeText(QDir::cleanPath(temp), "no folder");
    }
    const size_t asked = prompter.questions().size();
    prompter.answerFile(source + "b.bmp");
    {
      std::optional<testsupport::AsOrdinaryUser> user;
      if (c.asUser) user.emplace();
      if (c.asUser && !user->dropped()) GTEST_SKIP() << "needs root to meet another user's folder";
      QTest::mouseClick(mf->OpenBitBtn, Qt::LeftButton);
    }
    ASSERT_EQ(prompter.questions().size(), asked + 2);
    EXPECT_EQ(prompter.questions().back().text,
              shippedText(c.text) + " " + temp + (c.reason ? "\n" + shippedText(10205) + " " + shippedText(c.reason) : ""));
    EXPECT_EQ(mf->FileListBox->Count(), 0);
    EXPECT_FALSE(QFileInfo::exists(temp + "b.bmp"));
  }
}

TEST_F(ListedPicturesTest, PhotoLabExportsAskBeforeEmptyingTheirFolder) {
  makeSlideshow("Archive_0003", "Drei", {"a.jpg", "b.jpg"});
  openSlideshow("Archive_0003");
  const struct {
    const char* name;
    std::function<void()> run;
    const char* last;  // the window shown after the export
  } roads[] = {{"CD für Fotolabor", [&] { mf->FotolaborBitBtn->click(); }, "AnweisungForm"},
               {"Online Fotoentwicklung",
                [&] {
                  choose("FotoEntwickungRadioButton");
                  mf->PageControl1->setCurrentIndex(1);
                  mf->PageControl1->setCurrentIndex(2);
                },
                "OnlineFotoForm"}};
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    // A slideshow CD prepared in the export folder a minute before, and a note of the user's.
    choose("CDROMRadioButton");
    exportOk("Archive_0003 Drei");
    mf->PageControl1->setCurrentIndex(1);
    mf->PageControl1->setCurrentIndex(2);
    ASSERT_TRUE(QFileInfo(mf->FExportFolder + "Archive_0003/Pictures.ini").isFile());
    writeText(mf->FExportFolder + "Notiz.txt", "meine Notiz");
    const QMap<QString, QByteArray> prepared = snapshot(mf->FExportFolder);

    modal.shown.clear();
    const size_t asked = prompter.questions().size();
    prompter.answerMessage(kalvora::mrNo);
    road.run();
    ASSERT_EQ(prompter.questions().size(), asked + 1);
    const auto& question = prompter.questions().back();
    EXPECT_EQ(question.text, shippedText(10422).arg(mf->FExportFolder));
    EXPECT_EQ(question.buttons, kalvora::mbYes | kalvora::mbNo);
    EXPECT_EQ(snapshot(mf->FExportFolder), prepared);
    EXPECT_FALSE(modal.shown.contains(road.last));

    modal.shown.clear();
    QDir(trashFiles()).removeRecursively();  // what the slideshow CD replaced before
    QDir(fakeHome.path() + "/.local/share/Trash/info").removeRecursively();
    prompter.answerMessage(kalvora::mrYes);
    road.run();
    EXPECT_EQ(QDir(mf->FExportFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"Archive_0003"});
    EXPECT_EQ(QDir(mf->FExportFolder + "Archive_0003").entryList(QDir::Files), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(testsupport::readBytes(trashFiles() + "CDROM-Export/Notiz.txt"), "meine Notiz");
    EXPECT_TRUE(modal.shown.contains(road.last));
  }
}

TEST_F(ListedPicturesTest, APictureNamedLikeAnotherPicturesThumbnailIsNeverWrittenOver) {
  // Both listed: "_THUMB_Meer.jpg" is a picture of its own, not the thumbnail of "Meer.jpg";
  // "_THUMB_Strand.jpg" is listed without a "Strand.jpg".
  makeSlideshow("Archive_0007", "Sieben", {"Meer.jpg", "_THUMB_Meer.jpg", "_THUMB_Strand.jpg"});
  const QString folder = root + "Archive_0007/";
  const QByteArray meer = testsupport::readBytes(folder + "_THUMB_Meer.jpg");
  const QByteArray strand = testsupport::readBytes(folder + "_THUMB_Strand.jpg");
  openSlideshow("Archive_0007");

  // Turning "Meer.jpg" remakes its thumbnail.
  clickItem(0);
  ASSERT_TRUE(mf->SpeedButton5->isEnabled());
  mf->SpeedButton5->click();
  EXPECT_EQ(shelltest::pictureSize(folder + "Meer.jpg"), QSize(30, 40));
  EXPECT_EQ(testsupport::readBytes(folder + "_THUMB_Meer.jpg"), meer);
  EXPECT_NE(ItemThumbnailPath(mf->DiashowListBox->Item(0)), folder + "_THUMB_Meer.jpg");
  EXPECT_TRUE(QFileInfo(ItemThumbnailPath(mf->DiashowListBox->Item(0))).isFile());

  // A "Strand.jpg" added from a source folder takes another name.
  const QString source = home() + "Fotos/";
  writeJpeg(source + "Strand.jpg", 40, 30, Qt::yellow);
  prompter.answerFile(source + "Strand.jpg");
  QTest::mouseClick(mf->OpenBitBtn, Qt::LeftButton);
  ASSERT_EQ(mf->FileListBox->Count(), 1);
  mf->SpeedButton2->click();  // ">>"
  EXPECT_EQ(listNames(mf->DiashowListBox),
            (QStringList{"Meer.jpg", "_THUMB_Meer.jpg", "_THUMB_Strand.jpg", "Strand_1.jpg"}));
  EXPECT_EQ(testsupport::readBytes(folder + "_THUMB_Strand.jpg"), strand);
  EXPECT_EQ(testsupport::readBytes(folder + "_THUMB_Meer.jpg"), meer);
}

// A picture the user may not read is not copied into the temporary folder: it is named with its
// reason, and the others are read.
TEST_F(ListedPicturesTest, APictureTheUserMayNotReadIsNamedWithItsReason) {
  const QString source = home() + "Fotos/";
  ASSERT_TRUE(writePictures(source, {"a.jpg", "b.bmp", "c.bmp"}));
  ASSERT_TRUE(testsupport::GiveToOrdinaryUser(app.path()));
  ASSERT_TRUE(testsupport::GiveToOrdinaryUser(fakeHome.path()));
  ASSERT_EQ(::chmod(QFile::encodeName(source + "c.bmp").constData(), 0), 0);  // the user may not read it
  prompter.answerFile(source + "b.bmp");
  {
    testsupport::AsOrdinaryUser user;
    if (!user.dropped()) GTEST_SKIP() << "needs root to become a user who may not read a file";
    QTest::mouseClick(mf->OpenBitBtn, Qt::LeftButton);
  }
  EXPECT_EQ(prompter.messageTexts(),
            QStringList{shippedText(14002) + "\nc.bmp (" + shippedText(10463) + ")"});
  EXPECT_EQ(listNames(mf->FileListBox), (QStringList{"a.jpg", "b_bmp.jpg"}));
}
