// A video as a user makes it: a slideshow made through the main window's own controls, with
// captions full of markup characters, the longest the edit takes and one with a line break,
// run through the video wizard to a high-quality PAL VCD; the product is checked with ffprobe,
// frames extracted by ffmpeg and vcdimager.
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "LimitedChild.h"
#include "OutsideTool.h"
#include "FrameConversion.h"
#include "ListItems.h"
#include "Markup.h"
#include "ProductionFixture.h"
#include "StringHelpers.h"
#include "StringList.h"
#include "fAnweisung.h"
#include "fDVD.h"
#include "fNew.h"
#include "fWizardDVD.h"

using prodtest::gradientPicture;
using prodtest::ModalDriver;
using prodtest::ProductionTest;

namespace {


// Mean absolute difference of two pictures over a rectangle, all three channels.
double meanDifference(const QImage& a, const QImage& b, const QRect& r) {
  const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  qint64 n = 0;
  for (int row = r.top(); row <= r.bottom(); ++row) {
    const uchar* p = x.constScanLine(row);
    const uchar* q = y.constScanLine(row);
    for (int c = r.left() * 3; c < (r.right() + 1) * 3; ++c, ++n) sum += std::abs(int(p[c]) - int(q[c]));
  }
  return n ? sum / double(n) : 1e9;
}

double lumaDeviation(const QImage& img) {
  const QImage g = img.convertToFormat(QImage::Format_Grayscale8);
  double sum = 0, sq = 0;
  const qint64 n = qint64(g.width()) * g.height();
  for (int y = 0; y < g.height(); ++y)
    for (int x = 0; x < g.width(); ++x) {
      const double v = g.constScanLine(y)[x];
      sum += v;
      sq += v * v;
    }
  const double mean = sum / double(n);
  return std::sqrt(std::max(0.0, sq / double(n) - mean * mean));
}

double greyShare(const QImage& img) {
  const QImage x = img.convertToFormat(QImage::Format_RGB888);
  qint64 grey = 0;
  for (int y = 0; y < x.height(); ++y)
    for (int i = 0; i < x.width(); ++i) {
      const uchar* p = x.constScanLine(y) + 3 * i;
      if (std::abs(p[0] - 0xF0) < 12 && std::abs(p[1] - 0xF0) < 12 && std::abs(p[2] - 0xF0) < 12) ++grey;
    }
  return double(grey) / double(qint64(x.width()) * x.height());
}

// Where a caption belongs in a 352 x 288 PAL VCD frame, by the layout rule: Arial of 16 pixels
// (12 points), laid out on the frame as shown (its pixels are 12/11 as wide as high, so 384
// columns) and squeezed onto the frame's 352. One line that fits is a band of the font's height;
// a longer one or one with line breaks gets the largest size down to 2/3 at which every line
// fits 4 pixels inside each side, a line per line of the text. The band's bottom edge lies the
// text offset above the frame's.
struct CaptionLayout {
  QRect band;
  int inkWidth = 0, inkHeightLeast = 0;
};
CaptionLayout vcdCaption(const QString& text, int offset) {
  constexpr double aspect = 12.0 / 11.0;
  const int shown = 384, bottom = 288 - offset;
  QFont font("Arial");
  font.setPixelSize(16);
  const QStringList lines = text.split('\n');
  if (lines.size() > 1 || QFontMetrics(font).horizontalAdvance(text) > shown) {
    for (int size = 16; size >= 10; --size) {
      font.setPixelSize(size);
      bool fits = true;
      for (const QString& l : lines) fits = fits && QFontMetrics(font).horizontalAdvance(l) <= shown - 8;
      if (fits) break;
    }
  }
  const QFontMetrics fm(font);
  CaptionLayout out;
  int widest = 0, tallest = 0;
  for (const QString& l : lines) {
    widest = std::max(widest, fm.tightBoundingRect(l).width());
    tallest = std::max(tallest, fm.tightBoundingRect(l).height());
  }
  out.inkWidth = int(std::lround(widest / aspect));
  out.inkHeightLeast = int(lines.size() - 1) * fm.lineSpacing() + tallest / 2;
  const int height = lines.size() == 1 ? fm.height() : int(lines.size()) * fm.lineSpacing();
  out.band = QRect(0, bottom - height, 352, height);
  return out;
}

// The caption as found in a frame: the box of the text colour's pixels near the expected band
// (within 30 rows), and the share of the band outside that box in the background colour.
struct CaptionInk {
  QRect box;
  int pixels = 0;
  double bandShare = 0;
};
CaptionInk measureCaption(const QImage& frame, const CaptionLayout& want, QColor text, QColor back) {
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 60;
  };
  CaptionInk ink;
  const int top = std::max(0, want.band.top() - 30), bottom = std::min(frame.height() - 1, want.band.bottom() + 30);
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (near(frame.pixelColor(x, y), text)) ink.box |= QRect(x, y, 1, 1), ++ink.pixels;
  qint64 all = 0, background = 0;
  for (int y = want.band.top(); y <= want.band.bottom(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (!ink.box.adjusted(-2, -2, 2, 2).contains(x, y)) ++all, background += near(frame.pixelColor(x, y), back);
  ink.bandShare = all ? double(background) / double(all) : 0;
  return ink;
}

class VideoRoadTest : public ProductionTest {};

}  // namespace

TEST_F(VideoRoadTest, SlideshowFromTheMainWindowBecomesAVcdWithCaptionsAsTyped) {
  KV_NEED_TOOL("ffmpeg");
  KV_NEED_TOOL("ffprobe");
  // The run uses the program's silence when the slideshow has no music.
  shelltest::writeText(appDir + "empty.wav", prodtest::waveBytes(44100, 2, 44100 * 12));
  // The closing slide as the program folder has it: the last transition runs into it.
  QDir().mkpath(appDir + "recom");
  ASSERT_TRUE(QFile::copy(KALVORA_RECOM_DIR "TessaroImage_VCD.jpg", appDir + "recom/TessaroImage_VCD.jpg"));
  prompter.answerMessage(kalvora::mrOk);

  // The user's pictures.
  const QString pictures = home() + "Bilder/";
  QDir().mkpath(pictures);
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(gradientPicture(320, 240, i).save(pictures + QString("bild%1.jpg").arg(i + 1), "JPG"));

  mf->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(mf));
  // A new slideshow through "Neu".
  modal.handlers["NewForm"] = [](QWidget* w) {
    auto* f = static_cast<TNewForm*>(w);
    f->Edit1->clear();
    QTest::keyClicks(f->Edit1, "Zeichen");
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
  };
  QTest::mouseClick(mf->NewBitBtn, Qt::LeftButton);
  const QString folder = mf->FArchiveFolder;
  ASSERT_FALSE(folder.isEmpty());
  // Read the folder of pictures and add them all.
  prompter.answerFile(pictures + "bild1.jpg");
  QTest::mouseClick(mf->OpenBitBtn, Qt::LeftButton);
  ASSERT_EQ(mf->FileListBox->Count(), 4);
  QTest::mouseClick(mf->SpeedButton2, Qt::LeftButton);
  ASSERT_EQ(mf->DiashowListBox->Count(), 4);
  mf->SecEdit->selectAll();
  QTest::keyClicks(mf->SecEdit, "1");

  // Captions typed into the caption edit.
  const QString markup = "<b>Bar</b> & \"Tom's\" | x > y";
  const QString longest = "Ein sehr langer Bildtext, der genau achtundfuenfzig Zeiche";
  ASSERT_EQ(longest.size(), 58);
  const QString broken = "Erste Zeile\nZweite Zeile";
  auto type = [this](int index, const QString& text) {
    mf->DiashowListBox->SetItemIndex(index);
    mf->DiashowListBoxClick();
    mf->TextEdit->selectAll();
    QTest::keyClick(mf->TextEdit, Qt::Key_Delete);
    QTest::keyClicks(mf->TextEdit, text);
  };
  type(0, markup);
  type(1, longest + "zu viel");  // the edit stops at 58
  EXPECT_EQ(mf->TextEdit->text(), longest);
  type(3, "Kurz");
  // The edit takes no line break: that caption goes into the list the way the edit's own
  // change handler puts one there.
  {
    const QString item = mf->DiashowListBox->Item(2);
    mf->DiashowListBox->SetItem(2, TrimBlanks(item.section('|', 0, 0)) + " | " + kalvora::MarkupEscape(broken));
  }
  const QStringList typed{markup, longest, broken, "Kurz"};
  QStringList order;
  for (int i = 0; i < 4; ++i) order << ItemFileName(mf->DiashowListBox->Item(i));

  // One wipe for every transition, chosen on the settings page: the shipped random choice would
  // make each run another video (every line is captured in the transition tests).
  mf->ONRadioButton->click();
  mf->SpinEdit1->setValue(2);
  ASSERT_EQ(mf->FEffectNumber, 2);

  // The production page: a video, then the wizard's high-quality PAL VCD.
  modal.handlers["MakeWizzard"] = [](QWidget* w) {
    QTest::mouseClick(w->findChild<QRadioButton*>("DVDRadioButton"), Qt::LeftButton);
    ModalDriver::finish(w, kalvora::mrOk);
  };
  bool wizardShown = false;
  modal.handlers["DVDWizardForm"] = [&wizardShown](QWidget* w) {
    wizardShown = true;
    auto* wiz = static_cast<TDVDWizardForm*>(w);
    QTest::mouseClick(wiz->NanoVCDRadioButton, Qt::LeftButton);
    QTest::mouseClick(wiz->PalRadioButton, Qt::LeftButton);
    QTest::mouseClick(wiz->WeiterBitBtn, Qt::LeftButton);
  };
  // The closing hint is answered as a user would, while the run is still inside the wizard:
  // first the detailed burning guide (the page the build puts into the program folder), then OK.
  // It shows the guide's button and no player icon: a video is no slideshow the player starts.
  QDir().mkpath(appDir + "help");
  ASSERT_TRUE(QFileInfo(KALVORA_RECOM_DIR "../help/vcd.html").isFile());
  ASSERT_TRUE(QFile::copy(KALVORA_RECOM_DIR "../help/vcd.html", appDir + "help/vcd.html"));
  const auto readGuideThenOk = [](TAnweisungForm* h) {
    EXPECT_TRUE(h->NeroBitBtn->isVisible());
    EXPECT_FALSE(h->IconImage->isVisible());
    EXPECT_FALSE(h->IconLabel->isVisible());
    QTest::mouseClick(h->NeroBitBtn, Qt::LeftButton);
    h->SetModalResult(1);
  };
  modal.handlers["AnweisungForm"] = [readGuideThenOk](QWidget* w) { readGuideThenOk(static_cast<TAnweisungForm*>(w)); };
  QTimer hintCloser;
  int hints = 0;
  hintCloser.setInterval(20);
  QObject::connect(&hintCloser, &QTimer::timeout, [&hints, readGuideThenOk] {
    if (auto* h = qobject_cast<TAnweisungForm*>(QApplication::activeModalWidget())) {
      ++hints;
      readGuideThenOk(h);
    }
  });
  hintCloser.start();
  mf->PageControl1->setCurrentIndex(2);
  ASSERT_EQ(mf->PageControl1->currentIndex(), 3);
  // The caption's look chosen on the settings page, away from the shipped white on black 20
  // pixels up: dark grey letters on a light grey band, 36 pixels up. Greys, as the video keeps
  // colour at half the resolution: letters two pixels thin would lose a hue.
  const QColor textColor(30, 30, 30), backgroundColor(215, 215, 215);
  const int textOffset = 36;
  prompter.answerColor(textColor).answerColor(backgroundColor);
  QTest::mouseClick(mf->TextcolorButton, Qt::LeftButton);
  QTest::mouseClick(mf->BKGColorButton, Qt::LeftButton);
  mf->SpinEdit2->selectAll();
  QTest::keyClicks(mf->SpinEdit2, QString::number(textOffset));
  ASSERT_EQ(mf->SpinEdit2->value(), textOffset);
  QTest::mouseClick(mf->MakeDiashowBitBtn, Qt::LeftButton);
  ASSERT_TRUE(wizardShown);
  ASSERT_NE(DVDForm, nullptr);
  ASSERT_FALSE(DVDForm->Failed()) << testsupport::readBytes(DVDForm->LogFile()).toStdString();

  // Pictures.ini as the main window stored it.
  kalvora::StringList lines;
  ASSERT_TRUE(lines.loadFromFile(root + folder + "/Pictures.ini"));
  ASSERT_EQ(lines.count(), 4);
  EXPECT_EQ(lines[0], order[0] + " | &lt;b&gt;Bar&lt;/b&gt; &amp; &quot;Tom's&quot; &#124; x &gt; y");
  EXPECT_EQ(lines[2], order[2] + " | Erste Zeile&#10;Zweite Zeile");

  // The product.
  const QString out = DVDForm->ResultFile();
  ASSERT_TRUE(QFileInfo(out).isFile()) << out.toStdString();
  const testsupport::ChildRun probe = testsupport::RunChild(
      "ffprobe", {"-v", "error", "-count_packets", "-show_streams", "-show_format", "-of", "json", out});
  ASSERT_TRUE(probe.succeeded()) << probe.why();
  const QJsonObject info = QJsonDocument::fromJson(probe.output).object();
  QJsonObject video;
  for (const auto& s : info["streams"].toArray())
    if (s.toObject()["codec_type"].toString() == "video") video = s.toObject();
  EXPECT_EQ(video["codec_name"].toString(), "mpeg1video");
  EXPECT_EQ(video["width"].toInt(), 352);
  EXPECT_EQ(video["height"].toInt(), 288);
  const int frames = video["nb_read_packets"].toString().toInt();
  const double duration = info["format"].toObject()["duration"].toString().toDouble();
  // Four pictures of 1 s, the closing slide of 4 s, and the grabbed frames of the transitions.
  EXPECT_NEAR(duration, frames / 25.0, 0.5);
  EXPECT_GE(frames, 4 * 25 + 100);
  EXPECT_LE(frames, 4 * 25 + 100 + 4 * 50);

  // Every frame as ffmpeg decodes it.
  const QString shots = app.path() + "/shots/";
  QDir().mkpath(shots);
  const testsupport::ChildRun ff =
      testsupport::RunChild("ffmpeg", {"-v", "error", "-i", out, "-an", shots + "f%04d.png"});
  ASSERT_TRUE(ff.succeeded()) << ff.why();
  const QStringList files = QDir(shots).entryList({"f*.png"}, QDir::Files, QDir::Name);
  ASSERT_GE(files.size(), frames - 2);
  QList<QImage> decoded;
  for (const QString& f : files) decoded << QImage(shots + f).convertToFormat(QImage::Format_RGB888);

  // Pictures, transitions and the closing slide: never blank, never the empty grey.
  for (int i = 0; i < decoded.size(); ++i) {
    EXPECT_GT(lumaDeviation(decoded[i]), 8.0) << files[i].toStdString();
    EXPECT_LT(greyShare(decoded[i]), 0.3) << files[i].toStdString();
  }
  // The video ends on the closing slide, above its (empty) caption band. On the 4:3 screen a
  // PAL VCD pixel is 12/11 as wide as high: the 704 x 576 slide fills the 288 rows and
  // 288 x 704 / 576 x 11 / 12 = 322.7 columns, centred on the background colour.
  QImage closing(352, 288, QImage::Format_RGB888);
  closing.fill(backgroundColor);
  {
    QPainter p(&closing);
    p.drawImage(QPoint(14, 0), QImage(KALVORA_RECOM_DIR "TessaroImage_VCD.jpg")
                                   .scaled(323, 288, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  const QRect closingBand = vcdCaption(QString(), textOffset).band;
  ASSERT_TRUE(closingBand.isValid());
  EXPECT_LT(meanDifference(decoded.last(), closing, QRect(0, 0, 352, closingBand.top())), 6.0);

  // The caption band shows the typed text: measured in the decoded frames as ink of the text
  // colour on a band of the background colour, centred, its bottom the text offset above the frame's.
  // Each caption is measured on its own picture: in the middle one of the frames that show that
  // picture whole (picture n has the blue 200 - 40 n all over, see gradientPicture), never in
  // whichever frame fits best.
  const auto shows = [](const QImage& frame, int n) {
    for (int x : {40, 176, 312})
      for (int y : {40, 120})
        if (std::abs(frame.pixelColor(x, y).blue() - (200 - 40 * n)) > 12) return false;
    return true;
  };
  for (int c = 0; c < typed.size(); ++c) {
    SCOPED_TRACE(typed[c].toStdString());
    const CaptionLayout want = vcdCaption(typed[c], textOffset);
    const int n = order[c].mid(4, 1).toInt() - 1;  // "bild<n + 1>.jpg"
    ASSERT_GE(n, 0) << order[c].toStdString();
    QList<int> frames;
    for (int i = 0; i < decoded.size(); ++i)
      if (shows(decoded[i], n)) frames << i;
    ASSERT_GE(frames.size(), 12) << "frames of " << order[c].toStdString();
    const CaptionInk best =
        measureCaption(decoded[frames[frames.size() / 2]], want, textColor, backgroundColor);
    ASSERT_GT(best.pixels, 20);
    // Hinting moves a long line's letters by a pixel here and there.
    EXPECT_NEAR(best.box.width(), want.inkWidth, 3 + want.inkWidth / 40);
    EXPECT_NEAR(best.box.center().x(), 176, 3);
    EXPECT_GE(best.box.top(), want.band.top() - 1);
    EXPECT_LE(best.box.bottom(), want.band.bottom() + 1);
    EXPECT_GE(best.box.height(), want.inkHeightLeast);
    EXPECT_LE(best.box.height(), want.band.height() + 1);
    EXPECT_GT(best.bandShare, 0.9);  // the rest of the band is the background colour
  }

  // Closing the run's window gives the closing hint.
  QTest::mouseClick(DVDForm->CloseBitBtn, Qt::LeftButton);
  EXPECT_TRUE(hints >= 1 || modal.shown.contains("AnweisungForm")) << modal.shown.join(",").toStdString();

  // A VCD authoring tool takes it.
  KV_NEED_TOOL("vcdimager");
  const testsupport::ChildRun vcd =
      testsupport::RunChild("vcdimager", {"-t", "vcd2", "-c", app.path() + "/v.cue", "-b", app.path() + "/v.bin", out},
                            testsupport::ChildSetup().withWorkDir(app.path()));
  EXPECT_TRUE(vcd.succeeded()) << vcd.why() << vcd.output.toStdString();
  EXPECT_TRUE(QFileInfo(app.path() + "/v.bin").size() > 0);

  // The burning guide the hint opened tells, in German, how to burn this video from the
  // "DVD-Diashow" folder as a (Super) Video-CD, with a burning program or in the terminal; its
  // VCD command line, run as written on this video, makes the CD image.
  ASSERT_EQ(prodtest::g_opened, QStringList{appDir + "help/vcd.html"});
  const QString guide = QString::fromUtf8(testsupport::readBytes(prodtest::g_opened[0]));
  EXPECT_TRUE(out.contains("/DVD-Diashow/")) << out.toStdString();
  for (const char* said : {"„DVD-Diashow“", "Video-CD", "Super-Video-CD", "K3b", "Brasero", "cdrdao write"})
    EXPECT_TRUE(guide.contains(QString::fromUtf8(said))) << said;
  const QRegularExpression line("<code>(vcdimager --type=vcd2 [^<]*)</code>");
  const QRegularExpressionMatch m = line.match(guide);
  ASSERT_TRUE(m.hasMatch());
  QStringList args = m.captured(1).split(' ', Qt::SkipEmptyParts);
  args.removeFirst();
  args.last() = out;  // the user's own file name in place of the example
  const QString burn = app.path() + "/brennen";
  QDir().mkpath(burn);
  const testsupport::ChildRun asGuided =
      testsupport::RunChild("vcdimager", args, testsupport::ChildSetup().withWorkDir(burn));
  EXPECT_TRUE(asGuided.succeeded()) << asGuided.why();
  EXPECT_GT(QFileInfo(burn + "/videocd.bin").size(), 0);
  EXPECT_TRUE(QFileInfo(burn + "/videocd.cue").isFile());
}
