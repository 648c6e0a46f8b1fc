// The gallery window driven as a user would: settings, colours, generating, what the folder
// holds afterwards, and what happens with bad settings and unreadable pictures.
#include <QPointer>

#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "PublishingFixture.h"
#include "fFTP.h"
#include "fHTML.h"

using pubtest::g_opened;
using pubtest::PublishingTest;

namespace {
// Every test starts from a freshly made and shown gallery window. TearDown destroys it before the
// base fixture is torn down.
class GalleryWindowTest : public PublishingTest {
 protected:
  void SetUp() override {
    PublishingTest::SetUp();
    html = std::make_unique<THTMLForm>();
    html->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(html.get()));
  }
  void TearDown() override {
    html.reset();
    PublishingTest::TearDown();
  }
  // BitBtn1 is the button that builds the gallery in every test here.
  void generate() { QTest::mouseClick(html->BitBtn1, Qt::LeftButton); }
  QString gal(const QString& name) const { return appDir + "gallery/" + name; }
  // A missing or unreadable file gives a null QImage, whose size is 0 by 0, so a size check also
  // fails on absent output.
  QSize imageSize(const QString& name) const { return QImage(gal(name)).size(); }
  // Only files are listed, sorted by name, so the expected lists below are alphabetical and
  // subfolders are not counted.
  QStringList galleryFiles() const { return QDir(appDir + "gallery").entryList(QDir::Files, QDir::Name); }
  QString text(const QString& name) const { return QString::fromUtf8(testsupport::readBytes(gal(name))); }
  std::unique_ptr<THTMLForm> html;
};
}  // namespace

TEST_F(GalleryWindowTest, GeneratesTheGalleryWithBothPictureSizes) {
  addPicture("Strand (2).JPG", 1600, 1200, "Am Meer");
  addPicture("Turm.jpg", 1200, 1600, "Hoch");
  form->TitleEdit->setText("Urlaub");
  QDir(appDir + "gallery").removeRecursively();  // made again when missing
  const QSize windowSize = html->size();
  QList<int> progress;
  // Each value the bar takes is collected: 0 at the start, then 100/2 = 50 more after each of the
  // two pictures.
  QObject::connect(html->ProgressBar1, &QProgressBar::valueChanged, [&progress](int p) { progress << p; });
  generate();
  EXPECT_EQ(progress, (QList<int>{0, 50, 100})) << "the bar starts empty and fills a half per picture";
  EXPECT_EQ(html->size(), windowSize);
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("|").toStdString();
  EXPECT_EQ(galleryFiles(), (QStringList{"gallery.html", "layout.css", "strand_x2x.html", "strand_x2x.jpg",
                                         "strand_x2x_thumb.jpg", "turm.html", "turm.jpg", "turm_thumb.jpg"}));
  // The sizes follow the shorter-side rule: 1600x1200 gives 107x80 and 333x250, and the portrait
  // picture gets the same sizes turned.
  EXPECT_EQ(imageSize("strand_x2x_thumb.jpg"), QSize(107, 80));
  EXPECT_EQ(imageSize("strand_x2x.jpg"), QSize(333, 250));
  EXPECT_EQ(imageSize("turm_thumb.jpg"), QSize(80, 107));
  EXPECT_EQ(imageSize("turm.jpg"), QSize(250, 333));
  const QString overview = text("gallery.html");
  EXPECT_TRUE(overview.contains("<img src=\"strand_x2x_thumb.jpg\" width=\"107\" height=\"80\""));
  EXPECT_TRUE(overview.contains("<b>Urlaub</b>"));
  // turm is the last picture, so its next link wraps to the first, strand_x2x.
  EXPECT_TRUE(text("turm.html").contains("[<A HREF=\"strand_x2x.html\">N&auml;chstes Bild</A>] "));
  // The templates were written elsewhere and are gone; the page was opened.
  EXPECT_TRUE(QDir(appDir).entryList({"*.ht1", "*.ht2"}, QDir::Files).isEmpty());
  // g_opened holds the one page handed to the browser.
  EXPECT_EQ(g_opened, QStringList{appDir + "gallery/gallery.html"});
  EXPECT_FALSE(html->ProgressBar1->isVisible());
  EXPECT_FALSE(html->KonvertLabel->isVisible());
  const QFileInfo ini(appDir + "Gallery.ini");
  // Gallery.ini is written while the gallery is built, and neither group nor others may read it.
  EXPECT_EQ(ini.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
  EXPECT_EQ(kalvora::IniFile(ini.filePath()).readString("SETTINGS", "LargePicX"), "250");
}

// The shorter side of 400x300 is its height, so 60 and 120 give 80x60 and 160x120. The two colour
// answers are taken in click order, background first. The background 0,128,255 is written #0080FF
// in the style sheet but stored as 0xFF8000, with red in the lowest byte.
TEST_F(GalleryWindowTest, SettingsFromTheWindowShapeThePages) {
  addPicture("a.jpg", 400, 300, "<b>x</b> & \"q\"");
  html->SmallPicMaskEdit->clear();
  QTest::keyClicks(html->SmallPicMaskEdit, "60");
  html->LargePicMaskEdit->setText("120");
  html->PicProRowMaskEdit->setText("2");
  // The click turns captions on; they are off by default.
  QTest::mouseClick(html->TextCheckBox, Qt::LeftButton);
  html->FileNameCheckBox->setChecked(true);
  prompter.answerColor(QColor(0, 128, 255)).answerColor(QColor(255, 255, 0));
  QTest::mouseClick(html->BKGColorButton, Qt::LeftButton);
  QTest::mouseClick(html->TextcolorButton, Qt::LeftButton);
  generate();
  EXPECT_EQ(imageSize("a_thumb.jpg"), QSize(80, 60));
  EXPECT_EQ(imageSize("a.jpg"), QSize(160, 120));
  EXPECT_TRUE(text("layout.css").contains("\tbackground-color :#0080FF;\r\n"));
  EXPECT_TRUE(text("layout.css").contains("\tcolor:#FFFF00;\r\n"));
  // In the overview cell, the file name ends the link and the escaped caption follows it.
  EXPECT_TRUE(text("gallery.html").contains("a.html<br></a>&lt;b&gt;x&lt;/b&gt; &amp; &quot;q&quot;</font>"));
  EXPECT_TRUE(text("a.html").contains("<br>a.jpg<br>&lt;b&gt;x"));
  const kalvora::IniFile ini(appDir + "Gallery.ini");
  EXPECT_EQ(ini.readString("SETTINGS", "SmallPicX"), "60");
  EXPECT_EQ(ini.readString("SETTINGS", "PicProRow"), "2");
  EXPECT_EQ(ini.readString("SETTINGS", "BKGColor"), QString::number(0xFF8000));
  EXPECT_EQ(ini.readString("SETTINGS", "TextVisible"), "TRUE");
  // A new activation reads them back.
  html->hide();
  html->show();
  EXPECT_EQ(html->SmallPicMaskEdit->text(), "60");
  EXPECT_TRUE(html->TextCheckBox->isChecked());
}

// A red 400x300 picture sits on a blue page. The framed large image is 333x250: its corner pixels
// take the blue background, its centre stays red, and the left edge at mid height belongs to the
// frame. The tolerance of 40 per channel allows for JPEG compression.
TEST_F(GalleryWindowTest, TheFrameCornersTakeThePageBackground) {
  addPicture("a.jpg", 400, 300, "", QColor(255, 0, 0));
  prompter.answerColor(QColor(0, 0, 255));
  QTest::mouseClick(html->BKGColorButton, Qt::LeftButton);
  generate();
  QImage framed(gal("a.jpg"));
  ASSERT_EQ(framed.size(), QSize(333, 250));
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
  };
  EXPECT_TRUE(near(framed.pixelColor(1, 248), Qt::blue)) << framed.pixelColor(1, 248).name().toStdString();
  EXPECT_TRUE(near(framed.pixelColor(331, 1), Qt::blue));
  EXPECT_TRUE(near(framed.pixelColor(166, 125), Qt::red));
  EXPECT_FALSE(near(framed.pixelColor(2, 125), Qt::red));  // the frame
  // With RahmenCheckBox cleared, the same corner shows the picture's red.
  html->RahmenCheckBox->setChecked(false);
  generate();
  EXPECT_TRUE(near(QImage(gal("a.jpg")).pixelColor(1, 248), Qt::red));
}

// An earlier alt.html in the gallery folder is gone after generating. Foto.jpg and foto.png both
// lower to foto, so the second becomes foto_2, and each output keeps its own colour. The first
// page's next link leads to foto_2.
TEST_F(GalleryWindowTest, AnEarlierGalleryIsReplacedAndCollidingNamesKeepTheirOwnPictures) {
  QDir().mkpath(appDir + "gallery");
  shelltest::writeText(gal("alt.html"), "old");
  addPicture("Foto.jpg", 300, 300, "", Qt::red);
  addPicture("foto.png", 300, 300, "", Qt::green);
  generate();
  EXPECT_FALSE(QFileInfo::exists(gal("alt.html")));
  EXPECT_EQ(QImage(gal("foto.jpg")).pixelColor(166, 125).red() > 200, true);
  EXPECT_GT(QImage(gal("foto_2.jpg")).pixelColor(125, 125).green(), 200);
  EXPECT_TRUE(text("foto.html").contains("HREF=\"foto_2.html\""));
}

// A long file name under a picture is shortened in the middle, so its column is as wide as the
// others; the links keep the whole name.
TEST_F(GalleryWindowTest, ALongFileNameIsShownShortenedAndLinkedWhole) {
  // The stem has 7 + 228 + 5 = 240 characters; cut to 200 bytes, it becomes anfang_ plus 193 x.
  // The shown name is that web name with its extension, keeping 15 characters at each end around
  // &#8230;. That is anfang_ plus 8 x before the ellipsis, and 10 x plus .html (or 11 x plus .jpg)
  // after it.
  addPicture("Anfang_" + QString(228, 'x') + "_Ende.jpg", 300, 200);
  addPicture("b.jpg", 300, 200);
  html->FileNameCheckBox->setChecked(true);
  generate();
  // The web name keeps its first 200 bytes; 15 characters of each end are shown.
  const QString base = "anfang_" + QString(193, 'x');
  const QString overview = text("gallery.html");
  EXPECT_TRUE(overview.contains("<a href=\"" + base + ".html\"><img src=\"" + base + "_thumb.jpg\""));
  EXPECT_TRUE(overview.contains(">anfang_xxxxxxxx&#8230;xxxxxxxxxx.html<br></a>")) << overview.toStdString();
  EXPECT_FALSE(overview.contains(">" + base + ".html<"));
  EXPECT_TRUE(overview.contains(">b.html<br></a>"));
  const QString page = text(base + ".html");
  EXPECT_TRUE(page.contains("<img src=\"" + base + ".jpg\""));
  EXPECT_TRUE(page.contains("<br>anfang_xxxxxxxx&#8230;xxxxxxxxxxx.jpg<br>")) << page.toStdString();
}

// Five bad entries of different kinds sit between two good pictures. One message lists them in
// entry order, only a and b get pages, and b's next link skips the bad ones and wraps back to a.
TEST_F(GalleryWindowTest, UnreadablePicturesAreLeftOutAndNamed) {
  addPicture("a.jpg", 300, 200);
  shelltest::writeText(slideshow() + "kaputt.jpg", "no picture at all");
  addEntry("kaputt.jpg", "");
  addEntry("fehlt.jpg", "");
  addEntry("../draussen.jpg", "");
  // A pipe and a picture one byte past the cap (sparse, its JPEG start kept).
  ASSERT_EQ(::mkfifo(QFile::encodeName(slideshow() + "rohr.jpg").constData(), 0644), 0);
  addEntry("rohr.jpg", "");
  shelltest::writeText(slideshow() + "gross.jpg", "\xFF\xD8\xFF");
  // 256 << 20 is 256 MiB, and truncate extends the file one byte past that without writing data.
  ASSERT_EQ(::truncate(QFile::encodeName(slideshow() + "gross.jpg").constData(), off_t(256 << 20) + 1), 0);
  addEntry("gross.jpg", "");
  addPicture("b.jpg", 300, 200);
  generate();
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  // Each named with its reason, as the print names them.
  EXPECT_EQ(prompter.messageTexts().first().toStdString(),
            "Diese Bilder konnten nicht gelesen werden und fehlen in der Internetseite:\n"
            "kaputt.jpg (kein lesbares Bild)\n"
            "fehlt.jpg (fehlt)\n"
            "../draussen.jpg (liegt nicht im Ordner der Diashow)\n"
            "rohr.jpg (keine gewöhnliche Datei)\n"
            "gross.jpg (größer als 256 MB)");
  EXPECT_EQ(galleryFiles(), (QStringList{"a.html", "a.jpg", "a_thumb.jpg", "b.html", "b.jpg", "b_thumb.jpg",
                                         "gallery.html", "layout.css"}));
  EXPECT_TRUE(text("b.html").contains("HREF=\"a.html\">N&auml;chstes"));
  EXPECT_EQ(g_opened.size(), 1);
}

// Invalid values in Gallery.ini show up in the window as the defaults. A count of 0 per row typed
// into the window is refused with one message, and no overview is written.
TEST_F(GalleryWindowTest, BadSettingsAreRefusedOrFallBack) {
  shelltest::writeText(appDir + "Gallery.ini", "[SETTINGS]\r\nSmallPicX=0\r\nLargePicX=-3\r\nPicProRow=x\r\n");
  html->hide();
  html->show();
  EXPECT_EQ(html->SmallPicMaskEdit->text(), "80");
  EXPECT_EQ(html->LargePicMaskEdit->text(), "250");
  EXPECT_EQ(html->PicProRowMaskEdit->text(), "4");
  addPicture("a.jpg", 300, 200);
  html->PicProRowMaskEdit->setText("0");
  generate();
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts().first().contains("größer als 0"));
  EXPECT_FALSE(QFileInfo::exists(appDir + "gallery/gallery.html"));
  // Letters cannot be typed into the number fields.
  html->PicProRowMaskEdit->clear();
  QTest::keyClicks(html->PicProRowMaskEdit, "a3b");
  EXPECT_EQ(html->PicProRowMaskEdit->text(), "3");
}

// With no pictures there is one message and no browser call. With g_openResult false the browser
// call fails, and a second message follows.
TEST_F(GalleryWindowTest, AnEmptySlideshowAndAFailedOpenAreReported) {
  generate();
  ASSERT_EQ(prompter.messageTexts().size(), 1);
  EXPECT_TRUE(prompter.messageTexts().first().contains("keine Bilder"));
  EXPECT_TRUE(g_opened.isEmpty());
  addPicture("a.jpg", 300, 200);
  pubtest::g_openResult = false;
  generate();
  ASSERT_EQ(prompter.messageTexts().size(), 2);
  EXPECT_TRUE(prompter.messageTexts().last().contains("nicht im Browser"));
}

TEST_F(GalleryWindowTest, ALongCaptionAndAGalleryFolderInTheWay) {
  // 3334 repetitions of ä&< give 10002 characters, cut to 10000, and all three characters are
  // still escaped in the page.
  addPicture("a.jpg", 300, 200, QString("ä&<").repeated(3334).left(10000));
  html->TextCheckBox->setChecked(true);
  generate();
  EXPECT_TRUE(text("a.html").contains("&#228;&amp;&lt;&#228;"));
  // A file where the folder should be: a message, no crash.
  QDir(appDir + "gallery").removeRecursively();
  shelltest::writeText(appDir + "gallery", "a file");
  generate();
  EXPECT_TRUE(prompter.messageTexts().last().contains("Ordner")) << prompter.messageTexts().last().toStdString();
}

// The message names the folder and why it could not be made, and the file standing in its place is
// left unchanged.
TEST_F(GalleryWindowTest, AGalleryFolderThatCannotBeMadeIsNamedWithTheReason) {
  addPicture("a.jpg", 300, 200);
  QDir(appDir + "gallery").removeRecursively();
  shelltest::writeText(appDir + "gallery", "a file");
  generate();
  ASSERT_FALSE(prompter.messageTexts().isEmpty());
  EXPECT_EQ(prompter.messageTexts().last(),
            QString::fromUtf8("Der Ordner für die Internetseite konnte nicht angelegt werden:\n") + appDir +
                QString::fromUtf8("gallery\nGrund: an seiner Stelle oder der eines übergeordneten Ordners steht "
                                  "eine Datei"));
  EXPECT_EQ(testsupport::readBytes(appDir + "gallery"), "a file");
}

// BitBtn2 opens the upload window as a non-modal child of the gallery window. It has a masked
// password field and the gallery folder path without a trailing slash.
TEST_F(GalleryWindowTest, TheUploadWindowIsOwnedAndDoesNotBlock) {
  QTest::mouseClick(html->BitBtn2, Qt::LeftButton);
  // The QPointer turns null once the window is deleted, so the wait below ends when closing has
  // freed it.
  QPointer<TFTPForm> ftp = html->FTPForm;
  ASSERT_TRUE(ftp);
  EXPECT_EQ(ftp->parent(), html.get());
  EXPECT_TRUE(ftp->isVisible());
  EXPECT_FALSE(ftp->isModal());
  EXPECT_EQ(ftp->windowTitle(), "Diashow FTP");
  EXPECT_EQ(ftp->Edit3->echoMode(), QLineEdit::Password);
  EXPECT_EQ(ftp->FGalleryFolder, appDir + "gallery");
  // Asking again brings the same window forward.
  QTest::mouseClick(html->BitBtn2, Qt::LeftButton);
  // A second click returns the same window instead of a new one.
  EXPECT_EQ(html->FTPForm, ftp);
  QTest::mouseClick(ftp->CloseBitBtn, Qt::LeftButton);
  KV_WAIT_FOR(ftp.isNull(), 60000);
  // The close button closes the gallery window.
  QTest::mouseClick(html->BitBtn3, Qt::LeftButton);
  EXPECT_FALSE(html->isVisible());
}

// The language is set and loaded before the window is made; this test makes the window itself
// rather than using a fixture's. BitBtn1Click is called directly, and the assertion needs it to
// report success.
TEST_F(PublishingTest, AnEnglishUserGetsEnglishWindowsAndPages) {
  setSetting("Language", "ENGLISH");
  LoadLanguage();
  THTMLForm html;
  html.show();
  EXPECT_EQ(html.BitBtn3->text(), "Close");
  addPicture("a.jpg", 300, 200);
  addPicture("b.jpg", 300, 200);
  ASSERT_TRUE(html.BitBtn1Click());
  const QString overview = QString::fromUtf8(testsupport::readBytes(appDir + "gallery/gallery.html"));
  EXPECT_TRUE(overview.contains("Click the pictures to enlarge."));
  EXPECT_TRUE(overview.contains("CONTENT=\"Created with Pixelwerk Slidora Bilder im Internet\""));
  const QString page = QString::fromUtf8(testsupport::readBytes(appDir + "gallery/a.html"));
  EXPECT_TRUE(page.contains("[<A HREF=\"b.html\">Forward</A>] "));
  // The picture page's header keeps Kalvora in English, as PageHeader does, while the overview
  // names Slidora.
  EXPECT_TRUE(page.contains("Page created with Pixelwerk Kalvora"));
}
