#pragma once
// One run of the CD ripper into a slideshow folder: started without waiting for it, watched from
// the event loop, stopped on request. When it ends, the tracks it cut off (a failure or a stop in
// the middle of a track) are removed, so that only whole tracks join the slideshow.
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTemporaryFile>
#include <QTimer>
#include <functional>
#include <utility>

#include "Process.h"

class RipperRun : public QObject {
 public:
  struct Outcome {
    bool stopped = false;   // ended by Stop()
    bool crashed = false;   // ended by a signal that was not ours
    int exitCode = 0;
    QStringList kept;       // the whole tracks it wrote, by name
    QStringList cutOff;     // the tracks it left incomplete, removed
    QStringList stayed;     // those that could not be removed, "name (reason)"
    QStringList lastLines;  // the last lines of its error output, as it wrote them
    // Ended by itself with an error, or left a track incomplete.
    bool failed() const { return !stopped && (crashed || exitCode != 0 || !cutOff.isEmpty() || !stayed.isEmpty()); }
  };

  explicit RipperRun(QObject* parent);
  ~RipperRun() override;  // a ripper still running is ended, and its cut-off track removed

  // Starts ripper with args in folder: 0, or why it could not start (an errno value).
  int Start(const QString& ripper, const QStringList& args, const QString& folder);
  bool Running() const { return running_; }
  // Asks the ripper to end; Finished follows once it has.
  void Stop();
  // Told once, from the event loop, when the ripper has ended and its tracks are sorted.
  std::function<void(const Outcome&)> Finished;

  // Whether the WAV file at path is one the ripper wrote (or still writes) in its folder.
  bool Wrote(const QString& path) const;

  // Lines kept of the error output, the last ones.
  static constexpr int kLastLines = 4;

 private:
  void ended(int exitCode, bool crashed);
  // Whole tracks the ripper wrote; those it cut off are removed.
  QStringList sortTracks(QStringList* cutOff, QStringList* stayed) const;

  kalvora::ChildProgram child_;
  QTemporaryFile errors_;
  QString folder_;
  // The WAV files of the folder before the start, with their size and time: what the ripper
  // did not touch is not its own.
  QHash<QString, std::pair<qint64, qint64>> before_;
  QTimer kill_;
  bool running_ = false;
  bool stopped_ = false;
};
