#ifndef BATCH_ALIGN_RIGCORRECTION_H
#define BATCH_ALIGN_RIGCORRECTION_H

#include "batch/align/alignmentfinder.h"

#include <string>
#include <vector>

// One correction for every pair a fixed rig took: its cameras do not move
// between the shots, so the matches of all pairs fit one model.
struct RigCorrection {
  PairAlignment fit;
  int pairs = 0;
};

// The correction fitted to the matches of `pairs`, of those that matched;
// its `fit` is not found, with the reason, when they do not agree on one.
RigCorrection FitRig(const std::vector<PairMatches> &pairs);

// The line that says what the rig's correction is, or why there is none.
std::string RigReport(const RigCorrection &rig);

// Empty when the pair's matches agree with the rig's correction; otherwise
// a line that says by how much they do not.
std::string RigDisagreement(const RigCorrection &rig,
                            const PairAlignment &pair);

#endif
