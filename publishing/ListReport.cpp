/*
 * Lays out the picture-list report on the paper size given at construction. A title band holds the
 * run's title when a headline is wanted, and a footer band holds the page number. Each item
 * becomes one detail band with its caption above a scaled copy of the picture. The items are read
 * and scaled through TPictureReport's ParseItem and PreparePicture. An item they refuse gets no
 * band and ends up in the list of skipped pictures shown later.
 */
#include "ListReport.h"

#include <QLineEdit>
#include <algorithm>

#include "ProgramWindows.h"
#include "Rounding.h"
#include "WindowLinks.h"

using namespace kalvora::report;

TListReport::TListReport(const QString& instanceName, const QString& caption, QPageSize::PageSizeId paper,
                         int bandWidth, QWidget* parent)
    : TPictureReport(instanceName, caption, parent), paper_(paper), bandWidth_(bandWidth) {}

bool TListReport::BuildReport(Report& r) {
  if (FPrintWidth <= 0) {
    shellwin::Inform(InLanguage("Die Bildgröße für den Ausdruck ist ungültig. Bitte wählen Sie eine Größe.",
                                "The print size is not valid. Please choose a size."));
    return false;
  }
  // A size wider than the band would run off the paper.
  const int width = std::min(FPrintWidth, bandWidth_);
  r.pageSize = QPageSize(paper_);
  r.title = InLanguage("Kalvora – Bilderliste", "Kalvora – picture list");
  const QFont text = ReportFont("Arial", 13);
  // Labels start 8 units in and reach the band's right edge: with a band of 500 they are 492 wide.
  const double inner = bandWidth_ - 8;

  const QString headline = FRun.printHeadline ? FRun.title : QString();
  const Element title = MakeLabel(8, 8, inner, headline, ReportFont("Arial", 16, true));
  // The band is at least 40 high and grows when the headline wraps below that.
  r.titleBand.height = std::max(40.0, title.rect.bottom());
  r.titleBand.elements.push_back(title);
  r.footerBand.height = 24;
  r.footerBand.elements.push_back(MakePageNumber(8, 4, inner, InLanguage("Seite ", "Page "), text));

  const int count = FItems->count();
  // The loop runs on the member FIndex, which stays at count afterwards.
  for (FIndex = 0; FIndex < count; ++FIndex) {
    SetProgress(kalvora::PercentDone(FIndex, count));
    if (!ParseItem(FIndex)) continue;
    QString copy;
    QSize size;
    if (!PreparePicture(FFileName, width, copy, size)) continue;
    Band band;
    const Element caption = MakeLabel(8, 0, inner, FRun.printCaptions ? FCaption : QString(), text);
    // A caption of several lines pushes the picture down instead of covering it.
    const double top = std::max(18.0, caption.rect.bottom());
    band.elements.push_back(caption);
    band.elements.push_back(MakePicture(8, top, size, copy));
    // The band's height is the picture's top, its height and a 12-unit gap: a top of 18 and a
    // height of 200 give 230.
    band.height = top + size.height() + 12;
    r.details.push_back(std::move(band));
  }
  // Reaching 100 ends the busy state even when every item was skipped.
  SetProgress(100);
  return true;
}
