#pragma once
// Pictures to video frames: every picture of the slideshow becomes one frame of the video size
// (fitted, centred on the background colour, its caption along the bottom), then a closing
// slide. Plain mode writes "inpNNNN.bmp" for the AVI writer; high-quality mode writes
// "inpNNNN_Key.jpg" key frames, has the transitions between them rendered (TCaptureForm),
// renames everything to "Test_NNNN.jpg" in display order and writes the frame repeat list
// "Test_quantity.nno" for the MPEG encoder.
//
// The production window owns one TPictureConverter: it sets its Mode, HighQuality and TV
// standard, connects the hooks to its log, text panel, status line and progress bar, and hands
// it the run to convert.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "SlideshowRun.h"

class QPainter;
class QWidget;
class TPicImage;

// Where a W x H picture of square pixels lands on a FW x FH frame whose pixels are shown
// `pixelAspect` times as wide as high: the picture is measured in frame columns (W / pixelAspect)
// and rows (H). One larger than the frame in either direction is scaled to fit (by the width
// when it is at least as wide in aspect as the frame, else by the height) and centred; a smaller
// one keeps its size as shown, centred. So the picture keeps its shape on the screen.
QRect FitPictureToFrame(int width, int height, int frameWidth, int frameHeight, double pixelAspect = 1.0);

// How wide a frame pixel is shown against its height: an MPEG frame fills a 4:3 screen whatever
// its pixel count; the AVI stores no shape, so a player shows its pixels square.
double FramePixelAspect(const QSize& frame, bool highQuality);

// The frame size of a video: PAL VCD 352 x 288, NTSC VCD 352 x 240, PAL SVCD 576 x 480,
// NTSC SVCD 480 x 480.
QSize VideoFrameSize(bool pal, const QString& mode);

// The SVCD frame size the encoder takes in high quality: 480 x 576 (PAL) or 480 x 480 (NTSC).
QSize SvcdEncoderSize(bool pal);

// "Pictures.ini" line, read as every reader of the list reads it (platform/StoredCaption.h):
// the file name as the file is named and the caption as the user typed it.
void SplitPictureLine(const QString& line, QString& fileName, QString& caption);

// Draws a caption into the band along the bottom of a frame (its bottom edge `offset` pixels
// above the frame's) and returns the band. A caption of one line that fits is one centred line
// in the band of the font's height; a longer one or one with line breaks is drawn smaller (down
// to two thirds of the size) and wrapped, so it stays inside the frame. The letters are laid out
// at the frame's width as shown and drawn `pixelAspect` times narrower, so they keep their shape
// on the screen.
QRect DrawFrameCaption(QPainter& p, const QSize& frame, int offset, const QString& caption, const QFont& font,
                       const QColor& text, const QColor& back, double pixelAspect = 1.0);

// Seconds per picture as typed ("2.5" or "2,5"); 0 when it is not a number.
double SecondsFromText(const QString& text);

// One transition for the capture window (RunCaptureWindow).
struct TCaptureJob {
  QString FirstPicture, SecondPicture, FrameBaseName, EffectsFile;
  int EffectNumber = 1;
  bool RandomEffect = false;  // an effect of the file chosen at random instead of EffectNumber
  int TransitionFrames = 12;
  // How many times as wide as high a frame pixel is shown (FramePixelAspect).
  double PixelAspect = 1.0;
  // The window that must stay in sight while the transition is calculated (the production
  // window with its progress and Abbrechen); the capture window goes beside it and belongs to it.
  QWidget* Beside = nullptr;
  // Told where the capture window covers the screen, and an empty rectangle when it goes.
  std::function<void(const QRect&)> Covering;
};

// Shows a TCaptureForm for the job (without blocking the other windows, TCaptureForm::Render)
// and returns when it has grabbed the transition; a key frame that cannot be loaded raises the
// imaging component's error.
int RunCaptureWindow(const TCaptureJob& job);

class TPictureConverter {
 public:
  TPictureConverter();
  ~TPictureConverter();

  // From the production window.
  QString Mode = "VCD";
  bool HighQuality = false;
  bool Pal = true;
  int FFrameWidth = 352;
  int FFrameHeight = 288;

  // The production window, which the capture windows keep in sight (TCaptureJob::Beside).
  QWidget* ProgressWindow = nullptr;
  // The production window's picture component (shows the pictures being loaded); without one
  // the converter uses a hidden one of its own.
  TPicImage* PicImage1 = nullptr;

  // Hooks to the production window (each may be left empty).
  std::function<void(const QString&)> WriteLog;
  std::function<void(const QString&)> MemoAdd;
  // A step of the conversion: the status line with its count, done of total (0 of 1 where a
  // step begins).
  std::function<void(const QString& line, int done, int total)> Step;
  std::function<void()> Repaint;
  // Stands in for RunCaptureWindow where frames must be told apart, or more are grabbed than a
  // transition on the screen makes (the converter's order tests).
  std::function<int(const TCaptureJob&)> RunCapture;
  std::function<void(const QRect&)> CaptureCovers;  // TCaptureJob::Covering
  // The run's abort flag, asked before each picture and each transition: when it answers true
  // the conversion stops there (the run's end block clears the work folder).
  std::function<bool()> Aborted;

  void SetFrameSize(bool pal, const QString& mode);

  // One picture file of the run into one frame file with its caption: targetBase + ".bmp" or
  // + "_Key.jpg". A picture that cannot be loaded raises the imaging component's error.
  void ConvertPicture(const SlideshowRun& run, const QString& sourceFile, const QString& targetBase,
                      const QString& caption);
  // The run's whole picture list, the closing slide and in high quality the transitions, names
  // and repeat list.
  void ConvertPictures(const SlideshowRun& run);

  // Pictures made into frames by the last ConvertPictures (refused lines left out).
  int PictureCount() const { return pictureCount_; }
  // The caption font: 12 points for VCD, 18 for SVCD, at 96 dots per inch.
  QFont CaptionFont() const;

 private:
  // One frame in display order: a key frame or a grabbed transition frame.
  struct DisplayFrame {
    QString file;
    bool key;
  };
  // The steps of ConvertPictures; a step that answers false met the abort flag.
  void ReadPictureList();
  bool ConvertListedPictures();
  void ConvertClosingSlide();
  bool CaptureTransitions(std::vector<int>& grabs);
  std::vector<DisplayFrame> DisplayOrder(const std::vector<int>& grabs) const;
  // Renames the frames to "Test_NNNN.jpg" (resampled for the SVCD encoder) and writes the
  // repeat list.
  bool NameInDisplayOrder(const std::vector<DisplayFrame>& order);
  void ResampleForSvcd(const QString& frame, int k, int M);
  bool IsAborted() const;
  QString KeyFrame(int i) const;

  TPicImage& Picture();
  QString PictureListFile() const;
  QImage ClosingPicture() const;
  void Log(const QString& s) const;

  TPicImage* ownPicture_ = nullptr;
  // The run being converted and its picture list's lines.
  SlideshowRun run_;
  QStringList pictureList_;
  int pictureCount_ = 0;
};
