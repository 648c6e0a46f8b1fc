/*
 * Holds the shared print machinery for the picture reports. run checks for a printer, then Prepare
 * takes the main window's run, makes a private temporary folder, loads the items, checks the
 * slideshow folder and calls the subclass's BuildReport. The report is then previewed or printed.
 * A Cleanup object calls FinishPrint on every way out of run. PreparePicture reads each picture
 * through a size limit, scales it and saves a JPEG copy in the temporary folder. Names that cannot
 * be used gather in FSkipped and are told once before output. SetProgress raises the wait cursor
 * and drives the main window's progress bar, and endBusy takes both down.
 */
#include "PictureReport.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>
#include <new>

#include "BoundedRead.h"
#include "FileOps.h"
#include "Language.h"
#include "PictureRefusal.h"
#include "PrintItems.h"
#include "NameLines.h"
#include "ProgramWindows.h"
#include "Rounding.h"
#include "SaveFailure.h"
#include "WindowLinks.h"

using kalvora::report::PrintResult;
using kalvora::report::Report;

TPictureReport::TPictureReport(const QString& instanceName, const QString& caption, QWidget* parent)
    : PrintReportWindow(instanceName, parent) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  PicImage1 = new PicImageControl(this);
  PicImage1->setObjectName("PicImage1");
  layout->addWidget(PicImage1);
  // The control stays in the layout but hidden.
  PicImage1->hide();
}

TPictureReport::~TPictureReport() = default;

void TPictureReport::Print() { run(false); }
void TPictureReport::Preview() { run(true); }

void TPictureReport::FinishPrint() {
  endBusy();
  // endBusy comes first, so a cursor raised by a job that left early is restored. Resetting temp_
  // removes the folder together with its copies.
  FItems.reset();
  temp_.reset();
}

void TPictureReport::PrintReport(bool preview, int printWidth, const QString& paper) {
  FPrintWidth = printWidth;
  if (!paper.isEmpty()) FPaperFormat = paper;
  if (preview)
    Preview();
  else
    Print();
  // run already called FinishPrint through its Cleanup. This second call finds busy_ false and
  // both pointers empty, so it changes nothing.
  FinishPrint();
}

bool TPictureReport::PrinterReady() const { return kalvora::report::PrinterAvailable(); }

QString TPictureReport::TempFolder() const { return temp_ ? temp_->path() : QString(); }

QString TPictureReport::SlideshowFolder() const { return FRun.SlideshowFolder(); }

// Scaling many large pictures takes a while: the wait cursor and the main window's progress
// bar and status line show that the job is working, until it reaches 100.
void TPictureReport::SetProgress(int percent) {
  progress_ = percent;
  // Override cursors stack, so the cursor is pushed only once per busy phase, matching the single
  // restore in endBusy.
  if (percent < 100 && !busy_) {
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  // The bar and the text get the value clamped to 0..100, while the signal carries the raw value.
  if (MainWindowLink* main = MainWindow(); busy_ && main)
    main->ShowProgress(std::clamp(percent, 0, 100), InLanguage("Ausdruck wird vorbereitet: %1 %", "Preparing the print: %1 %")
                                                        .arg(std::clamp(percent, 0, 100)));
  emit progressChanged(percent);
  // Repaints the bar and status line during a long loop without letting user input start anything
  // else meanwhile.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (percent >= 100) endBusy();
}

void TPictureReport::endBusy() {
  if (!busy_) return;
  busy_ = false;
  QApplication::restoreOverrideCursor();
  if (MainWindowLink* main = MainWindow()) main->ShowProgress(-1, QString());
}

bool TPictureReport::run(bool preview) {
  // The copies and the item list go on every road out of here, errors included.
  struct Cleanup {
    TPictureReport* r;
    ~Cleanup() { r->FinishPrint(); }
  } cleanup{this};

  // Only printing needs a printer; a preview can run without one.
  if (!preview && !kalvora::report::PrinterAvailable()) {
    shellwin::Inform(InLanguage("Es ist kein Drucker eingerichtet.", "No printer is set up.") + "\n" +
                     shellwin::Text(10208, "Der Ausdruck kann nicht gestartet werden."));
    return false;
  }
  Report report;
  if (!Prepare(report)) return false;
  // This is set after Prepare, so the scaling inside BuildReport reports through direct
  // SetProgress calls instead.
  report.onProgress = [this](int p) { SetProgress(p); };
  // The skipped names are told once, before the preview or the print starts.
  if (!FSkipped.isEmpty()) tellSkipped(FSkipped);
  if (preview) {
    report.closeCaption = InLanguage("Schließen", "Close");
    // A print from the preview's print dialog that fails is told at once; the preview stays
    // open, so another file or printer can be tried from there.
    bool failed = false;
    // The callback can run for each failed print from the preview. failed stays true even if a
    // later attempt succeeds.
    const Report::PreviewOutcome printed = report.preview(this, [&failed](const Report::PreviewOutcome& f) {
      failed = true;
      if (!f.pdf.isEmpty()) {
        QString text = InLanguage("Der Ausdruck konnte nicht als PDF-Datei gespeichert werden, eine vorhandene "
                                  "Datei bleibt unverändert:",
                                  "The print could not be saved as a PDF file; an existing file is left unchanged:") +
                       "\n" + QDir::toNativeSeparators(f.pdf);
        shellwin::Inform(shellwin::WithReason(text, shellwin::WriteFailureReason(f.failure)));
      } else {
        shellwin::Inform(InLanguage("Der Drucker hat den Ausdruck nicht angenommen.",
                                    "The printer did not accept the print job."));
      }
    });
    // Printed into a file from the preview's print dialog: the user learns where it went.
    if (printed.pdf.isEmpty()) return !failed;
    shellwin::Inform(InLanguage("Der Ausdruck wurde als PDF-Datei gespeichert:", "The print was saved as a PDF file:") +
                     "\n" + QDir::toNativeSeparators(printed.pdf));
    return true;
  }
  switch (kalvora::report::PrintReport(report)) {
    case PrintResult::Printed:
      return true;
    case PrintResult::NoPrinter:
      shellwin::Inform(InLanguage("Es ist kein Drucker eingerichtet.", "No printer is set up.") + "\n" +
                       shellwin::Text(10208, "Der Ausdruck kann nicht gestartet werden."));
      return false;
    case PrintResult::Failed:
      shellwin::Inform(InLanguage("Der Drucker hat den Ausdruck nicht angenommen.",
                                  "The printer did not accept the print job."));
      return false;
  }
  // This is reached only when the result is none of the three listed values.
  return false;
}

void TPictureReport::tellSkipped(const QStringList& skipped) {
  shellwin::Inform(InLanguage("Diese Bilder konnten nicht gelesen werden und fehlen im Ausdruck:",
                              "These pictures could not be read and are left out of the print:") +
                   "\n" + shellwin::NameLines(skipped));
}

bool TPictureReport::Prepare(Report& report) {
  // These are reset per run, so a second job in the same window carries nothing over from the
  // first.
  FSkipped.clear();
  FIndex = 0;
  progress_ = 0;
  MainWindowLink* main = MainWindow();
  if (!main) return false;
  FRun = main->Run();
  // QTemporaryDir replaces the XXXXXX with random characters, giving each run its own folder.
  temp_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/kalvora-print-XXXXXX");
  if (!temp_->isValid()) {
    shellwin::Inform(InLanguage("Für den Ausdruck kann kein temporärer Ordner angelegt werden.",
                                "No temporary folder can be made for printing."));
    // With temp_ empty, TempFolder answers an empty string.
    temp_.reset();
    return false;
  }
  if (!LoadItems()) return false;
  // The folder is checked only when there are items; an empty list goes straight to BuildReport.
  if (FItems->count() > 0 && !QFileInfo(SlideshowFolder()).isDir()) {
    shellwin::Inform(InLanguage("Der Ordner der Diashow ist nicht mehr vorhanden:",
                                "The slideshow's folder is gone:") +
                     "\n" + QDir::toNativeSeparators(SlideshowFolder()));
    return false;
  }
  return BuildReport(report);
}

bool TPictureReport::LoadItems() {
  FItems = std::make_unique<kalvora::StringList>();
  if (FRun.printAllPictures) {
    FItems->lines() = FRun.pictures;
    return true;
  }
  QStringList lines;
  if (!ReadPrintList(FRun.programFolder + "Print.txt", lines)) {
    shellwin::Inform(InLanguage("Die Liste der gewählten Bilder (Print.txt) fehlt. Bitte wählen Sie die Bilder neu aus.",
                                "The list of chosen pictures (Print.txt) is missing. Please choose the pictures again."));
    return false;
  }
  FItems->lines() = lines;
  return true;
}

bool TPictureReport::ParseItem(int index) {
  const QString line = (*FItems)[index];
  const PrintItem item = ParsePrintLine(line);
  FCaption = item.caption;
  FFileName.clear();
  if (!item.valid) {
    // Blank lines are passed over silently. Other bad lines are recorded by their file name, or by
    // the first 80 characters of the trimmed line when they name none.
    if (!line.trimmed().isEmpty()) FSkipped << (item.fileName.isEmpty() ? line.trimmed().left(80) : item.fileName);
    return false;
  }
  FFileName = kalvora::ResolveNoCase(SlideshowFolder() + item.fileName);
  return true;
}

bool TPictureReport::PreparePicture(const QString& fileName, int width, QString& copy, QSize& size) {
  const QString name = QFileInfo(fileName).fileName();
  // Read whole through the bounded reader: a pipe or a device under the name never blocks the
  // print, nor does a huge file fill the memory.
  QByteArray bytes;
  // When reading fails or memory runs out, no picture can be decoded, and the item ends at the
  // isNull test below.
  try {
    kalvora::ReadRegularFile(fileName, bytes, kalvora::kPictureFileLimit);
  } catch (const std::bad_alloc&) {
    bytes = QByteArray();
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // With the orientation ignored, size() gives the stored dimensions, the same ones the scaled
  // size is set against.
  reader.setAutoTransform(false);
  const QSize source = reader.size();
  QImage img;
  // Unknown or zero dimensions, or a width of 0, leave img null, so the picture is skipped.
  if (source.width() > 0 && source.height() > 0 && width > 0) {
    // Halves go to the even neighbour.
    const double r = double(source.width()) / source.height();
    // The longer side gets width. For 4000x3000 at 300, r is 1.333 and the size is 300x225;
    // 3000x4000 gives 225x300. The max keeps a very thin picture at least 1 pixel.
    size = r >= 1 ? QSize(width, std::max(1, kalvora::RoundHalfEven(width / r)))
                  : QSize(std::max(1, kalvora::RoundHalfEven(width * r)), width);
    reader.setScaledSize(size);
    img = reader.read();
  }
  if (img.isNull()) {
    FSkipped << shellwin::RefusedPicture(fileName);
    return false;
  }
  // Some formats ignore the requested scaled size, so the result is scaled to the exact size here.
  if (img.size() != size) img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  copy = temp_->filePath("_PRINT_" + name);
  // The copy is converted to RGB32 and saved as a JPEG of quality 90. When saving fails, only the
  // bare file name is recorded.
  if (!img.convertToFormat(QImage::Format_RGB32).save(copy, "JPG", 90)) {
    FSkipped << name;
    return false;
  }
  return true;
}
