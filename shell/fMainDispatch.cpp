// The production step: reading the production wizard's choice and running what it chose,
// the shortcuts that preselect a choice, printing, and the page changes of the main window.
#include <QCheckBox>
#include <QCursor>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include "AudioTitles.h"
#include "Drives.h"
#include "ImagingHooks.h"
#include "MediaPlayer.h"
#include "ProgramWindows.h"
#include "fAnweisung.h"
#include "fMain.h"

using namespace shellwin;

namespace {
bool chosen(const TMainForm* f, Production what) { return f->Links.productionWizard->Chosen(what); }

void showTab(TMainForm* f, QWidget* page, bool visible) {
  f->PageControl1->setTabVisible(f->PageControl1->indexOf(page), visible);
}

// The slideshow settings page alone (where "Diashow erzeugen" finishes a production).
void toSettingsPage(TMainForm* f) {
  showTab(f, f->TabSheet3, true);
  f->PageControl1->setCurrentIndex(3);
  for (QWidget* page : {f->TabSheet5, f->TabSheet1, f->TabSheet4}) showTab(f, page, false);
}

// The tabs of an open slideshow's working pages again.
void showWorkingTabs(TMainForm* f) {
  for (QWidget* page : {f->TabSheet5, f->TabSheet1, f->TabSheet4}) showTab(f, page, true);
}

// Back from the settings page to the picture selection. Its tab goes only once another page
// shows: hiding the current tab would move on to a neighbour page by itself.
void fromSettingsPage(TMainForm* f) {
  showWorkingTabs(f);
  f->PageControl1->setCurrentIndex(1);
  showTab(f, f->TabSheet3, false);
}

// Printing needs a printer; the preview does not. The report windows know whether one is there
// (the system's printers, or a test's stand-in).
bool printerCheck(TMainForm* f) {
  if (f->PrintPreviewCheckBox->isChecked() || f->Links.listA4->PrinterReady()) return true;
  Inform(InLanguage("Es ist kein Drucker eingerichtet.", "No printer is set up.") +
         "\n" + Text(10208, "Der Ausdruck kann nicht gestartet werden."));
  return false;
}

// Prints or previews a report at the chosen print size.
void runReport(TMainForm* f, PrintReportWindow* report, const QString& paper) {
  report->PrintReport(f->PrintPreviewCheckBox->isChecked(), f->FPrintWidth, paper);
}

// A double click on the preview picture opens the editor.
class ViewDoubleClickFilter : public QObject {
 public:
  explicit ViewDoubleClickFilter(TMainForm* form) : QObject(form), form_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick && watched == form_->ViewPicImage) form_->ViewPicImageDblClick();
    return QObject::eventFilter(watched, event);
  }

 private:
  TMainForm* form_;
};

QAction* popupAction(QMenu* menu, const char* name, const QString& text) {
  QAction* a = menu->addAction(text);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}
}  // namespace

QString TMainForm::DefaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

void TMainForm::ShowProductionWizard(bool ask) {
  if (MediaPlayer1) MediaPlayer1->Close();
  RefreshAudioList();
  if (ask && Links.productionWizard->ShowModal() != kalvora::mrOk) return;
  RunProductionStep();
}

void TMainForm::RunProductionStep() {
  if ((chosen(this, Production::CdRom) || chosen(this, Production::Screensaver)) && RipStillRuns()) return;
  SaveGeneratorSettings();
  SaveAndStartPlayer(false);
  const QString burnText =
      GetLanguageText(4620) + " " + FExportFolder + " " + GetLanguageText(4621);
  const WindowLinks& w = Links;

  if (chosen(this, Production::PrintSelected)) {
    FPrintAllPictures = false;
    if (w.printSelect->ShowModal() == kalvora::mrOk) PrintList();
    PageControl1->setCurrentIndex(1);
  }
  if (chosen(this, Production::PrintAll)) {
    FPrintAllPictures = true;
    PrintList();
    PageControl1->setCurrentIndex(1);
  }
  if (chosen(this, Production::Thumbnails)) {
    FPrintAllPictures = true;
    PrintThumbnails();
    PageControl1->setCurrentIndex(1);
  }
  if (chosen(this, Production::Viewer)) {
    FillArchiveList();
    Betrachter2BitBtnClick();  // the open slideshow, also when two have the same title
    PageControl1->setCurrentIndex(1);
  }
  if (chosen(this, Production::PhotoOrder)) {
    w.exportChoice->SetTask(GetLanguageText(2604));
    if (!QFileInfo::exists(FAppDir + "NoZuschneidenTip2.ini")) w.cropTip->ShowModal();
    if (w.exportChoice->ShowModal() == kalvora::mrOk && RecreateExportFolderAsked(FExportFolder)) {
      w.onlineOrder->SetExportComplete(ExportToCd(true));
      w.onlineOrder->ShowModal();
    }
    PageControl1->setCurrentIndex(1);
  }
  if (chosen(this, Production::PhotoLab)) {
    w.exportChoice->SetTask(GetLanguageText(2602));
    if (!QFileInfo::exists(FAppDir + "NoZuschneidenTip2.ini")) w.cropTip->ShowModal();
    if (w.exportChoice->ShowModal() == kalvora::mrOk && RecreateExportFolderAsked(FExportFolder)) {
      // "Ready to burn" only when everything is there; what was left out is told already.
      if (ExportToCd(true)) AnweisungForm->ShowDone(GetLanguageText(4603), burnText, false);
    }
  }
  if (chosen(this, Production::Pc) || chosen(this, Production::Dvd)) toSettingsPage(this);
  if (chosen(this, Production::CdRom)) {
    w.exportChoice->SetTask(GetLanguageText(2602));
    if (w.exportChoice->ShowModal() == kalvora::mrOk && RecreateExportFolderAsked(FExportFolder, false)) {
      SaveAndStartPlayer(false);
      if (ExportToCd(false)) AnweisungForm->ShowDone(GetLanguageText(4628), burnText, false);
    }
  }
  if (chosen(this, Production::Gallery)) {
    SavePictureList();
    w.gallery->ShowModal();
    // The hint says the gallery was made: only when it was.
    if (w.gallery->GalleryMade()) AnweisungForm->ShowDone(GetLanguageText(4604), w.gallery->MadeNotice(), false);
  }
  if (chosen(this, Production::Screensaver)) {
    SaveAndStartPlayer(false);
    InstallScreensaver();
  }
}

void TMainForm::MakeDiashowBitBtnClick() {
  if (RipStillRuns()) return;
  if (chosen(this, Production::Dvd)) {
    Links.dvdWizard->ShowModal();
    fromSettingsPage(this);
    return;
  }
  // Reached through the menu, the wizard may hold another choice (or none): the button's
  // caption promises the slideshow, so it plays on the PC then too.
  {
    RenumberAudioFiles();
    Links.productionWizard->Choose(Production::Pc);
    ShowProductionWizard(false);
    // "The slideshow was made and starts now" only when it was saved.
    if (SaveAndStartPlayer(true)) AnweisungForm->ShowDone(GetLanguageText(4602), GetLanguageText(4611), true);
    fromSettingsPage(this);
  }
}

void TMainForm::AbbrechenBitBtnClick() {
  if (MediaPlayer1) MediaPlayer1->Close();
  fromSettingsPage(this);
}

void TMainForm::Diashowerstellen1Click() {
  if (PageControl1->currentIndex() == 3) RefreshAudioList();
  toSettingsPage(this);  // the page change refreshes the audio list
}

void TMainForm::PreselectProduction(Production what) {
  if (DiashowListBox->Count() == 0) {
    PageControl1->setCurrentIndex(1);
    InformId(10010);
    return;
  }
  Links.productionWizard->Choose(what);
  RunProductionStep();
  PageControl1->setCurrentIndex(1);
}

void TMainForm::DruckenBitBtnClick() { PopupMenu1->popup(QCursor::pos()); }

void TMainForm::PrintList() {
  if (!printerCheck(this)) return;
  if (Links.printSize->ShowModal() != kalvora::mrOk) return;
  if (FPaperFormat == "A4") runReport(this, Links.listA4, QString());
  else if (FPaperFormat == "A5") runReport(this, Links.listA5, QString());
}

void TMainForm::PrintThumbnails() {
  if (!printerCheck(this)) return;
  FPrintAllPictures = true;
  runReport(this, Links.thumbnails, "A4");
}

void TMainForm::PageControl1Change(int index) {
  // The archive page never shows without its tab. Its menus reach it also from the slideshow
  // settings, which hide the other tabs: that leaves the settings as their Cancel does.
  if (index == 0 && !PageControl1->isTabVisible(0)) {
    if (MediaPlayer1) MediaPlayer1->Close();
    showWorkingTabs(this);
    showTab(this, TabSheet3, false);
  }
  // Leaving the settings page first: a production started below may bring it back.
  if (index != 3 && FAudioPageShown) {
    FAudioPageShown = false;
    RenumberAudioFiles();
  }
  PathButton->hide();
  Drucken1->menuAction()->setEnabled(false);
  CDfrFotolaborerstellen1->setEnabled(false);
  EinstellungenDiashow1->setEnabled(false);
  if (index == 0) FillArchiveList();
  if (index == 1 || index == 2) {
    Drucken1->menuAction()->setEnabled(true);
    CDfrFotolaborerstellen1->setEnabled(true);
    EinstellungenDiashow1->setEnabled(true);
  }
  if (index == 2) {
    StatusBar1->clearMessage();
    if (DiashowListBox->Count() == 0) {
      PageControl1->setCurrentIndex(1);
      InformId(10010);
    } else {
      ShowProductionWizard(true);
    }
  }
  if (index == 3) {
    FAudioPageShown = true;
    RefreshAudioList();
    // The effect preview starts with a picture rather than an empty box.
    if (PicImage1->BitmapWidth() == 0) {
      PicImage1->SetPaintSizeMode(PicFitMode);
      LoadPictureInto(PicImage1, FAppDir + "Preview1.jpg");
    }
  }
}

void TMainForm::ConnectProductionHandlers() {
  FSlidoraFolder = DriveRootPath(QString()) + "diashow/";
  MediaPlayer1 = new TFfplayMediaPlayer(this);
  MediaPlayer1->setObjectName("MediaPlayer1");
  auto click = [this](QAbstractButton* b, void (TMainForm::*handler)()) {
    connect(b, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
  };
  auto menu = [this](QAction* a, auto handler) { connect(a, &QAction::triggered, this, handler); };

  // Archive page.
  click(NewBitBtn, &TMainForm::NewBitBtnClick);
  click(Open1BitBtn, &TMainForm::Open1BitBtnClick);
  click(Delete1BitBtn, &TMainForm::Delete1BitBtnClick);
  click(BetrachterBitBtn, &TMainForm::BetrachterBitBtnClick);
  click(Betrachter2BitBtn, &TMainForm::Betrachter2BitBtnClick);
  connect(OpenListBox, &QListWidget::itemDoubleClicked, this, [this] { OpenListBoxDblClick(); });
  menu(NewDiashow1, [this] {
    PageControl1->setCurrentIndex(0);
    NewBitBtnClick();
  });
  // From another page these lead to the archive page, where the user sees which slideshow is
  // marked; on the archive page they do what its buttons do with the marked one (or ask to
  // mark one), so they never seem to do nothing.
  menu(OpenDiashow1, [this] {
    if (PageControl1->currentIndex() != 0) PageControl1->setCurrentIndex(0);
    else Open1BitBtnClick();
  });
  menu(DeleteDiashow1, [this] {
    if (PageControl1->currentIndex() != 0) PageControl1->setCurrentIndex(0);
    else Delete1BitBtnClick();
  });
  menu(Import1, [this] { ImportSlidoraClick(); });

  // Production.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { PageControl1Change(index); });
  click(MakeDiashowBitBtn, &TMainForm::MakeDiashowBitBtnClick);
  click(AbbrechenBitBtn, &TMainForm::AbbrechenBitBtnClick);
  click(DruckenBitBtn, &TMainForm::DruckenBitBtnClick);
  menu(Diashowerstellen1, [this] { Diashowerstellen1Click(); });
  menu(EinstellungenDiashow1, [this] { Diashowerstellen1Click(); });
  auto preselect = [this](Production what) { return [this, what] { PreselectProduction(what); }; };
  menu(CDfrFotolaborerstellen1, preselect(Production::PhotoLab));
  connect(FotolaborBitBtn, &QPushButton::clicked, this, preselect(Production::PhotoLab));
  menu(AlleDrucken1, preselect(Production::PrintAll));
  menu(AusgewhlteDrucken1, preselect(Production::PrintSelected));
  menu(bersichtThumbnailsdrucken1, preselect(Production::Thumbnails));
  menu(bersichtThumbnailsDrucken2, preselect(Production::Thumbnails));
  menu(popupAction(PopupMenu1, "AlleDrucken2", GetLanguageText(6209)), preselect(Production::PrintAll));
  menu(popupAction(PopupMenu1, "AusgewhlteDrucken2", GetLanguageText(6207)), preselect(Production::PrintSelected));

  // Audio titles.
  click(OpenAudioBitBtn, &TMainForm::OpenAudioBitBtnClick);
  click(DeleteAudioBitBtn, &TMainForm::DeleteAudioBitBtnClick);
  click(InfoBitBtn, &TMainForm::InfoBitBtnClick);
  click(PlayBitBtn, &TMainForm::PlayBitBtnClick);
  click(PauseBitBtn, &TMainForm::PauseBitBtnClick);
  click(StopBitBtn, &TMainForm::StopBitBtnClick);
  click(StartRipperBitBtn, &TMainForm::StartRipper);
  connect(AudioListBox, &QListWidget::itemClicked, this, [this] { AudioListBoxClick(); });
  connect(AudioListBox, &QListWidget::itemDoubleClicked, this, [this] { InfoBitBtnClick(); });
  connect(AudioListBox, &QListWidget::itemSelectionChanged, this, [this] { AudioSelectionChanged(); });
  connect(AudioListBox, &QListWidget::itemPressed, this,
          [this](QListWidgetItem* item) { AudioListBoxMouseDown(AudioListBox->row(item)); });
  // Qt moves the dragged line itself; the order reaches the names at the next renumbering.
  AudioListBox->setDragDropMode(QAbstractItemView::InternalMove);
  ShowAudioTitles(AudioListBox);

  // Settings, help and exit.
  connect(SecEdit, &QLineEdit::editingFinished, this, [this] { SecEditExit(); });
  click(BKGColorButton, &TMainForm::BKGColorButtonClick);
  click(TextcolorButton, &TMainForm::TextcolorButtonClick);
  click(TipsCheckBox, &TMainForm::TipsCheckBoxClick);
  click(Uebernehmen2BitBtn, &TMainForm::Uebernehmen2BitBtnClick);
  menu(Allgemein1, [this] { Allgemein1Click(); });
  menu(Info1, [this] { Info1Click(); });
  menu(Update1, [this] { Update1Click(); });
  ViewPicImage->installEventFilter(new ViewDoubleClickFilter(this));
}
