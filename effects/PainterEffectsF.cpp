/*
 * An effects dialog shown modal or modeless. It holds a before-and-after preview, brightness,
 * contrast and colour sliders, a tree of picture effects with a strength bar, a hidden notice for
 * the automatic enhancement, and OK and Cancel buttons. The dialog does no image work itself.
 * Slider and tree events go to the host's AdjustColors and RunEffect, whose pictures arrive
 * through showPreview and are also written as prev.jpg. The host reads and sets bars and panels
 * through the Bar and Panel mappings, and the LoadWorkingCopy, StoreResult and OnModelessRunning
 * callbacks bracket OK and the modeless lifetime.
 */
#include "PainterEffectsF.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "Bitmap24Qt.h"
#include "EffectsLayout.h"
#include "FxDrawImage.h"
#include "ScrollBarStyle.h"
#include "SourceText.h"

namespace kalvora {

// These are effect table indexes in tree order. Each tree item carries its index in Qt::UserRole,
// so the tree rows need not match the table order.
const int TPainterEffectsF::TreeIndexes[TreeCount] = {16, 25, 41, 42, 53, 54, 3,  5,  6,  8, 9,
                                                      10, 11, 26, 27, 28, 29, 30, 31, 49, 50};

namespace {
using kalvora::u;

QLabel* makePicture(QWidget* parent, const char* name) {
  auto* l = NamedLabel(parent, name, QString());
  // 200 × 150 is also the smallest box that showScaled fits pictures into.
  l->setMinimumSize(200, 150);
  l->setAlignment(Qt::AlignCenter);
  l->setFrameShape(QFrame::StyledPanel);
  l->setFrameShadow(QFrame::Sunken);
  return l;
}

void showScaled(QLabel* label, const QImage& img) {
  if (img.isNull()) {
    label->clear();
    return;
  }
  // Pictures larger than the label are shrunk with their aspect ratio kept; smaller ones are shown
  // at their own size and never enlarged.
  const QSize box = label->size().expandedTo(QSize(200, 150));
  label->setPixmap(QPixmap::fromImage(img.width() > box.width() || img.height() > box.height()
                                          ? img.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation)
                                          : img));
}
}  // namespace

TPainterEffectsF::TPainterEffectsF(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PainterEffectsF"));
  setWindowTitle(QStringLiteral("Effekte"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  resize(640, 520);

  auto* layout = new QVBoxLayout(this);
  AddPreviewRow(layout, this, [this] { return Image1 = makePicture(this, "Image1"); },
                [this] { return Image = makePicture(this, "Image"); });

  HelligkeitPanel = NamedPanel(this, "HelligkeitPanel");
  EffectPanel = NamedPanel(this, "EffectPanel");
  AutomaticPanel = NamedPanel(this, "AutomaticPanel");
  // Hidden until the host shows it through setPanelVisible.
  AutomaticPanel->setVisible(false);
  layout->addWidget(HelligkeitPanel);
  layout->addWidget(EffectPanel);
  layout->addWidget(AutomaticPanel);

  // Brightness, contrast and colour.
  auto* adjust = new QGridLayout(HelligkeitPanel);
  adjust->addWidget(NamedLabel(HelligkeitPanel, "Label8", u("Helligkeit - Kontrast - Farbe")), 0, 0, 1, 2);
  HelligkeitLabel = NamedLabel(HelligkeitPanel, "HelligkeitLabel", u("Helligkeit: 0"));
  HelligkeitTrackBar = NamedBar(HelligkeitPanel, "HelligkeitTrackBar", -255, 255, 0, 51);
  KontrastLabel = NamedLabel(HelligkeitPanel, "KontrastLabel", u("Kontrast: 0"));
  KontrastTrackBar = NamedBar(HelligkeitPanel, "KontrastTrackBar", -255, 255, 0, 25);
  FarbeLabel = NamedLabel(HelligkeitPanel, "FarbeLabel", u("Farbe: 0"));
  // The range is 0 to 500 with 250 in the middle. The label shows the value minus 250, so the
  // middle reads as 0.
  FarbeTrackBar = NamedBar(HelligkeitPanel, "FarbeTrackBar", 0, 500, 250, 25);
  adjust->addWidget(HelligkeitLabel, 1, 0);
  adjust->addWidget(HelligkeitTrackBar, 1, 1);
  adjust->addWidget(KontrastLabel, 2, 0);
  adjust->addWidget(KontrastTrackBar, 2, 1);
  adjust->addWidget(FarbeLabel, 3, 0);
  adjust->addWidget(FarbeTrackBar, 3, 1);
  ZuruecksetzenButton = new QPushButton(u("Zurücksetzen"), HelligkeitPanel);
  ZuruecksetzenButton->setObjectName("ZuruecksetzenButton");
  adjust->addWidget(ZuruecksetzenButton, 4, 1, Qt::AlignRight);

  // The effect tree and its strength bar.
  auto* effectLayout = new QVBoxLayout(EffectPanel);
  effectLayout->addWidget(NamedLabel(EffectPanel, "Label9", u("Effekte")));
  effectLayout->addWidget(NamedLabel(EffectPanel, "Label10", u("Bewegen Sie den Regler um den Effekt anzuzeigen!")));
  ETree = new QTreeWidget(EffectPanel);
  ETree->setObjectName("ETree");
  ETree->setHeaderHidden(true);
  ETree->setRootIsDecorated(false);
  ETree->setMouseTracking(true);
  ETree->setMinimumHeight(120);
  // The style's own handle, a near-white gradient on a light track, hardly shows.
  UseListScrollBarStyle(ETree->verticalScrollBar());
  for (int index : TreeIndexes) {
    auto* item = new QTreeWidgetItem(ETree, {u(TFxDrawImage::EffectTable()[std::size_t(index)].treeLabel)});
    item->setData(0, Qt::UserRole, index);
  }
  effectLayout->addWidget(ETree, 1);
  effectLayout->addWidget(NamedLabel(EffectPanel, "Label1", u("Effektstärke weniger/mehr")));
  // A placeholder range; setEffectRange replaces it with the chosen effect's range.
  EBar = NamedBar(EffectPanel, "EBar", 1, 16, 1);
  effectLayout->addWidget(EBar);
  // The host reads and sets the hidden bars through slider(). A change to any of them reruns the
  // effect just as EBar does.
  extrabar = NamedBar(EffectPanel, "extrabar", 1, 300, 1);
  extrabar->setVisible(false);
  cxbar = NamedBar(EffectPanel, "cxbar", 0, 100, 0);
  cxbar->setVisible(false);
  cybar = NamedBar(EffectPanel, "cybar", 0, 100, 0);
  cybar->setVisible(false);

  // The automatic enhancement's notice.
  auto* autoLayout = new QVBoxLayout(AutomaticPanel);
  Label16 = NamedLabel(AutomaticPanel, "Label16", u("Automatische Bildverbesserung"));
  Label11 = NamedLabel(AutomaticPanel, "Label11",
                      u("Automatische Bildverbesserung wurde ausgeführt! Bitte drücken Sie die OK-Taste wenn Sie "
                        "mit dem Ergebnis einverstanden sind!"));
  Label11->setWordWrap(true);
  autoLayout->addWidget(Label16);
  autoLayout->addWidget(Label11);

  auto* buttonPanel = NamedPanel(this, "ButtonPanel");
  auto* buttons = new QHBoxLayout(buttonPanel);
  buttons->addStretch(1);
  SaveBitBtn = new QPushButton(u("OK"), buttonPanel);
  SaveBitBtn->setObjectName("SaveBitBtn");
  SaveBitBtn->setDefault(true);  // Return confirms
  AbortBitBtn = new QPushButton(u("Abbrechen"), buttonPanel);
  AbortBitBtn->setObjectName("AbortBitBtn");
  AbortBitBtn->setAutoDefault(false);  // focused from an earlier click it must not take Return
  buttons->addWidget(SaveBitBtn);
  buttons->addWidget(AbortBitBtn);
  layout->addWidget(buttonPanel);

  for (QSlider* s : {EBar, cxbar, extrabar, cybar}) connect(s, &QSlider::valueChanged, this, [this] { EBarChange(); });
  // Both signals reach adjustBarChange. While the handle is held, it only marks the adjustment
  // dirty; the release draws the preview.
  for (QSlider* s : {HelligkeitTrackBar, KontrastTrackBar, FarbeTrackBar}) {
    connect(s, &QSlider::valueChanged, this, [this, s] { adjustBarChange(s); });
    connect(s, &QSlider::sliderReleased, this, [this, s] { adjustBarChange(s); });
  }
  connect(ETree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // The effect table index stored in the item is passed on, not the item's row.
    if (item) EListClick(item->data(0, Qt::UserRole).toInt());
  });
  connect(ZuruecksetzenButton, &QPushButton::clicked, this, [this] { ZuruecksetzenButtonClick(); });
  connect(SaveBitBtn, &QPushButton::clicked, this, [this] { SaveBitBtnClick(); });
  connect(AbortBitBtn, &QPushButton::clicked, this, [this] { AbortBitBtnClick(); });
}

TPainterEffectsF::~TPainterEffectsF() = default;

// Maps the host's bar names to widgets; every bar accessor below goes through this mapping.
QSlider* TPainterEffectsF::slider(Bar bar) const {
  switch (bar) {
    case FxEffectsDialog::EBar: return this->EBar;
    case FxEffectsDialog::extrabar: return this->extrabar;
    case FxEffectsDialog::cxbar: return this->cxbar;
    case FxEffectsDialog::cybar: return this->cybar;
  }
  return nullptr;
}

QWidget* TPainterEffectsF::panel(Panel p) const {
  switch (p) {
    case FxEffectsDialog::HelligkeitPanel: return this->HelligkeitPanel;
    case FxEffectsDialog::EffectPanel: return this->EffectPanel;
    case FxEffectsDialog::AutomaticPanel: return this->AutomaticPanel;
  }
  return nullptr;
}

int TPainterEffectsF::barPosition(Bar bar) const { return slider(bar)->value(); }

// Set by the host: no bar handler runs (the host is in the middle of an operation).
void TPainterEffectsF::setBarPosition(Bar bar, int position) {
  QSignalBlocker block(slider(bar));
  slider(bar)->setValue(position);
}

int TPainterEffectsF::barMaximum(Bar bar) const { return slider(bar)->maximum(); }

void TPainterEffectsF::setBarMaximum(Bar bar, int maximum) {
  // Signals are blocked because lowering the maximum below the current value moves the value,
  // which would emit valueChanged.
  QSignalBlocker block(slider(bar));
  slider(bar)->setMaximum(maximum);
}

void TPainterEffectsF::setPanelVisible(Panel p, bool visible) {
  // The flag is kept in panelShown_ because QWidget::isVisible is false while the dialog itself is
  // hidden. The stored flag answers correctly before the dialog is shown.
  panelShown_[p] = visible;
  panel(p)->setVisible(visible);
}

bool TPainterEffectsF::panelVisible(Panel p) const { return panelShown_[p]; }

void TPainterEffectsF::showPreview(const Bitmap24& picture) {
  // Kept for writePrev.
  preview_ = ToQImage(picture);
  showScaled(Image, preview_);
  // repaint paints at once instead of waiting for the event loop, so the preview appears while the
  // host is still busy.
  Image->repaint();
}

int TPainterEffectsF::showModal() { return exec(); }

void TPainterEffectsF::showModeless() {
  // Only endModeless, called from done, clears this flag and reports the end.
  modeless_ = true;
  if (OnModelessRunning) OnModelessRunning(true);
  show();
}

void TPainterEffectsF::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, such as restoring a minimised window. Only
  // shows made by the program reset the dialog.
  if (event->spontaneous()) return;
  FormShow();
  CentreOnScreen(this);
}

void TPainterEffectsF::FormShow() {
  if (host_) showScaled(Image1, host_->Picture());
  fixAdjustLabelWidths();
  showChosenEffect();
  // Neutral bars: brightness 0, colour 250 (shown as 0) and contrast 0.
  setAdjustBars(0, 250, 0);
  FAdjustDirty = true;
  UpdateAdjustPreview();
  // This must come after UpdateAdjustPreview, which enables OK, so the dialog opens with nothing
  // to confirm.
  SaveBitBtn->setEnabled(false);
}

// The tree opens at the effect chosen before, or at the first one, chosen with its strength
// range: the bar shows it as the hint says. The preview waits for the bar or a click.
void TPainterEffectsF::showChosenEffect() {
  // Falls back to the first row when no row carries SelectedEffect.
  QTreeWidgetItem* chosen = ETree->topLevelItem(0);
  for (int row = 0; row < ETree->topLevelItemCount(); ++row)
    if (ETree->topLevelItem(row)->data(0, Qt::UserRole).toInt() == SelectedEffect) chosen = ETree->topLevelItem(row);
  if (!chosen) return;
  ETree->setCurrentItem(chosen);
  const int index = chosen->data(0, Qt::UserRole).toInt();
  // True only when the stored choice was not found; a choice that was found keeps its bar as it
  // was.
  if (index != SelectedEffect) {
    SelectedEffect = index;
    setEffectRange(index);
  }
  if (chosen == ETree->topLevelItem(0)) ETree->scrollToTop();
  else ETree->scrollToItem(chosen, QAbstractItemView::PositionAtCenter);
}

void TPainterEffectsF::setEffectRange(int effectIndex) {
  const FxEffectInfo& info = TFxDrawImage::EffectTable()[std::size_t(effectIndex)];
  // Blocked so that changing the range or value does not run the effect; callers run it themselves
  // when needed.
  QSignalBlocker block(EBar);
  EBar->setMinimum(info.barMin);
  EBar->setMaximum(info.barMax);
  EBar->setValue(info.barStart);
}

// One width for the three labels, the widest any position gives: the bars beside them stay put.
void TPainterEffectsF::fixAdjustLabelWidths() {
  QStringList texts;
  // Colour spans -250 to 250 because its label shows the bar minus 250.
  for (int v = -255; v <= 255; ++v) {
    texts << u("Helligkeit: ") + QString::number(v) << u("Kontrast: ") + QString::number(v);
    if (v >= -250 && v <= 250) texts << u("Farbe: ") + QString::number(v);
  }
  for (QLabel* l : {HelligkeitLabel, KontrastLabel, FarbeLabel}) FixLabelWidth(l, texts);
}

void TPainterEffectsF::setAdjustBars(int brightness, int color, int contrast) {
  // Signals are off while all three bars move, so adjustBarChange never runs with a half-set
  // combination; readAdjustBars then takes the values.
  for (QSlider* s : {HelligkeitTrackBar, KontrastTrackBar, FarbeTrackBar}) s->blockSignals(true);
  HelligkeitTrackBar->setValue(brightness);
  FarbeTrackBar->setValue(color);
  KontrastTrackBar->setValue(contrast);
  for (QSlider* s : {HelligkeitTrackBar, KontrastTrackBar, FarbeTrackBar}) s->blockSignals(false);
  readAdjustBars();
}

void TPainterEffectsF::readAdjustBars() {
  FBrightness = HelligkeitTrackBar->value();
  FColor = FarbeTrackBar->value();
  FContrast = KontrastTrackBar->value();
  HelligkeitLabel->setText(u("Helligkeit: ") + QString::number(FBrightness));
  FarbeLabel->setText(u("Farbe: ") + QString::number(FColor - 250));
  KontrastLabel->setText(u("Kontrast: ") + QString::number(FContrast));
}

// Held by the mouse: remembered; the preview follows on the release.
void TPainterEffectsF::adjustBarChange(QSlider* bar) {
  if (bar->isSliderDown()) {
    FAdjustDirty = true;
    return;
  }
  FAdjustDirty = true;
  UpdateAdjustPreview();
}

void TPainterEffectsF::UpdateAdjustPreview() {
  // FAdjustDirty is cleared only in SaveBitBtnClick, so once it is set every later call applies
  // the bars again.
  if (!FAdjustDirty) return;
  readAdjustBars();
  if (host_) host_->AdjustColors(FBrightness, FColor, FContrast);
  // writePrev saves preview_, the last picture passed to showPreview.
  writePrev();
  SaveBitBtn->setEnabled(true);
}

void TPainterEffectsF::ZuruecksetzenButtonClick() {
  setAdjustBars(0, 250, 0);
  FAdjustDirty = true;
  UpdateAdjustPreview();
}

void TPainterEffectsF::writePrev() {
  if (ProgramFolder.isEmpty() || preview_.isNull()) return;
  // ProgramFolder is joined without a separator, so it must end with one; the JPEG quality is 90.
  preview_.save(ProgramFolder + QStringLiteral("prev.jpg"), "JPG", 90);
}

void TPainterEffectsF::EListClick(int effectIndex) {
  // Indexes outside the effect table are ignored.
  if (effectIndex < 0 || effectIndex >= TFxDrawImage::EffectCount) return;
  SelectedEffect = effectIndex;
  SaveBitBtn->setEnabled(true);
  // setEffectRange blocks EBar's signals, so the effect is run here explicitly.
  setEffectRange(effectIndex);
  EBarChange();
}

void TPainterEffectsF::EBarChange() {
  if (SelectedEffect < 0 || SelectedEffect >= TFxDrawImage::EffectCount) return;
  SaveBitBtn->setEnabled(true);
  // Each change of a bar reruns the whole selected effect through the host.
  if (host_) host_->RunEffect(SelectedEffect);
  writePrev();
}

// The choice applied to the whole working copy and handed to the editor as one step.
void TPainterEffectsF::SaveBitBtnClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = true;
  // Only the panels that are shown take part, and each starts from a freshly loaded working copy.
  if (host_ && panelShown_[FxEffectsDialog::HelligkeitPanel]) {
    if (LoadWorkingCopy) LoadWorkingCopy();
    readAdjustBars();
    FAdjustDirty = false;
    host_->AdjustColors(FBrightness, FColor, FContrast);
  }
  if (host_ && panelShown_[FxEffectsDialog::EffectPanel] && SelectedEffect >= 0) {
    // The bar values are read before LoadWorkingCopy, which runs host code.
    const int strength = EBar->value();
    // The centre bars were set for the preview: they keep their place relative to the picture.
    const int oldW = std::max(1, cxbar->maximum()), oldH = std::max(1, cybar->maximum());
    const int cx = cxbar->value(), cy = cybar->value();
    if (LoadWorkingCopy) LoadWorkingCopy();
    const QImage& whole = host_->Picture();
    if (!whole.isNull()) {
      setBarMaximum(FxEffectsDialog::cxbar, whole.width());
      // The centre is rescaled to the whole picture. A value of 50 on an old maximum of 100, on an
      // 800-pixel-wide picture, becomes 50 × 800 / 100 = 400. The max(1, …) guards the division,
      // and qint64 keeps the product from overflowing.
      setBarPosition(FxEffectsDialog::cxbar, int(qint64(cx) * whole.width() / oldW));
      setBarMaximum(FxEffectsDialog::cybar, whole.height());
      setBarPosition(FxEffectsDialog::cybar, int(qint64(cy) * whole.height() / oldH));
    }
    setBarPosition(FxEffectsDialog::EBar, strength);
    // Reruns the effect on the whole copy with the strength read at the start.
    EBarChange();
  }
  // The automatic enhancement's sharpening belongs to the result the user confirms.
  if (host_ && StoreResult) ok = StoreResult(panelShown_[FxEffectsDialog::AutomaticPanel]);
  // The cursor is restored before done. A false result from StoreResult keeps the dialog open.
  QApplication::restoreOverrideCursor();
  if (ok) done(Accepted);
}

void TPainterEffectsF::AbortBitBtnClick() { done(Rejected); }

void TPainterEffectsF::done(int result) {
  // Every close goes through done, including reject from Escape or the close button, so each one
  // reports the modeless end.
  QDialog::done(result);
  endModeless();
}

void TPainterEffectsF::endModeless() {
  // The flag makes the end report happen once per showModeless.
  if (!modeless_) return;
  modeless_ = false;
  if (OnModelessRunning) OnModelessRunning(false);
}

void TPainterEffectsF::RunAutoEnhance() {
  if (LoadWorkingCopy) LoadWorkingCopy();
  if (host_) showScaled(Image1, host_->Picture());
  // Colour 350 reads as +100. The bars are set with their signals blocked, and the adjustment goes
  // straight to the host rather than through UpdateAdjustPreview.
  setAdjustBars(0, 350, 0);
  FAdjustDirty = true;
  if (host_) host_->AdjustColors(0, 350, 0);
  writePrev();
  SaveBitBtn->setEnabled(true);
}

}  // namespace kalvora
