// Where the reports put things on paper: printed to PDF, rendered at 96 dpi, one unit a pixel.
#include <cmath>

#include "PrintFixture.h"

using namespace printtest;

namespace {
class ReportLayoutTest : public PrintTest {};

// The reports' design: paper and margins in millimetres, everything else in report units of
// 1/96 inch, which the page is rendered at (one unit a pixel).
int units(double mm) { return int(std::lround(mm / 25.4 * 96)); }
const int kMargin = units(12.7);  // on every side
constexpr int kTitleBand = 40;    // first page only
constexpr int kLeft = 8;          // pictures and labels inside their band
constexpr int kCaptionLine = 18;  // a list band's caption above its picture
constexpr int kBandBelow = 30;    // a list band is its picture's height and this
// The PDF page holds the paper in whole points (1/72 inch); rendered, it takes every pixel it touches.
int pagePixels(double mm) { return int(std::ceil(std::round(mm / 25.4 * 72) * 96 / 72)); }
const QSize kA4(pagePixels(210), pagePixels(297)), kA5(pagePixels(148), pagePixels(210));
constexpr int kA5BandWidth = 463;
// Where a list band's picture lies: the first band of page 1 under the title band, the first of a
// later page at the top margin; each following band below the band before it.
const int kPictureLeft = kMargin + kLeft;
const int kFirstTop = kMargin + kTitleBand + kCaptionLine, kLaterTop = kMargin + kCaptionLine;
int nextTop(int top, int pictureHeight) { return top + pictureHeight + kBandBelow; }
// The thumbnail sheet: four cells of a fixed 153-unit band, their pictures 28 below the band's top,
// the longer side 120.
constexpr int kCellLeft[4] = {8, 184, 360, 536};
constexpr int kSheetRow = 153, kSheetPictureTop = 28, kThumb = 120;
QRect sheetCell(int i, int w, int h) {
  return QRect(kMargin + kCellLeft[i % 4], kMargin + kTitleBand + kSheetPictureTop + i / 4 * kSheetRow, w, h);
}
}  // namespace

TEST_F(ReportLayoutTest, ListA4PlacesPicturesAtThePrintSizeAndBreaksPages) {
  openShow("Archive_0010", "Urlaub am Meer",
           {{"quer.jpg", 3000, 2000, kColors[0], "Am Strand"},
            {"hoch.jpg", 2000, 3000, kColors[1], "Der Turm"},
            {"quadrat.jpg", 1000, 1000, kColors[2], "Ein Platz"}});
  mf->FPrintAllPictures = true;
  mf->FPrintInfoText = true;
  mf->FPrintHeadline = true;
  QRListForm->FPrintWidth = 495;
  QRListForm->Print();
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_TRUE(prompter.messageTexts().isEmpty()) << prompter.messageTexts().join("|").toStdString();
  const QString pdf = jobs[0];
  // Bands of 360 (landscape) and 525 (portrait) fill the first page; the square's 525 breaks.
  ASSERT_EQ(pdfPages(pdf), 2);
  const QImage p1 = pdfPage(pdf, 1);
  EXPECT_EQ(p1.size(), kA4);
  EXPECT_TRUE(near(colorBox(p1, kColors[0]), QRect(kPictureLeft, kFirstTop, 495, 330)));
  EXPECT_TRUE(near(colorBox(p1, kColors[1]), QRect(kPictureLeft, nextTop(kFirstTop, 330), 330, 495)));
  const QImage p2 = pdfPage(pdf, 2);
  EXPECT_TRUE(near(colorBox(p2, kColors[2]), QRect(kPictureLeft, kLaterTop, 495, 495)));

  const QString t1 = pdfText(pdf, 1);
  EXPECT_TRUE(t1.contains("Urlaub am Meer"));
  EXPECT_TRUE(t1.contains("Am Strand"));
  EXPECT_TRUE(t1.contains("Der Turm"));
  EXPECT_TRUE(t1.contains("Seite 1"));
  EXPECT_FALSE(t1.contains("Seite 2"));
  const QString t2 = pdfText(pdf, 2);
  EXPECT_TRUE(t2.contains("Seite 2"));
  EXPECT_TRUE(t2.contains("Ein Platz"));
  EXPECT_FALSE(t2.contains("Urlaub am Meer"));  // the title is on the first page only
}

TEST_F(ReportLayoutTest, TwoLandscapeBandsShareAPageAndTheThirdBreaks) {
  openShow("Archive_0011", "Drei", {{"a.jpg", 3000, 2000, kColors[0], "A"},
                                    {"b.jpg", 3000, 2000, kColors[1], "B"},
                                    {"c.jpg", 3000, 2000, kColors[2], "C"}});
  mf->FPrintAllPictures = true;
  QRListForm->FPrintWidth = 495;
  QRListForm->Print();
  ASSERT_EQ(jobs.size(), 1);
  ASSERT_EQ(pdfPages(jobs[0]), 2);
  const QImage p1 = pdfPage(jobs[0], 1);
  EXPECT_TRUE(near(colorBox(p1, kColors[0]), QRect(kPictureLeft, kFirstTop, 495, 330)));
  EXPECT_TRUE(near(colorBox(p1, kColors[1]), QRect(kPictureLeft, nextTop(kFirstTop, 330), 495, 330)));
  EXPECT_TRUE(near(colorBox(pdfPage(jobs[0], 2), kColors[2]), QRect(kPictureLeft, kLaterTop, 495, 330)));
  EXPECT_TRUE(pdfText(jobs[0], 2).contains("Seite 2"));
}

TEST_F(ReportLayoutTest, HeadlineAndCaptionsOnlyWhenChosen) {
  openShow("Archive_0012", "Geheimer Titel", {{"a.jpg", 300, 200, kColors[0], "Geheime Zeile"}});
  mf->FPrintAllPictures = true;
  mf->FPrintInfoText = false;
  mf->FPrintHeadline = false;
  QRListForm->FPrintWidth = 495;
  QRListForm->Print();
  ASSERT_EQ(jobs.size(), 1);
  const QString text = pdfText(jobs[0], 1);
  EXPECT_FALSE(text.contains("Geheimer Titel"));
  EXPECT_FALSE(text.contains("Geheime Zeile"));
  EXPECT_TRUE(text.contains("Seite 1"));
  // The picture keeps its place under the empty caption line.
  EXPECT_TRUE(near(colorBox(pdfPage(jobs[0], 1), kColors[0]), QRect(kPictureLeft, kFirstTop, 495, 330)));
}

TEST_F(ReportLayoutTest, AnEmptyListPrintsOnePageWithItsFooter) {
  openShow("Archive_0013", "Leer", {});
  mf->FPrintAllPictures = true;
  mf->FPrintHeadline = true;
  for (TListReport* r : std::initializer_list<TListReport*>{QRListForm, QRListA5Form}) {
    r->FPrintWidth = 495;
    r->Print();
  }
  QRThumbnailForm->Print();
  ASSERT_EQ(jobs.size(), 3);
  for (const QString& pdf : jobs) {
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_TRUE(pdfText(pdf, 1).contains("Seite 1"));
    EXPECT_TRUE(pdfText(pdf, 1).contains("Leer"));
  }
}

TEST_F(ReportLayoutTest, A5PaperAndWidthsPastTheBandAreClipped) {
  openShow("Archive_0014", "A5", {{"a.jpg", 2000, 1000, kColors[0], ""}, {"b.jpg", 1000, 2000, kColors[1], ""}});
  mf->FPrintAllPictures = true;
  QRListA5Form->FPrintWidth = 457;
  QRListA5Form->Print();
  QRListA5Form->FPrintWidth = 5000;  // far past the band's width
  QRListA5Form->Print();
  ASSERT_EQ(jobs.size(), 2);
  const QImage p = pdfPage(jobs[0], 1);
  EXPECT_EQ(p.size(), kA5);
  EXPECT_TRUE(near(colorBox(p, kColors[0]), QRect(kPictureLeft, kFirstTop, 457, 228)));  // 228.5 goes to the even 228
  EXPECT_TRUE(near(colorBox(pdfPage(jobs[0], 2), kColors[1]), QRect(kPictureLeft, kLaterTop, 228, 457)));
  EXPECT_TRUE(near(colorBox(pdfPage(jobs[1], 1), kColors[0]),
                   QRect(kPictureLeft, kFirstTop, kA5BandWidth, 232)));  // 231.5 to the even 232
}

TEST_F(ReportLayoutTest, ThumbnailSheetCellsAndRows) {
  std::vector<Pic> pics = pictures(6, 300, 200);
  pics[1] = {"hoch.jpg", 2000, 3000, kColors[1], "x"};
  pics[0] = {"quer.jpg", 3000, 2000, kColors[0], "Unsichtbar"};
  openShow("Archive_0015", "Übersicht der Reise", pics);
  mf->FPrintAllPictures = true;
  mf->FPrintHeadline = false;  // the sheet prints its title anyway
  QRThumbnailForm->Print();
  ASSERT_EQ(jobs.size(), 1);
  ASSERT_EQ(pdfPages(jobs[0]), 1);
  const QImage p = pdfPage(jobs[0], 1);
  // 3 : 2 pictures 120 x 80, the portrait one 80 x 120.
  EXPECT_TRUE(near(colorBox(p, kColors[1]), sheetCell(1, kThumb * 2 / 3, kThumb)));
  for (int i : {0, 2, 3, 4, 5}) EXPECT_TRUE(near(colorBox(p, kColors[i]), sheetCell(i, kThumb, kThumb * 2 / 3))) << i;
  // Cells 3 and 4 of the second row stay white.
  const QRect empty(sheetCell(6, 0, 0).topLeft() - QPoint(8, 24), QSize(330, 150));
  EXPECT_EQ(colorBox(p.copy(empty), Qt::white, 30), QRect(0, 0, 330, 150));
  const QString text = pdfText(jobs[0], 1);
  EXPECT_TRUE(text.contains(QString::fromUtf8("Übersicht der Reise")));
  EXPECT_TRUE(text.contains("quer.jpg"));
  EXPECT_TRUE(text.contains("p6.jpg"));
  EXPECT_FALSE(text.contains("Unsichtbar"));  // captions are not on the sheet
  EXPECT_TRUE(text.contains("Seite 1"));
}

TEST_F(ReportLayoutTest, AnEmptyReportOfTheEngineIsOnePage) {
  kalvora::report::Report r;
  r.footerBand.height = 24;
  r.footerBand.elements.push_back(
      kalvora::report::MakePageNumber(8, 4, 600, "Seite ", kalvora::report::ReportFont("Arial", 13)));
  const QString pdf = out.file("empty.pdf");
  ASSERT_TRUE(r.writePdf(pdf));
  EXPECT_EQ(pdfPages(pdf), 1);
  EXPECT_TRUE(pdfText(pdf, 1).contains("Seite 1"));
  EXPECT_FALSE(r.writePdf(out.path() + "/no/such/folder/x.pdf"));
}

// The first page of each report as a picture to look at (scripts/render-reports.sh keeps them).
TEST_F(ReportLayoutTest, RendersTheFirstPageOfEachReport) {
  const QString keep = qEnvironmentVariable("KALVORA_RENDER_DIR");
  const QString folder = keep.isEmpty() ? out.path() : keep;
  QDir().mkpath(folder);
  std::vector<Pic> pics = pictures(10, 1200, 800);
  pics[2] = {"hochformat.jpg", 800, 1200, kColors[2], "Ein Bild im Hochformat mit einer langen Bildunterschrift"};
  openShow("Archive_0016", "Sommer in den Bergen", pics);
  mf->FPrintAllPictures = true;
  mf->FPrintInfoText = true;
  mf->FPrintHeadline = true;
  QRListForm->FPrintWidth = 495;
  QRListForm->Print();
  QRListA5Form->FPrintWidth = 457;
  QRListA5Form->Print();
  QRThumbnailForm->Print();
  ASSERT_EQ(jobs.size(), 3);
  const char* names[] = {"list-a4.png", "list-a5.png", "thumbnails.png"};
  // Where the first picture lies on each sheet (1200 x 800 at the print width, a thumbnail cell),
  // and the portrait third picture in the thumbnails' third cell.
  const QRect first[] = {QRect(kPictureLeft, kFirstTop, 495, 330), QRect(kPictureLeft, kFirstTop, 457, 305),
                         sheetCell(0, kThumb, kThumb * 2 / 3)};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const QImage page = pdfPage(jobs[i], 1);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(page.save(folder + "/" + names[i]));
    EXPECT_TRUE(near(colorBox(page, kColors[0]), first[i])) << "first picture";
  }
  EXPECT_TRUE(near(colorBox(pdfPage(jobs[2], 1), kColors[2]), sheetCell(2, kThumb * 2 / 3, kThumb)));
  // The list's headline and captions, the sheet of thumbnails without captions.
  EXPECT_TRUE(pdfText(jobs[0], 1).contains("Sommer in den Bergen"));
  EXPECT_TRUE(pdfText(jobs[0], 1).contains("Bild 1"));
  EXPECT_FALSE(pdfText(jobs[2], 1).contains("Ein Bild im Hochformat"));
}
