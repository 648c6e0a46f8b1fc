/*
 * Builds an A4 overview sheet of the picture list: a title band with the slideshow title, a footer
 * with page numbers, and one detail band for every four list items. Each filled cell holds the
 * file name above a picture that PreparePicture makes at kThumbSize. The loop walks the member
 * FIndex in steps of four and reports progress once per row, then 100 at the end.
 */
#include "fQRThumbnail.h"

#include <QFileInfo>
#include <QLineEdit>

#include "Rounding.h"
#include "WindowLinks.h"

using namespace kalvora::report;

TQRThumbnailForm* QRThumbnailForm = nullptr;

namespace {
constexpr int kBandWidth = 698;
constexpr int kRowHeight = 153;
constexpr int kThumbSize = 120;
struct Cell {
  int left;
  int labelWidth;
};
// Cells start 176 units apart across the 698-unit band; the last label is 8 units narrower, so it
// ends at 536 + 161 = 697, inside the band.
constexpr Cell kCells[4] = {{8, 169}, {184, 169}, {360, 169}, {536, 161}};
}  // namespace

TQRThumbnailForm::TQRThumbnailForm(QWidget* parent)
    : TPictureReport("QRThumbnailForm", QString::fromUtf8("Thumbnails"), parent) {}

bool TQRThumbnailForm::BuildReport(Report& r) {
  r.pageSize = QPageSize(QPageSize::A4);
  r.title = InLanguage("Kalvora – Übersicht", "Kalvora – overview");
  // The sheet always carries the slideshow's title.
  const QString headline = FRun.title;
  const Element title = MakeLabel(8, 8, kBandWidth - 8, headline, ReportFont("Arial", 16, true));
  // The band is at least 40 high and grows with a taller title: a label ending at 52 gives a band
  // of 52.
  r.titleBand.height = std::max(40.0, title.rect.bottom());
  r.titleBand.elements.push_back(title);
  r.footerBand.height = 24;
  r.footerBand.elements.push_back(
      MakePageNumber(8, 4, kBandWidth - 8, InLanguage("Seite ", "Page "), ReportFont("Arial", 13)));

  const QFont small = ReportFont("Arial", 11);
  const int count = FItems->count();
  // With 10 items, rows start at 0, 4 and 8, and the last row fills only cells 0 and 1.
  for (FIndex = 0; FIndex < count; FIndex += 4) {
    SetProgress(kalvora::PercentDone(FIndex, count));
    Band band;
    band.height = kRowHeight;
    // Cells past the end, and cells whose picture cannot be read, stay blank.
    for (int k = 0; k < 4 && FIndex + k < count; ++k) {
      if (!ParseItem(FIndex + k)) continue;
      const Cell c = kCells[k];
      band.elements.push_back(
          MakeFixedLabel(QRectF(c.left, 8, c.labelWidth, 17), QFileInfo(FFileName).fileName(), small));
      QString copy;
      QSize size;
      // When PreparePicture fails, the cell keeps its file-name label without a picture.
      if (PreparePicture(FFileName, kThumbSize, copy, size)) band.elements.push_back(MakePicture(c.left, 28, size, copy));
    }
    r.details.push_back(std::move(band));
  }
  SetProgress(100);
  return true;
}
