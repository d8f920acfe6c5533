/*
 * Matches descriptors in two passes. The first compares each left feature with the right ones in
 * its band of rows, noting its two smallest distances and, for each right feature, the left one
 * nearest so far. The second pass must wait for the first to end, since a later left feature can
 * still displace an earlier one.
 */
#include "batch/align/featurematcher.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// The best candidate's distance at most this share of the next one's.
constexpr double kRatio = 0.8;

float SquaredDistance(const float *a, const float *b) {
  float sum = 0;
  for (int i = 0; i < FeatureSet::kDescriptorSize; ++i) {
    const float d = a[i] - b[i];
    sum += d * d;
  }
  return sum;
}

// The shorter way round between two angles: 6.2 and 0.1 differ by 6.1, which gives about 0.18.
double Turn(float a, float b) {
  double d = std::fmod(std::abs(double(a) - b), 2 * std::numbers::pi);
  return std::min(d, 2 * std::numbers::pi - d);
}

} // namespace

std::vector<FeatureMatch> MatchFeatures(const FeatureSet &left,
                                        const FeatureSet &right,
                                        const MatchGate &gate) {
  const std::size_t rights = right.features.size();
  std::vector<std::size_t> byRow(rights);
  for (std::size_t i = 0; i < rights; ++i)
    byRow[i] = i;
  std::sort(byRow.begin(), byRow.end(), [&](std::size_t a, std::size_t b) {
    return right.features[a].y < right.features[b].y;
  });
  constexpr float kFar = std::numeric_limits<float>::max();
  // Each right feature's nearest left one, for the check both ways.
  std::vector<float> rightBest(rights, kFar);
  std::vector<std::size_t> rightBestLeft(rights, 0);
  struct Candidate {
    std::size_t right = 0;
    float best = kFar;
    float next = kFar;
  };
  std::vector<Candidate> candidates(left.features.size());
  for (std::size_t l = 0; l < left.features.size(); ++l) {
    const Feature &f = left.features[l];
    const auto first = std::lower_bound(
        byRow.begin(), byRow.end(), f.y - gate.mostDy,
        [&](std::size_t r, double y) { return right.features[r].y < y; });
    Candidate &c = candidates[l];
    for (auto it = first; it != byRow.end(); ++it) {
      const Feature &g = right.features[*it];
      if (g.y > f.y + gate.mostDy)
        break;
      if (std::abs(g.x - f.x) > gate.mostDx ||
          Turn(f.angle, g.angle) > gate.mostTurn)
        continue;
      const float d =
          SquaredDistance(left.Descriptor(l), right.Descriptor(*it));
      // An equal distance falls through to `next`, so two identical right features fail the ratio
      // test below.
      if (d < c.best) {
        c.next = c.best;
        c.best = d;
        c.right = *it;
      } else if (d < c.next) {
        c.next = d;
      }
      if (d < rightBest[*it]) {
        rightBest[*it] = d;
        rightBestLeft[*it] = l;
      }
    }
  }
  std::vector<FeatureMatch> matches;
  const double ratioSquared = kRatio * kRatio;
  for (std::size_t l = 0; l < candidates.size(); ++l) {
    const Candidate &c = candidates[l];
    // With no candidate, `c.right` is still 0, which may not be a valid index, so `kFar` is tested
    // first. Distances are squared, hence the squared ratio: 60 against 100 passes (below 64), 70
    // does not.
    if (c.best == kFar || rightBestLeft[c.right] != l ||
        !(c.best < ratioSquared * c.next))
      continue;
    // The root turns squared distances back: 25 and 100 give 2. A lone candidate gets the cap, 10.
    const double distinctness =
        c.next == kFar ? 10.0 : std::sqrt(c.next / std::max(c.best, 1e-12f));
    matches.push_back({left.features[l], right.features[c.right],
                       std::min(distinctness, 10.0)});
  }
  return matches;
}
