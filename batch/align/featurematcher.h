#ifndef BATCH_ALIGN_FEATUREMATCHER_H
#define BATCH_ALIGN_FEATUREMATCHER_H

#include "batch/align/siftfeatures.h"

#include <vector>

// A feature of the left picture and the one of the right picture it is taken
// to be.
struct FeatureMatch {
  Feature left;
  Feature right;
  // How far the best candidate was ahead of the next one: the distance to
  // the next over the distance to the best, at least the ratio asked for.
  double distinctness = 1;
};

// Where a match may lie: the right feature within `mostDx` columns and
// `mostDy` rows of the left one, turned by at most `mostTurn` radians.
struct MatchGate {
  double mostDx = 0;
  double mostDy = 0;
  double mostTurn = 0;
};

// Pairs each left feature with the right feature nearest it in descriptor,
// among those the gate allows, when that one is clearly nearer than the
// next (Lowe's ratio test) and the left feature is also the right one's
// nearest: features of a repeated texture, which look alike, drop out.
std::vector<FeatureMatch> MatchFeatures(const FeatureSet &left,
                                        const FeatureSet &right,
                                        const MatchGate &gate);

#endif
