#pragma once
// What the main window needs from the windows of the folders built on shell/ (production,
// publishing, editor). shell/ cannot include those windows, so it names each need here as a
// small window interface the window implements; app/Windows.cpp creates every window and hands
// them to the main window (TMainForm::Links) before anything is shown. After start every link
// is set: callers use them without a check.
#include <QStringList>

#include "AudioProbe.h"
#include "Form.h"
#include "SlideshowRun.h"

// The main window as the other windows meet it: the value of the run they start, and the few
// things they hand back. MainWindow() is null while no main window stands (a window on its own).
class MainWindowLink {
 public:
  virtual ~MainWindowLink() = default;
  // Built at the call, from the open slideshow and the settings as they are now.
  virtual SlideshowRun Run() const = 0;
  // Writes the slideshow list to Pictures.ini; false when it could not.
  virtual bool SaveSlideshow() = 0;
  // Turns to a page of the main window (1: the slideshow's pictures).
  virtual void ShowPage(int index) = 0;
  // A picture of the slideshow was changed on disk: its thumbnail is made again. source names
  // the picture the editor read when it was not the chosen one.
  virtual void PictureChanged(const QString& source) = 0;
  // The print choices of the print-size wizard, kept by the main window for the print; an
  // empty paper keeps the paper chosen before.
  virtual void SetPrintSize(int width, const QString& paper) = 0;
  virtual void SetPrintTexts(bool captions, bool headline) = 0;
  // The main window's progress bar and status line; percent < 0 hides them.
  virtual void ShowProgress(int percent, const QString& text) = 0;
};
MainWindowLink* MainWindow();
// The program folder the main window works with; where the program lies when none stands.
QString MainWindowProgramFolder();

// The audio information window (production): the program's probe of an audio file's sample
// rate and channels, and the non-modal window that shows a file's technical data.
class AudioInfoWindow : public TForm {
  Q_OBJECT
 public:
  using TForm::TForm;
  // Reads the file's header; a window shown for another file goes on showing that file's data.
  virtual AudioInfo Probe(const QString& file) = 0;
  // The file the window reads when it is shown (the one it shows while it is open).
  virtual void SetAudioFile(const QString& file) = 0;
  virtual QString AudioFile() const = 0;
};

// What the production wizard offers.
enum class Production {
  Pc,            // the slideshow on this computer
  Dvd,           // a video for DVD or VCD
  PrintSelected, // the pictures picked for printing
  PrintAll,      // every picture printed
  Thumbnails,    // a sheet of small pictures
  Viewer,        // the slideshow in the viewer
  PhotoOrder,    // pictures for an online photo order
  PhotoLab,      // a CD for the photo lab
  CdRom,         // a CD-ROM with the player
  Gallery,       // an HTML gallery
  Screensaver,   // the screensaver folder
};

// The production wizard (production): asked modally, then read for its choice.
class ProductionWizardWindow : public TForm {
  Q_OBJECT
 public:
  using TForm::TForm;
  virtual bool Chosen(Production what) const = 0;
  virtual void Choose(Production what) = 0;
};

// The window where the user ticks saved slideshows for an export (publishing).
class ExportChoiceWindow : public TForm {
  Q_OBJECT
 public:
  using TForm::TForm;
  // The line above the list saying what the export makes.
  virtual void SetTask(const QString& text) = 0;
  // The folder names of the ticked slideshows, in list order.
  virtual QStringList TickedFolders() const = 0;
};

// The HTML gallery window (publishing).
class GalleryWindow : public TForm {
  Q_OBJECT
 public:
  using TForm::TForm;
  // True once its last showing made a gallery.
  virtual bool GalleryMade() const = 0;
  // Where that gallery lies and what to do with it, for the closing hint.
  virtual QString MadeNotice() const = 0;
};

// The online photo-lab window (publishing): the export folder beside the lab's ordering page.
class PhotoOrderWindow : public TForm {
  Q_OBJECT
 public:
  using TForm::TForm;
  // Whether the export it shows next holds every picture chosen; it says so when not.
  virtual void SetExportComplete(bool complete) = 0;
};

// A print report (publishing): the picture lists on A4 and A5 and the thumbnail sheet.
class PrintReportWindow : public TForm {
  Q_OBJECT
 public:
  using TForm::TForm;
  // True when printing can start (a printer is set up).
  virtual bool PrinterReady() const = 0;
  // Prints or previews at printWidth per picture; an empty paper keeps the report's own.
  // The temporary copies of the run are gone afterwards.
  virtual void PrintReport(bool preview, int printWidth, const QString& paper) = 0;
};

// The notice that a program needed to read audio CDs is missing (production).
class MissingRipperWindow : public TForm {
  Q_OBJECT
 public:
  using TForm::TForm;
  // Says what is missing, unless the window says so already.
  virtual void SetNotice(const QString& text) = 0;
};

struct WindowLinks {
  AudioInfoWindow* audioInfo = nullptr;            // CheckAudioForm
  ProductionWizardWindow* productionWizard = nullptr;  // MakeWizzard
  ExportChoiceWindow* exportChoice = nullptr;      // ExportForm
  GalleryWindow* gallery = nullptr;                // HTMLForm
  PrintReportWindow* listA4 = nullptr;             // QRListForm
  PrintReportWindow* listA5 = nullptr;             // QRListA5Form
  PrintReportWindow* thumbnails = nullptr;         // QRThumbnailForm
  MissingRipperWindow* missingRipper = nullptr;    // NoDriverForm
  PhotoOrderWindow* onlineOrder = nullptr;         // OnlineFotoForm
  // Shown modally as they are.
  TForm* printSelect = nullptr;    // PrintSelectForm
  TForm* printSize = nullptr;      // PrintSizeWizard
  TForm* dvdWizard = nullptr;      // DVDWizardForm
  TForm* cropTip = nullptr;        // ZuschneidenTipForm2
  TForm* pictureEditor = nullptr;  // BildbeaerbeitungForm
};
