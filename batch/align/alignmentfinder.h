#ifndef BATCH_ALIGN_ALIGNMENTFINDER_H
#define BATCH_ALIGN_ALIGNMENTFINDER_H

#include "batch/align/verticalfit.h"
#include "batch/eyerows.h"

#include <cstdint>
#include <optional>
#include <vector>

// Why a pair was not aligned.
enum class AlignmentFailure {
  kNone,
  kSizesDiffer,
  kTooSmall,
  kFlat,
  kTooFewMatches,
  kNotBetter,
  kBeyondLimits,
  kNoMemory,
};

// The words for a failure, such as "too few matches".
const char *AlignmentFailureText(AlignmentFailure failure);

// The largest correction taken as one of a pair of shots of one scene.
constexpr double kMostRotationDegrees = 5;
constexpr double kMostScaleChange = 0.05;
// The keystone terms may move a corner by at most this share of the height.
constexpr double kMostKeystoneShare = 0.02;

// How the left eye must be corrected to line up with the right one: the
// vertical displacement `model` gives at each place of the left picture
// (full-size pixels, from the picture's centre) is undone by rotating and
// scaling the left picture about its centre, then moving it down by
// verticalOffset (and, with keystone terms, down by their part at each
// place), then right by horizontalShift. Signs follow the composer's dy and
// dx: positive moves the left picture down and right.
struct PairAlignment {
  bool found = false;
  AlignmentFailure failure = AlignmentFailure::kNone;
  ModelTerms terms = ModelTerms::kSimilarity;
  VerticalModel model;
  // At the picture's centre, in pixels.
  double verticalOffset = 0;
  // Clockwise as seen on the screen (rows counting downwards).
  double rotationDegrees = 0;
  double scale = 1;
  // The whole-pixel shift that puts the nearest 2 % of the scene, taken
  // from the disparity of every pixel matched along its row once the
  // vertical correction is made, at the screen's plane (the stereo window),
  // for the corrected left picture.
  int horizontalShift = 0;
  // The matches that agree with the fit and all that were made; the median
  // vertical disparity left over all matches with the correction and
  // without it.
  int matchesUsed = 0;
  int matchesTried = 0;
  double residual = 0;
  double residualBefore = 0;
  // Fitted with fewer terms than asked for, since the matches lie in too
  // small a part of the picture to tell a rotation or size.
  bool reduced = false;
};

// What FindAlignment is asked for.
struct AlignmentRequest {
  ModelTerms terms = ModelTerms::kSimilarity;
  // Threads for the matching (0: one per core).
  int threads = 0;
  // A correction found beforehand (for a fixed rig, from all its pairs):
  // only checked against this pair's matches and used for its window.
  std::optional<VerticalModel> given;
};

// The matches of a pair, for a fit over several pairs.
struct PairMatches {
  AlignmentFailure failure = AlignmentFailure::kNone;
  int width = 0;
  int height = 0;
  std::vector<TileShift> shifts;
};

// Matches the two eyes: SIFT features of grey copies reduced to about a
// sixth of a megapixel, matched within the largest disparities and offsets
// a pair may have, give a first, robust fit; phase-correlated tiles of a
// copy of about two megapixels, each looked for where the features around
// it say, give the precise displacements. The copies are made in one pass
// over each eye's rows, which are read from several threads at once; no
// copy of a whole eye is made. Runs on up to `threads` threads.
PairMatches MatchPair(const EyeRows &left, const EyeRows &right,
                      const AlignmentRequest &request);

// Finds the vertical offset, the rotation (up to 5 degrees either way), the
// size difference (up to 5 %) and, when asked, the keystone between two
// eyes of the same size, and the stereo window. The fit is checked before it
// is given: its matches must agree, spread over the picture, and leave
// measurably less vertical disparity than no correction does, and it must
// keep within the limits; otherwise it is not found, with the reason (also
// for pictures too small or too flat to match, or too little memory for the
// working copies, some tens of megabytes).
PairAlignment FindAlignment(const EyeRows &left, const EyeRows &right,
                            const AlignmentRequest &request = {});

// The fit of one correction to the matches of several pairs of the same
// size, checked as for one pair.
PairAlignment FitPairs(const std::vector<PairMatches> &pairs, ModelTerms terms);

// The most memory FindAlignment takes for two width x height eyes: their
// grey working copies at every level, with room for the rest of its work.
std::uint64_t AlignmentWorkBytes(int width, int height);

#endif
