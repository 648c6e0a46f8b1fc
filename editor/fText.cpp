/*
 * Shows a text-drawing dialog: a picture view on the left and settings for text, font, effect,
 * shadow and rotation on the right, each of which redraws the text at once. Every showing copies
 * the editor's picture into a clean bitmap and, when it is large, into a reduced copy for the
 * view. Each redraw copies the shown clean bitmap and draws the text on that copy, so earlier
 * drawings never stay behind. Dragging on the view moves the text's centre. On OK the text is
 * drawn once more on a copy of the whole picture, which the editor then reads from the view.
 */
#include "fText.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "EffectsLayout.h"
#include "FormButtons.h"
#include "ProgramWindows.h"
#include "Prompter.h"
#include "PxProcess.h"
#include "Rounding.h"
#include "SourceText.h"

TTextForm* TextForm = nullptr;

namespace {
using kalvora::u;

struct EffectEntry {
  const char* name;
  int style;
};
// The order here is the combo box's order: ComboBox1Change treats indexes from 9 on as shadow
// effects and shows the shadow distance only for them, and FormActivate picks index 11 as the
// default.
const EffectEntry kEffects[TTextForm::EffectCount] = {
    {"kein Effekt", etsNormal},
    {"Eingesetzt leicht", etsInsetLight},
    {"Eingesetzt extra leicht", etsInsetExtraLight},
    {"Eingesetzt fett", etsInsetHeavy},
    {"Eingesetzt extra fett", etsInsetExtraHeavy},
    {"Hervorgehoben leicht", etsRaisedLight},
    {"Hervorgehoben fett", etsRaisedHeavy},
    {"Hervorgehoben extra fett", etsRaisedExtraHeavy},
    {"Hervorgehoben extra leich", etsRaisedExtraLight},
    {"Schatten fallend", etsDropShadow},
    {"Schatten block", etsBlockShadow},
    {"Schatten und Rahmen", etsOutLineBlock},
};

QLineEdit* makeField(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setMaximumWidth(70);
  return e;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

// Packs the colour with red in the low byte and blue in the third, e.g. QColor(255, 128, 0)
// becomes 0x0080FF.
TColor toColor(const QColor& c) { return TColor(c.red() | (c.green() << 8) | (c.blue() << 16)); }
}  // namespace

// Gives -1 for any index outside the table, including -1 while the combo box shows only its
// placeholder, so callers can ignore that case.
int TTextForm::TextStyleFor(int index) { return index >= 0 && index < EffectCount ? kEffects[index].style : -1; }

TTextForm::TTextForm(QWidget* parent) : TForm("TextForm", parent) {
  setWindowTitle(u("Text"));
  auto* layout = new QHBoxLayout(this);
  BuildView(layout);
  auto* side = new QVBoxLayout();
  layout->addLayout(side);
  BuildTextGroup(side);
  BuildFontGroup(side);
  BuildEffectGroup(side);
  BuildRotationGroup(side);
  side->addStretch(1);
  BuildButtons(side);
  ConnectControls();
  ConnectView();
}

// The picture with the text, left of the settings.
void TTextForm::BuildView(QHBoxLayout* layout) {
  PicImage1 = new PicImageControl(this);
  // Also kept as ViewPicImage, so both names reach the same control.
  PicImage1->setObjectName("PicImage1");  // the editor finds the view by this name
  PicImage1->SetPaintSizeMode(smFit);
  PicImage1->SetCenterImage(false);
  PicImage1->setMinimumSize(420, 320);
  ViewPicImage = PicImage1;
  layout->addWidget(PicImage1, 1);
}

void TTextForm::BuildTextGroup(QVBoxLayout* side) {
  auto* textGroup = new QGroupBox(u("Text"), this);
  auto* textLayout = new QVBoxLayout(textGroup);
  TextEdit = new QLineEdit(u("Ihr Text"), textGroup);
  TextEdit->setObjectName("Edit1");
  Edit1 = TextEdit;
  textLayout->addWidget(TextEdit);
  side->addWidget(textGroup);
}

void TTextForm::BuildFontGroup(QVBoxLayout* side) {
  auto* fontGroup = new QGroupBox(u("Schrift"), this);
  auto* fontLayout = new QGridLayout(fontGroup);
  BitBtn1 = makeButton(fontGroup, "BitBtn1", u("Schriftart: Arial"));
  fontLayout->addWidget(BitBtn1, 0, 0, 1, 2);
  Label2 = new QLabel(u("Schriftgröße"), fontGroup);
  Label2->setObjectName("Label2");
  fontLayout->addWidget(Label2, 1, 0, 1, 2);
  TrackBar4 = kalvora::NamedBar(fontGroup, "TrackBar4", 0, 256, 0, 10);
  Edit2 = makeField(fontGroup, "Edit2");
  fontLayout->addWidget(TrackBar4, 2, 0);
  fontLayout->addWidget(Edit2, 2, 1);
  BitBtn2 = makeButton(fontGroup, "BitBtn2", u("Schriftfarbe"));
  fontLayout->addWidget(BitBtn2, 3, 0, 1, 2);
  side->addWidget(fontGroup);
}

void TTextForm::BuildEffectGroup(QVBoxLayout* side) {
  auto* effectGroup = new QGroupBox(u("Texteffekte"), this);
  auto* effectLayout = new QGridLayout(effectGroup);
  ComboBox1 = new QComboBox(effectGroup);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setPlaceholderText(u("Texteffekt -bitte auswählen -"));
  ComboBox1->setMaxVisibleItems(20);
  for (const EffectEntry& e : kEffects) ComboBox1->addItem(u(e.name));
  effectLayout->addWidget(ComboBox1, 0, 0, 1, 2);
  BitBtn3 = makeButton(effectGroup, "BitBtn3", u("Lichtfarbe"));
  BitBtn4 = makeButton(effectGroup, "BitBtn4", u("Schattenfarbe"));
  effectLayout->addWidget(BitBtn3, 1, 0);
  effectLayout->addWidget(BitBtn4, 1, 1);
  SchattenabstandLabel = new QLabel(u("Schattenabstand"), effectGroup);
  SchattenabstandLabel->setObjectName("SchattenabstandLabel");
  effectLayout->addWidget(SchattenabstandLabel, 2, 0, 1, 2);
  TrackBar5 = kalvora::NamedBar(effectGroup, "TrackBar5", 0, 10, 0, 1);
  Edit4 = makeField(effectGroup, "Edit4");
  effectLayout->addWidget(TrackBar5, 3, 0);
  effectLayout->addWidget(Edit4, 3, 1);
  side->addWidget(effectGroup);
}

void TTextForm::BuildRotationGroup(QVBoxLayout* side) {
  auto* rotationGroup = new QGroupBox(u("Rotation"), this);
  auto* rotationLayout = new QHBoxLayout(rotationGroup);
  TrackBar1 = kalvora::NamedBar(rotationGroup, "TrackBar1", 0, 360, 0, 45);
  Edit3 = makeField(rotationGroup, "Edit3");
  rotationLayout->addWidget(TrackBar1);
  rotationLayout->addWidget(Edit3);
  side->addWidget(rotationGroup);
}

void TTextForm::BuildButtons(QVBoxLayout* side) {
  auto* buttons = new QHBoxLayout();
  SaveBitBtn = AddFormButton(this, buttons, "SaveBitBtn", u("OK"), kalvora::mrOk);
  OkBitBtn = SaveBitBtn;
  AbortBitBtn = AddFormButton(this, buttons, "AbortBitBtn", u("Abbrechen"), kalvora::mrCancel);
  side->addLayout(buttons);
}

// Each control to the text setting it changes, and the fields to their bars.
void TTextForm::ConnectControls() {
  // After the button's modal result: the view is read once the modal run has ended. Without the
  // text on the whole picture the run ends as cancelled, so the reduced copy never replaces it.
  connect(SaveBitBtn, &QPushButton::clicked, this, [this] {
    if (DrawOnWholePicture()) return;
    const QString why =
        shellwin::Text(10467, "Der Text konnte nicht auf das ganze Bild gezeichnet werden. Das Bild bleibt, wie es war.");
    kalvora::CurrentPrompter().message(kalvora::MsgKind::Error, u("Text"), why, kalvora::mbOk);
    SetModalResult(kalvora::mrCancel);
  });
  connect(TextEdit, &QLineEdit::textChanged, this, [this] { RedrawText(); });
  connect(TrackBar4, &QSlider::valueChanged, this, [this](int v) {
    QFont f = PicImage1->TextFont();
    // A size of 0 keeps the font's last pixel size; drawText then draws nothing while the bar
    // stays at 0.
    if (v > 0) f.setPixelSize(v);
    PicImage1->SetTextFont(f);
    // Blocked so the number written here does not come back as a typed change.
    QSignalBlocker block(Edit2);
    Edit2->setText(QString::number(v));
    RedrawText();
  });
  connect(TrackBar1, &QSlider::valueChanged, this, [this](int v) {
    // The view takes ten times the bar value, e.g. 45 on the bar is set as 450.
    PicImage1->SetTextAngle(v * 10);
    QSignalBlocker block(Edit3);
    Edit3->setText(QString::number(v));
    RedrawText();
  });
  connect(TrackBar5, &QSlider::valueChanged, this, [this](int v) {
    PicImage1->SetShadowXDepth(v);
    PicImage1->SetShadowYDepth(v);
    QSignalBlocker block(Edit4);
    Edit4->setText(QString::number(v));
    RedrawText();
  });
  connectField(Edit2, TrackBar4);
  connectField(Edit3, TrackBar1);
  connectField(Edit4, TrackBar5);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { ColorClick(0); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { ColorClick(1); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { ColorClick(2); });
}

// Dragging on the picture places the text.
void TTextForm::ConnectView() {
  PicImage1->OnMouseDown = [this](TPicImage*, TPicImage::TMouseButton b, TPicImage::TShiftState, int x, int y) {
    if (b == TPicImage::mbLeft) ViewMouseDown(x, y);
  };
  PicImage1->OnMouseMove = [this](TPicImage*, TPicImage::TShiftState, int x, int y) { ViewMouseMove(x, y); };
  PicImage1->OnMouseUp = [this](TPicImage*, TPicImage::TMouseButton, TPicImage::TShiftState, int, int) {
    ViewMouseUp();
  };
}

void TTextForm::connectField(QLineEdit* edit, QSlider* bar) {
  // textEdited fires only on typing, not on setText, so writing the bar's number into the field
  // starts no loop. A number outside the bar's range or text that is not a number leaves the bar
  // as it was.
  connect(edit, &QLineEdit::textEdited, this, [edit, bar] {
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    if (ok && v >= bar->minimum() && v <= bar->maximum()) bar->setValue(v);
  });
  // Leaving the field shows the bar's number again when the typed text was refused.
  connect(edit, &QLineEdit::editingFinished, this, [edit, bar] {
    if (edit->text() != QString::number(bar->value())) edit->setText(QString::number(bar->value()));
  });
}

void TTextForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  // Runs on every showing, so each opening starts from the picture the view holds now and from the
  // default settings.
  FormActivate();
}

void TTextForm::FormActivate() {
  // While set, the setValue calls below reach their handlers but RedrawText does nothing, so all
  // defaults are in place before the single redraw at the end.
  activating_ = true;
  Redraws = 0;
  FDragging = false;
  // Both are emptied first, so a picture from an earlier showing cannot remain when the view holds
  // none now.
  clean_ = cleanShown_ = px::Bitmap();
  if (PicImage1->IsAllocated()) px::CopyBitmap(PicImage1->Bitmap(), clean_);
  cleanShown_ = clean_;
  // For example, a 4000×3000 picture with a PreviewSide of 1000 gives f = 0.25 and a 1000×750
  // copy. std::max keeps at least one pixel: a 4000×1 picture would round 0.25 down to 0 and gets
  // 1. If copying or resizing fails, the full picture stays shown.
  if (clean_.allocated() && (clean_.width > PreviewSide || clean_.height > PreviewSide)) {
    const double f = double(PreviewSide) / std::max(clean_.width, clean_.height);
    px::Bitmap small;
    if (px::CopyBitmap(clean_, small) == 1 &&
        px::SizeBitmap(small, std::max(1, kalvora::RoundHalfAwayFromZero(clean_.width * f)),
                       std::max(1, kalvora::RoundHalfAwayFromZero(clean_.height * f)), 2) == 1) {
      cleanShown_ = small;
      PicImage1->SetBitmap(&cleanShown_);
    }
  }
  PicImage1->SetTextFontColor(0x0000FF);
  PicImage1->SetTextHiliteColor(0xFFFFFF);
  PicImage1->SetShadowColor(0x000000);
  PicImage1->SetTextAlign(etaHcenterVcenter);
  // The text box is twice the view's size and starts half a view up and left, so its centre is the
  // view's centre: for 400×300 it is left -200, top -150, 800×600, centred on (200, 150).
  const int w = PicImage1->DstWidth(), h = PicImage1->DstHeight();
  PicImage1->SetTextTop(-(h / 2));
  PicImage1->SetTextLeft(-(w / 2));
  PicImage1->SetTextWidth(w * 2);
  PicImage1->SetTextHeight(h * 2);
  FFontName = u("Arial");
  QFont f(FFontName);
  f.setPixelSize(100);
  PicImage1->SetTextFont(f);
  BitBtn1->setText(u("Schriftart: ") + FFontName);
  TrackBar4->setValue(100);
  // Written explicitly because setValue emits nothing when the bar already holds that value, and
  // the field would then keep what an earlier showing left.
  Edit2->setText(QString::number(TrackBar4->value()));
  // Index 11 is the outline-and-shadow effect from the table.
  ComboBox1->setCurrentIndex(11);
  TrackBar1->setValue(0);
  Edit3->setText(QString::number(TrackBar1->value()));
  TrackBar5->setValue(4);
  Edit4->setText(QString::number(TrackBar5->value()));
  // Set again directly for the same reason: an unchanged bar value sends no signal, so the view
  // would keep the angle and depth of the last showing.
  PicImage1->SetTextAngle(TrackBar1->value() * 10);
  PicImage1->SetShadowXDepth(TrackBar5->value());
  PicImage1->SetShadowYDepth(TrackBar5->value());
  // Called directly because setCurrentIndex sends no change when index 11 was already selected,
  // and the style and shadow controls must still be set.
  ComboBox1Change();
  activating_ = false;
  RedrawText();
}

void TTextForm::ComboBox1Change() {
  const int index = ComboBox1->currentIndex();
  const int style = TextStyleFor(index);
  if (style < 0) return;
  PicImage1->SetTextStyle(TTextStyle(style));
  // With no effect the highlight takes the font colour, so nothing of an earlier effect colour
  // shows.
  if (style == etsNormal) PicImage1->SetTextHiliteColor(PicImage1->TextFontColor());
  // Relies on the table order: indexes 9 to 11 are the shadow effects.
  const bool shadow = index >= 9;
  TrackBar5->setVisible(shadow);
  Edit4->setVisible(shadow);
  SchattenabstandLabel->setVisible(shadow);
  RedrawText();
}

// Always drawn on the clean picture, so the text never piles up.
void TTextForm::RedrawText() {
  // Nothing is drawn while activating or when the view had no picture at showing.
  if (activating_ || !cleanShown_.allocated()) return;
  ++Redraws;
  px::Bitmap copy;
  // When the copy cannot be made, the view keeps the picture it shows.
  if (px::CopyBitmap(cleanShown_, copy) != 1) return;
  try {
    PicImage1->SetBitmap(&copy);
    drawText();
  } catch (const std::exception& e) {
    // While the settings change there is nothing to ask the user; OK tells when the text cannot
    // be drawn. Until then the view shows the picture as it was.
    qWarning("Text preview not drawn: %s", e.what());
  }
}

bool TTextForm::drawText() {
  const QString text = TextEdit->text();
  // An empty text or a size of 0 draws nothing.
  if (text.isEmpty() || TrackBar4->value() <= 0) {
    PicImage1->update();
    return false;
  }
  PicImage1->SetAutoRepaint(true);
  PicImage1->SetDrawPersistence(true);
  PicImage1->DrawText(text, nullptr);
  PicImage1->update();
  return true;
}

// The text's place and size are in the view's coordinates, so the whole picture (shown in the
// same place) gets the text where the reduced copy had it.
bool TTextForm::DrawOnWholePicture() {
  // True without drawing when there is no picture, or when the shown copy shares its pixels with
  // the whole picture: then the preview already drew on the full-size copy.
  if (!clean_.allocated() || cleanShown_.pixels == clean_.pixels) return true;
  px::Bitmap copy;
  // False here makes the OK handler report the failure and end as cancelled.
  if (px::CopyBitmap(clean_, copy) != 1) return false;
  try {
    PicImage1->SetBitmap(&copy);
  } catch (const std::exception&) {
    return false;
  }
  try {
    drawText();
  } catch (const std::exception& e) {
    // A text the picture has no room for (one pixel wide) did not show in the preview either:
    // the picture is taken as it was shown.
    qWarning("Text not drawn on the whole picture: %s", e.what());
  }
  return true;
}

void TTextForm::BitBtn1Click() {
  bool ok = false;
  // Only the family is taken from the dialog; the pixel size stays the one set by the size bar.
  const QFont chosen = QFontDialog::getFont(&ok, QFont(FFontName), this, u("Schriftart"));
  if (!ok) return;
  FFontName = chosen.family();
  QFont f = PicImage1->TextFont();
  f.setFamily(FFontName);
  PicImage1->SetTextFont(f);
  BitBtn1->setText(u("Schriftart: ") + FFontName);
  RedrawText();
}

// A cancelled colour dialog keeps the colour it showed.
void TTextForm::ColorClick(int which) {
  const TColor current = which == 0   ? PicImage1->TextFontColor()
                         : which == 1 ? PicImage1->TextHiliteColor()
                                      : PicImage1->ShadowColor();
  // An empty answer means the dialog was cancelled.
  const std::optional<QColor> answer = kalvora::CurrentPrompter().color(ColorToQColor(current));
  const TColor c = answer ? toColor(*answer) : current;
  if (which == 0)
    PicImage1->SetTextFontColor(c);
  else if (which == 1)
    PicImage1->SetTextHiliteColor(c);
  else
    PicImage1->SetShadowColor(c);
  RedrawText();
}

void TTextForm::ViewMouseDown(int x, int y) {
  // The first click already moves the text there, before any move.
  FDragging = true;
  ViewMouseMove(x, y);
}

void TTextForm::ViewMouseMove(int x, int y) {
  if (!FDragging) return;
  // The box is twice the view's size, so these offsets put its centre under the mouse: with a
  // 400×300 view and a click at (100, 50), left is -300 and top is -250, and the centre is (100,
  // 50).
  PicImage1->SetTextTop(y - PicImage1->DstHeight());
  PicImage1->SetTextLeft(x - PicImage1->DstWidth());
  RedrawText();
}

// Ends the drag; moves after it no longer place the text.
void TTextForm::ViewMouseUp() { FDragging = false; }
