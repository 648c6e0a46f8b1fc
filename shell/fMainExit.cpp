// The handlers of the settings pages, window activation and the end of the program.
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include "Drives.h"
#include "MediaPlayer.h"
#include "ProgramWindows.h"
#include "ShellOpen.h"
#include "StringHelpers.h"
#include "fAbout.h"
#include "fTip.h"
#include "fWerbung.h"
#include "fMain.h"

using namespace shellwin;

namespace {
void paintPanel(QFrame* panel, const QColor& c) {
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, c);
  panel->setPalette(p);
}
}  // namespace

void TMainForm::SecEditExit() {
  QString text = SecEdit->text();
  if (FSecondsPerPicture.isEmpty()) text = "3";
  // "2,5" and "2.5" keep the whole seconds.
  if (text.contains(',')) text = ExtractWordN(1, text, ",");
  if (text.contains('.')) text = ExtractWordN(1, text, ".");
  bool ok = false;
  const int seconds = text.trimmed().toInt(&ok);
  // Zero seconds would make a slideshow without time: like a text that is no whole number, they
  // give way to 3, and the user is told.
  const bool unreadable = !ok || seconds < 1;
  text = unreadable ? QStringLiteral("3") : QString::number(seconds);
  SecEdit->setText(text);
  FSecondsPerPicture = text;
  if (unreadable) Inform(Text(10033, "Die Sekunden pro Bild müssen eine ganze Zahl ab 1 sein. Es gelten jetzt 3 Sekunden."));
}

void TMainForm::BKGColorButtonClick() {
  const std::optional<QColor> c = kalvora::CurrentPrompter().color(FBackgroundColor);
  if (!c) return;
  FBackgroundColor = *c;
  paintPanel(BKGColorPanel, FBackgroundColor);
}

void TMainForm::TextcolorButtonClick() {
  const std::optional<QColor> c = kalvora::CurrentPrompter().color(FTextColor);
  if (!c) return;
  FTextColor = *c;
  paintPanel(TextColorPanel, FTextColor);
}

void TMainForm::TipsCheckBoxClick() {
  // Unticked: the tips stay off (the marker file says so), and no tip comes now.
  if (!TipsCheckBox->isChecked()) {
    WriteMarkerFile(FAppDir + "NoTip.ini");
    ShowTipsState();
    return;
  }
  QFile::remove(FAppDir + "NoTip.ini");
  // These are this start's tips: the activation after the window closes shows none again.
  FTipsShown_ = true;
  TipForm->ShowModal();
  ShowTipsState();
}

// Ticked while the tips come at the start, whatever the last click on the box was.
void TMainForm::ShowTipsState() {
  if (!TipsCheckBox) return;
  QSignalBlocker block(TipsCheckBox);
  TipsCheckBox->setChecked(!QFileInfo::exists(FAppDir + "NoTip.ini"));
}

void TMainForm::Allgemein1Click() {
  ShowTipsState();
  const int general = PageControl1->indexOf(TabSheet2);
  if (PageControl1->currentIndex() != general) FGeneralReturnPage_ = PageControl1->currentIndex();
  PageControl1->setTabVisible(general, true);
  PageControl1->setCurrentIndex(general);
}

// Back to the page the general settings were opened from, whose tabs are still the ones shown;
// a page whose tab is hidden by now (a slideshow deleted meanwhile) gives way to the first
// step, or to the archive page when no slideshow is open.
void TMainForm::LeaveGeneralSettings() {
  int page = FGeneralReturnPage_;
  FGeneralReturnPage_ = -1;
  if (page < 0 || page == PageControl1->indexOf(TabSheet2) || !PageControl1->isTabVisible(page))
    page = PageControl1->isTabVisible(PageControl1->indexOf(TabSheet1)) ? 1 : 0;
  PageControl1->setCurrentIndex(page);
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
}

void TMainForm::Uebernehmen2BitBtnClick() {
  SaveGeneratorSettings();
  // The general settings need no slideshow; the open one (its menu is on from opening or making
  // it until it is deleted) is saved with its title.
  if (!FArchiveFolder.isEmpty() && Diashow1->menuAction()->isEnabled()) SaveAndStartPlayer(false);
  if (FDriveChanged) {
    FDriveChanged = false;
    if (AskYes(GetLanguageText(10021))) {
      InformId(10022);
      SaveGeneratorSettings();
      close();
      return;
    }
    // Back to the drive the archive root lies on.
    QString root = FArchiveRoot;
    while (root.endsWith('/')) root.chop(1);
    root = root.left(root.lastIndexOf('/') + 1);
    for (int i = 0; i < DriveComboBox1->count(); ++i) {
      if (DriveRootPath(DriveComboBox1->itemData(i).toString()) == root) {
        DriveComboBox1->setCurrentIndex(i);
        break;
      }
    }
    DriveComboBox1Change();
    FDriveChanged = false;
  }
  LeaveGeneralSettings();
}

void TMainForm::ViewPicImageDblClick() {
  if (BildbearbeitungBitBtn->isEnabled()) BildbearbeitungBitBtn->click();
}

void TMainForm::Info1Click() { AboutBox->ShowModal(); }

void TMainForm::Update1Click() {
  OpenWebAddress(ProductPageAddress);
}

void TMainForm::FormActivate() {
  // Once per start: the tip window's own closing activates this window again.
  if (FTipsShown_ || FClosed_ || QFileInfo::exists(FAppDir + "NoTip.ini")) return;
  FTipsShown_ = true;
  TipForm->ShowModal();
  ShowTipsState();
}

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !FTipsShown_)
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // What the user changed in the open slideshow is not dropped without a question.
  if (!FClosed_ && !ConfirmDropChanges()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TMainForm::FormClose() {
  // A window that set up nothing cleans up nothing: the files are the other program's.
  if (FClosed_ || FAnotherCopyRuns_) return;
  FClosed_ = true;
  StopRunningRead();  // a read still running ends here, before its files are cleared
  if (MediaPlayer1) MediaPlayer1->Close();
  SaveGeneratorSettings();
  FEffectsList.clear();
  FDropList.clear();
  hide();
  if (!FSourceFolder.isEmpty()) DeleteConvertedCopies(FSourceFolder);
  // "Temp.bmp" is the result the editor's frames and warp dialogs leave behind.
  for (const char* mask : {"UNDO*.jpg", "Temp.jpg", "Temp.bmp", "prev.jpg", "Print.txt", "thumbs/*.*"})
    DeleteFiles(FAppDir + QString::fromLatin1(mask));
  ClearTempPicFolder();
  // The list is gone: the numbered thumbnails its items showed go with it.
  DeleteOrphanThumbs(true);
  if (CurrentLanguage() == "GERMAN" && !QFileInfo::exists(FAppDir + "NoWer.ini")) WerbungForm->ShowModal();
}
