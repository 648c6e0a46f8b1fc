/*
 * Turns one setup into a run of engines, one per slideshow folder. The constructor plays the
 * setup's own show when it has slides and folders are listed, and otherwise searches for the first
 * readable folder. Each start builds a fresh ShowClock before the engine, so every slideshow's
 * time begins at zero.
 */
#include "Sequence.h"

namespace kalvora::player {

Sequence::Sequence(PlayerSetup setup, const Clock& clock) : base_(std::move(setup)), clock_(clock) {
  Show first = std::move(base_.show);
  base_.show = Show{};
  if (!first.slides.isEmpty() && !base_.folders.isEmpty()) {
    start(std::move(first));
  } else {
    // -1 makes next() begin its search at folder 0.
    position_ = -1;
    next();
  }
}

void Sequence::start(Show show) {
  PlayerSetup s;
  s.settings = base_.settings;
  s.effects = base_.effects;
  s.texts = base_.texts;
  s.folders = base_.folders;
  s.show = std::move(show);
  if (base_.folders.size() > 1) {
    s.settings.endless = false;
    // Only the last show of a round that is not endless keeps its endMs, so the end card follows
    // that show alone.
    const bool last = position_ + 1 >= base_.folders.size();
    if (!last || base_.settings.endless) s.settings.endMs = 0;
  }
  // The old engine goes first, because it reads the clock that is replaced next.
  engine_.reset();
  showClock_ = std::make_unique<ShowClock>(clock_);
  engine_ = std::make_unique<Engine>(std::move(s), *showClock_);
}

Engine* Sequence::next() {
  engine_.reset();
  const int count = int(base_.folders.size());
  for (int tried = 0; tried < count; ++tried) {
    int pos = position_ + 1;
    if (pos >= count) {
      if (!base_.settings.endless) return nullptr;
      pos = 0;
    }
    position_ = pos;
    Show show;
    if (ReadShowNoted(base_.folders[pos], base_.texts, show, base_.notes) && !show.slides.isEmpty()) {
      start(std::move(show));
      return engine_.get();
    }
  }
  return nullptr;
}

}  // namespace kalvora::player
