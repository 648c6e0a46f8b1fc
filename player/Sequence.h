#pragma once
// The slideshows of a CD or a screensaver one after the other. Each plays with an engine of its
// own, whose clock starts when the slideshow does; the round, not the slideshow, decides what
// follows: the next slideshow, the first again when endless, or the end card after the last.
// One slideshow alone plays as its settings say.
#include "Engine.h"

#include <memory>

namespace kalvora::player {

class Sequence {
 public:
  // setup as LoadSetup gives it; its show is the first to play.
  Sequence(PlayerSetup setup, const Clock& clock);
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;

  // Null when nothing is left to play.
  Engine* engine() const { return engine_.get(); }
  // The slideshow playing: its index in folders().
  int position() const { return position_; }
  const QStringList& folders() const { return base_.folders; }
  // Starts the next slideshow that has pictures; null after the last of a round played once,
  // or when none has pictures any more.
  Engine* next();
  // LoadSetup's notes and those of slideshows that could not be read since.
  const PlayerNotes& notes() const { return base_.notes; }

 private:
  class ShowClock : public Clock {
   public:
    explicit ShowClock(const Clock& base) : base_(base), start_(base.nowMs()) {}
    qint64 nowMs() const override { return base_.nowMs() - start_; }

   private:
    const Clock& base_;
    qint64 start_;
  };
  void start(Show show);

  PlayerSetup base_;  // settings, effects, texts and folders; no show of its own
  const Clock& clock_;
  int position_ = 0;
  std::unique_ptr<ShowClock> showClock_;
  std::unique_ptr<Engine> engine_;  // after showClock_: it reads that clock until it goes
};

}  // namespace kalvora::player
