/*
 * Plays FileName through a separate ffplay process. Open only checks the file and remembers it.
 * Play starts the process, or resumes a paused one. Pause holds the process with SIGSTOP and
 * releases it with SIGCONT. Stop ends the process, and Close also forgets the file.
 */
#include "MediaPlayer.h"

#include <QFileInfo>
#include <csignal>

#include "Process.h"

TFfplayMediaPlayer::TFfplayMediaPlayer(QObject* parent) : TMediaPlayer(parent) {}

TFfplayMediaPlayer::~TFfplayMediaPlayer() { Close(); }

bool TFfplayMediaPlayer::Open() {
  // The previous playback ends even when the new file is refused.
  Close();
  if (!QFileInfo(FileName).isFile()) return false;
  opened_ = FileName;
  return true;
}

bool TFfplayMediaPlayer::Play() {
  if (opened_.isEmpty()) return false;
  StartError = 0;
  // A running process means Play resumes it rather than starting anew.
  if (process_ && process_->running()) {
    if (paused_) {
      process_->signal(SIGCONT);
      paused_ = false;
    }
    return true;
  }
  process_ = std::make_unique<kalvora::ChildProgram>();
  paused_ = false;
  // The "--" keeps a file name beginning with "-" from being read as an option.
  StartError = process_->start("ffplay", {"-nodisp", "-autoexit", "-loglevel", "quiet", "--", opened_});
  if (StartError == 0) return true;
  // After a failed start the process is dropped, so ProcessId reads 0 and the next Play starts
  // afresh.
  process_.reset();
  return false;
}

bool TFfplayMediaPlayer::Pause() {
  if (!process_ || !process_->running()) return false;
  // The pause button of a media player toggles: a second press plays on.
  process_->signal(paused_ ? SIGCONT : SIGSTOP);
  paused_ = !paused_;
  return true;
}

qint64 TFfplayMediaPlayer::ProcessId() const {
  return process_ && process_->running() ? process_->pid() : 0;
}

bool TFfplayMediaPlayer::Stop() {
  if (!process_) return false;
  // A process held by SIGSTOP is resumed before being stopped.
  if (paused_) process_->signal(SIGCONT);
  process_->stop(2000);
  paused_ = false;
  process_.reset();
  return true;
}

void TFfplayMediaPlayer::Close() {
  Stop();
  opened_.clear();
}
