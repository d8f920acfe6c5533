#ifndef BATCH_ALIGN_ALIGNMENTFINDER_H
#define BATCH_ALIGN_ALIGNMENTFINDER_H

#include "batch/pictureview.h"

#include <cstdint>

// Why a pair could not be aligned.
enum class AlignmentFailure {
  kNone,
  kSizesDiffer,
  kTooSmall,
  kFlat,
  kTooFewTiles,
  kBeyondLimits,
  kNoMemory,
};

// The words for a failure, such as "too few matched tiles".
const char *AlignmentFailureText(AlignmentFailure failure);

// How the left eye must be corrected to line up with the right one. The
// correction rotates and scales the left picture about its centre, then moves
// it down by verticalOffset and right by horizontalShift. Signs follow the
// composer's dy and dx: positive moves the left picture down and right.
struct PairAlignment {
  bool found = false;
  AlignmentFailure failure = AlignmentFailure::kNone;
  // At the picture's centre, in pixels.
  double verticalOffset = 0;
  // Clockwise as seen on the screen (rows counting downwards).
  double rotationDegrees = 0;
  double scale = 1;
  // The whole-pixel shift that puts the nearest 2 % of the matched tiles at
  // the screen's plane (the stereo window), for the corrected left picture.
  int horizontalShift = 0;
  // The tiles that agreed with the fit, and those with texture enough to be
  // tried.
  int tilesUsed = 0;
  int tilesTried = 0;
};

// Finds the vertical offset, the rotation (up to 5 degrees either way) and
// the size difference (up to 5 %) between two eyes of the same size, and the
// stereo window, from tiles matched by phase correlation on grey copies
// downscaled to about two megapixels: first a coarse global shift, then
// tiles refined level by level down to the working size, so that disparities
// of a tenth of the picture's width and repeated texture do not mislead it;
// then a robust fit of the vertical displacements. Runs on up to `threads`
// threads (0: one per core). Not found, with the reason, for pictures too
// small or too flat to match, too few matched tiles, a fit beyond the limits,
// or too little memory for its working copies (some tens of megabytes).
PairAlignment FindAlignment(const PictureView &left, const PictureView &right,
                            int threads = 0);

// The most memory FindAlignment takes for two width x height eyes: their
// grey working copies at every level, with room for the rest of its work.
std::uint64_t AlignmentWorkBytes(int width, int height);

#endif
