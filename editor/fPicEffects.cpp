/*
 * Effects dialog: it builds two previews above a colour panel and a sharpness panel, and shows
 * only one panel at a time. Each showing copies the editor's picture into source_, shrinks a copy
 * to at most PreviewSide for previewSource_, and resets the bars for the mode. Bar changes set
 * FDirty, and UpdatePreview reads the bars into the F fields and renders preview_ from
 * previewSource_. sepia_, balance_ and Mode decide what render applies. OK renders the same
 * settings on the full picture and commits the result as one edit step.
 */
#include "fPicEffects.h"

#include <QShowEvent>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "EditStep.h"
#include "EditorFiles.h"
#include "EffectsLayout.h"
#include "FormButtons.h"
#include "Prompter.h"
#include "PxProcess.h"
#include "fBildbearbeitung.h"
#include "Rounding.h"
#include "SourceText.h"

TPicEffectsForm* PicEffectsForm = nullptr;

using kalvora::NamedBar;
using kalvora::NamedLabel;
using kalvora::NamedPanel;

namespace {
using kalvora::u;

// A failed copy gives an unallocated bitmap, which every caller tests with allocated().
px::Bitmap copyOf(const px::Bitmap& src) {
  px::Bitmap dst;
  if (px::CopyBitmap(src, dst) != 1) return px::Bitmap();
  return dst;
}

constexpr int PreviewBoxWidth = 240;

// The 180 height holds only until FormActivate sets the height from the picture's shape.
PicImageControl* makePicture(QWidget* parent, const char* name) {
  auto* p = new PicImageControl(parent);
  p->setObjectName(QString::fromLatin1(name));
  p->SetPaintSizeMode(smFit);
  p->SetCenterImage(true);
  p->setFixedSize(PreviewBoxWidth, 180);
  return p;
}
}  // namespace

TPicEffectsForm::TPicEffectsForm(QWidget* parent) : TForm("PicEffectsForm", parent) {
  setWindowTitle(u("Effekte"));
  auto* layout = new QVBoxLayout(this);
  // The window follows the previews, which take the picture's shape: no empty band below them.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The factories store each control in its member as they create it, so PicImage1 and PicImage2
  // are set once the row is built.
  kalvora::AddPreviewRow(layout, this, [this] { return PicImage2 = makePicture(this, "PicImage2"); },
                         [this] { return PicImage1 = makePicture(this, "PicImage1"); });

  RGBPanel = NamedPanel(this, "RGBPanel");
  auto* rgb = new QVBoxLayout(RGBPanel);
  Label3 = NamedLabel(RGBPanel, "Label3", u("Farbkorrektur"));
  rgb->addWidget(Label3);
  RedLabel = NamedLabel(RGBPanel, "RedLabel", u("Rot"));
  RedTrackBar = NamedBar(RGBPanel, "RedTrackBar", 10, 100, 100, 5);
  GreenLabel = NamedLabel(RGBPanel, "GreenLabel", u("Grün"));
  GreenTrackBar = NamedBar(RGBPanel, "GreenTrackBar", 10, 100, 100, 5);
  BlueLabel = NamedLabel(RGBPanel, "BlueLabel", u("Blau"));
  BlueTrackBar = NamedBar(RGBPanel, "BlueTrackBar", 10, 100, 100, 5);
  for (QWidget* w : std::initializer_list<QWidget*>{RedLabel, RedTrackBar, GreenLabel, GreenTrackBar, BlueLabel,
                                                    BlueTrackBar})
    rgb->addWidget(w);
  auto* rgbButtons = new QHBoxLayout();
  Button = new QPushButton(u("Schwarz-Weiß"), RGBPanel);
  Button->setObjectName("Button");
  SepiaButton = new QPushButton(u("Sepia"), RGBPanel);
  SepiaButton->setObjectName("SepiaButton");
  rgbButtons->addWidget(Button);
  rgbButtons->addWidget(SepiaButton);
  rgb->addLayout(rgbButtons);
  layout->addWidget(RGBPanel);

  SharpenPanel = NamedPanel(this, "SharpenPanel");
  auto* sharp = new QVBoxLayout(SharpenPanel);
  Label7 = NamedLabel(SharpenPanel, "Label7", u("Schärfe / Weichzeichnen"));
  sharp->addWidget(Label7);
  auto* ends = new QHBoxLayout();
  Label4 = NamedLabel(SharpenPanel, "Label4", u("Weichzeichnen"));
  Label5 = NamedLabel(SharpenPanel, "Label5", u("Schärfer"));
  ends->addWidget(Label4);
  ends->addStretch(1);
  ends->addWidget(Label5);
  sharp->addLayout(ends);
  SharpenTrackBar = NamedBar(SharpenPanel, "SharpenTrackBar", -1000, 1000, 0, 50);
  sharp->addWidget(SharpenTrackBar);
  SharpenLabel = NamedLabel(SharpenPanel, "SharpenLabel", SharpenCaption(0));
  sharp->addWidget(SharpenLabel);
  Button1 = new QPushButton(u("Zurücksetzen"), SharpenPanel);
  Button1->setObjectName("Button1");
  sharp->addWidget(Button1);
  layout->addWidget(SharpenPanel);

  auto* buttonPanel = NamedPanel(this, "ButtonPanel");
  auto* buttons = new QHBoxLayout(buttonPanel);
  SaveBitBtn = AddFormButton(this, buttons, "SaveBitBtn", u("OK"));
  OkBitBtn = SaveBitBtn;
  AbortBitBtn = AddFormButton(this, buttons, "AbortBitBtn", u("Abbrechen"), kalvora::mrCancel);
  layout->addWidget(buttonPanel);

  for (QSlider* bar : {RedTrackBar, GreenTrackBar, BlueTrackBar, SharpenTrackBar}) {
    // Both signals go to BarChange. During a drag the valueChanged calls return early because the
    // slider is down, so the release call is the one that renders.
    connect(bar, &QSlider::valueChanged, this, [this, bar] { BarChange(bar); });
    // A drag ends: the change that was held back now counts.
    connect(bar, &QSlider::sliderReleased, this, [this, bar] { BarChange(bar); });
  }
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button, &QPushButton::clicked, this, [this] { ButtonClick(); });
  connect(SepiaButton, &QPushButton::clicked, this, [this] { SepiaButtonClick(); });
  connect(SaveBitBtn, &QPushButton::clicked, this, [this] { SaveBitBtnClick(); });
}

// Only negative positions reach render through this. Example: -12 gives 2.4, which rounds to 2,
// and -1000 gives 200.
int TPicEffectsForm::BlurRadiusFor(int position) {
  return kalvora::RoundHalfEven(-double(position) / 5.0);
}

// Example: position 125 gives 12.5, which rounds to 12, and 135 gives 13.5, which rounds to 14.
QString TPicEffectsForm::SharpenCaption(int position) {
  return u("Wert: ") + QString::number(kalvora::RoundHalfEven(double(position) / 10.0)) + "%";
}

editor::EditSession* TPicEffectsForm::session() const {
  // An explicit Session wins, then the editor window's steps. With neither, the result is null,
  // and every caller here checks for that.
  if (Session) return Session;
  return BildbeaerbeitungForm ? &BildbeaerbeitungForm->Steps() : nullptr;
}

void TPicEffectsForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  FormActivate();
  // The previews took the picture's shape: centred with that size.
  if (!event->spontaneous()) kalvora::CentreOnScreen(this);
}

// The editor's picture as it is now; the working copy when no editor view is at hand.
void TPicEffectsForm::loadSource() {
  source_ = px::Bitmap();
  editor::EditSession* s = session();
  // Without a session, source_ stays unallocated, and the dialog then shows no preview and OK
  // changes nothing.
  if (s && s->View() && s->View()->IsAllocated()) {
    source_ = s->View()->Bitmap();
  } else if (s) {
    source_ = editor::ReadBitmap(s->WorkingCopyPath());
  }
  // The view shares its pixels; the dialog works on its own.
  if (source_.allocated()) source_ = copyOf(source_);
}

void TPicEffectsForm::FormActivate() {
  loadSource();
  previewSource_ = source_;
  // Example: 4000x3000 gives f = 0.256 and a 1024x768 copy. max(1, …) keeps a very thin side at
  // least one pixel. If the resize fails, previewSource_ keeps sharing source_'s pixels, and
  // Result relies on that.
  if (source_.allocated() && (source_.width > PreviewSide || source_.height > PreviewSide)) {
    const double f = double(PreviewSide) / std::max(source_.width, source_.height);
    px::Bitmap small = copyOf(source_);
    if (px::SizeBitmap(small, std::max(1, kalvora::RoundHalfAwayFromZero(source_.width * f)),
                       std::max(1, kalvora::RoundHalfAwayFromZero(source_.height * f)), 2) == 1)
      previewSource_ = small;
  }
  preview_ = previewSource_;
  FDirty = false;
  sepia_ = balance_ = false;
  if (previewSource_.allocated()) {
    PicImage2->SetBitmap(&previewSource_);
    // The box height follows the picture's aspect at 240 wide, clamped to 24..240. Example:
    // 1024x768 gives 180.
    const int h = std::clamp(kalvora::RoundHalfAwayFromZero(double(PreviewBoxWidth) * previewSource_.height /
                                             std::max(1, previewSource_.width)),
                             24, PreviewBoxWidth);
    for (PicImageControl* p : {PicImage1, PicImage2}) p->setFixedSize(PreviewBoxWidth, h);
    layout()->invalidate();
  }
  RGBPanel->hide();
  SharpenPanel->hide();
  if (Mode == "SHARPEN") {
    SharpenPanel->show();
    {
      // Blocked so that the reset neither marks the preview dirty nor renders it before the panel
      // is ready.
      QSignalBlocker block(SharpenTrackBar);
      SharpenTrackBar->setValue(0);
    }
    FSharpen = 0;
    SharpenLabel->setText(SharpenCaption(0));
  } else {
    Mode = "RGB";
    RGBPanel->show();
    for (QSlider* bar : {RedTrackBar, GreenTrackBar, BlueTrackBar}) {
      QSignalBlocker block(bar);
      bar->setValue(100);
    }
    FRed = FGreen = FBlue = 100;
    setChannelLabels();
  }
  showPreview();
}

void TPicEffectsForm::setChannelLabels() {
  RedLabel->setText(u("Rot: ") + QString::number(FRed) + "%");
  GreenLabel->setText(u("Grün: ") + QString::number(FGreen) + "%");
  BlueLabel->setText(u("Blau: ") + QString::number(FBlue) + "%");
}

void TPicEffectsForm::showPreview() {
  if (preview_.allocated()) PicImage1->SetBitmap(&preview_);
}

// Held on the bar: only remembered; the preview follows when a change arrives without the
// button held (the release, a key, a click on the bar).
void TPicEffectsForm::BarChange(QSlider* bar) {
  FDirty = true;
  // isSliderDown is true only while the user holds the handle.
  if (bar->isSliderDown()) return;
  UpdatePreview();
}

void TPicEffectsForm::applyBalance(px::Bitmap& bmp, int red, int green, int blue) const {
  const double r = red / 100.0, g = green / 100.0, b = blue / 100.0;
  // Each factor sits on its own channel's diagonal. A value above 100 leaves that channel's row
  // all zero. Sepia's 100, 83, 34 gives 1.0, 0.83 and 0.34.
  double redRec[3] = {0, 0, 0}, greenRec[3] = {0, 0, 0}, blueRec[3] = {0, 0, 0};
  if (r <= 1.0) redRec[0] = r;
  if (g <= 1.0) greenRec[1] = g;
  if (b <= 1.0) blueRec[2] = b;
  px::BalanceColors(bmp, redRec, greenRec, blueRec);
}

px::Bitmap TPicEffectsForm::render(const px::Bitmap& base, double scale) const {
  px::Bitmap work = copyOf(base);
  if (!work.allocated()) return work;
  // Sepia comes first, so the mode's correction works on the sepia picture.
  if (sepia_) {
    px::GrayScaleBitmap(work, 24);
    applyBalance(work, 100, 83, 34);
  }
  if (Mode == "RGB") {
    if (balance_) applyBalance(work, FRed, FGreen, FBlue);
  } else if (Mode == "SHARPEN") {
    if (FSharpen < 0)
      px::GaussianFilterBitmap(work, kalvora::RoundHalfAwayFromZero(BlurRadiusFor(FSharpen) * scale));
    else
      px::SharpenBitmap(work, FSharpen);
  } else {  // "SW"
    px::GrayScaleBitmap(work, 24);
  }
  return work;
}

px::Bitmap TPicEffectsForm::Result() const {
  // The same pixel pointer means no reduced copy was made, so the preview already is the full-size
  // result.
  if (previewSource_.pixels == source_.pixels) return copyOf(preview_);
  return render(source_, 1.0);
}

void TPicEffectsForm::UpdatePreview() {
  // Nothing has changed since the last render, so the preview stands.
  if (!FDirty) return;
  FDirty = false;
  if (Mode == "RGB") {
    FRed = RedTrackBar->value();
    FGreen = GreenTrackBar->value();
    FBlue = BlueTrackBar->value();
    setChannelLabels();
    // From here on the channel bars count in render, until "Sepia" clears this again.
    balance_ = true;
  } else if (Mode == "SHARPEN") {
    FSharpen = SharpenTrackBar->value();
    SharpenLabel->setText(SharpenCaption(FSharpen));
  }
  // Without a picture, only the fields and labels follow the bars.
  if (!previewSource_.allocated()) return;
  // Guarded against a width of zero; the scale is used only for the blur radius.
  const double scale = source_.width > 0 ? double(previewSource_.width) / source_.width : 1.0;
  preview_ = render(previewSource_, scale);
  showPreview();
}

void TPicEffectsForm::Button1Click() {
  {
    QSignalBlocker block(SharpenTrackBar);
    SharpenTrackBar->setValue(0);
  }
  FSharpen = 0;
  SharpenLabel->setText(SharpenCaption(0));
  // Set so that UpdatePreview does not return early and the reset shows at once.
  FDirty = true;
  UpdatePreview();
}

void TPicEffectsForm::ButtonClick() {
  // render now applies only grey; a sepia already pressed still runs first.
  Mode = "SW";
  FDirty = true;
  UpdatePreview();
}

// The sepia picture becomes the base of the channel bars from now on; the editor's working
// copy is left alone, so a cancel changes nothing.
void TPicEffectsForm::SepiaButtonClick() {
  sepia_ = true;
  // The bars' values stop counting until a bar moves again. The F fields take the sepia values,
  // but the bars themselves are not moved.
  balance_ = false;
  FRed = 100;
  FGreen = 83;
  FBlue = 34;
  // Leaving "SW" keeps the grey pass from covering the sepia tint.
  if (Mode == "SW") Mode = "RGB";
  if (!previewSource_.allocated()) return;
  preview_ = render(previewSource_, 1.0);
  showPreview();
}

void TPicEffectsForm::SaveBitBtnClick() {
  editor::EditSession* s = session();
  // Without a session, an open session or a preview, OK closes the dialog unchanged.
  if (s && s->IsOpenFor() && preview_.allocated()) {
    editor::EditStep step = s->BeginStep();
    // If no step could be opened, the dialog stays open.
    if (!step.IsOpen()) return;
    const px::Bitmap result = Result();
    if (!result.allocated()) {
      // The step is rolled back with a message, and the dialog stays open.
      step.Rollback(u("Das Bild konnte nicht bearbeitet werden."));
      return;
    }
    if (!step.CommitPicture(result)) return;
    // Fitted only when the commit went to the editor window's own steps.
    if (BildbeaerbeitungForm && s == &BildbeaerbeitungForm->Steps()) BildbeaerbeitungForm->FitPicture();
  }
  SetModalResult(kalvora::mrOk);
}
