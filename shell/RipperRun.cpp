#include "RipperRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>

#include "ByteSource.h"
#include "FileOps.h"
#include "SaveFailure.h"
#include "WaveHeader.h"

namespace {
// A ripper that has not ended this long after being asked to is killed.
constexpr int kStopGraceMs = 5000;
// Of its error output only the end is read: a progress display can make it long.
constexpr qint64 kErrorTail = 8192;

std::pair<qint64, qint64> stamp(const QFileInfo& info) {
  return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

// The ripper writes a track's WAV header with the track's whole length first: a track it
// stopped writing holds less sound than its header promises.
bool wholeTrack(const QString& path) {
  kalvora::audio::FileSource source(path);
  if (!source.isOpen()) return false;
  kalvora::audio::WaveLayout layout;
  return kalvora::audio::ReadWaveLayout(source, layout).isEmpty();
}

// The last lines of the error output; a progress line redrawn with carriage returns counts as
// what it showed last (it may end in one).
QStringList lastLines(QFile& file, int count) {
  if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
  const qint64 size = file.size();
  const qint64 from = std::max<qint64>(0, size - kErrorTail);
  file.seek(from);
  const QStringList lines = QString::fromUtf8(file.read(kErrorTail)).split('\n');
  file.close();
  QStringList out;
  for (const QString& line : lines) {
    const QStringList drawn = line.split('\r', Qt::SkipEmptyParts);
    for (auto it = drawn.crbegin(); it != drawn.crend(); ++it) {
      if (it->trimmed().isEmpty()) continue;
      out << it->trimmed();
      break;
    }
  }
  return out.mid(std::max<qsizetype>(0, out.size() - count));
}
}  // namespace

RipperRun::RipperRun(QObject* parent) : QObject(parent) {
  kill_.setSingleShot(true);
  connect(&kill_, &QTimer::timeout, this, [this] { child_.signal(SIGKILL); });
}

RipperRun::~RipperRun() {
  if (!running_) return;
  child_.stop(2000);
  sortTracks(nullptr, nullptr);
}

int RipperRun::Start(const QString& ripper, const QStringList& args, const QString& folder) {
  folder_ = folder;
  before_.clear();
  for (const QString& name : kalvora::FindFiles(folder, "*.wav")) before_.insert(name, stamp(QFileInfo(folder + name)));
  // The error output is read back when the ripper has ended (without a file for it, a failure
  // is told by the exit code alone).
  errors_.setFileTemplate(QDir::tempPath() + "/kalvora-ripper-XXXXXX.log");
  if (errors_.open()) {
    errors_.close();
    child_.errorFile = errors_.fileName();
  }
  child_.finished = [this](int exitCode, bool crashed) { ended(exitCode, crashed); };
  const int error = child_.start(ripper, args, folder);
  if (error != 0) return error;
  running_ = true;
  stopped_ = false;
  return 0;
}

void RipperRun::Stop() {
  if (!running_ || stopped_) return;
  stopped_ = true;
  child_.signal(SIGTERM);
  kill_.start(kStopGraceMs);
}

void RipperRun::ended(int exitCode, bool crashed) {
  running_ = false;
  kill_.stop();
  Outcome o;
  o.stopped = stopped_;
  o.crashed = crashed && !stopped_;
  o.exitCode = crashed ? 0 : exitCode;
  o.kept = sortTracks(&o.cutOff, &o.stayed);
  if (!stopped_) o.lastLines = lastLines(errors_, kLastLines);
  // Told after the watch of the program has returned, so the receiver may show a dialog.
  QTimer::singleShot(0, this, [this, o] {
    if (Finished) Finished(o);
  });
}

bool RipperRun::Wrote(const QString& path) const {
  const qsizetype slash = path.lastIndexOf('/');
  if (path.left(slash + 1) != folder_) return false;  // another slideshow's
  const auto old = before_.constFind(path.mid(slash + 1));
  return old == before_.cend() || *old != stamp(QFileInfo(path));
}

QStringList RipperRun::sortTracks(QStringList* cutOff, QStringList* stayed) const {
  QStringList kept;
  for (const QString& name : kalvora::FindFiles(folder_, "*.wav")) {
    const QString path = folder_ + name;
    if (!Wrote(path)) continue;
    if (wholeTrack(path)) {
      kept << name;
      continue;
    }
    kalvora::WriteFailure why = kalvora::WriteFailure::None;
    if (kalvora::RemoveFile(path, &why)) {
      if (cutOff) *cutOff << name;
    } else if (stayed) {
      *stayed << name + " (" + shellwin::WriteFailureReason(why) + ")";
    }
  }
  return kept;
}
