#include "Music.h"

#include <QTimer>
#include <cstdio>
#include <cstring>

#include "Process.h"

namespace kalvora::player {

Music::Music(const QStringList& titles, QObject* parent) : QObject(parent), titles_(titles) {}

Music::~Music() { stop(); }

void Music::start() {
  if (titles_.isEmpty() || child_) return;
  child_ = std::make_unique<ChildProgram>();
  // A player killed outright takes its music with it.
  child_->endsWithProgram = true;
  // The next title starts from the event loop: the program object must not go in its own report.
  child_->finished = [this](int, bool) { QTimer::singleShot(0, this, &Music::finished); };
  playTitle(0);
}

void Music::stop() {
  if (!child_) return;
  child_->finished = nullptr;
  child_->stop(0);
  child_.reset();
}

void Music::finished() {
  if (!child_) return;
  // A title that ends at once could not be played (no sound device, broken file);
  // once every title has failed in a row we give up rather than start them again and again.
  if (started_.elapsed() < 1000) {
    if (++failures_ >= titles_.size()) {
      std::fprintf(stderr, "Music: no title could be played, the show goes on without music\n");
      stop();
      return;
    }
  } else {
    failures_ = 0;
  }
  playTitle(current_ + 1);
}

void Music::playTitle(int index) {
  current_ = index % int(titles_.size());
  started_.start();
  const int error = child_->start("ffplay", {"-nodisp", "-autoexit", "-loglevel", "quiet", titles_[current_]},
                                  QString(), true);
  if (error != 0) {
    // The show goes on without music; what was wrong goes to the log.
    std::fprintf(stderr, "Music: ffplay could not be started: %s\n", std::strerror(error));
    stop();
    emit cannotStart(error);
  }
}

}  // namespace kalvora::player
