#pragma once
// The production run: the open slideshow into one video, an AVI (plain mode) or a VCD/SVCD
// MPEG (high quality). The video wizard sets Mode, HighQuality and Pal and calls MakeVideo with
// the run; the window reports every step in Memo1 and in "Diashow.log" of the program folder.
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <functional>
#include <memory>

#include "AviWriter.h"
#include "Form.h"
#include "FrameConversion.h"
#include "Process.h"

class TPicImage;

// The file-name form of a title: blanks and signs to "_" or "x", umlauts spelled out, lower
// case; only letters, digits and "_" remain, at most 200 bytes.
QString ReplaceUmlauts(const QString& text);
// The program that plays a video file, told to done (from context's event loop, the window
// going on meanwhile): "desktop" when the desktop has a player set up for its type, else the
// path of a known player, empty when there is none.
void DesktopVideoPlayer(const QString& file, QObject* context, const std::function<void(const QString&)>& done);

class TDVDForm : public TForm {
  Q_OBJECT
 public:
  explicit TDVDForm(QWidget* parent = nullptr);

  QString Mode = "VCD";
  bool HighQuality = false;
  bool Pal = true;  // the video wizard's TV standard

  QProgressBar* ProgressBar1 = nullptr;
  QLabel* StepLabel = nullptr;     // the status line
  QLabel* PercentLabel = nullptr;
  QLabel* ArbeiteLabel = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* VideoBitBtn = nullptr;
  QPushButton* AbortBitBtn = nullptr;
  QPushButton* CloseBitBtn = nullptr;

  // The picture component that shows the pictures being converted, and the AVI writer
  // (FrameTime 1000, Stretch off).
  TPicImage* PicImage1 = nullptr;
  TAviWriter* AviWriter1 = nullptr;
  // The picture-to-frame conversion; the run hands it the slideshow and connects its log, text
  // panel and progress hooks.
  TPictureConverter Frames;

  // The whole run of the slideshow and settings in run. An existing video of the same name is
  // replaced only when the user agrees (asked through the prompter before anything is touched)
  // and only once the new one is whole.
  void MakeVideo(const SlideshowRun& run);
  void WriteLog(const QString& line);
  // Deletes the run's own files in the work folder (nothing else the user keeps there); returns
  // those it could not delete, each with its reason.
  static QStringList ClearWorkFolder(const QString& folder);
  // The result file of the last run with the current Mode and HighQuality.
  QString ResultFile() const;
  bool Running() const { return running_; }
  bool Failed() const { return FFailed; }
  bool Aborted() const { return FAborted; }
  // The run's video is on disk (not empty).
  bool VideoMade() const;
  // The log's text keeps to the largest part of its panel that the rectangle (global, a capture
  // window) leaves free, its newest line in sight; an empty rectangle gives it the whole panel.
  void KeepLogClearOf(const QRect& covered);
  QString LogFile() const { return run_.programFolder + "Diashow.log"; }

  void AbortBitBtnClick();
  void CloseBitBtnClick();
  void VideoBitBtnClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  struct Failure {
    QString text;
  };
  void convertPictures();
  // Makes the folder and those above it; one that cannot be made ends the run, named with its reason.
  void makeFolder(const QString& folder) const;
  // The message about old files ClearWorkFolder left; empty when none.
  QString leftInWorkFolder(const QStringList& left) const;
  // Clears the work folder and tells what stayed.
  void tidyWorkFolder();
  // Asks before an existing video would be replaced; false (the run ends, the window closes)
  // when the user keeps it.
  bool keepOrReplace();
  // The bar and its one figure: done of total of the step the status line names.
  void progressTo(int64_t done, int64_t total);
  // A status line with its count, and the bar at that count: the two say the same.
  void step(const QString& line, int64_t done, int64_t total);
  void repaintNow();
  void memo(const QString& line);
  void status(const QString& line);
  void prepareAudio();
  void aviStep();
  void encodeStep();
  void endBlock();
  void failureBlock(const QString& why);
  void showHint(const QString& main, const QString& sub, bool nero);
  void setBusyModality(bool modal);
  kalvora::ProgramResult runAndWait(const QString& folder, const QString& program, const QStringList& args);

  int FBitmapCount = 0;
  int FFrameWidth = 352, FFrameHeight = 288;
  bool FFailed = false;
  bool FAborted = false;
  bool FCanClose = true;
  QStringList FPictureList;
  int FSlideCount = 0;
  // What the run has told once: that the log cannot be written, the files the clean-up left.
  bool logFailureTold_ = false;
  QStringList leftTold_;
  bool running_ = false;
  QString output_;
  // The player "Video ansehen" started itself: one at a time.
  std::unique_ptr<kalvora::ChildProgram> player_;
  // The run being made, or the last one; its folders end in '/'.
  SlideshowRun run_;
  // The log's panel, Memo1 inside it.
  QFrame* logPanel_ = nullptr;
};

extern TDVDForm* DVDForm;
