#ifndef BATCH_ALIGN_AUTOALIGNMENT_H
#define BATCH_ALIGN_AUTOALIGNMENT_H

#include "batch/align/alignmentfinder.h"
#include "batch/align/leftwarp.h"

#include <string>

// kFull corrects the vertical offset, the rotation and the size and sets the
// horizontal shift to the stereo window; kVertical corrects the vertical
// offset alone and keeps the horizontal shift given.
enum class AutoAlignMode { kFull, kVertical };

// What is done with a found alignment: the composer's whole-pixel shift and,
// where the rotation and the size matter, a warp of the left picture first.
struct AppliedAlignment {
  int dx = 0;
  int dy = 0;
  bool warpLeft = false;
  LeftWarp warp;
};

// The correction to make for `found` on pictures of width x height. A
// rotation and size difference that together move no corner of the picture
// by half a pixel are left alone, and so is the fraction of the vertical
// offset then: the pair is only shifted, by whole pixels, and no pixel is
// resampled. Otherwise the warp takes the rotation, the size and the
// fraction of the vertical offset, and dy its whole pixels. A pair not found
// keeps the given shift.
AppliedAlignment ApplyAlignment(const PairAlignment &found, AutoAlignMode mode,
                                int givenDx, int givenDy, int width,
                                int height);

// What was found and applied, for a user of the window, one line per fact,
// each ending in a newline, such as
// "auto: left moved 27 px left and 3 px up (dX= -27 dY= 3 in the Adjustments
// dialog), rotated 0.4°, scaled 100.2 %". The dialog's dY counts upwards.
// A pair not found gives a warning with the reason and the shift used.
std::string AlignmentReport(const PairAlignment &found,
                            const AppliedAlignment &applied,
                            AutoAlignMode mode);

#endif
