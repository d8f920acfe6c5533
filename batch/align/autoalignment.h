#ifndef BATCH_ALIGN_AUTOALIGNMENT_H
#define BATCH_ALIGN_AUTOALIGNMENT_H

#include "batch/align/alignmentfinder.h"
#include "batch/align/leftwarp.h"
#include "batch/croprect.h"

#include <optional>
#include <string>

// kFull corrects the vertical offset, the rotation and the size; kKeystone
// also the vertical terms of a perspective correction; kVertical the
// vertical offset alone, keeping the horizontal shift given.
enum class AutoAlignMode { kFull, kKeystone, kVertical };

// Where the stereo window goes: at the nearest part of the scene, or with
// the nearest part `pixels` (or `widthShare` of the width) behind the
// screen's plane; or the horizontal shift as given.
struct WindowChoice {
  enum class Kind { kNearest, kPixels, kWidthShare, kKeep };
  Kind kind = Kind::kNearest;
  double value = 0;
};

// What is done with a found alignment: the composer's whole-pixel shift and,
// where the rotation and the size matter, a warp of the left picture first,
// with the crop that keeps only the pixels both eyes have.
struct AppliedAlignment {
  int dx = 0;
  int dy = 0;
  bool warpLeft = false;
  LeftWarp warp;
  std::optional<CropRect> crop;
};

// The correction to make for `found` on pictures of width x height. A
// rotation, size difference and keystone that together move no corner of
// the picture by half a pixel are left alone, and so is the fraction of the
// vertical offset then: the pair is only shifted, by whole pixels, and no
// pixel is resampled. Otherwise the warp takes them and the fraction of the
// vertical offset, dy its whole pixels, and the crop is the largest
// rectangle where both eyes have data. A pair not found keeps the given
// shift.
AppliedAlignment ApplyAlignment(const PairAlignment &found, AutoAlignMode mode,
                                const WindowChoice &window, int givenDx,
                                int givenDy, int width, int height);

// What was found and applied, one line per fact, each ending in a newline,
// such as "auto: left moved 27 px left and 3 px up (--dx -27 --dy -3; dX=
// -27 dY= 3 in the Adjustments dialog), rotated 0.4°, scaled 100.2 %; 412
// matches, 0.3 px left". The dialog's dY counts upwards, --dy downwards. A
// pair not found gives a warning with the reason and the shift used. With
// `exact`, a last line gives the fit's figures unrounded.
std::string AlignmentReport(const PairAlignment &found,
                            const AppliedAlignment &applied, AutoAlignMode mode,
                            int width, int height, bool exact = false);

#endif
