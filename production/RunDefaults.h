#pragma once
// A run's transition frames and frames per second, where 0 leaves them to the capture's and the
// video's own: one place for those values, which the video and the wizard's size estimate share.
#include "SlideshowRun.h"

inline int TransitionFramesOrDefault(const SlideshowRun& run) { return run.transitionFrames > 0 ? run.transitionFrames : 12; }
inline int FramesPerSecondOrDefault(const SlideshowRun& run) { return run.framesPerSecond > 0 ? run.framesPerSecond : 25; }
