/*
 * Lets the user choose the kind of video (VCD or SVCD, plain or high quality) and PAL or NTSC. It
 * estimates the disk space needed against the free space of the drive holding the archive root.
 * CheckDiskSpace reads the drive again and recalculates each time the page shows or a kind is
 * chosen. Next checks the choice and the seconds per picture, hides this wizard and the make
 * wizard, and passes HighQuality and Pal to DVDForm. StartProduction then saves the slideshow,
 * takes the run again, checks the space again and hands the run to DVDForm::MakeVideo. Back and
 * Cancel only set mrCancel.
 */
#include "fWizardDVD.h"

#include <QButtonGroup>
#include <QDir>
#include <QGridLayout>
#include <QStorageInfo>
#include <QVBoxLayout>
#include <cmath>

#include "FormButtons.h"
#include "FrameConversion.h"
#include "Rounding.h"
#include "Language.h"
#include "Prompter.h"
#include "RunDefaults.h"
#include "ShellOpen.h"
#include "fAnweisung.h"
#include "fDVD.h"
#include "WindowLinks.h"
#include "fWizardMake.h"

TDVDWizardForm* DVDWizardForm = nullptr;

// Plain: 3 × (s·0.18·n + n·c), with c 0.406 for VCD and 1.106 for SVCD; 11 pictures at 5 s as VCD
// give 3 × (9.9 + 4.466) = 43.1, so 43. Any mode but "SVCD" counts as VCD.
int64_t NeededVideoMB(bool highQuality, const QString& mode, int64_t pictures, double seconds, int fps,
                      int transitionFrames) {
  const double n = double(pictures), s = seconds;
  if (!highQuality) return int64_t(kalvora::RoundHalfEvenWhole((s * 0.18 * n + n * (mode == "SVCD" ? 1.106 : 0.406)) * 3.0));
  // High quality: (s+1)·0.18·n plus fps·n·k plus transitionFrames·n·k. With n 11, s 5, fps 25, 25
  // transition frames and VCD (k 0.05), this is 11.88 + 13.75 + 13.75 = 39.38, so 39.
  const double k = mode == "SVCD" ? 0.12 : 0.05;
  return int64_t(kalvora::RoundHalfEvenWhole(((s + 1.0) * 0.18 * n + fps * n * k + transitionFrames * n * k) * 1.0));
}

double CheckedSecondsPerPicture(const QString& text) {
  bool ok = false;
  // The comma becomes a point, so "2,5" reads as 2.5; infinity and NaN are refused by the finite
  // check.
  const double s = QString(text).trimmed().replace(',', '.').toDouble(&ok);
  if (!ok || !std::isfinite(s) || s < 0.04 || s > 3600) return -1;
  return s;
}

TDVDWizardForm::TDVDWizardForm(QWidget* parent) : TForm("DVDWizardForm", parent) {
  setWindowTitle(LanguageText(5207, "Video-CD erstellen", "Make a video CD"));
  auto* layout = new QVBoxLayout(this);
  Label3 = new QLabel(LanguageText(5200, "Welche Art von Video wollen Sie erstellen?", "Which kind of video do you want to make?"), this);
  Label3->setObjectName("Label3");
  layout->addWidget(Label3);
  // The owner and the layout are given separately, so the format radios belong to the group box
  // while the kind radios belong to the window.
  auto radio = [&](const char* name, const QString& text, QWidget* owner, QBoxLayout* to) {
    auto* r = new QRadioButton(text, owner);
    r->setObjectName(name);
    to->addWidget(r);
    return r;
  };
  VCDRadioButton = radio("VCDRadioButton", LanguageText(5201, "VCD Diashow für einen DVD-Player erstellen", "VCD slideshow for a DVD player"), this, layout);
  SVCDRadioButton = radio("SVCDRadioButton", LanguageText(5202, "SVCD Diashow erstellen (optionaler Encoder erforderlich)", "SVCD slideshow (optional encoder needed)"), this, layout);
  NanoVCDRadioButton = radio("NanoVCDRadioButton", LanguageText(5203, "High Quality Diashow mit Überblendeffekten VCD", "High quality slideshow with transitions VCD"), this, layout);
  NanoSVCDRadioButton = radio("NanoSVCDRadioButton", LanguageText(5204, "High Quality Diashow mit Überblendeffekten SVCD", "High quality slideshow with transitions SVCD"), this, layout);
  VCDRadioButton->setChecked(true);
  // Two button groups keep the kind and the TV standard apart: exactly one can be chosen from
  // each.
  auto* kinds = new QButtonGroup(this);
  for (QRadioButton* r : {VCDRadioButton, SVCDRadioButton, NanoVCDRadioButton, NanoSVCDRadioButton}) kinds->addButton(r);
  FormatGroupBox = new QGroupBox(QString::fromUtf8("Format"), this);
  FormatGroupBox->setObjectName("FormatGroupBox");
  auto* fl = new QVBoxLayout(FormatGroupBox);
  PalRadioButton = radio("PalRadioButton", "PAL (Europe)", FormatGroupBox, fl);
  NTSCRadioButton = radio("NTSCRadioButton", "NTSC (USA, Japan)", FormatGroupBox, fl);
  PalRadioButton->setChecked(true);
  auto* standards = new QButtonGroup(this);
  standards->addButton(PalRadioButton);
  standards->addButton(NTSCRadioButton);
  layout->addWidget(FormatGroupBox);
  auto* grid = new QGridLayout;
  Label7 = new QLabel(LanguageText(5205, "Benötigter Speicherplatz für die Diashow:", "Disk space the slideshow needs:"), this);
  DiashowSizeEdit = new QLineEdit(this);
  DiashowSizeEdit->setObjectName("DiashowSizeEdit");
  DiashowSizeEdit->setReadOnly(true);
  Label6 = new QLabel(LanguageText(5206, "Freier Speicherplatz auf Ihrer Festplatte:", "Free space on your disk:"), this);
  FreeDiskEdit = new QLineEdit(this);
  FreeDiskEdit->setObjectName("FreeDiskEdit");
  FreeDiskEdit->setReadOnly(true);
  grid->addWidget(Label7, 0, 0);
  grid->addWidget(DiashowSizeEdit, 0, 1);
  grid->addWidget(Label6, 1, 0);
  grid->addWidget(FreeDiskEdit, 1, 1);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  HilfeBitBtn = AddFormButton(this, buttons, "HilfeBitBtn", LanguageText(6001, "Hilfe", "Help"));
  ZurueckBitBtn = AddFormButton(this, buttons, "ZurueckBitBtn", LanguageText(6000, "Zurück", "Back"));
  WeiterBitBtn = AddFormButton(this, buttons, "WeiterBitBtn", LanguageText(6003, "Weiter", "Next"));
  AbortBitBtn = AddFormButton(this, buttons, "AbortBitBtn", LanguageText(6002, "Abbrechen", "Cancel"));
  OkBitBtn = WeiterBitBtn;
  // Enter goes on, as in every wizard; the help opens only when asked for.
  for (QPushButton* b : {HilfeBitBtn, ZurueckBitBtn, AbortBitBtn}) b->setAutoDefault(false);
  WeiterBitBtn->setDefault(true);
  connect(WeiterBitBtn, &QPushButton::clicked, this, [this] { WeiterBitBtnClick(); });
  connect(ZurueckBitBtn, &QPushButton::clicked, this, [this] { ZurueckBitBtnClick(); });
  connect(AbortBitBtn, &QPushButton::clicked, this, [this] { AbortBitBtnClick(); });
  connect(HilfeBitBtn, &QPushButton::clicked, this, [this] { HilfeBitBtnClick(); });
  // toggled fires both for the button turning off and for the one turning on; on is true only for
  // the second, so each change recalculates once.
  for (QRadioButton* r : {VCDRadioButton, SVCDRadioButton, NanoVCDRadioButton, NanoSVCDRadioButton})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) CheckDiskSpace();
    });
}

void TDVDWizardForm::showEvent(QShowEvent* event) {
  // The run is taken fresh on every showing; without a main window, the run set from outside is
  // kept.
  if (MainWindowLink* main = MainWindow()) Run = main->Run();
  TForm::showEvent(event);
  for (QRadioButton* r : {VCDRadioButton, SVCDRadioButton, NanoVCDRadioButton, NanoSVCDRadioButton})
    if (r->isChecked()) r->setFocus();
  CheckDiskSpace();
}

void TDVDWizardForm::ReadDriveInfo(const QString& path) {
  QString p = path;
  while (!p.isEmpty() && !QFileInfo::exists(p)) p = QFileInfo(p).absolutePath() == p ? QString() : QFileInfo(p).absolutePath();
  if (p.isEmpty()) p = QDir::homePath();
  QStorageInfo info(p);
  FVolumeName = info.name();
  FFileSystemName = QString::fromUtf8(info.fileSystemType());
  // 1.024² × 10⁶ = 1,048,576 bytes, so 10,485,760 bytes show as 10 MB.
  const double mb = 1000000.0 * 1.024 * 1.024;
  FDiskSizeMB = int64_t(kalvora::RoundHalfEvenWhole(double(info.bytesTotal()) / mb));
  // bytesAvailable is the space this user may write, which can be less than the free space.
  const int64_t freeBytes = info.bytesAvailable();
  FDiskFreeMB = int64_t(kalvora::RoundHalfEvenWhole(double(freeBytes) / mb));
}

bool TDVDWizardForm::CheckDiskSpace() {
  ReadDriveInfo(Run.archiveRoot);
  FreeDiskEdit->setText(QString::number(FDiskFreeMB) + " MB");
  // +1 for the closing slide.
  const int64_t pictures = int64_t(Run.pictures.size()) + 1;
  // Invalid seconds (-1) count as 0, so an estimate still shows; Next refuses that value anyway.
  const double s = std::max(0.0, CheckedSecondsPerPicture(Run.secondsPerPicture));
  const int fps = FramesPerSecondOrDefault(Run);
  const int tf = TransitionFramesOrDefault(Run);
  int64_t needed = 0;
  // At most one kind is checked; with none checked, needed stays 0 and counts as fitting.
  if (VCDRadioButton->isChecked()) needed = NeededVideoMB(false, "VCD", pictures, s, fps, tf);
  if (SVCDRadioButton->isChecked()) needed = NeededVideoMB(false, "SVCD", pictures, s, fps, tf);
  if (NanoVCDRadioButton->isChecked()) needed = NeededVideoMB(true, "VCD", pictures, s, fps, tf);
  if (NanoSVCDRadioButton->isChecked()) needed = NeededVideoMB(true, "SVCD", pictures, s, fps, tf);
  DiashowSizeEdit->setText(QString::number(needed) + " MB");
  return needed <= FDiskFreeMB;
}

void TDVDWizardForm::showHint(const QString& main, const QString& sub) {
  // Uses the shared hint window when there is one; otherwise it uses a temporary window owned
  // here, which is freed once its modal showing ends.
  std::unique_ptr<TAnweisungForm> own;
  TAnweisungForm* hint = AnweisungForm;
  if (!hint) {
    own = std::make_unique<TAnweisungForm>(this);
    hint = own.get();
  }
  // Hides the button and icon parts, so only the two texts show.
  for (QWidget* w : {static_cast<QWidget*>(hint->NeroBitBtn), static_cast<QWidget*>(hint->IconImage),
                     static_cast<QWidget*>(hint->IconLabel)})
    if (w) w->setVisible(false);
  if (hint->MakeLabel) hint->MakeLabel->setText(main);
  if (hint->MakeSubLabel) hint->MakeSubLabel->setText(sub);
  hint->ShowModal();
}

void TDVDWizardForm::WeiterBitBtnClick() {
  if (!VCDRadioButton->isChecked() && !SVCDRadioButton->isChecked() && !NanoVCDRadioButton->isChecked() &&
      !NanoSVCDRadioButton->isChecked()) {
    kalvora::ShowMessage(LanguageText(10027, "Bitte treffen Sie eine Auswahl.", "Please make a choice."));
    return;
  }
  // The seconds come from the run's text, not from this page; on a bad value the wizard stays
  // open.
  if (CheckedSecondsPerPicture(Run.secondsPerPicture) < 0) {
    kalvora::ShowMessage(LanguageText(10032, "Die Sekunden pro Bild müssen eine Zahl von 0,04 bis 3600 sein.",
                              "Seconds per picture must be a number from 0.04 to 3600."));
    return;
  }
  hide();
  if (MakeWizzard) {
    MakeWizzard->hide();
    MakeWizzard->setResult(kalvora::mrOk);
  }
  const bool hq = NanoVCDRadioButton->isChecked() || NanoSVCDRadioButton->isChecked();
  // Either SVCD button gives "SVCD", otherwise "VCD"; hq separates the high-quality buttons from
  // the plain ones.
  const QString mode = NanoSVCDRadioButton->isChecked() || SVCDRadioButton->isChecked() ? "SVCD" : "VCD";
  if (DVDForm) {
    DVDForm->HighQuality = hq;
    // Anything but NTSC counts as PAL.
    DVDForm->Pal = !NTSCRadioButton->isChecked();
  }
  // Closed first: the run's window takes over until the video is made.
  SetModalResult(kalvora::mrOk);
  StartProduction(mode);
}

void TDVDWizardForm::StartProduction(const QString& mode) {
  // The run as saved: the video is made from the list on disk.
  if (MainWindowLink* main = MainWindow()) {
    main->SaveSlideshow();
    Run = main->Run();
  }
  // Checked again because saving can change the run. The wizard has already closed with mrOk, so
  // on too little space the hint shows and nothing is made.
  if (!CheckDiskSpace()) {
    showHint(LanguageText(4609, "Nicht genügend Speicherplatz!", "Not enough disk space!"),
             LanguageText(4618, "Auf der Festplatte des Archivs ist nicht genug Platz für das Video frei. Bitte schaffen Sie Platz "
                        "und versuchen Sie es erneut.",
                  "The archive's disk has not enough free space for the video. Please free some space and try again."));
    return;
  }
  // Without a production window the run silently stops here.
  if (!DVDForm) return;
  DVDForm->show();
  // Set before MakeVideo, which is given the run; HighQuality and Pal were set in
  // WeiterBitBtnClick.
  DVDForm->Mode = mode;
  DVDForm->MakeVideo(Run);
}

void TDVDWizardForm::ZurueckBitBtnClick() { SetModalResult(kalvora::mrCancel); }

void TDVDWizardForm::AbortBitBtnClick() {
  SetModalResult(kalvora::mrCancel);
  // Cancel also closes a visible make wizard; Back leaves it open.
  if (MakeWizzard && MakeWizzard->isVisible()) MakeWizzard->SetModalResult(kalvora::mrCancel);
}

void TDVDWizardForm::HilfeBitBtnClick() {
  OpenHelpPage(MainWindowProgramFolder() + "help/help.html");
}
