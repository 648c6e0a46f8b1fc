/*
 * Reads the run's picture list and turns each listed picture into one frame of the video size with
 * its caption drawn along the bottom, then adds a closing slide. ConvertPictures drives the steps
 * in order: ReadPictureList fills pictureList_ and pictureCount_, and the later steps find their
 * files through the 1-based numbers in the names "inpNNNN". In high quality the key frames are
 * JPEG files, transitions are grabbed between each pair of neighbouring key frames, and every
 * frame is renamed "Test_NNNN.jpg" in display order with a repeat list; otherwise the frames are
 * BMP files. The abort hook is asked before each picture, transition and rename, and failures
 * leave as EPicImageError with a text for the user.
 */
#include "FrameConversion.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <cerrno>
#include <cmath>
#include <new>

#include "BmpFile.h"
#include "FileOps.h"
#include "FileProblem.h"
#include "Language.h"
#include "PicImageVCL.h"
#include "PictureRefusal.h"
#include "PxFile.h"
#include "PxPaint.h"
#include "RunDefaults.h"
#include "Rounding.h"
#include "StringHelpers.h"
#include "StoredCaption.h"
#include "StringList.h"
#include "fCapture.h"

namespace {

// libjpeg quality 85 through the imaging library's quality factor.
constexpr int kQFactor85 = 12;

// Zero-padded decimal, e.g. Pad(7, 4) gives "0007" and Pad(12, 3) gives "012".
QString Pad(int n, int digits) { return QString("%1").arg(n, digits, 10, QChar('0')); }
// The path in the local 8-bit file name encoding, for the imaging library's std::string calls.
std::string Native(const QString& path) { return std::string(QFile::encodeName(path).constData()); }

// A frame file that could not be written, named for the user with what stood in the way.
[[noreturn]] void WriteFailed(const QString& file) { throw EPicImageError(UnwrittenFileText(file)); }

}  // namespace

QRect FitPictureToFrame(int w, int h, int fw, int fh, double pixelAspect) {
  // Sizes below 1 become 1, so the divisions by columns and h below never divide by zero.
  w = std::max(1, w);
  h = std::max(1, h);
  // A non-positive aspect counts as square pixels.
  const double aspect = pixelAspect > 0 ? pixelAspect : 1.0;
  // The picture's width in frame columns: wider pixels need fewer of them.
  const double columns = w / aspect;
  double nw = columns, nh = h;
  // Worked example with square pixels: 640 x 480 onto 352 x 288. 640 * 288 = 184320 is at least
  // 480 * 352 = 168960, so the width decides: 352 x 264, placed at (0, 12).
  if (columns > fw || h > fh) {
    // Compare the picture's aspect with the frame's, so a picture a little wider than tall on a
    // wider frame is fitted by its height instead of being cut at top and bottom.
    if (columns * fh >= double(h) * fw) {
      nw = fw;
      nh = fw * double(h) / columns;
    } else {
      nh = fh;
      nw = fh * columns / h;
    }
  }
  // The clamp keeps each side between 1 and the frame size even after rounding. max(1, fw) keeps
  // the bounds in order when the frame size is 0.
  const int iw = std::clamp(kalvora::RoundHalfEven(nw), 1, std::max(1, fw));
  const int ih = std::clamp(kalvora::RoundHalfEven(nh), 1, std::max(1, fh));
  // Integer halving centres the picture; an odd leftover pixel goes to the right or bottom edge.
  return QRect((fw - iw) / 2, (fh - ih) / 2, iw, ih);
}

double FramePixelAspect(const QSize& frame, bool highQuality) {
  if (!highQuality || frame.isEmpty()) return 1.0;
  // Example: PAL SVCD 576 x 480 gives 4/3 * 480 / 576, about 1.11. NTSC VCD 352 x 240 gives about
  // 0.91, so its pixels are shown narrower than high.
  return 4.0 / 3.0 * frame.height() / frame.width();
}

QSize VideoFrameSize(bool pal, const QString& mode) {
  // Any mode other than exactly "SVCD" gets the VCD sizes.
  const bool svcd = mode == "SVCD";
  if (pal) return svcd ? QSize(576, 480) : QSize(352, 288);
  return svcd ? QSize(480, 480) : QSize(352, 240);
}

QSize SvcdEncoderSize(bool pal) { return pal ? QSize(480, 576) : QSize(480, 480); }

void SplitPictureLine(const QString& line, QString& fileName, QString& caption) {
  const kalvora::PictureListEntry entry = kalvora::ReadPictureListLine(line);
  fileName = entry.name;
  caption = entry.caption;
}

QRect DrawFrameCaption(QPainter& p, const QSize& frame, int offset, const QString& caption, const QFont& fontIn,
                       const QColor& text, const QColor& back, double pixelAspect) {
  // Example: a 576 x 480 frame at aspect 1.11 is laid out 640 wide (DW), and the squeeze maps
  // those 640 columns back onto the frame's 576.
  const int FW = frame.width(), FH = frame.height();
  const double aspect = pixelAspect > 0 ? pixelAspect : 1.0;
  // The text is laid out on the frame as shown (DW pixels wide) and drawn squeezed by the
  // pixel aspect onto the frame's columns.
  const int DW = std::max(1, kalvora::RoundHalfEven(FW * aspect));
  // Used only between save and restore, so the x scale never outlives the text drawing.
  auto squeeze = [&] {
    if (aspect != 1.0) p.scale(1.0 / aspect, 1.0);
  };
  QFont font = fontIn;
  QFontMetrics fm(font);
  const bool oneLine = !caption.contains(QLatin1Char('\n'));
  // The plain case: one line that already fits the shown width gets a band exactly one font height
  // tall.
  if (oneLine && fm.horizontalAdvance(caption) <= DW) {
    const int th = fm.height(), tw = fm.horizontalAdvance(caption);
    const QRect band(0, FH - th - offset, FW, th);
    // The band is filled before the squeeze, so it covers the full frame width in real pixels.
    p.fillRect(band, back);
    p.save();
    squeeze();
    p.setFont(font);
    p.setPen(text);
    // The x position is computed in layout columns; the squeeze then centres it on the frame. The
    // y scale stays 1, so the band's top needs no change.
    p.drawText(QRect((DW - tw) / 2, band.top(), tw, th), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
    p.restore();
    return band;
  }
  constexpr int kMargin = 4;
  const int width = std::max(1, DW - 2 * kMargin);
  // pixelSize() is -1 for a font sized in points, so such a font starts at 16 pixels. The smallest
  // size is two thirds of the start, at least 8: 24 gives 16, 16 gives 10.
  const int full = font.pixelSize() > 0 ? font.pixelSize() : 16;
  const int smallest = std::max(8, full * 2 / 3);
  auto fits = [&](const QFontMetrics& m) {
    for (const QString& l : caption.split(QLatin1Char('\n')))
      if (m.horizontalAdvance(l) > width) return false;
    return true;
  };
  // Shrinks one pixel at a time until every explicit line fits the width. If none fits, the loop
  // ends at the smallest size, and word wrapping breaks the lines further.
  for (int size = full; size >= smallest; --size) {
    font.setPixelSize(size);
    fm = QFontMetrics(font);
    if (fits(fm)) break;
  }
  const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
  // The text is measured in a box four frame heights tall so the measurement itself is not cut
  // off; the band is then capped at the frame height.
  const int height = std::min(FH, fm.boundingRect(QRect(0, 0, width, FH * 4), flags, caption).height());
  // The band stays inside the frame: a large offset or a caption as tall as the frame puts its top
  // at 0.
  const int top = std::clamp(FH - height - offset, 0, std::max(0, FH - height));
  const QRect band(0, top, FW, height);
  p.fillRect(band, back);
  p.save();
  // The clip is set before the squeeze, in frame pixels, so text taller than the capped band
  // cannot spill above it.
  p.setClipRect(band);
  squeeze();
  p.setFont(font);
  p.setPen(text);
  p.drawText(QRect(kMargin, top, width, height), flags, caption);
  p.restore();
  return band;
}

double SecondsFromText(const QString& text) {
  QString t = text.trimmed();
  const int dot = t.indexOf('.');
  // The first dot becomes a comma and then every comma a dot, so "2.5" and "2,5" both read as 2.5.
  // Text with two separators, such as "1.234,5", reads as no number and gives 0.
  if (dot >= 0) t[dot] = ',';
  t.replace(',', '.');
  bool ok = false;
  const double v = t.toDouble(&ok);
  // Negative, zero, infinite and NaN values all give 0.
  return ok && std::isfinite(v) && v > 0 ? v : 0.0;
}

TPictureConverter::TPictureConverter() = default;

// Only the converter's own hidden component is deleted; PicImage1 belongs to the production
// window.
TPictureConverter::~TPictureConverter() { delete ownPicture_; }

// The window's component wins whenever one is set. The hidden one is made once, on first need, and
// kept for later calls.
TPicImage& TPictureConverter::Picture() {
  if (PicImage1) return *PicImage1;
  if (!ownPicture_) {
    ownPicture_ = new TPicImage;
    ownPicture_->setObjectName("PicImage1");
  }
  return *ownPicture_;
}

void TPictureConverter::Log(const QString& s) const {
  if (WriteLog) WriteLog(s);
}

void TPictureConverter::SetFrameSize(bool pal, const QString& mode) {
  Pal = pal;
  Mode = mode;
  const QSize s = VideoFrameSize(pal, mode);
  FFrameWidth = s.width();
  FFrameHeight = s.height();
}

QFont TPictureConverter::CaptionFont() const {
  QFont f("Arial");
  f.setPixelSize(Mode == "SVCD" ? 24 : 16);  // 18 and 12 points at 96 dpi
  return f;
}

QString TPictureConverter::PictureListFile() const { return run_.SlideshowFolder() + "Pictures.ini"; }

QImage TPictureConverter::ClosingPicture() const {
  // Every language other than "GERMAN" gets the English closing picture.
  const bool german = CurrentLanguage() == "GERMAN";
  return QImage(run_.programFolder + (german ? "recom/TessaroImage_VCD.jpg" : "recom/ENImage_VCD.jpg"));
}

void TPictureConverter::ConvertPicture(const SlideshowRun& run, const QString& sourceFile, const QString& targetBase,
                                       const QString& caption) {
  const int FW = FFrameWidth, FH = FFrameHeight;
  const double aspect = FramePixelAspect(QSize(FW, FH), HighQuality);
  QImage picture;
  QRect place;
  // An empty source leaves the picture null, which gives a frame of background colour with only
  // the caption; ConvertClosingSlide relies on this.
  if (!sourceFile.isEmpty()) {
    TPicImage& pic = Picture();
    pic.SetPaintSizeMode(smFit);
    pic.RepaintImage();
    // A JPEG is decoded no larger than the frame needs (libjpeg-turbo's reduced decoding).
    px::FileInfo info;
    QRect hint;
    // The hint is the fitted size read from the file's header. When the header cannot be read, the
    // hint stays an empty QRect, and 0 x 0 asks for full size.
    if (px::GetFileInfo(Native(sourceFile), info) == px::kOk && info.width > 0 && info.height > 0)
      hint = FitPictureToFrame(info.width, info.height, FW, FH, aspect);
    pic.SetLoadSizeHint(hint.width(), hint.height());
    // Resets the hint on every exit from this block, including a Load that throws, so later loads
    // such as ResampleForSvcd decode at full size.
    struct HintReset {
      TPicImage& p;
      ~HintReset() { p.SetLoadSizeHint(0, 0); }
    } reset{pic};
    pic.Load(sourceFile, 0, 1, 1);
    // After a reduced decode, the placement is computed from the file's own size, so the
    // reduction's rounding does not change the picture's fitted shape.
    const bool scaledDecode = hint.isValid() && (pic.BitmapWidth() != pic.InfoWidth() || pic.BitmapHeight() != pic.InfoHeight());
    const int W = scaledDecode ? pic.InfoWidth() : pic.BitmapWidth();
    const int H = scaledDecode ? pic.InfoHeight() : pic.BitmapHeight();
    place = FitPictureToFrame(W, H, FW, FH, aspect);
    // The component keeps showing the loaded picture; the frame takes an area-averaged copy.
    if (pic.BitmapWidth() != place.width() || pic.BitmapHeight() != place.height()) {
      px::Bitmap resized;
      const bool turned = px::IsTurnedPerspective(pic.Bitmap().viewPerspective);
      // For a turned view perspective, the target width and height are swapped, so the result is
      // drawn at place's size.
      const int st = px::ResizeBitmap(pic.Bitmap(), resized, turned ? place.height() : place.width(),
                                      turned ? place.width() : place.height(), 2);
      // The component's status becomes the user's reason for the refusal.
      if (st != px::kOk) throw EPicImageError(shellwin::RefusedPicture(sourceFile, st));
      picture = px::ToQImage(resized);
    } else {
      picture = px::ToQImage(pic.Bitmap());
    }
  }

  QImage frame(FW, FH, QImage::Format_RGB888);
  frame.fill(run.backgroundColor);
  {
    QPainter p(&frame);
    if (!picture.isNull()) p.drawImage(place.topLeft(), picture);
    if (run.captions)
      DrawFrameCaption(p, QSize(FW, FH), run.textOffset, caption, CaptionFont(), run.textColor, run.backgroundColor,
                       aspect);
  }

  if (HighQuality) {
    const QString target = targetBase + "_Key.jpg";
    px::Bitmap bmp;
    // errno is cleared so that WriteFailed reports only what this save set.
    errno = 0;
    int st = px::FromQImage(frame, bmp);
    // The save is tried only when the conversion succeeded; either failure is reported as the
    // target not being written.
    if (st == px::kOk) st = px::SaveBitmap(Native(target), bmp, px::kFormatJfif, 24, kQFactor85);
    if (st != px::kOk) WriteFailed(target);
  } else {
    const QString target = targetBase + ".bmp";
    errno = 0;
    if (!SaveBmp24(frame, target)) WriteFailed(target);
  }
  Log("     Bild konvertiert: " + QFileInfo(sourceFile).fileName() + "    NACH    encoder\\" +
      QFileInfo(targetBase).fileName());
  if (MemoAdd) MemoAdd(LanguageText(12004, "Bild konvertiert:", "Picture converted:") + " " + QFileInfo(targetBase).fileName());
}

// An empty hook counts as never aborted.
bool TPictureConverter::IsAborted() const { return Aborted && Aborted(); }

// Example: i = 3 gives encoderFolder + "inp0003_Key.jpg", the name ConvertPicture writes in high
// quality for base "inp0003".
QString TPictureConverter::KeyFrame(int i) const { return run_.encoderFolder + "inp" + Pad(i, 4) + "_Key.jpg"; }

void TPictureConverter::ReadPictureList() {
  pictureList_.clear();
  kalvora::StringList list;
  list.loadFromFile(kalvora::ResolveNoCase(PictureListFile()));
  // Only the lines the main window lists become pictures; the others are named in the log.
  for (const QString& line : list.lines()) {
    // Blank lines are dropped without a word; only named files that are not plain names reach the
    // log.
    if (line.trimmed().isEmpty()) continue;
    QString name, caption;
    SplitPictureLine(line, name, caption);
    if (kalvora::IsPlainFileName(name)) {
      // The raw line is kept and split again where it is used.
      pictureList_ << line;
      continue;
    }
    const QString left = LanguageText(12015, "Bild ausgelassen (nicht im Ordner der Diashow):", "Picture left out (not in the slideshow's folder):") +
                         " " + name;
    Log("     " + left);
    if (MemoAdd) MemoAdd(left);
  }
  // Only kept lines are counted, so frame numbers run 1..N without gaps.
  pictureCount_ = int(pictureList_.size());
}

bool TPictureConverter::ConvertListedPictures() {
  const QString folder = run_.SlideshowFolder();
  const int N = pictureCount_;
  for (int i = 1; i <= N; ++i) {
    if (IsAborted()) return false;
    QString name, caption;
    // i is 1-based for the frame names and the progress text; the list is 0-based.
    SplitPictureLine(pictureList_[i - 1], name, caption);
    if (Step)
      Step(LanguageText(12045, "Bilder umwandeln: Bild %1 von %2", "Converting the pictures: picture %1 of %2").arg(i).arg(N),
           i, N);
    const QString source = kalvora::ResolveNoCase(folder + name);
    const auto refused = [this](const QString& what) {
      return EPicImageError(LanguageText(12016, "Das Bild konnte nicht geladen werden:", "The picture could not be loaded:") + " " +
                            what);
    };
    try {
      ConvertPicture(run_, source, run_.encoderFolder + "inp" + Pad(i, 4), caption);
    } catch (const EPicImageError& e) {
      // The run ends on the failure path; the user learns which picture it was and why, the log
      // also what the component said.
      Log("     " + e.message());
      // Status kOk means the picture loaded and the failure came later, at resizing or writing, so
      // the user gets the name with the earlier message. Otherwise the load status is described.
      const int status = Picture().LastError();
      const QString what = status == px::kOk ? name + "\n" + e.message()  // loaded, then its frame failed
                                             : shellwin::RefusedPicture(source, status);
      throw refused(what);
    } catch (const std::bad_alloc&) {
      // Running out of memory anywhere in the conversion is reported as the component's
      // out-of-memory status for this picture.
      throw refused(shellwin::RefusedPicture(source, px::kNoMemory));
    }
  }
  return true;
}

void TPictureConverter::ConvertClosingSlide() {
  // The program folder's closing picture: TessaroImage in German, ENImage in English.
  const QImage closing = ClosingPicture();
  const QString temp = run_.encoderFolder + "Temp.jpg";
  // The closing slide takes number N + 1, which CaptureTransitions and DisplayOrder expect as the
  // last key frame.
  const QString target = run_.encoderFolder + "inp" + Pad(pictureCount_ + 1, 4);
  if (!closing.isNull() && closing.save(temp, "JPG", 95)) {
    ConvertPicture(run_, temp, target, QString());
  } else {
    // When the closing picture is missing or Temp.jpg cannot be written, a frame of background
    // colour still fills slot N + 1.
    ConvertPicture(run_, QString(), target, QString());
  }
}

bool TPictureConverter::CaptureTransitions(std::vector<int>& grabs) {
  const int N = pictureCount_;
  // grabs[i] counts the frames grabbed between key frame i and i + 1, for i in 1..N. Index 0 and N
  // + 1 stay 0, and with transitions off every entry is 0, so only key frames are listed.
  grabs.assign(size_t(N + 2), 0);
  if (run_.transitionsOff) return true;
  for (int i = 1; i <= N; ++i) {
    if (IsAborted()) return false;
    TCaptureJob job;
    job.FirstPicture = KeyFrame(i);
    job.SecondPicture = KeyFrame(i + 1);
    job.EffectNumber = run_.effectNumber;
    job.RandomEffect = run_.randomEffect;
    job.TransitionFrames = TransitionFramesOrDefault(run_);
    job.EffectsFile = run_.programFolder + "Effects.ini";
    job.FrameBaseName = run_.encoderFolder + "inp" + Pad(i, 4);
    job.Beside = ProgressWindow;
    job.Covering = CaptureCovers;
    job.PixelAspect = FramePixelAspect(QSize(FFrameWidth, FFrameHeight), HighQuality);
    // The RunCapture hook, when set, takes the place of the capture window.
    grabs[size_t(i)] = RunCapture ? RunCapture(job) : RunCaptureWindow(job);
    if (Step)
      Step(LanguageText(12047, "Übergänge berechnen: Bild %1 von %2", "Calculating the transitions: picture %1 of %2")
               .arg(i)
               .arg(N),
           i, N);
    Log(QString("Calculate slides: Picture %1 of %2").arg(i).arg(N));
    // Lets the production window handle pending events, such as a click on abort, between
    // transitions.
    QCoreApplication::processEvents();
  }
  return true;
}

std::vector<TPictureConverter::DisplayFrame> TPictureConverter::DisplayOrder(const std::vector<int>& grabs) const {
  // Built from the numbers, not from sorted names: key frame 1, its transition frames, key
  // frame 2, ..., the closing slide last.
  const int N = pictureCount_;
  // Example: N = 2, grabs[1] = 2 and grabs[2] = 1 give inp0001_Key.jpg, inp0001001.jpg,
  // inp0001002.jpg, inp0002_Key.jpg, inp0002001.jpg, inp0003_Key.jpg.
  std::vector<DisplayFrame> order;
  for (int i = 1; i <= N + 1; ++i) {
    order.push_back({KeyFrame(i), true});
    // i <= N keeps the closing slide free of transition frames.
    for (int g = 1; i <= N && g <= grabs[size_t(i)]; ++g) {
      const QString f = run_.encoderFolder + "inp" + Pad(i, 4) + Pad(g, 3) + ".jpg";
      // Grabbed frames missing on disk are skipped. Key frames are listed without a check; a
      // missing one fails its rename later.
      if (QFile::exists(f)) order.push_back({f, false});
    }
  }
  return order;
}

void TPictureConverter::ResampleForSvcd(const QString& frame, int k, int M) {
  // k is 0-based, so the first of M frames shows as 1/M.
  const QString s = LanguageText(12006, "Bild für SVCD anpassen", "Adjusting picture for SVCD") + QString(" %1/%2").arg(k + 1).arg(M);
  if (MemoAdd) MemoAdd(s);
  if (Step) Step(s, k + 1, M);
  if (Repaint) Repaint();
  const QSize size = SvcdEncoderSize(Pal);
  TPicImage& pic = Picture();
  pic.SetPaintSizeMode(smFit);
  pic.Load(frame, 0, 1, 1);
  // Only a frame not already at the encoder's size is resized, and it is saved over the same file.
  if (pic.BitmapWidth() != size.width() || pic.BitmapHeight() != size.height()) {
    errno = 0;
    try {
      pic.Size(size.width(), size.height(), 2);
      pic.Save(frame, px::kFormatJpeg422, 24, 4, 0);
    } catch (const EPicImageError& e) {
      // The component's message goes to the log, and the user gets the write failure for this
      // frame.
      Log("     " + e.message());  // the component's own words for the log, the user's below
      WriteFailed(frame);
    }
  }
}

bool TPictureConverter::NameInDisplayOrder(const std::vector<DisplayFrame>& order) {
  const int M = int(order.size());
  // Frames per key frame at 25 per second, at least 1: "3" seconds gives 75, and unreadable text
  // gives 1.
  const int count = std::max(1, kalvora::RoundHalfEven(SecondsFromText(run_.secondsPerPicture) * 25));
  QStringList repeat;
  for (int k = 0; k < M; ++k) {
    // The SVCD frames are resized one by one: an abort stops here too.
    if (IsAborted()) return false;
    const QString name = "Test_" + Pad(k, 4) + ".jpg";
    const QString target = run_.encoderFolder + name;
    // Only key frames get a repeat entry, such as "Test_0000.jpg*75". The last frame is always the
    // closing key frame, and it gets 100.
    if (order[size_t(k)].key) repeat << name + "*" + QString::number(k == M - 1 ? 100 : count);
    // QFile::rename refuses an existing target, so a frame left by an earlier run is removed
    // first.
    QFile::remove(target);
    errno = 0;
    // After the rename, the order's old file names no longer exist.
    if (!QFile::rename(order[size_t(k)].file, target)) WriteFailed(target);
    if (Mode == "SVCD") ResampleForSvcd(target, k, M);
  }
  kalvora::StringList nno(repeat);
  errno = 0;
  // The repeat list is written with kalvora::WriteFileAtomic. A failure reports the list file with
  // the reason errno holds.
  if (!kalvora::WriteFileAtomic(run_.encoderFolder + "Test_quantity.nno", nno.text().toUtf8()))
    WriteFailed(run_.encoderFolder + "Test_quantity.nno");
  return true;
}

void TPictureConverter::ConvertPictures(const SlideshowRun& run) {
  // The run is copied first; every later step reads run_.
  run_ = run;
  const QString prepare = LanguageText(12005, "Bilder für das Video vorbereiten", "Preparing the pictures for the video");
  if (Step) Step(prepare, 0, 1);
  if (MemoAdd) MemoAdd(prepare);
  Log("START: Convert pictures for video");
  ReadPictureList();
  // An abort returns early, so the final log line is written only for a run that was not aborted.
  // In plain mode the run ends after the closing slide, with the inpNNNN.bmp frames.
  if (!ConvertListedPictures()) return;
  ConvertClosingSlide();
  if (Step) Step(LanguageText(12046, "Übergänge berechnen", "Calculating the transitions"), 0, 1);
  if (Repaint) Repaint();

  if (HighQuality) {
    std::vector<int> grabs;
    if (!CaptureTransitions(grabs)) return;
    QFile::remove(run_.encoderFolder + "Temp.jpg");
    const std::vector<DisplayFrame> order = DisplayOrder(grabs);
    if (!NameInDisplayOrder(order)) return;
  }
  Log("FERTIG: Bilder für Video konvertieren");
}

int RunCaptureWindow(const TCaptureJob& job) {
  TCaptureForm form(job.Beside);
  form.FirstPicture = job.FirstPicture;
  form.SecondPicture = job.SecondPicture;
  form.EffectNumber = job.EffectNumber;
  form.RandomEffect = job.RandomEffect;
  form.TransitionFrames = job.TransitionFrames;
  form.EffectsFile = job.EffectsFile;
  form.FrameBaseName = job.FrameBaseName;
  form.Beside = job.Beside;
  form.OnPlaced = job.Covering;
  form.PixelAspect = job.PixelAspect;
  // Render produces the transition; the returned frame count becomes grabs[i] in
  // CaptureTransitions.
  form.Render();
  // A key frame that could not be loaded ends the run with the form's error text.
  if (!form.LoadError().isEmpty()) throw EPicImageError(form.LoadError());
  return form.FrameCount();
}
