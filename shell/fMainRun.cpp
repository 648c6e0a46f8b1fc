// The main window as the other windows meet it: the value a run starts from, and what the
// windows hand back.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>

#include "AppDir.h"
#include "MarkupListB.h"
#include "fMain.h"

// Other windows reach the main form only through this link.
MainWindowLink* MainWindow() { return MainForm; }

// Before the main form exists, the folder comes from kalvora::ProgramFolder(); afterwards it is
// the run's programFolder, which is FAppDir.
QString MainWindowProgramFolder() { return MainForm ? MainForm->Run().programFolder : kalvora::ProgramFolder(); }

// Each control is checked for null before it is read, so a value whose control does not exist
// keeps SlideshowRun's default.
SlideshowRun TMainForm::Run() const {
  SlideshowRun r;
  r.programFolder = FAppDir;
  r.archiveRoot = FArchiveRoot;
  r.archiveFolder = FArchiveFolder;
  r.encoderFolder = FEncoderFolder;
  r.videoFolder = FVideoFolder;
  r.exportFolder = FExportFolder;
  r.diashowTitle = FDiashowTitle;
  if (TitleEdit) r.title = TitleEdit->text();
  r.windowTitle = windowTitle();
  r.currentPicture = FCurrentPicturePath;
  r.backgroundColor = FBackgroundColor;
  r.textColor = FTextColor;
  r.textOffset = FTextOffset;
  r.secondsPerPicture = FSecondsPerPicture;
  if (TextCheckBox) r.captions = TextCheckBox->isChecked();
  if (OFFRadioButton) r.transitionsOff = OFFRadioButton->isChecked();
  if (RNDRadioButton) r.randomEffect = RNDRadioButton->isChecked();
  if (SpinEdit1) r.effectNumber = SpinEdit1->value();
  r.transitionFrames = FTransitionFrames;
  r.framesPerSecond = FFramesPerSecond;
  // The item strings as the list holds them, with their markup and captions, not bare file names.
  if (DiashowListBox) r.pictures = DiashowListBox->Items();
  if (AudioListBox)
    for (int i = 0; i < AudioListBox->count(); ++i) r.audioFiles << AudioListBox->item(i)->text();
  r.printAllPictures = FPrintAllPictures;
  r.printHeadline = FPrintHeadline;
  r.printCaptions = FPrintInfoText;
  return r;
}

bool TMainForm::SaveSlideshow() { return SavePictureList(); }

void TMainForm::ShowPage(int index) {
  if (PageControl1) PageControl1->setCurrentIndex(index);
}

// An empty source is passed when the changed picture is the current one; any other picture is
// passed by its path.
void TMainForm::PictureChanged(const QString& source) {
  RefreshSelectedThumbnail(source == FCurrentPicturePath ? QString() : source);
}

void TMainForm::SetPrintSize(int width, const QString& paper) {
  FPrintWidth = width;
  // An empty paper name keeps the format chosen before.
  if (!paper.isEmpty()) FPaperFormat = paper;
}

void TMainForm::SetPrintTexts(bool captions, bool headline) {
  FPrintInfoText = captions;
  FPrintHeadline = headline;
}

void TMainForm::ShowProgress(int percent, const QString& text) {
  if (!PicProgressBar) return;
  // Any negative percent ends the progress display: the bar hides and the status line is cleared.
  if (percent < 0) {
    PicProgressBar->hide();
    StatusBar1->clearMessage();
    return;
  }
  // Values past the ends are held to them: 130 shows as 100, and 0 stays 0.
  PicProgressBar->setValue(std::clamp(percent, 0, 100));
  PicProgressBar->show();
  StatusBar1->showMessage(text);
}
