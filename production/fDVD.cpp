#include "fDVD.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>

#include "BoundedRead.h"
#include "FormButtons.h"
#include "Language.h"
#include "MpegEncoder.h"
#include "PicImageVCL.h"
#include "FileOps.h"
#include "FileProblem.h"
#include "Rounding.h"
#include "Prompter.h"
#include "RunDefaults.h"
#include "AtomicFile.h"
#include "SaveFailure.h"
#include "ShellOpen.h"
#include "SoundTrack.h"
#include "fAnweisung.h"
#include "NameLines.h"
#include "fWave.h"

TDVDForm* DVDForm = nullptr;

namespace {

QString WithSlash(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith('/') || folder.endsWith('\\')) return folder;
  return folder + "/";
}

// The run's own files in the work folder, and nothing else.
bool IsRunFile(const QString& name) {
  static const QRegularExpression own(
      "^(inp\\d{4,9}\\.bmp|inp\\d{4,9}_key\\.jpg|inp\\d{7,12}\\.jpg|test_\\d{4,9}\\.jpg|test_quantity\\.nno|temp\\.jpg|"
      "inp\\d{3}\\.wav|input\\.wav|awtemp\\.avi)$",
      QRegularExpression::CaseInsensitiveOption);
  return own.match(name).hasMatch();
}

// The high-quality frames under their display-order names: four digits, more past 9999 (the
// encoder reads the same pattern).
int CountDisplayFrames(const QString& folder) {
  static const QRegularExpression frame("^Test_\\d{4,9}\\.jpg$");
  int n = 0;
  for (const QString& name : QDir(folder).entryList({"Test_*.jpg"}, QDir::Files))
    if (frame.match(name).hasMatch()) ++n;
  return n;
}

}  // namespace

void DesktopVideoPlayer(const QString& file, QObject* context, const std::function<void(const QString&)>& done) {
  // A known player on the path, when the desktop has none set up.
  const auto known = [] {
    for (const char* name : {"mpv", "vlc", "celluloid", "totem", "smplayer", "mplayer", "ffplay"}) {
      const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
      if (!program.isEmpty()) return program;
    }
    return QString();
  };
  if (QStandardPaths::findExecutable("xdg-mime").isEmpty()) {
    done(known());
    return;
  }
  // The desktop's answer comes while the window goes on; after 5 s it counts as none. The query
  // goes with the window when that closes first.
  struct Query : QObject {
    using QObject::QObject;
    QTemporaryDir dir;
    kalvora::ChildProgram child;
    QTimer limit;
    bool answered = false;
  };
  auto* q = new Query(context);
  const auto answer = [q, done, known](bool ended) {
    if (q->answered) return;
    q->answered = true;
    q->limit.stop();
    bool set = false;
    if (ended && !q->child.crashed() && q->child.exitCode() == 0) {
      QFile out(q->dir.filePath("default"));
      set = out.open(QIODevice::ReadOnly) && !out.read(4096).trimmed().isEmpty();
    } else {
      qWarning("xdg-mime query default: %s", ended ? "failed" : "no answer within 5 s");
    }
    // Told from the event loop: the query must not go while it reports.
    QTimer::singleShot(0, q, [q, done, set, known] {
      done(set ? QStringLiteral("desktop") : known());
      q->deleteLater();
    });
  };
  const QString mime = file.endsWith(".avi", Qt::CaseInsensitive) ? "video/x-msvideo" : "video/mpeg";
  q->child.outputFile = q->dir.filePath("default");
  q->child.finished = [answer](int, bool) { answer(true); };
  if (const int error = q->dir.isValid() ? q->child.start("xdg-mime", {"query", "default", mime}, QString(), true)
                                         : ENOSPC) {
    qWarning("xdg-mime could not be started: %s", std::strerror(error));
    delete q;
    done(known());
    return;
  }
  q->limit.setSingleShot(true);
  QObject::connect(&q->limit, &QTimer::timeout, q, [q, answer] {
    q->child.stop(0);
    answer(false);
  });
  q->limit.start(5000);
}

QString ReplaceUmlauts(const QString& text) {
  QString s = text;
  for (QChar& c : s) {
    const char16_t u = c.unicode();
    if (u == ' ' || u == '\'') c = '_';
    else if (u == '&') c = 'a';
    else if (QStringView(u"*:()\\/><").contains(c)) c = 'x';
    else if (QStringView(u".-!$%=\"§?,´`€éáúóêâûô").contains(c)) c = '_';
  }
  QString r;
  for (const QChar c : s) {
    switch (c.unicode()) {
      case u'ä': r += "ae"; break;
      case u'Ä': r += "Ae"; break;
      case u'ö': r += "oe"; break;
      case u'Ö': r += "Oe"; break;
      case u'ü': r += "ue"; break;
      case u'Ü': r += "Ue"; break;
      case u'ß': r += "ss"; break;
      default: r += c;
    }
  }
  r = r.toLower();
  // Only characters every file system takes; the name stays far below 255 bytes.
  for (QChar& c : r)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) c = '_';
  return r.left(200);
}


TDVDForm::TDVDForm(QWidget* parent) : TForm("DVDForm", parent) {
  setWindowTitle(QString::fromUtf8("Diashow erzeugen"));
  auto* layout = new QVBoxLayout(this);
  StepLabel = new QLabel(this);
  StepLabel->setObjectName("StepLabel");
  // A long status (the AVI writer's waiting notice) is cut at the window's edge instead of
  // widening the window.
  StepLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(StepLabel);
  auto* bar = new QHBoxLayout;
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  bar->addWidget(ProgressBar1, 1);
  PercentLabel = new QLabel(this);
  PercentLabel->setObjectName("PercentLabel");
  // As wide as its widest figure, so the bar keeps its length while the figure changes.
  PercentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  PercentLabel->setText("100%");
  PercentLabel->setFixedWidth(PercentLabel->sizeHint().width());
  PercentLabel->clear();
  bar->addWidget(PercentLabel);
  layout->addLayout(bar);
  ArbeiteLabel = new QLabel(this);
  ArbeiteLabel->setObjectName("ArbeiteLabel");
  ArbeiteLabel->setVisible(false);
  layout->addWidget(ArbeiteLabel);
  // The log's panel keeps its frame and colour whole; the log itself (text and scroll bar) can
  // be kept to a part of it, clear of a capture window.
  logPanel_ = new QFrame(this);
  logPanel_->setObjectName("LogPanel");
  Memo1 = new QPlainTextEdit(logPanel_);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  logPanel_->setFrameStyle(Memo1->frameStyle());
  logPanel_->setBackgroundRole(QPalette::Base);
  logPanel_->setAutoFillBackground(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  auto* panelLayout = new QVBoxLayout(logPanel_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(Memo1);
  layout->addWidget(logPanel_, 1);
  PicImage1 = new TPicImage(this);
  PicImage1->setObjectName("PicImage1");
  PicImage1->setVisible(false);
  layout->addWidget(PicImage1);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  VideoBitBtn = new QPushButton(LanguageText(2402, "Video ansehen", "Watch video"), this);
  VideoBitBtn->setObjectName("VideoBitBtn");
  CloseBitBtn = new QPushButton(LanguageText(2403, "Schließen", "Close"), this);
  CloseBitBtn->setObjectName("CloseBitBtn");
  AbortBitBtn = new QPushButton(LanguageText(2404, "Abbrechen", "Cancel"), this);
  AbortBitBtn->setObjectName("AbortBitBtn");
  AbortBitBtn->setEnabled(false);
  for (QPushButton* b : {VideoBitBtn, CloseBitBtn, AbortBitBtn}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  // The buttons keep to the left: the capture window may cover the row's right end.
  buttons->addStretch(1);
  connect(VideoBitBtn, &QPushButton::clicked, this, [this] { VideoBitBtnClick(); });
  connect(CloseBitBtn, &QPushButton::clicked, this, [this] { CloseBitBtnClick(); });
  connect(AbortBitBtn, &QPushButton::clicked, this, [this] { AbortBitBtnClick(); });
  StepLabel->setText(LanguageText(2400, "Bitte warten", "Please wait"));
  ArbeiteLabel->setText(LanguageText(2401, "Das Video wird erstellt ...", "Making the video ..."));
  AviWriter1 = new TAviWriter(this);
  AviWriter1->setObjectName("AviWriter1");
  AviWriter1->FrameTime = 1000;
  AviWriter1->Stretch = false;
  Frames.PicImage1 = PicImage1;
  resize(720, 520);
  setWindowState(windowState() | Qt::WindowMaximized);  // the run fills the screen
}

void TDVDForm::convertPictures() {
  Frames.HighQuality = HighQuality;
  Frames.SetFrameSize(Pal, Mode);
  Frames.ConvertPictures(run_);
}

void TDVDForm::WriteLog(const QString& line) {
  if (run_.programFolder.isEmpty()) return;
  QFile f(LogFile());
  // Appended and closed per line, so the log is whole even when the program ends abruptly.
  errno = 0;
  if (f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write((line + "\r\n").toUtf8()) >= 0 && f.flush()) return;
  // The run goes on without its log; the user learns it once a run, with the reason.
  if (logFailureTold_) return;
  logFailureTold_ = true;
  const int error = errno ? errno : EIO;
  memo(FileProblemText(LanguageText(12049, "Das Protokoll kann nicht geschrieben werden:", "The log cannot be written:"),
                       LogFile(), shellwin::WriteFailureReason(atomicfile::FailureOfErrno(error))));
}

QStringList TDVDForm::ClearWorkFolder(const QString& folder) {
  QStringList left;
  if (folder.isEmpty() || QDir::isRelativePath(folder) || !QFileInfo(folder).isDir()) return left;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (IsRunFile(name)) {
      QFile f(dir.filePath(name));
      f.setPermissions(f.permissions() | QFileDevice::WriteOwner);
      if (::unlink(QFile::encodeName(f.fileName()).constData()) != 0 && errno != ENOENT)
        left << name + " (" + shellwin::WriteFailureReason(atomicfile::FailureOfErrno(errno)) + ")";
    }
  QApplication::restoreOverrideCursor();
  return left;
}

QString TDVDForm::leftInWorkFolder(const QStringList& left) const {
  if (left.isEmpty()) return QString();
  return LanguageText(14302, "Alte Dateien im Arbeitsordner konnten nicht gelöscht werden:",
              "Old files in the work folder could not be deleted:") +
         "\n" + QDir::toNativeSeparators(run_.encoderFolder) + "\n" + shellwin::NameLines(left);
}

void TDVDForm::tidyWorkFolder() {
  // The run goes on or has ended: what stays behind is only told, each file once a run.
  QStringList left;
  for (const QString& name : ClearWorkFolder(run_.encoderFolder))
    if (!leftTold_.contains(name)) left << name;
  leftTold_ << left;
  if (const QString text = leftInWorkFolder(left); !text.isEmpty()) {
    memo(text);
    WriteLog(text);
  }
}

void TDVDForm::makeFolder(const QString& folder) const {
  kalvora::WriteFailure why = kalvora::WriteFailure::None;
  kalvora::FailedLevel failed;
  if (kalvora::ForceDirectories(folder, &why, &failed)) return;
  // Named at the part that stood in the way: the first one missing, or a file in its place.
  throw Failure{FileProblemText(
      LanguageText(14300, "Der Ordner konnte nicht angelegt werden:", "The folder could not be created:"),
      failed.path.isEmpty() ? folder : failed.path + "/",
      failed.notAFolder ? LanguageText(14301, "an seiner Stelle steht eine Datei", "a file stands in its place")
                        : shellwin::WriteFailureReason(why))};
}

QString TDVDForm::ResultFile() const {
  return WithSlash(run_.videoFolder) + ReplaceUmlauts(run_.diashowTitle) + "_" + Mode + (HighQuality ? ".mpg" : ".avi");
}


void TDVDForm::repaintNow() {
  repaint();
  QCoreApplication::processEvents();
}

void TDVDForm::progressTo(int64_t done, int64_t total) {
  // A step's last item is not the run's end: 100 only when the whole video is made.
  const int percent = std::min(kalvora::PercentDone(done, total), 99);
  PercentLabel->setText(QString::number(percent) + "%");
  ProgressBar1->setValue(percent);
  repaintNow();
}

void TDVDForm::step(const QString& line, int64_t done, int64_t total) {
  // Both before the window is painted: the line never shows beside the last step's figure.
  StepLabel->setText(line);
  progressTo(done, total);
}

void TDVDForm::memo(const QString& line) { Memo1->appendPlainText(line); }

void TDVDForm::status(const QString& line) {
  StepLabel->setText(line);
  StepLabel->repaint();
}

kalvora::ProgramResult TDVDForm::runAndWait(const QString& folder, const QString& program, const QStringList& args) {
  kalvora::ProgramResult r = kalvora::RunProgramAndWait(program, args, folder, -1, [this] { return FAborted; });
  if (!r.started) kalvora::ShowMessage(StartFailureText(program, r.startError));
  if (r.stopped) r.exitCode = 0;
  return r;
}

void TDVDForm::MakeVideo(const SlideshowRun& run) {
  if (running_) return;  // one run at a time
  running_ = true;
  run_ = run;
  run_.encoderFolder = WithSlash(run_.encoderFolder);
  run_.programFolder = WithSlash(run_.programFolder);
  FAborted = false;
  FFailed = false;
  logFailureTold_ = false;
  leftTold_.clear();
  // The question below is asked over a window that shows this run, not the last one's end.
  PercentLabel->setText("0%");
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->resetFormat();
  status(LanguageText(2400, "Bitte warten", "Please wait"));
  Memo1->clear();
  // Every kind of video can be watched here: the desktop's players play MPEG-1, MPEG-2 and AVI.
  VideoBitBtn->setVisible(true);
  VideoBitBtn->setEnabled(false);
  if (!keepOrReplace()) {
    running_ = false;
    return;
  }
  // Busy: the rest of the program waits, this window stays usable.
  setBusyModality(true);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ArbeiteLabel->setVisible(true);
  CloseBitBtn->setEnabled(false);
  AbortBitBtn->setEnabled(true);
  QFile::remove(LogFile());
  WriteLog("BEGIN");
  const QSize size = VideoFrameSize(Pal, Mode);
  FFrameWidth = size.width();
  FFrameHeight = size.height();
  WriteLog(QString("MODE: %1 %2").arg(Pal ? "PAL" : "NTSC", Mode));
  PicImage1->resize(FFrameWidth, FFrameHeight);
  FCanClose = false;
  FPictureList.clear();
  output_ = ResultFile();
  try {
    if (run_.encoderFolder.isEmpty() || QDir::isRelativePath(run_.encoderFolder))
      throw Failure{LanguageText(12009, "Der Arbeitsordner fehlt.", "The work folder is missing.")};
    makeFolder(run_.encoderFolder);
    makeFolder(run_.videoFolder);
    if (const QString left = leftInWorkFolder(ClearWorkFolder(run_.encoderFolder)); !left.isEmpty()) throw Failure{left};
    WriteLog(QString::fromUtf8("Die Dateien früherer Läufe (inp*.bmp, inp*_Key.jpg, inp*.jpg, Test_*.jpg, "
                               "Test_quantity.nno, Temp.jpg, Inp*.wav, Input.wav, AWTemp.avi) im Arbeitsordner ") +
             QDir::toNativeSeparators(run_.encoderFolder) + QString::fromUtf8(" wurden gelöscht"));

    step(LanguageText(12041, "Bilder vorbereiten", "Preparing the pictures"), 0, 1);
    Frames.WriteLog = [this](const QString& s) { WriteLog(s); };
    Frames.MemoAdd = [this](const QString& s) { memo(s); };
    Frames.Step = [this](const QString& line, int done, int total) { step(line, done, total); };
    Frames.Repaint = [this] { repaintNow(); };
    Frames.Aborted = [this] { return FAborted; };
    Frames.ProgressWindow = this;
    Frames.CaptureCovers = [this](const QRect& covered) { KeepLogClearOf(covered); };
    convertPictures();
    // Refused lines are not in the video, nor in its sound length.
    FSlideCount = Frames.PictureCount();
    if (!FAborted) {
      step(LanguageText(12042, "Musiktitel zählen", "Counting the music titles"), 0, 1);
      prepareAudio();
    }
    if (!FAborted) {
      if (HighQuality)
        encodeStep();
      else
        aviStep();
    }
    if (!FAborted) WriteLog("END");
    endBlock();
  } catch (const Failure& f) {
    failureBlock(f.text);
  } catch (const std::exception& e) {
    failureBlock(QString::fromUtf8(e.what()));
  } catch (...) {
    failureBlock(LanguageText(12010, "Unbekannter Fehler", "Unknown error"));
  }
}

bool TDVDForm::keepOrReplace() {
  const QString file = ResultFile();
  if (!QFileInfo(file).isFile()) return true;
  const QString question = LanguageText(12030, "Dieses Video gibt es schon:", "This video already exists:") + "\n" +
                           QDir::toNativeSeparators(file) + "\n\n" +
                           LanguageText(12031, "Soll es durch das neue Video ersetzt werden?", "Do you want to replace it with the new video?");
  if (kalvora::CurrentPrompter().message(kalvora::MsgKind::Confirmation, windowTitle(), question,
                                         kalvora::mbYes | kalvora::mbNo) == kalvora::mrYes)
    return true;
  // Nothing has been touched: the video, the work folder and the log of the last run stay.
  const QString kept = LanguageText(12033, "Das vorhandene Video bleibt erhalten.", "The existing video is kept.");
  memo(kept);
  status(kept);
  CloseBitBtn->setEnabled(true);
  AbortBitBtn->setEnabled(false);
  FCanClose = true;
  close();
  return false;
}

void TDVDForm::prepareAudio() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!run_.audioFiles.isEmpty()) {
    step(LanguageText(12043, "Musik vorbereiten", "Preparing the music"), 0, 1);
    WriteLog("START: AUDIO");
  } else {
    WriteLog(QString::fromUtf8("KEINE AUDIO DATEI FÜR DIE DIASHOW AUSGEWÄHLT"));
  }
  QApplication::restoreOverrideCursor();
  repaintNow();
  TSoundTrackHost host;
  host.WriteLog = [this](const QString& s) { WriteLog(s); };
  host.SetMemo = [this](const QString& s) { memo(s); };
  host.Repaint = [this] { repaintNow(); };
  host.Aborted = [this] { return FAborted; };
  host.RunAndWait = [this](const QString& folder, const QString& program, const QStringList& args) {
    return runAndWait(folder, program, args);
  };
  TSoundTrack track(host);
  track.FAudioList = run_.audioFiles;
  track.FEncoderFolder = run_.encoderFolder;
  if (!track.PrepareTitles()) throw Failure{track.FailureText};
  if (FAborted || run_.audioFiles.isEmpty()) return;
  const int jpgs = CountDisplayFrames(run_.encoderFolder);
  const double secs = SecondsFromText(run_.secondsPerPicture);
  const int seconds = TSoundTrack::SoundSeconds(FSlideCount, secs, HighQuality, jpgs, FramesPerSecondOrDefault(run_));
  TWaveForm wave(this);
  if (!track.MakeSoundTrack(seconds, &wave)) throw Failure{track.FailureText};
}

void TDVDForm::aviStep() {
  WriteLog("START: AVI");
  FPictureList.clear();
  QDir dir(run_.encoderFolder);
  for (const QString& f : dir.entryList({"*.bmp"}, QDir::Files, QDir::Name))
    if (IsRunFile(f)) FPictureList << run_.encoderFolder + f;
  // An earlier video stays until the writer puts the new one in its place, so an abort or a
  // failure keeps it.
  AviWriter1->FileName = output_;
  AviWriter1->Width = FFrameWidth;
  AviWriter1->Height = FFrameHeight;
  const double secs = SecondsFromText(run_.secondsPerPicture);
  AviWriter1->FrameTime = int(kalvora::RoundHalfEven(secs * 1000));
  AviWriter1->Stretch = false;
  AviWriter1->SetTempFileName(run_.encoderFolder + "AWTemp.avi");
  step(LanguageText(12050, "Bilder zum Video hinzufügen", "Adding the pictures to the video"), 0, 1);
  FBitmapCount = 0;
  std::vector<std::unique_ptr<TBitmap>> bitmaps;
  AviWriter1->Bitmaps.clear();
  for (const QString& file : FPictureList) {
    if (FAborted) return;
    if (!QFileInfo::exists(file)) continue;
    auto bmp = std::make_unique<TBitmap>();
    bmp->LoadFromFile(file);
    AviWriter1->Bitmaps << bmp.get();
    bitmaps.push_back(std::move(bmp));
    WriteLog("     AviWriter1.Bitmaps.Add: " + QFileInfo(file).fileName());
    ++FBitmapCount;
    step(LanguageText(12044, "Bilder zum Video hinzufügen: Bild %1 von %2", "Adding the pictures to the video: picture %1 of %2")
             .arg(FBitmapCount)
             .arg(FPictureList.size()),
         FBitmapCount, FPictureList.size());
    memo(LanguageText(12002, "Bild", "Picture") + " " + QString::number(FBitmapCount) + " " +
         LanguageText(12003, "zum Video hinzugefügt", "added to the video"));
  }
  if (QFileInfo::exists(run_.encoderFolder + "Input.wav")) {
    AviWriter1->SetWavFileName(run_.encoderFolder + "Input.wav");
    WriteLog("     AviWriter: Audiodatei=Input.wav");
  } else {
    AviWriter1->SetWavFileName(QString());
    WriteLog("     AviWriter: File not exist Input.wav --> AVI ohne Audio herstellen");
  }
  AviWriter1->OnProgress = [this](QObject*, TProgressStage, uint8_t percent, bool, const QRect&, const QString& msg) {
    memo(msg);
    WriteLog("        AVIWriter: " + msg);
    step(msg, percent, 100);
    if (FAborted) throw EAviWriterError(LanguageText(12001, "Abgebrochen.", "Cancelled."));
  };
  WriteLog("     Start: AviWriter");
  try {
    AviWriter1->Write();
  } catch (const EAviWriterError&) {
    AviWriter1->Bitmaps.clear();
    if (FAborted) return;
    throw;
  }
  AviWriter1->Bitmaps.clear();
  WriteLog("     Fertig: AviWriter");
  if (QFileInfo(output_).size() <= 0) throw Failure{LanguageText(12011, "Das Video ist leer.", "The video is empty.")};
  tidyWorkFolder();
  WriteLog("FERTIG: AVI");
}

void TDVDForm::encodeStep() {
  const QString input = run_.encoderFolder + "Input.wav";
  const QString silence = run_.programFolder + "empty.wav";
  if (!QFileInfo::exists(input) && QFileInfo::exists(silence)) {
    kalvora::WriteFailure why = kalvora::WriteFailure::None;
    if (!kalvora::CopyFileReplace(silence, input, &why))
      throw Failure{FileProblemText(
          LanguageText(10201, "Folgende Dateien konnten nicht kopiert werden:", "The following files could not be copied:"), silence,
          shellwin::WriteFailureReason(why))};
  }
  WriteLog("START: MPEG " + QFileInfo(output_).fileName());
  step(LanguageText(12012, "MPEG-Video wird erstellt", "Encoding the MPEG video"), 0, 1);
  QElapsedTimer shown;
  shown.start();
  SetMPDXProgress([this, &shown](int64_t done, int64_t total) {
    if (shown.elapsed() > 100 || done == total) {
      progressTo(done, total);
      shown.restart();
    }
    return !FAborted;
  });
  const QByteArray folder = QDir::toNativeSeparators(run_.encoderFolder).toUtf8();
  const QByteArray out = output_.toUtf8();
  const char* folderPtr = folder.constData();
  const char* outPtr = out.constData();
  OpenMPDX(&folderPtr, &outPtr);
  EncodeMPDX();
  SetMPDXProgress(nullptr);
  const auto& r = MPDXResult();
  WriteLog(QString("     MPEG: %1 Bilder").arg(r.VideoFrames));
  if (r.Status == kalvora::mpeg::EncodeStatus::Aborted || FAborted) return;
  if (r.Status != kalvora::mpeg::EncodeStatus::Done)
    throw Failure{r.WriteWhy != kalvora::WriteFailure::None ? UnwrittenFileText(r.UnwrittenFile, r.WriteWhy) : r.ErrorText};
  if (QFileInfo(output_).size() <= 0) {
    QFile::remove(output_);
    throw Failure{LanguageText(12011, "Das Video ist leer.", "The video is empty.")};
  }
  WriteLog("FERTIG: MPEG");
}

void TDVDForm::endBlock() {
  FPictureList.clear();
  tidyWorkFolder();
  CloseBitBtn->setEnabled(true);
  VideoBitBtn->setEnabled(!FAborted && VideoMade());
  AbortBitBtn->setEnabled(false);
  // After an abort every display says so: the bar stays where the run stopped and names it.
  const QString done = FAborted ? LanguageText(12001, "Abgebrochen.", "Cancelled.") : LanguageText(12007, "Fertig.", "Done.");
  memo(" ");
  memo(done);
  status(done);
  WriteLog(done);
  if (FAborted) {
    ProgressBar1->setFormat(done);
    ProgressBar1->setTextVisible(true);
  } else {
    ProgressBar1->setValue(100);
  }
  PercentLabel->clear();
  ArbeiteLabel->setVisible(false);
  QApplication::restoreOverrideCursor();
  QApplication::beep();
  FCanClose = true;
  running_ = false;
  setBusyModality(false);
  if (FAborted) {
    showHint(LanguageText(4605, "Die Erstellung wurde abgebrochen.", "The production was cancelled."),
             LanguageText(4614, "Es wurde kein Video erstellt.", "No video was made."), false);
    close();
  }
}

void TDVDForm::failureBlock(const QString& why) {
  // Whatever the failing step left behind is not a video; an earlier video is kept (the new
  // one replaces it only when it is whole).
  QFile::remove(output_ + ".part");
  FPictureList.clear();
  tidyWorkFolder();
  CloseBitBtn->setEnabled(true);
  VideoBitBtn->setEnabled(false);
  AbortBitBtn->setEnabled(false);
  const QString failed = LanguageText(12008, "Fehler: das Video konnte nicht erstellt werden.", "Error: the video could not be made.");
  if (!why.isEmpty()) {
    memo(why);
    WriteLog(why);
  }
  memo(failed);
  WriteLog(failed);
  status(failed);
  ProgressBar1->setValue(0);
  PercentLabel->setText("0%");
  ArbeiteLabel->setVisible(false);
  FFailed = true;
  QApplication::restoreOverrideCursor();
  FCanClose = true;
  running_ = false;
  setBusyModality(false);
}

// Qt takes a changed modality only from a hidden window (and keeps stale modal entries
// otherwise), so the window is hidden and shown again around the change.
void TDVDForm::setBusyModality(bool modal) {
  const Qt::WindowModality want = modal ? Qt::ApplicationModal : Qt::NonModal;
  if (windowModality() != want) {
    const bool visible = isVisible();
    if (visible) hide();
    setWindowModality(want);
    if (visible || modal) show();
  } else if (modal && !isVisible()) {
    show();
  }
}

void TDVDForm::showHint(const QString& main, const QString& sub, bool nero) {
  std::unique_ptr<TAnweisungForm> own;
  TAnweisungForm* hint = AnweisungForm;
  if (!hint) {
    own = std::make_unique<TAnweisungForm>(this);
    hint = own.get();
  }
  // No player icon left over from an earlier hint: a video is no slideshow started from it.
  hint->ShowDone(main, sub, false, nero);
}

void TDVDForm::AbortBitBtnClick() {
  if (!running_ || FAborted) return;
  memo(" ");
  memo(LanguageText(12032, "Abbruch ... bitte warten", "Cancelling ... please wait"));
  // The running step notices the flag at its next test; the end block cleans up.
  FAborted = true;
  AbortBitBtn->setEnabled(false);
  if (WaveForm && WaveForm->isVisible()) WaveForm->close();
}

void TDVDForm::CloseBitBtnClick() {
  if (!FCanClose) return;
  const QString folder = QDir::toNativeSeparators(run_.videoFolder);
  // The log is named with its place: the program folder is not one a user knows.
  const QString details =
      LanguageText(4615, "Die Einzelheiten stehen in der Datei Diashow.log.", "Details are in the file Diashow.log.") + "\n" +
      QDir::toNativeSeparators(LogFile());
  if (FFailed) {
    showHint(LanguageText(4606, "Das Video konnte nicht erstellt werden.", "The video could not be made."), details, false);
  } else if (!VideoMade()) {
    // The video has gone since the run (removed, its disk taken away): nothing to burn or to watch.
    showHint(LanguageText(4614, "Es wurde kein Video erstellt.", "No video was made."), details, false);
  } else if (!HighQuality) {
    // The plain modes make an AVI for the PC, not a disc image: say what was made and where.
    const QString what = LanguageText(12017, "Das Video wurde gespeichert als", "The video was saved as") + " " +
                         QDir::toNativeSeparators(output_.isEmpty() ? ResultFile() : output_) + ".";
    showHint(LanguageText(12007, "Fertig.", "Done."),
             what + "\n" + LanguageText(12018,
                          "Es ist ein unkomprimiertes AVI-Video zum Abspielen am PC; eine Video-CD (VCD oder SVCD) "
                          "für den DVD-Player erstellen Sie mit den High-Quality-Diashows.",
                          "It is an uncompressed AVI video to play on a PC; a video CD (VCD or SVCD) for a DVD "
                          "player is made with the high quality slideshows."),
             true);
  } else if (Mode == "VCD") {
    showHint(LanguageText(4607, "Ihre Video-CD Diashow ist fertig.", "Your video CD slideshow is ready."),
             LanguageText(4622, "Brennen Sie die Datei aus dem Ordner", "Burn the file in the folder") + " " + folder + " " +
                 LanguageText(4623, "als Video-CD (VCD).", "as a video CD (VCD)."),
             true);
  } else {
    showHint(LanguageText(4608, "Ihre Super-Video-CD Diashow ist fertig.", "Your super video CD slideshow is ready."),
             LanguageText(4624, "Brennen Sie die Datei aus dem Ordner", "Burn the file in the folder") + " " + folder + " " +
                 LanguageText(4625, "als Super-Video-CD (SVCD).", "as a super video CD (SVCD)."),
             true);
  }
  close();
}

bool TDVDForm::VideoMade() const {
  const QFileInfo made(output_.isEmpty() ? ResultFile() : output_);
  return made.isFile() && made.size() > 0;
}

void TDVDForm::KeepLogClearOf(const QRect& covered) {
  const QRect inner = logPanel_->contentsRect();
  const QRect panel(logPanel_->mapToGlobal(inner.topLeft()), inner.size());
  const QRect hidden = covered.intersected(panel);
  QMargins keep;
  if (!hidden.isEmpty()) {
    // Each side of the covered part leaves a rectangle of the panel free: the largest one.
    const QMargins cuts[] = {{0, 0, panel.right() - hidden.left() + 1, 0},
                             {hidden.right() - panel.left() + 1, 0, 0, 0},
                             {0, 0, 0, panel.bottom() - hidden.top() + 1},
                             {0, hidden.bottom() - panel.top() + 1, 0, 0}};
    qint64 best = -1;
    for (const QMargins& cut : cuts) {
      const QRect free = panel.marginsRemoved(cut);
      const qint64 area = free.isValid() ? qint64(free.width()) * free.height() : 0;
      if (area > best) {
        best = area;
        keep = cut;
      }
    }
  }
  logPanel_->layout()->setContentsMargins(keep);
  logPanel_->layout()->activate();
  // The lines wrap to the new width; the newest stays in sight.
  Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
}

void TDVDForm::VideoBitBtnClick() {
  // The desktop's player shows the video; when there is none, or no video, the user is told.
  const QString file = ResultFile();
  if (!QFileInfo(file).isFile()) {
    kalvora::ShowMessage(LanguageText(12013, "Das Video wurde nicht gefunden:", "The video was not found:") + "\n" +
                         QDir::toNativeSeparators(file));
    return;
  }
  // The desktop opener starts even when nothing plays videos, and then fails unseen: it is
  // used only when a player is set up for the file's type, else a known player directly.
  const auto play = [this, file](const QString& player) {
    const QString cannot = LanguageText(12014, "Das Video kann nicht abgespielt werden: auf Ihrem System ist kein Programm zum "
                                       "Abspielen von Videos eingerichtet.",
                                "The video cannot be played: no video player is set up on your system.") +
                           "\n" + QDir::toNativeSeparators(file);
    const auto say = [cannot] { kalvora::ShowMessage(cannot); };
    if (player == QLatin1String("desktop")) {
      if (!ShellOpenDocument(file, say)) say();
    } else if (player.isEmpty()) {
      say();
    } else {
      // A second click while the first player still plays would stack a second one, both with
      // sound: the first ends, the new one comes up in front.
      if (player_ && player_->running()) player_->stop(2000);
      player_ = std::make_unique<kalvora::ChildProgram>();
      if (const int error = player_->start(player, {file})) {
        player_.reset();
        kalvora::ShowMessage(StartFailureText(player, error));
      }
    }
  };
  DesktopVideoPlayer(file, this, play);
}

void TDVDForm::closeEvent(QCloseEvent* event) {
  if (!FCanClose) {
    event->ignore();
    return;
  }
  TForm::closeEvent(event);
}

void TDVDForm::reject() {
  if (FCanClose) TForm::reject();
}
