#ifndef BATCH_FORMATS_ANIMATIONFRAMES_H
#define BATCH_FORMATS_ANIMATIONFRAMES_H

#include "batch/pictureview.h"

#include <functional>
#include <vector>

// The frames of an animation to be written, all of one size: a few distinct
// pictures, shown in the order `sequence` gives by their numbers, each
// picture made only when the encoder asks for it.
struct AnimationFrames {
  int width = 0;
  int height = 0;
  int distinct = 0;
  std::vector<int> sequence;
  // Makes distinct frame k in `into`, width x height, 3 bytes a pixel
  // (blue, green, red) or 4; may be called from several threads at once.
  std::function<void(int k, const MutablePictureView &into)> make;
  // How long each frame is shown, in seconds.
  double frameSeconds = 0;
};

#endif
