// The editor's menu entries that open a dialog (colour, effects, text, frames, warp) and the
// hand-over to and from the effect host. Each dialog commits its result through the step
// protocol (EditStep.h): one undoable step, or nothing when it is cancelled or fails.
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Bitmap24Qt.h"
#include "EditorFiles.h"
#include "FxDrawImage.h"
#include "PainterEffectsLink.h"
#include "Prompter.h"
#include "PxPaint.h"
#include "PxProcess.h"
#include "fBildbearbeitung.h"
#include "fMorph.h"
#include "fPicEffects.h"
#include "fRahmen.h"
#include "fSize.h"
#include "fText.h"
#include "Rounding.h"
#include "SourceText.h"

namespace {
using kalvora::u;

void inform(const QString& text) {
  kalvora::CurrentPrompter().message(kalvora::MsgKind::Information, QString(), text, kalvora::mbOk);
}

}  // namespace

void TBildbeaerbeitungForm::LoadWorkingCopyIntoArt() {
  const QImage img = editor::ReadPicture(session_.WorkingCopyPath());
  if (!img.isNull()) Art->setPicture(img);
}

void TBildbeaerbeitungForm::LoadPreviewIntoArt() {
  const QImage img = editor::ReadPicture(session_.WorkingCopyPath());
  if (img.isNull() || img.width() <= 0) return;
  // 199 pixels wide; the height is kept within 1..2000 for extreme side ratios.
  const int h = std::clamp(kalvora::RoundHalfEven(199.0 * img.height() / img.width()), 1, 2000);
  const QImage preview = img.scaled(199, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB888);
  TempImage->setPixmap(QPixmap::fromImage(preview));
  Art->setPicture(preview);
}

bool TBildbeaerbeitungForm::StoreArtResult(int sharpen) {
  const QImage result = kalvora::ToQImage(Art->WorkBitmap);
  px::Bitmap bmp;
  editor::EditStep step = session_.BeginStep();
  if (!step.IsOpen()) return false;
  if (result.isNull() || px::FromQImage(result, bmp) != 1) {
    step.Rollback(u("Das Ergebnis des Effekts ist leer."));
    return false;
  }
  if (sharpen) px::SharpenBitmap(bmp, sharpen);
  return step.CommitPicture(bmp);
}

void TBildbeaerbeitungForm::RunMenuDialog(const QString& button) {
  SetEditMode();
  ZuschneidenPanel->hide();
  RedeyePanel->hide();
  if (!session_.EnsureWorkingCopy()) return;
  const QString folder = FProgramFolder;
  editor::LinkPainterEffects(this);
  if (button == "Image12") {
    // The dialog's "Original" shows the host's picture as it opens: this picture, not the one
    // of an earlier showing.
    LoadPreviewIntoArt();
    Art->AutoEnhance();
  } else if (button == "Image14" || button == "Image17") {
    LoadPreviewIntoArt();
    Art->ShowEffects(button == "Image14");
  } else if (button == "Image15" || button == "Image16") {
    PicEffectsForm->Mode = button == "Image15" ? "RGB" : "SHARPEN";
    PicEffectsForm->ShowModal();
  } else if (button == "Image20") {
    // The text dialog draws into its own copy of the picture ("Text.jpg").
    PicImageControl* pic = TextForm->PicImage1;
    const QString text = folder + "Text.jpg";
    if (!editor::CopyFileAtomic(session_.WorkingCopyPath(), text)) return;
    pic->Load(text, 0, 1, 1);
    if (TextForm->ShowModal() == kalvora::mrOk && pic->IsAllocated()) {
      editor::EditStep step = session_.BeginStep();
      if (step.IsOpen() && step.CommitPicture(pic->Bitmap())) FitPicture();
      QFile::remove(text);
    }
  } else if (button == "Image21") {
    // The frames dialog reads the picture from "rahmen.jpg" and hands its result back as a
    // bitmap (Ergebnis); "rahmen.jpg" goes in every case.
    const QString rahmen = folder + "rahmen.jpg";
    QString error;
    if (!editor::CopyFileAtomic(session_.WorkingCopyPath(), rahmen, &error)) {
      QFile::remove(rahmen);
      kalvora::CurrentPrompter().message(kalvora::MsgKind::Error, QString(), error, kalvora::mbOk);
      return;
    }
    RahmenForm->FPicturePath = rahmen;
    const bool ok = RahmenForm->ShowModal() == kalvora::mrOk;
    const QImage result = ok ? RahmenForm->Ergebnis() : QImage();
    QFile::remove(rahmen);
    px::Bitmap bmp;
    // OK is only possible with a preview; an empty one changes nothing.
    if (result.isNull() || px::FromQImage(result.convertToFormat(QImage::Format_RGB888), bmp) != 1) return;
    editor::EditStep step = session_.BeginStep();
    if (step.IsOpen() && step.CommitPicture(bmp)) FitPicture();
  } else if (button == "Image22") {
    // The warp dialog leaves its result in "Temp.bmp"; a file of an earlier run must never
    // count as this one's result. It is made for this one use and freed after it.
    const QString result = folder + editor::DialogResultName;
    QFile::remove(result);
    TMorphForm morph(folder, this);
    if (!morph.Ready()) {
      inform(morph.LoadError());
      return;
    }
    if (morph.ShowModal() == kalvora::mrOk && QFile::exists(result)) {
      editor::EditStep step = session_.BeginStep();
      if (step.IsOpen() && step.CommitFile(result)) FitPicture();
    }
  }
}

void TBildbeaerbeitungForm::Image10Click() {
  PicImageControl* v = BildbViewPicImage;
  if (!SizeForm || !v->IsAllocated()) return;
  SetEditMode();
  session_.EnsureWorkingCopy();
  ZuschneidenPanel->hide();
  RedeyePanel->hide();
  SizeForm->FOrgWidth = v->BitmapWidth();
  SizeForm->FOrgHeight = v->BitmapHeight();
  if (SizeForm->ShowModal() != kalvora::mrOk) return;
  const int w = SizeForm->FNewWidth, h = SizeForm->FNewHeight;
  // 0 in either side means no change; the dialog refuses negative and too large sizes.
  if (w <= 0 || h <= 0 || w > TSizeForm::MaxSide || h > TSizeForm::MaxSide) return;
  editor::EditStep step = session_.BeginStep();
  if (!step.IsOpen()) return;
  try {
    v->Size(w, h, 2);
  } catch (const std::exception& e) {
    step.Rollback(u("Die Größe konnte nicht geändert werden:\n%1").arg(QString::fromUtf8(e.what())));
    return;
  }
  if (step.CommitView()) FitPicture();
}
