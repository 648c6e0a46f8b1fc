/*
 * The picture editor window: a banner, the picture view with its zoom panel, a side menu of image
 * buttons with crop and red-eye panels, and a status bar. Every menu click and mouse event runs
 * through guarded, so an exception becomes an error message instead of leaving the handler.
 * FormShow runs on each non-spontaneous show: it resets selection, pan and red-eye state and opens
 * the EditSession on the main window's current picture. The session reports back through hooks to
 * afterCommit and refreshButtons. Undo and redo go through stepHistory. Closing passes through
 * done into FormClose, which asks whether to save and keeps the window open when saving fails.
 */
#include "fBildbearbeitung.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "AppDir.h"
#include "BusyCursor.h"
#include "FxDrawImage.h"
#include "Prompter.h"
#include "ShellConstants.h"
#include "WindowLinks.h"
#include "SourceText.h"

// The destructor clears this pointer only when it points at the form being destroyed.
TBildbeaerbeitungForm* BildbeaerbeitungForm = nullptr;

namespace {

using kalvora::u;

}  // namespace

TBildbeaerbeitungForm::TBildbeaerbeitungForm(QWidget* parent) : TForm("BildbeaerbeitungForm", parent) {
  setWindowTitle(u("Bildbearbeitung"));
  resize(1016, 657);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  Panel4 = new QWidget(this);
  Panel4->setObjectName("Panel4");
  auto* bannerRow = new QHBoxLayout(Panel4);
  bannerRow->setContentsMargins(0, 0, 0, 0);
  Image1 = new QLabel(Panel4);
  Image1->setObjectName("Image1");
  bannerRow->addWidget(Image1);
  bannerRow->addStretch(1);
  root->addWidget(Panel4);

  auto* middle = new QHBoxLayout();
  middle->setSpacing(0);
  root->addLayout(middle, 1);
  WorkPanel = new QWidget(this);
  WorkPanel->setObjectName("WorkPanel");
  auto* work = new QVBoxLayout(WorkPanel);
  work->setContentsMargins(0, 0, 0, 0);
  BildbViewPicImage = new PicImageControl(WorkPanel);
  BildbViewPicImage->setObjectName("BildbViewPicImage");
  BildbViewPicImage->SetBackColor(0xFFFFFF);
  BildbViewPicImage->SetCenterImage(true);
  BildbViewPicImage->SetAutoScroll(false);
  BildbViewPicImage->setCursor(Qt::CrossCursor);
  // PicImage1 is a second name for the same view, not another control.
  PicImage1 = BildbViewPicImage;
  work->addWidget(BildbViewPicImage, 1);
  buildZoomPanel(WorkPanel);
  middle->addWidget(WorkPanel, 1);

  auto* side = new QWidget(this);
  side->setObjectName("SidePanels");
  side->setFixedWidth(170);
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  buildMenu(side);
  buildCropPanel(side);
  buildRedeyePanel(side);
  // As wide as the eye colours need in this font ("Pupillenfarbe (Schwarz)" uncut).
  const QMargins m = RedeyePanel->layout()->contentsMargins();
  // The width is set here, after buildRedeyePanel has created ComboBox1, so the combo's size hint
  // can be used. Example: a hint of 180 with margins of 6 and 6 gives 192, while anything narrower
  // keeps 170.
  side->setFixedWidth(std::max(170, ComboBox1->sizeHint().width() + m.left() + m.right()));
  middle->addWidget(side);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  root->addWidget(StatusBar1);

  // Hidden helpers.
  ThumbPicImage = new PicImageControl(this);
  ThumbPicImage->setObjectName("ThumbPicImage");
  ThumbPicImage->hide();
  TempPicImage = new PicImageControl(this);
  TempPicImage->setObjectName("TempPicImage");
  TempPicImage->hide();
  TempImage = new QLabel(this);
  TempImage->setObjectName("TempImage");
  TempImage->hide();
  Art = new kalvora::TFxDrawImage(this);
  Art->setObjectName("Art");
  Art->hide();

  // FormCreate: the banner and the first eye colour.
  const QString folder = MainWindowProgramFolder();
  // The banner comes from "recom/" under the main window's program folder; when that file is
  // missing, Image1 stays empty.
  QPixmap banner(folder + "recom/" + BannerPictureName);
  if (!banner.isNull()) Image1->setPixmap(banner);
  ComboBox1->setCurrentIndex(0);

  // The view's own mouse handling runs first; these follow it.
  BildbViewPicImage->OnMouseDown = [this](TPicImage*, TPicImage::TMouseButton b, int, int x, int y) {
    if (b == TPicImage::mbLeft) guarded(u("Auswahl"), [&] { ViewMouseDown(x, y); });
  };
  BildbViewPicImage->OnMouseMove = [this](TPicImage*, int, int x, int y) {
    guarded(u("Auswahl"), [&] { ViewMouseMove(x, y); });
  };
  BildbViewPicImage->OnMouseUp = [this](TPicImage*, TPicImage::TMouseButton b, int, int x, int y) {
    if (b == TPicImage::mbLeft) guarded(u("Auswahl"), [&] { ViewMouseUp(x, y); });
  };
  BildbViewPicImage->OnChange = [this](TPicImage*) { ViewChanged(); };

  // Without a main window the refresh does nothing.
  OnThumbnailRefresh = [](const QString& source) {
    // From the picture's own file the main window also shows it again in its preview.
    if (MainWindowLink* main = MainWindow()) main->PictureChanged(source);
  };
  // The session's hooks tie commits to afterCommit, any change in the undo state to
  // refreshButtons, and its reports to an information box titled with the window title.
  editor::EditSession::Hooks hooks;
  hooks.committed = [this](const QString& workingCopy) { afterCommit(workingCopy); };
  hooks.stateChanged = [this] { refreshButtons(); };
  hooks.report = [this](const QString& text) {
    kalvora::CurrentPrompter().message(kalvora::MsgKind::Information, windowTitle(), text, kalvora::mbOk);
  };
  session_.SetHooks(hooks);
}

TBildbeaerbeitungForm::~TBildbeaerbeitungForm() {
  if (BildbeaerbeitungForm == this) BildbeaerbeitungForm = nullptr;
}

void TBildbeaerbeitungForm::buildMenu(QWidget* side) {
  EffectsPanel = new QWidget(side);
  EffectsPanel->setObjectName("EffectsPanel");
  auto* outer = new QVBoxLayout(EffectsPanel);
  outer->setContentsMargins(0, 0, 0, 0);
  SelectVariablesPanel = new QWidget(EffectsPanel);
  SelectVariablesPanel->setObjectName("SelectVariablesPanel");
  SelectVariablesPanel->setAutoFillBackground(true);
  QPalette pal = SelectVariablesPanel->palette();
  pal.setColor(QPalette::Window, Qt::white);
  SelectVariablesPanel->setPalette(pal);
  auto* col = new QVBoxLayout(SelectVariablesPanel);
  col->setContentsMargins(11, 6, 11, 6);
  col->setSpacing(2);
  // heading passes through to TImageButton for the section titles, such as "Drehen und Spiegeln".
  auto add = [&](TImageButton*& field, const char* name, const char* caption, bool heading = false) {
    field = new TImageButton(QString::fromLatin1(name), u(caption), heading, SelectVariablesPanel);
    col->addWidget(field);
  };
  add(Image2, "Image2", "Drehen und Spiegeln", true);
  add(Image3, "Image3", "Nach links drehen");
  add(Image4, "Image4", "Nach rechts drehen");
  add(Image5, "Image5", "Um 180° drehen");
  add(Image6, "Image6", "Horizontal spiegeln");
  add(Image7, "Image7", "Vertikal spiegeln");
  add(Image8, "Image8", "Zuschnitt und Größe", true);
  add(Image9, "Image9", "Frei zuschneiden");
  add(Image10, "Image10", "Größe verändern");
  add(Image11, "Image11", "Fotoabzug-Formate");
  add(Image13, "Image13", "Farbe und Effekte", true);
  add(Image12, "Image12", "Auto-Verbesserung");
  add(Image14, "Image14", "Helligkeit und Kontrast");
  add(Image15, "Image15", "Farbbalance");
  add(Image16, "Image16", "Schärfe");
  add(Image17, "Image17", "Malerische Effekte");
  add(Image18, "Image18", "Retusche und Extras", true);
  add(Image19, "Image19", "Rote Augen entfernen");
  add(Image20, "Image20", "Text einfügen");
  add(Image21, "Image21", "Rahmen");
  add(Image22, "Image22", "Verzerren");
  col->addSpacing(8);
  add(UndoImage, "UndoImage", "Rückgängig");
  add(RedoImage, "RedoImage", "Wiederherstellen");
  add(CloseImage, "CloseImage", "Schließen");
  col->addStretch(1);
  outer->addWidget(SelectVariablesPanel);
  side->layout()->addWidget(EffectsPanel);

  // Each click is wrapped in guarded under the given label, so a failing action shows "„label“ ist
  // fehlgeschlagen" instead of throwing out of the slot.
  auto on = [this](TImageButton* b, const char* what, std::function<void()> fn) {
    connect(b, &TImageButton::clicked, this, [this, what, fn] { guarded(u(what), fn); });
  };
  on(Image3, "Drehen", [this] { ApplyRotation("-90"); });
  on(Image4, "Drehen", [this] { ApplyRotation("90"); });
  on(Image5, "Drehen", [this] { ApplyRotation("180"); });
  on(Image6, "Spiegeln", [this] { ApplyRotation("FlipV"); });
  on(Image7, "Spiegeln", [this] { ApplyRotation("FlipH"); });
  on(Image9, "Zuschneiden", [this] { Image9Click(); });
  on(Image10, "Größe", [this] { Image10Click(); });
  on(Image11, "Zuschneiden", [this] { Image11Click(); });
  // These eight buttons share RunMenuDialog, which chooses its dialog by the button's object name;
  // that name is also the label in an error message.
  for (TImageButton* b : {Image12, Image14, Image15, Image16, Image17, Image20, Image21, Image22}) {
    const QString name = b->objectName();
    connect(b, &TImageButton::clicked, this, [this, name] { guarded(name, [&] { RunMenuDialog(name); }); });
  }
  on(Image19, "Rote Augen", [this] { Image19Click(); });
  on(UndoImage, "Rückgängig", [this] { UndoImageClick(); });
  on(RedoImage, "Wiederherstellen", [this] { RedoImageClick(); });
  connect(CloseImage, &TImageButton::clicked, this, [this] { close(); });
}

// All override cursors are popped, because nested BusyCursor objects can leave several on the
// stack when an exception skips their release. catch (...) covers exceptions not derived from
// std::exception, which have no text to show.
void TBildbeaerbeitungForm::guarded(const QString& what, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    kalvora::CurrentPrompter().message(kalvora::MsgKind::Error, u("Fehler"),
                                       u("„%1“ ist fehlgeschlagen:\n%2").arg(what, QString::fromUtf8(e.what())),
                                       kalvora::mbOk);
  } catch (...) {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    kalvora::CurrentPrompter().message(kalvora::MsgKind::Error, u("Fehler"), u("„%1“ ist fehlgeschlagen.").arg(what),
                                       kalvora::mbOk);
  }
}

// Spontaneous show events, such as a window coming back from minimised, do not reopen the session.
void TBildbeaerbeitungForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  if (!event->spontaneous()) guarded(windowTitle(), [this] { FormShow(); });
}

// The main window's run supplies the picture, program folder and title. Without a main window,
// those keep the values they already had.
void TBildbeaerbeitungForm::FormShow() {
  if (MainWindowLink* main = MainWindow()) {
    const SlideshowRun run = main->Run();
    FPicturePath = run.currentPicture;
    FProgramFolder = run.programFolder;
    setWindowTitle(run.windowTitle);
  }
  if (FProgramFolder.isEmpty()) FProgramFolder = kalvora::ProgramFolder();
  // File names are appended to FProgramFolder directly, so it must end with '/'.
  if (!FProgramFolder.endsWith('/')) FProgramFolder += '/';
  FSelecting = FSelValid = false;
  FSelStartX = FSelStartY = FSelWidth = FSelHeight = 0;
  FPanActive = false;
  FPanLastX = FPanLastY = FPanX = FPanY = FPanDeltaX = FPanDeltaY = 0;
  FPanDstRect = FPanSrcRect = QRect();
  FRedeyeActive = false;
  FChanged = false;
  FThumbnailRefreshes = 0;
  // The red-eye parameters start from the sliders' current positions.
  FRedeyeThreshold = ThersholdTrackBar->value();
  FRedeyeLightness = LighnessTrackBar->value();
  WorkPanel->show();
  showMenuPanel();
  ZoomPanel->show();
  XLabel->clear();
  // The layout is activated before the session opens, so the view already has its final height for
  // the size-mode choice below.
  layout()->activate();
  opened_ = session_.Open(BildbViewPicImage, FProgramFolder, FPicturePath);
  EffectsPanel->setEnabled(opened_);
  for (TImageButton* b : SelectVariablesPanel->findChildren<TImageButton*>()) b->setEnabled(opened_);
  CloseImage->setEnabled(true);
  refreshButtons();
  // When nothing could be opened, every button but Schließen stays disabled. reject() is queued so
  // that it runs after the show event has finished.
  if (!opened_) {
    BildbViewPicImage->hide();
    StatusBar1->showMessage(QFileInfo(FPicturePath).fileName());
    // Nothing to edit: the window closes itself.
    QTimer::singleShot(0, this, [this] { reject(); });
    return;
  }
  // Example: a 600-pixel-high picture in a 700-pixel-high view is shown at normal size; a
  // 900-pixel-high one is fitted.
  BildbViewPicImage->SetPaintSizeMode(BildbViewPicImage->BitmapHeight() <= BildbViewPicImage->height() ? smNormal
                                                                                                       : smFit);
  BildbViewPicImage->show();
  BildbViewPicImage->RepaintImage();
  UpdateInfoLine();
  SetEditMode();
  FEditMode = 0;
  BildbViewPicImage->SetRgnMouseMode(0);
  FitPicture();
}

void TBildbeaerbeitungForm::UpdateInfoLine() {
  PicImageControl* v = BildbViewPicImage;
  QString s = "   ";
  const QString format = TPicImage::FileFormatName(v->InfoFormat());
  // An unsupported format shows its raw number instead of a name.
  if (format == "NOT SUPPORTED") s = "     " + QString::number(v->InfoFormat());
  else s += format;
  s += "     " + QString::number(v->BitmapWidth()) + "x" + QString::number(v->BitmapHeight());
  s += "     " + QString::number(v->InfoBits()) + "Bit Farben  ";
  s += "     " + v->InfoText();
  StatusBar1->showMessage(QFileInfo(FPicturePath).fileName() + " " + s);
  StatusBar1->repaint();
}

void TBildbeaerbeitungForm::SetEditMode() {
  PicImageControl* v = BildbViewPicImage;
  v->SetAutoFloater(false);
  v->SetRgnFrameType(0);
  // FSavedFrameType is read back after setting 0, so it holds what the view reports. reenterMode
  // restores it after undo or redo.
  FSavedFrameType = v->RgnFrameType();
  v->setCursor(Qt::CrossCursor);
}

void TBildbeaerbeitungForm::refreshButtons() {
  // UndoBitBtn1 mirrors UndoImage; both need an opened session with a step to undo.
  UndoImage->setEnabled(opened_ && session_.CanUndo());
  UndoBitBtn1->setEnabled(UndoImage->isEnabled());
  RedoImage->setEnabled(opened_ && session_.CanRedo());
}

// Each commit counts a thumbnail refresh and passes the working copy's path to OnThumbnailRefresh.
void TBildbeaerbeitungForm::afterCommit(const QString& workingCopy) {
  FChanged = true;
  SetEditMode();
  BildbViewPicImage->SetRgnMouseMode(0);
  ++FThumbnailRefreshes;
  if (OnThumbnailRefresh) OnThumbnailRefresh(workingCopy);
  UpdateInfoLine();
}

void TBildbeaerbeitungForm::showMenuPanel() {
  ZuschneidenPanel->hide();
  RedeyePanel->hide();
  EffectsPanel->show();
}

// Red-eye mode returns to mouse mode 3 with frame type 2 and leaves the region in place. Otherwise
// any region is freed, and the saved frame type and current FEditMode are set again.
void TBildbeaerbeitungForm::reenterMode() {
  PicImageControl* v = BildbViewPicImage;
  if (FRedeyeActive) {
    FEditMode = 3;
    v->SetRgnMouseMode(3);
    v->SetRgnFrameType(2);
    v->setCursor(Qt::CrossCursor);
  } else {
    SetEditMode();
    FitPicture();
    v->setCursor(Qt::CrossCursor);
    if (v->IsAllocated() && v->HasRgn()) v->FreeRgn();
    v->SetRgnFrameType(FSavedFrameType);
    v->SetRgnMouseMode(FEditMode);
  }
}

void TBildbeaerbeitungForm::UndoImageClick() { stepHistory(&editor::EditSession::Undo); }

void TBildbeaerbeitungForm::RedoImageClick() { stepHistory(&editor::EditSession::Redo); }

// The red-eye region is captured before the step and set back on the view after reenterMode.
void TBildbeaerbeitungForm::stepHistory(bool (editor::EditSession::*step)()) {
  PicImageControl* v = BildbViewPicImage;
  // Red-eye mode keeps the marked area over undo and redo.
  const QRegion region = FRedeyeActive && v->IsAllocated() ? v->Region() : QRegion();
  BusyCursor busy;
  // A step that fails only refreshes the buttons, and the view's mode is left as it was.
  if (!(session_.*step)()) {
    refreshButtons();
    return;
  }
  reenterMode();
  if (FRedeyeActive && !region.isEmpty()) {
    // A copy is passed because SetRgnHandle takes a non-const pointer, so the captured region is
    // not handed over itself.
    QRegion copy = region;
    v->SetRgnHandle(&copy, 0, 0, 1);
  }
}

bool TBildbeaerbeitungForm::FormClose() {
  // The question is asked only when the session has at least one step to undo. Any answer other
  // than No saves, a dismissed box included.
  if (opened_ && session_.UndoIndex() > 0) {
    const int answer = kalvora::CurrentPrompter().message(kalvora::MsgKind::Information, windowTitle(),
                                                          u("Alle Änderungen an diesem Bild speichern?"),
                                                          kalvora::mbYes | kalvora::mbNo);
    if (answer != kalvora::mrNo) {
      BusyCursor busy;
      QString error;
      // On a failed save the method returns false before anything is closed, so done() keeps the
      // window open with the edits.
      if (!session_.SaveBack(&error)) {
        kalvora::CurrentPrompter().message(
            kalvora::MsgKind::Error, windowTitle(),
            error + u("\n\nDas Bild ist unverändert geblieben. Ihre Bearbeitung bleibt im Editor geöffnet."),
            kalvora::mbOk);
        return false;
      }
    } else {
      session_.Discard();
    }
    FChanged = true;
    SetEditMode();
    BildbViewPicImage->SetRgnMouseMode(0);
    ++FThumbnailRefreshes;
    // The thumbnail refresh uses the picture's own path here, after saving back or discarding,
    // rather than the working copy.
    if (OnThumbnailRefresh) OnThumbnailRefresh(FPicturePath);
    UpdateInfoLine();
  }
  showMenuPanel();
  FRedeyeActive = false;
  FEditMode = 0;
  session_.Close();
  opened_ = false;
  return true;
}

// closing_ keeps a nested done() during FormClose from running FormClose again. ok starts true, so
// an exception in FormClose is reported and the window still closes.
void TBildbeaerbeitungForm::done(int result) {
  if (!closing_) {
    closing_ = true;
    bool ok = true;
    guarded(u("Schließen"), [&] { ok = FormClose(); });
    closing_ = false;
    if (!ok) return;
  }
  TForm::done(result);
}
