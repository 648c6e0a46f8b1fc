// The editor's rotation, flips and crop (free and for print formats).
#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "BusyCursor.h"
#include "Prompter.h"
#include "PxProcess.h"
#include "fBildbearbeitung.h"
#include "fZuschneidenTip.h"
#include "Rounding.h"
#include "SourceText.h"

namespace {

using kalvora::u;

// Each entry gives the ratio longSide : shortSide and the fewest pixels the kept side must have:
// the width in landscape, the height in portrait. AusfuehrenBitBtnClick refuses a crop below that
// minimum.
struct PrintFormat {
  int longSide, shortSide, minimum;
  const char* name;
};
// 9x13, 10x15, 13x18, 20x30: the ratio long : short and the minimum of the kept side.
constexpr PrintFormat kFormats[4] = {{13, 9, 640, "9x13"}, {15, 10, 768, "10x15"}, {18, 13, 1280, "13x18"},
                                     {30, 20, 1520, "20x30"}};

// Builds a warning that names the format, says "Mindestbreite" in landscape or "Mindesthöhe" in
// portrait, and gives the minimum. For example, 10x15 in landscape asks for a Mindestbreite of 768
// Pixel. The text ends in a space.
QString tooSmallText(const PrintFormat& f, bool landscape) {
  return u("Um gute %1 Fotoabzüge zu erhalten sollte das zugeschnittene Bild eine %2 von %3 Pixel haben! ")
      .arg(QString::fromLatin1(f.name), landscape ? u("Mindestbreite") : u("Mindesthöhe"))
      .arg(f.minimum);
}

// The side of the format that a crop keeps, at most, inside a picture of width x height.
int largestCropSide(const PrintFormat& f, bool landscape, int width, int height) {
  // Integer division truncates. Example: 13x18 landscape in a 4000x2000 picture gives min(4000,
  // 2000*18/13 = 2769) = 2769, and portrait in the same picture gives min(2000, 4000*18/13 = 5538)
  // = 2000.
  return landscape ? std::min(width, height * f.longSide / f.shortSide)
                   : std::min(height, width * f.longSide / f.shortSide);
}

// The refusal says why, and that the picture was left as it was: the marked area is too small,
// or no crop of this format in this picture can reach the minimum.
QString refusedText(const PrintFormat& f, bool landscape, int side, int largest) {
  const QString dimension = landscape ? u("breit") : u("hoch");
  QString text = tooSmallText(f, landscape) + "\n\n";
  // If even the largest possible crop stays under the minimum, the picture itself is blamed.
  // Otherwise the marked area is blamed, and its own side is quoted.
  if (largest < f.minimum)
    text += u("Dieses Bild ist dafür zu klein: ein Zuschnitt im Format %1 wird darin höchstens %2 Pixel %3.")
                .arg(QString::fromLatin1(f.name))
                .arg(largest)
                .arg(dimension);
  else
    text += u("Der markierte Bereich ist nur %1 Pixel %2.").arg(side).arg(dimension);
  return text + " " + u("Es wurde nichts zugeschnitten.");
}

// Shown when "Zuschneiden" is clicked while the view has no region.
const QString kNoSelection =
    u("Sie müssen zuerst einem Bereich markieren! Ziehen Sie hierzu mit gedrückter Maustaste über das Bild!");

void inform(const QString& text) {
  kalvora::CurrentPrompter().message(kalvora::MsgKind::Information, QString(), text, kalvora::mbOk);
}

// A control point of the view as a pixel of the displayed picture.
QPoint clientToPicture(PicImageControl* v, int x, int y) {
  // A zero-sized destination returns the control point unchanged, which avoids dividing by zero.
  if (v->DstWidth() == 0 || v->DstHeight() == 0) return QPoint(x, y);
  const int fw = v->FrameWidth();
  // The frame and the destination offset are removed, the result is scaled by source/destination,
  // and the source offset is added. Example: frame 0, DstLeft 100, DstWidth 500, SrcWidth 1000,
  // SrcLeft 0, x 350 gives (250)*1000/500 = 500.
  const double bx = double(x - fw - v->DstLeft()) * v->SrcWidth() / v->DstWidth() + v->SrcLeft();
  const double by = double(y - fw - v->DstTop()) * v->SrcHeight() / v->DstHeight() + v->SrcTop();
  return QPoint(kalvora::RoundHalfUp(bx), kalvora::RoundHalfUp(by));
}

}  // namespace

// Builds the crop panel hidden and appends it to side's layout, so side must already have a
// layout. Every click handler runs through guarded.
void TBildbeaerbeitungForm::buildCropPanel(QWidget* side) {
  ZuschneidenPanel = new QWidget(side);
  ZuschneidenPanel->setObjectName("ZuschneidenPanel");
  auto* col = new QVBoxLayout(ZuschneidenPanel);
  InfoLabel = new QLabel(u("Hilfe: Bild zuschneiden"), ZuschneidenPanel);
  InfoLabel->setObjectName("InfoLabel");
  QFont bold = InfoLabel->font();
  bold.setBold(true);
  InfoLabel->setFont(bold);
  InfoLabel->setWordWrap(true);
  col->addWidget(InfoLabel);
  BeschreibungLabel = new QLabel(
      u("Ziehen Sie mit gedrückter linker Maustaste einen Rahmen über den Bereich, den Sie behalten möchten. "
        "Klicken Sie dann auf „Zuschneiden“."),
      ZuschneidenPanel);
  BeschreibungLabel->setObjectName("BeschreibungLabel");
  BeschreibungLabel->setWordWrap(true);
  col->addWidget(BeschreibungLabel);

  FormatAnpassungGroupBox1 = new QGroupBox(u("Bildformat"), ZuschneidenPanel);
  FormatAnpassungGroupBox1->setObjectName("FormatAnpassungGroupBox1");
  auto* g1 = new QVBoxLayout(FormatAnpassungGroupBox1);
  // Creates a radio button with UTF-8 text and a Latin-1 object name, and adds it to the given
  // layout.
  auto radio = [](QWidget* parent, QVBoxLayout* l, const char* name, const char* text) {
    auto* r = new QRadioButton(QString::fromUtf8(text), parent);
    r->setObjectName(QString::fromLatin1(name));
    l->addWidget(r);
    return r;
  };
  RadioButton9_13 = radio(FormatAnpassungGroupBox1, g1, "RadioButton9_13", "Format 9 x 13");
  RadioButton10_15 = radio(FormatAnpassungGroupBox1, g1, "RadioButton10_15", "Format 10 x 15");
  RadioButton13_18 = radio(FormatAnpassungGroupBox1, g1, "RadioButton13_18", "Format 13 x 18");
  RadioButton20_30 = radio(FormatAnpassungGroupBox1, g1, "RadioButton20_30", "Format 20 x 30");
  RadioButton_Frei = radio(FormatAnpassungGroupBox1, g1, "RadioButton_Frei", "frei");
  // "frei" is never shown, but checking it unchecks the four format buttons of the same group box.
  // checkedFormat then returns -1, which is the free crop.
  RadioButton_Frei->setVisible(false);
  RadioButton_Frei->setChecked(true);
  col->addWidget(FormatAnpassungGroupBox1);

  FormatAnpassungGroupBox2 = new QGroupBox(u("Ausrichtung"), ZuschneidenPanel);
  FormatAnpassungGroupBox2->setObjectName("FormatAnpassungGroupBox2");
  auto* g2 = new QVBoxLayout(FormatAnpassungGroupBox2);
  RadioButtonHor = radio(FormatAnpassungGroupBox2, g2, "RadioButtonHor", "Horizontal");
  RadioButton2 = radio(FormatAnpassungGroupBox2, g2, "RadioButton2", "Vertikal");
  // The orientation buttons sit in their own group box, so they are exclusive among themselves and
  // not with the formats.
  RadioButtonHor->setChecked(true);
  col->addWidget(FormatAnpassungGroupBox2);

  XLabel = new QLabel(ZuschneidenPanel);
  XLabel->setObjectName("XLabel");
  col->addWidget(XLabel);
  AusfuehrenBitBtn = new QPushButton(u("Zuschneiden"), ZuschneidenPanel);
  AusfuehrenBitBtn->setObjectName("AusfuehrenBitBtn");
  AusfuehrenBitBtn->setAutoDefault(false);
  col->addWidget(AusfuehrenBitBtn);
  BitBtn4 = new QPushButton(u("Abbrechen"), ZuschneidenPanel);
  BitBtn4->setObjectName("BitBtn4");
  BitBtn4->setAutoDefault(false);
  col->addWidget(BitBtn4);
  col->addStretch(1);
  ZuschneidenPanel->hide();
  side->layout()->addWidget(ZuschneidenPanel);
  // A format or orientation click while a rectangle exists recalculates that rectangle for the new
  // choice.
  for (QRadioButton* b :
       {RadioButton9_13, RadioButton10_15, RadioButton13_18, RadioButton20_30, RadioButtonHor, RadioButton2})
    connect(b, &QRadioButton::clicked, this, [this] { guarded(u("Bildformat"), [this] { PrintFormatClick(); }); });
  connect(AusfuehrenBitBtn, &QPushButton::clicked, this, [this] { guarded(u("Zuschneiden"), [this] { AusfuehrenBitBtnClick(); }); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { guarded(u("Abbrechen"), [this] { BitBtn4Click(); }); });
}

// The operation names are "90", "-90", "180", "FlipH" and "FlipV". Rotate takes hundredths of a
// degree, so -90 is passed as 27000. Any other name changes nothing.
void TBildbeaerbeitungForm::ApplyRotation(const QString& operation) {
  BusyCursor busy;
  ZuschneidenPanel->hide();
  editor::EditStep step = session_.BeginStep();
  // If the session refuses a step, the picture stays as it is.
  if (!step.IsOpen()) return;
  PicImageControl* v = BildbViewPicImage;
  try {
    if (operation == "90") v->Rotate(9000, 1, 0xFFFFFF);
    else if (operation == "-90") v->Rotate(27000, 1, 0xFFFFFF);
    else if (operation == "180") v->Rotate(18000, 1, 0xFFFFFF);
    else if (operation == "FlipH") v->Flip();
    else if (operation == "FlipV") v->Reverse();
    else return;  // the step is dropped: nothing changed
  } catch (const std::exception&) {
    // The step is dropped before the message, so no snapshot is kept of a half-done rotation.
    step.Rollback();
    kalvora::CurrentPrompter().message(kalvora::MsgKind::Error, u("Error"),
                                       u("An error occured in your application PicImage2"), kalvora::mbOk);
    return;
  }
  // The view is refitted only when the view's bitmap was committed as a step.
  if (step.CommitView()) FitPicture();
}

// Returns the index into kFormats in the same order as the buttons.
int TBildbeaerbeitungForm::checkedFormat() const {
  const QRadioButton* buttons[4] = {RadioButton9_13, RadioButton10_15, RadioButton13_18, RadioButton20_30};
  for (int i = 0; i < 4; ++i)
    if (buttons[i]->isChecked()) return i;
  return -1;
}

namespace {
// Shared by the free crop and the print-format crop. It shows only the crop panel, enters mode 1
// and forgets the earlier rectangle. Mouse mode 1 lets the view draw its own free rectangle. It
// also makes sure the working copy exists.
void enterCrop(TBildbeaerbeitungForm* f, editor::EditSession& session) {
  f->SetEditMode();
  f->XLabel->clear();
  f->ZoomPanel->hide();
  f->EffectsPanel->hide();
  f->RedeyePanel->hide();
  f->ZuschneidenPanel->show();
  f->FEditMode = 1;
  // A rectangle of an earlier crop is not this one's.
  f->FSelWidth = f->FSelHeight = 0;
  f->FSelValid = false;
  f->BildbViewPicImage->SetRgnMouseMode(1);
  session.EnsureWorkingCopy();
  f->BildbViewPicImage->SetRgnFrameType(2);
  f->BildbViewPicImage->setCursor(Qt::CrossCursor);
}
}  // namespace

// The free crop checks "frei" and hides both the format box and the orientation box.
void TBildbeaerbeitungForm::Image9Click() {
  enterCrop(this, session_);
  RadioButton_Frei->setChecked(true);
  FormatAnpassungGroupBox1->hide();
  FormatAnpassungGroupBox2->hide();
}

// The tip dialog appears unless NoZuschneidenTip.ini exists in the program folder. If a free crop
// left "frei" checked, 9x13 becomes the default.
void TBildbeaerbeitungForm::Image11Click() {
  if (!QFileInfo::exists(FProgramFolder + "NoZuschneidenTip.ini") && ZuschneidenTipForm) {
    ZuschneidenTipForm->FProgramFolder = FProgramFolder;
    ZuschneidenTipForm->ShowModal();
  }
  enterCrop(this, session_);
  if (checkedFormat() < 0) RadioButton9_13->setChecked(true);
  FormatAnpassungGroupBox1->show();
  FormatAnpassungGroupBox2->show();
}

// The press point becomes the selection's start in picture pixels, and any earlier rectangle is no
// longer valid.
void TBildbeaerbeitungForm::ViewMouseDown(int x, int y) {
  PicImageControl* v = BildbViewPicImage;
  const QPoint p = clientToPicture(v, x, y);
  FSelStartX = p.x();
  FSelStartY = p.y();
  FSelWidth = FSelHeight = 0;
  FSelecting = true;
  FSelValid = false;
  if (FEditMode == 1) {
    // A print format's rectangle is drawn here, bound to the format's ratio: the view's own
    // free rectangle would show beside it until the release.
    const bool printFormat = checkedFormat() >= 0 && !RadioButton_Frei->isChecked();
    v->SetRgnMouseMode(printFormat ? 0 : 1);
    if (printFormat && v->HasRgn()) v->FreeRgn();
  }
  // Panning starts only in normal mode while the view draws no region frame.
  if (v->RgnFrameType() == 0 && FEditMode == 0) {
    FPanActive = true;
    FPanLastX = x;
    FPanLastY = y;
  }
}

// Turns a start with a possibly negative width and height into a normal rectangle. Example: start
// (100,50), width -40, height -30 gives the rectangle (60,20,40,30). An invalid or empty selection
// frees the region and returns false.
bool TBildbeaerbeitungForm::ApplySelectionRect() {
  PicImageControl* v = BildbViewPicImage;
  if (!v->IsAllocated()) return false;
  if (FSelValid) {
    QRegion r(QRect(std::min(FSelStartX, FSelStartX + FSelWidth), std::min(FSelStartY, FSelStartY + FSelHeight),
                    std::abs(FSelWidth), std::abs(FSelHeight)));
    if (!r.isEmpty()) {
      v->SetRgnHandle(&r, 0, 0, 1);
      return true;
    }
  }
  if (v->HasRgn()) v->FreeRgn();
  return false;
}

void TBildbeaerbeitungForm::ViewMouseMove(int x, int y) {
  PicImageControl* v = BildbViewPicImage;
  if (FSelecting && FEditMode == 1) {
    XLabel->clear();
    const int format = checkedFormat();
    if (format >= 0 && !RadioButton_Frei->isChecked()) {
      const QPoint p = clientToPicture(v, x, y);
      // Flipped means the horizontal and vertical drags have opposite signs. SetFormatRect derives
      // the height with the width's sign, so this flips it. Example: width -100 at 10x15 landscape
      // gives -66, and with the mouse below the start it becomes +66.
      const bool flipped =
          (p.x() < FSelStartX && p.y() > FSelStartY) || (p.x() > FSelStartX && p.y() < FSelStartY);
      // The mouse must lie within 1..BitmapWidth and 1..BitmapHeight for the rectangle to count as
      // valid.
      const bool inside = p.x() > 0 && p.y() > 0 && p.x() <= v->BitmapWidth() && p.y() <= v->BitmapHeight();
      SetFormatRect(p.x() - FSelStartX, flipped, inside);
    }
  }
  // Moving the enlarged picture (outside the selection modes).
  FPanX = x;
  FPanY = y;
  FPanDeltaX = FPanX - FPanLastX;
  FPanDeltaY = FPanY - FPanLastY;
  // The picture follows the mouse: only its place in the view moves. (Moving the source
  // rectangle by the same delta as well would cancel the move at 100 % and reverse it above.)
  if (FPanActive && FEditMode == 0 && v->RgnFrameType() == 0 && v->IsAllocated() &&
      (FPanDeltaX != 0 || FPanDeltaY != 0))
    PanPictureTo(v->DstLeft() + FPanDeltaX, v->DstTop() + FPanDeltaY);
  FPanLastX = FPanX;
  FPanLastY = FPanY;
}

// Requires a checked format, because checkedFormat indexes kFormats. Example: 13x18 portrait with
// width 260 gives height 260*18/13 = 360.
void TBildbeaerbeitungForm::SetFormatRect(int width, bool flipped, bool inside) {
  PicImageControl* v = BildbViewPicImage;
  const PrintFormat& f = kFormats[checkedFormat()];
  FSelWidth = width;
  // Landscape keeps the width and derives the height; portrait the other way round.
  FSelHeight = RadioButtonHor->isChecked() ? FSelWidth * f.shortSide / f.longSide : FSelWidth * f.longSide / f.shortSide;
  // The rectangle follows the mouse into every quadrant.
  if (flipped) FSelHeight = -FSelHeight;
  const int w = v->BitmapWidth(), h = v->BitmapHeight();
  FSelValid = inside;
  // A far corner outside 0..w or 0..h also makes the rectangle invalid, whatever inside says.
  if (FSelStartX + FSelWidth < 0 || FSelStartY + FSelHeight < 0 || FSelStartX + FSelWidth > w ||
      FSelStartY + FSelHeight > h)
    FSelValid = false;
  // The label names the crop shown now, not the one before it.
  XLabel->clear();
  if (ApplySelectionRect()) XLabel->setText(u("Zuschnitt: %1x%2 Pixel").arg(v->RgnWidth()).arg(v->RgnHeight()));
}

// Flipped is read from the signs the rectangle already has. Width 200 with height -133 stays
// pointing upward under the new format.
void TBildbeaerbeitungForm::PrintFormatClick() {
  // A rectangle drawn for another format would be cut with that format's ratio: the new one
  // takes its own from the same corner and width, or none where that leaves the picture.
  if (FEditMode != 1 || FSelecting || FSelWidth == 0 || checkedFormat() < 0) return;
  SetFormatRect(FSelWidth, (FSelHeight < 0) != (FSelWidth < 0), true);
}

void TBildbeaerbeitungForm::ViewMouseUp(int x, int y) {
  PicImageControl* v = BildbViewPicImage;
  const bool wasSelecting = FSelecting;
  FSelecting = false;
  FPanActive = false;
  if (!wasSelecting || FEditMode != 1 || !v->IsAllocated()) return;
  // A print-format rectangle was already computed during the moves. The release only applies it,
  // or frees it if it is invalid.
  if (checkedFormat() >= 0 && !RadioButton_Frei->isChecked()) {
    ApplySelectionRect();
    return;
  }
  // Free selection: the view drew it; it is set again in picture pixels, as drawn.
  QPoint p = clientToPicture(v, x, y);
  // The start and the end are clamped to the bitmap, so the region stays inside the picture.
  // Example: with 800 pixels of width, start x 700 and end x 900 give 700..800, which is 100 wide.
  p.setX(std::clamp(p.x(), 0, v->BitmapWidth()));
  p.setY(std::clamp(p.y(), 0, v->BitmapHeight()));
  const int sx = std::clamp(FSelStartX, 0, v->BitmapWidth()), sy = std::clamp(FSelStartY, 0, v->BitmapHeight());
  QRegion r(QRect(std::min(sx, p.x()), std::min(sy, p.y()), std::abs(p.x() - sx), std::abs(p.y() - sy)));
  if (!r.isEmpty()) v->SetRgnHandle(&r, 0, 0, 1);
  else if (v->HasRgn()) v->FreeRgn();
}

// Copies the region's bounding rectangle. Any part of that rectangle outside the region, moved
// into the copy's coordinates, is filled white. The region is then freed and the copy replaces the
// bitmap. A result other than 1 from any call returns false.
bool TBildbeaerbeitungForm::CropToSelection() {
  PicImageControl* v = BildbViewPicImage;
  int l = v->RgnLeft(), t = v->RgnTop(), w = v->RgnWidth(), h = v->RgnHeight();
  const QRegion region = v->Region();
  px::Bitmap out;
  if (v->CopyRectToNewBitmap(out, v->Bitmap(), l, t, w, h) != 1) return false;
  // White outside a selection that is not a rectangle.
  const QRegion outside = QRegion(0, 0, w, h) - region.translated(-l, -t);
  if (!outside.isEmpty() && px::FillBitmap(out, 0xFFFFFF, &outside) != 1) return false;
  v->FreeRgn();
  return v->SetBitmap(&out) == 1;
}

// The minimum is checked before a step opens, so a refusal leaves no snapshot. Example: 10x15
// landscape with a region 700 wide is under 768 and is refused.
void TBildbeaerbeitungForm::AusfuehrenBitBtnClick() {
  PicImageControl* v = BildbViewPicImage;
  if (!v->IsAllocated()) return;
  if (!v->HasRgn()) {
    inform(kNoSelection);
    return;
  }
  const int format = checkedFormat();
  if (format >= 0) {
    const PrintFormat& f = kFormats[format];
    const bool landscape = RadioButtonHor->isChecked();
    const int side = landscape ? v->RgnWidth() : v->RgnHeight();
    if (side < f.minimum) {
      inform(refusedText(f, landscape, side, largestCropSide(f, landscape, v->BitmapWidth(), v->BitmapHeight())));
      return;
    }
  }
  BusyCursor busy;
  editor::EditStep step = session_.BeginStep();
  if (!step.IsOpen()) return;
  // A failed crop drops the step and reports why.
  if (!CropToSelection()) {
    step.Rollback(u("Das Bild konnte nicht zugeschnitten werden."));
    return;
  }
  // After the crop the editor returns to the menu and to normal mode, whether or not the commit
  // succeeded.
  RedeyePanel->hide();
  ZuschneidenPanel->hide();
  EffectsPanel->show();
  ZoomPanel->show();
  FEditMode = 0;
  if (step.CommitView()) FitPicture();
  // The pan rectangles belong to the old picture size.
  FPanDstRect = FPanSrcRect = QRect();
}

// Cancelling leaves crop mode without a step, and any drawn region is freed.
void TBildbeaerbeitungForm::BitBtn4Click() {
  PicImageControl* v = BildbViewPicImage;
  showMenuPanel();
  SetEditMode();
  FEditMode = 0;
  v->SetRgnMouseMode(0);
  if (v->IsAllocated() && v->HasRgn()) v->FreeRgn();
  ZoomPanel->show();
}
